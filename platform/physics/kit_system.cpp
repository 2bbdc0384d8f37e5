/*
 * Keeps one table that turns 32-bit ids into world objects, and answers the calls on reference
 * counts, filter info and properties through it. Start-up sets the memory limits and builds the
 * table; registering, looking up and destroying objects then share its slots and free list. The
 * calls that take an id go through kit_object_lookup, so a stale id ends in a refusal or an empty
 * answer. The table has no lock of its own, while the error text written by kit_fail is kept per
 * thread.
 */
#include <cstdarg>
#include <cstdio>

#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_memory.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world_internal.h"
#include "platform/physics/kit_world_state.h"
#include "platform/physics/kit_world_types.h"

namespace {

// One buffer per thread, so a refusal on one thread cannot overwrite the reason another is about
// to read. Longer messages are cut at 255 characters.
thread_local char error_text[256];

// Ids: slot + 1 in the low 20 bits, a generation of 1..4095 above.
constexpr uint32_t INDEX_BITS = 20;
constexpr uint32_t INDEX_MASK = (1u << INDEX_BITS) - 1;
constexpr uint32_t GENERATION_LIMIT = 4096;
// Must stay below INDEX_MASK (1048575): the largest stored slot number is then 1000000, and the id
// 0xffffffff decodes to a slot outside any table.
constexpr int MAX_OBJECTS = 1000000;

// A slot either holds an object (next_free is -1) or sits on the free list (object is null). The
// generation outlives the object, so ids from an earlier use of the slot stop matching.
struct slot {
  kit_object* object;
  uint16_t generation;
  int next_free;
};

struct system_state {
  slot* slots = nullptr;
  int capacity = 0;
  int free_head = -1;
  int live = 0;
  int worlds = 0;
  bool started = false;
};

system_state kit;
// Kept outside system_state because shut-down resets that whole struct while the allocator stays
// installed.
bool bullet_allocator_installed = false;

void* bullet_alloc(size_t size, int alignment) {
  void* p = kit_memory_alloc(size, alignment > 0 ? size_t(alignment) : 16);
  if (!p) kit_out_of_system_memory(size);
  return p;
}

void bullet_free(void* block) { kit_memory_free(block); }

// Slot 0 in generation 1 gives 0x00100001. The + 1 keeps the low bits from ever being 0.
kit_object_id make_id(int index, uint16_t generation) {
  return (uint32_t(generation) << INDEX_BITS) | uint32_t(index + 1);
}

int find_property(const kit_object* o, uint32_t key) {
  for (int i = 0; i < o->property_count; ++i) {
    if (o->property_keys[i] == key) return i;
  }
  return -1;
}

}  // namespace

// Always returns false, so a caller can record the reason and refuse in one statement.
bool kit_fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(error_text, sizeof(error_text), format, args);
  va_end(args);
  return false;
}

const char* kit_last_error() { return error_text; }

bool kit_system_init(const kit_system_info& info) {
  if (kit.started) return kit_fail("the physics kit is already started");
  if (info.max_objects < 1 || info.max_objects > MAX_OBJECTS) {
    return kit_fail("object capacity %d is outside 1..%d", info.max_objects, MAX_OBJECTS);
  }
  if (!bullet_allocator_installed) {
    btAlignedAllocSetCustomAligned(bullet_alloc, bullet_free);
    bullet_allocator_installed = true;
  }
  // The limits go in before the table is allocated, so the table itself is requested under them.
  kit_memory_set_limits(info.memory_budget, info.memory_soft_limit);
  kit_memory_reset_reports();
  kit.slots = static_cast<slot*>(kit_memory_alloc(sizeof(slot) * size_t(info.max_objects), 16));
  if (!kit.slots) return kit_fail("no memory for %d objects", info.max_objects);
  kit.capacity = info.max_objects;
  // Chains the free slots in index order: with a capacity of 3 the links are 1, 2, -1.
  for (int i = 0; i < kit.capacity; ++i) kit.slots[i] = {nullptr, 0, i + 1 < kit.capacity ? i + 1 : -1};
  kit.free_head = 0;
  kit.live = 0;
  kit.worlds = 0;
  kit.started = true;
  kit_contacts_install();
  return true;
}

int kit_system_shutdown() {
  if (!kit.started) return 0;
  if (kit.worlds > 0) {
    kit_fail("%d physics worlds still exist", kit.worlds);
    return -1;
  }
  int left = 0;
  for (int i = 0; i < kit.capacity; ++i) {
    if (!kit.slots[i].object) continue;
    // Ignores the reference count. The table must still exist here, since the destroy call writes
    // to the object's slot.
    kit_object_destroy(kit.slots[i].object);
    ++left;
  }
  kit_memory_free(kit.slots);
  kit = system_state{};
  return left;
}

bool kit_system_is_started() { return kit.started; }

void kit_system_world_count_change(int delta) { kit.worlds += delta; }

bool kit_object_register(kit_object* object) {
  if (!kit.started) return kit_fail("the physics kit is not started");
  if (kit.free_head < 0) return kit_fail("all %d physics objects are in use", kit.capacity);
  int index = kit.free_head;
  slot& s = kit.slots[index];
  kit.free_head = s.next_free;
  // Generations run 1..4095 and wrap back to 1, skipping the 0 that marks a slot never used.
  s.generation = uint16_t(uint32_t(s.generation) + 1 >= GENERATION_LIMIT ? 1 : s.generation + 1);
  s.object = object;
  s.next_free = -1;
  object->id = make_id(index, s.generation);
  ++kit.live;
  return true;
}

kit_object* kit_object_lookup(kit_object_id id) {
  if (!kit.started) return nullptr;
  // Id 0 becomes index -1 and is refused by the range check below.
  int index = int(id & INDEX_MASK) - 1;
  if (index < 0 || index >= kit.capacity) return nullptr;
  const slot& s = kit.slots[index];
  return s.object && uint32_t(s.generation) == (id >> INDEX_BITS) ? s.object : nullptr;
}

kit_body* kit_body_lookup(kit_object_id id) {
  kit_object* o = kit_object_lookup(id);
  return o && o->kind == KIT_BROAD_PHASE_ENTITY ? static_cast<kit_body*>(o) : nullptr;
}

// Destroys whatever the reference count says. The slot is released only if it really holds this
// object, so one that was never registered can be destroyed too.
void kit_object_destroy(kit_object* object) {
  int index = int(object->id & INDEX_MASK) - 1;
  if (kit.started && index >= 0 && index < kit.capacity && kit.slots[index].object == object) {
    // The slot is emptied before the body's deletion is notified, so its id is already stale
    // during the notification.
    kit.slots[index].object = nullptr;
    kit.slots[index].next_free = kit.free_head;
    kit.free_head = index;
    --kit.live;
  }
  if (object->kind == KIT_BROAD_PHASE_ENTITY) {
    kit_body_notify_deleted(static_cast<kit_body*>(object));
    kit_body_free(static_cast<kit_body*>(object));
  } else {
    kit_delete(object);
  }
}

bool kit_object_is_valid(kit_object_id object) { return kit_object_lookup(object) != nullptr; }

int kit_object_broad_phase_type(kit_object_id object) {
  kit_object* o = kit_object_lookup(object);
  return o ? o->kind : 0;
}

kit_world* kit_object_world(kit_object_id object) {
  kit_object* o = kit_object_lookup(object);
  return o ? o->world : nullptr;
}

void kit_object_add_reference(kit_object_id object) {
  if (kit_object* o = kit_object_lookup(object)) ++o->references;
}

void kit_object_remove_reference(kit_object_id object) {
  kit_object* o = kit_object_lookup(object);
  if (!o) return;
  // A world holds a reference of its own, so a last reference with the world still set is the
  // world's. The world pointer must be cleared before that one is dropped.
  if (o->references == 1 && o->world) {
    kit_fail("object %08x is still in a world", object);
    return;
  }
  if (--o->references == 0) kit_object_destroy(o);
}

int kit_object_reference_count(kit_object_id object) {
  kit_object* o = kit_object_lookup(object);
  return o ? o->references : 0;
}

uint32_t kit_object_filter_info(kit_object_id object) {
  kit_object* o = kit_object_lookup(object);
  return o ? o->filter_info : 0;
}

bool kit_object_set_filter_info(kit_object_id object, uint32_t filter_info) {
  kit_object* o = kit_object_lookup(object);
  if (!o) return kit_fail("object %08x is stale", object);
  o->filter_info = filter_info;
  return true;
}

bool kit_object_has_property(kit_object_id object, uint32_t key) {
  kit_object* o = kit_object_lookup(object);
  return o && find_property(o, key) >= 0;
}

bool kit_object_add_property(kit_object_id object, uint32_t key, uint64_t value) {
  kit_object* o = kit_object_lookup(object);
  if (!o) return kit_fail("object %08x is stale", object);
  if (find_property(o, key) >= 0) return kit_fail("object %08x already has property %u", object, key);
  if (o->property_count == KIT_PROPERTY_CAPACITY)
    return kit_fail("object %08x has %d properties", object, KIT_PROPERTY_CAPACITY);
  o->property_keys[o->property_count] = key;
  o->property_values[o->property_count] = value;
  ++o->property_count;
  return true;
}

bool kit_object_set_property(kit_object_id object, uint32_t key, uint64_t value) {
  kit_object* o = kit_object_lookup(object);
  if (!o) return kit_fail("object %08x is stale", object);
  int i = find_property(o, key);
  // A missing key is added instead, so a full list can still refuse it.
  if (i < 0) return kit_object_add_property(object, key, value);
  o->property_values[i] = value;
  return true;
}

bool kit_object_remove_property(kit_object_id object, uint32_t key) {
  kit_object* o = kit_object_lookup(object);
  int i = o ? find_property(o, key) : -1;
  if (i < 0) return false;
  // The last entry fills the gap, so the order of properties is not kept: removing A from A, B, C
  // leaves C, B.
  --o->property_count;
  o->property_keys[i] = o->property_keys[o->property_count];
  o->property_values[i] = o->property_values[o->property_count];
  return true;
}

// A stored 0 and a missing key look the same here; kit_object_find_property tells them apart.
uint64_t kit_object_get_property(kit_object_id object, uint32_t key) {
  uint64_t value = 0;
  kit_object_find_property(object, key, &value);
  return value;
}

bool kit_object_find_property(kit_object_id object, uint32_t key, uint64_t* value) {
  kit_object* o = kit_object_lookup(object);
  int i = o ? find_property(o, key) : -1;
  // On failure the caller's value is left untouched, which kit_object_get_property relies on for
  // its 0.
  if (i < 0) return false;
  *value = o->property_values[i];
  return true;
}

int kit_object_property_count(kit_object_id object) {
  kit_object* o = kit_object_lookup(object);
  return o ? o->property_count : 0;
}

bool kit_collidable_find_property(const kit_collidable& collidable, uint32_t key, uint64_t* value) {
  const kit_object* o = collidable.record ? collidable.record : kit_object_lookup(collidable.object);
  int i = o ? find_property(o, key) : -1;
  if (i < 0) return false;
  *value = o->property_values[i];
  return true;
}

kit_collidable kit_object_collidable(kit_object_id object) {
  kit_object* o = kit_object_lookup(object);
  return o ? kit_collidable_of(o) : kit_collidable{};
}
