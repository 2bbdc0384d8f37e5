/*
 * Adds and removes bodies and phantoms in the kit's world, either at once or through four
 * fixed-size pending lists. Requests that are deferred or arrive during a step wait in a list
 * until its flush hands them to the kit, and phantom adds always wait. A removal first looks in
 * the matching add list, since an object still waiting there has not been handed to the kit. Each
 * list has its own lock, which nested calls on one thread take again, so the lock must be
 * re-entrant.
 */
#include "physics/physics_membership.h"

#include "base/message.h"
#include "base/sync.h"
#include "physics/physics_memory.h"
#include "physics/physics_world_state.h"
#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_world.h"

namespace {

// One pending list: ids, a count, its lock, and for the entity-add list the activate byte.
struct pending_list {
  pending_list(kit_object_id* storage, int size) : items(storage), capacity(size) { critical_section_init(&lock); }
  kit_object_id* items;
  int capacity;
  int count = 0;
  // One byte serves the whole list: if one waiting body asked for activation, all bodies of that
  // flush are added active.
  uint8_t activate = 0;
  critical_section lock;
};

kit_object_id g_entity_add_items[PHYSICS_PENDING_ENTITY_ADD_CAPACITY];
kit_object_id g_entity_remove_items[PHYSICS_PENDING_ENTITY_REMOVE_CAPACITY];
kit_object_id g_phantom_add_items[PHYSICS_PENDING_PHANTOM_ADD_CAPACITY];
kit_object_id g_phantom_remove_items[PHYSICS_PENDING_PHANTOM_REMOVE_CAPACITY];

struct pending_lists {
  pending_list entity_add{g_entity_add_items, PHYSICS_PENDING_ENTITY_ADD_CAPACITY};
  pending_list entity_remove{g_entity_remove_items, PHYSICS_PENDING_ENTITY_REMOVE_CAPACITY};
  pending_list phantom_add{g_phantom_add_items, PHYSICS_PENDING_PHANTOM_ADD_CAPACITY};
  pending_list phantom_remove{g_phantom_remove_items, PHYSICS_PENDING_PHANTOM_REMOVE_CAPACITY};
};

pending_lists& lists() {
  // Built on first use, so the locks are initialized before anyone can take them, even during
  // static initialization.
  static pending_lists l;
  return l;
}

int list_find(const pending_list& l, kit_object_id id) {
  for (int i = 0; i < l.count; ++i)
    if (l.items[i] == id) return i;
  return -1;
}

// Takes out the first match and closes the gap, keeping the order of the rest: taking 7 from 5, 7,
// 9 leaves 5, 9 and returns 1. Returns -1 when the id is not waiting.
int list_take(pending_list& l, kit_object_id id) {
  critical_section_guard guard(&l.lock);
  int at = list_find(l, id);
  if (at < 0) return -1;
  for (int i = at + 1; i < l.count; ++i) l.items[i - 1] = l.items[i];
  --l.count;
  return at;
}

// The kit refuses membership changes while it steps: a flush from inside the kit's step waits.
bool world_open() { return physics_world_get() && !kit_world_is_stepping(physics_world_get()); }

// Hands the list to the kit under its lock, in one batch when it holds more than `batch_above`
// entries and one by one otherwise; a count equal to the limit still goes one by one.
template <class One, class Batch>
void flush_list(pending_list& l, int batch_above, One one, Batch batch) {
  critical_section_guard guard(&l.lock);
  // Leaving before the count is cleared keeps the entries for a later flush.
  if (!world_open()) return;
  if (l.count > batch_above) {
    batch(l.items, l.count);
  } else {
    for (int i = 0; i < l.count; ++i) one(l.items[i]);
  }
  l.count = 0;
  l.activate = 0;
}

// `flush` must be the flush of this same list, as it is called to make room when the list is full.
// It takes the lock already held here.
void append(pending_list& l, kit_object_id id, void (*flush)()) {
  critical_section_guard guard(&l.lock);
  if (l.count >= l.capacity) flush();
  // A flush that could not run (no world, or inside the kit's step) leaves the list full: the
  // entry is then refused rather than written past the end.
  if (l.count >= l.capacity) {
    msg_set("The pending physics list is full (%d)", l.capacity);
    return;
  }
  l.items[l.count++] = id;
}

// Bodies one add batch may hold: what the kit memory can take at 3072 bytes a body, and at least
// one, so that a flush always ends.
int add_batch_size() {
  physics_memory_figures figures;
  physics_memory_get_figures(&figures);
  uint64_t chunk = figures.largest_block / PHYSICS_BYTES_PER_ADDED_BODY;
  // A largest block under 3072 bytes divides to 0, and the flush loop would then step by 0 and not
  // end.
  if (chunk < 1) chunk = 1;
  // The limit is applied before the conversion to int, so a huge block cannot overflow it.
  return chunk > uint64_t(PHYSICS_PENDING_ENTITY_ADD_CAPACITY) ? PHYSICS_PENDING_ENTITY_ADD_CAPACITY : int(chunk);
}

}  // namespace

void physics_entity_add(kit_object_id body, bool activate, bool deferred) {
  if (body == KIT_NO_OBJECT) return;
  // Nothing enters the world directly during a step.
  if (deferred || physics_in_step) {
    pending_list& l = lists().entity_add;
    // Held across both steps so that no other thread can flush between the append and the activate
    // flag.
    critical_section_guard guard(&l.lock);
    append(l, body, physics_entity_add_flush);
    // Set after the append, because a flush inside it clears the flag and this body's request
    // would be lost.
    l.activate |= activate ? 1 : 0;
    return;
  }
  if (physics_world_get()) kit_world_add_body(physics_world_get(), body, activate);
}

int physics_entity_list_remove(kit_object_id body) { return list_take(lists().entity_add, body); }

void physics_entity_remove(kit_object_id body, bool deferred) {
  if (body == KIT_NO_OBJECT) return;
  // Still waiting to be added: taking it off the list completes the removal, with no call to the
  // kit.
  if (physics_entity_list_remove(body) >= 0) return;
  if (deferred || physics_in_step) {
    append(lists().entity_remove, body, physics_entity_remove_flush);
    return;
  }
  if (physics_world_get()) kit_world_remove_body(physics_world_get(), body);
}

void physics_phantom_add(kit_object_id phantom) {
  if (phantom == KIT_NO_OBJECT) return;
  append(lists().phantom_add, phantom, physics_phantom_add_flush);
}

int physics_phantom_list_remove(kit_object_id phantom) { return list_take(lists().phantom_add, phantom); }
// Withdraws a waiting removal, so the phantom is not taken out by the next flush; returns its
// place in the list or -1.
int physics_phantom_removal_cancel(kit_object_id phantom) { return list_take(lists().phantom_remove, phantom); }

void physics_phantom_remove(kit_object_id phantom, bool deferred) {
  if (phantom == KIT_NO_OBJECT) return;
  if (physics_phantom_list_remove(phantom) >= 0) return;
  if (deferred || physics_in_step) {
    append(lists().phantom_remove, phantom, physics_phantom_remove_flush);
    return;
  }
  if (physics_world_get()) kit_world_remove_phantom(physics_world_get(), phantom);
}

void physics_entity_add_flush() {
  pending_list& l = lists().entity_add;
  critical_section_guard guard(&l.lock);
  // Read under the lock and before flush_list, which resets it, so the flag belongs to the bodies
  // being flushed.
  bool activate = l.activate != 0;
  flush_list(
      l, PHYSICS_ADD_BATCH_ABOVE, [&](kit_object_id id) { kit_world_add_body(physics_world_get(), id, activate); },
      [&](const kit_object_id* ids, int count) {
        // Measured once per flush. With a largest block of 30720 bytes a chunk is 10 bodies, so 25
        // bodies go in as 10, 10 and 5.
        int chunk = add_batch_size();
        for (int at = 0; at < count; at += chunk) {
          int n = count - at < chunk ? count - at : chunk;
          kit_world_add_bodies(physics_world_get(), ids + at, n, activate);
        }
      });
}

void physics_entity_remove_flush() {
  flush_list(
      lists().entity_remove, PHYSICS_REMOVE_BATCH_ABOVE,
      [](kit_object_id id) { kit_world_remove_body(physics_world_get(), id); },
      [](const kit_object_id* ids, int count) { kit_world_remove_bodies(physics_world_get(), ids, count); });
}

// The kit has no batch phantom operations: a batch is the same calls in a row.
void physics_phantom_add_flush() {
  auto one = [](kit_object_id id) { kit_world_add_phantom(physics_world_get(), id); };
  flush_list(lists().phantom_add, PHYSICS_ADD_BATCH_ABOVE, one, [&](const kit_object_id* ids, int count) {
    for (int i = 0; i < count; ++i) one(ids[i]);
  });
}

void physics_phantom_remove_flush() {
  auto one = [](kit_object_id id) { kit_world_remove_phantom(physics_world_get(), id); };
  flush_list(lists().phantom_remove, PHYSICS_REMOVE_BATCH_ABOVE, one, [&](const kit_object_id* ids, int count) {
    for (int i = 0; i < count; ++i) one(ids[i]);
  });
}

int physics_pending_entity_add_count() { return lists().entity_add.count; }
int physics_pending_entity_remove_count() { return lists().entity_remove.count; }
int physics_pending_phantom_add_count() { return lists().phantom_add.count; }
int physics_pending_phantom_remove_count() { return lists().phantom_remove.count; }
bool physics_pending_entity_activate() { return lists().entity_add.activate != 0; }

// Forgets all waiting requests without calling the kit: bodies and phantoms waiting for removal
// stay where they are.
void physics_pending_lists_clear() {
  for (pending_list* l : {&lists().entity_add, &lists().entity_remove, &lists().phantom_add, &lists().phantom_remove}) {
    l->count = 0;
    l->activate = 0;
  }
}

// Drops the waiting adds and keeps the waiting removals. The phantom list needs no activate reset,
// since physics_entity_add sets that byte for bodies alone.
void physics_pending_adds_drop() {
  lists().entity_add.count = 0;
  lists().entity_add.activate = 0;
  lists().phantom_add.count = 0;
}
