/*
 * Creates, finds, lists and destroys the objects of a world, and keeps the 16 by 16 table of its
 * zones. world_init cuts one memory block into the tables and must succeed before an object is
 * made. A new object takes a handle from a zone and a node in the hash table, reads its
 * properties, and only then joins the lists. Destruction has two stages: object_destroy marks and
 * queues, then world_run_pending with PENDING_DELETE takes the object apart and gives it back to
 * its pool.
 */
#include "world/world.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/match_state.h"
#include "app/stream2.h"
#include "base/cfile.h"
#include "base/hash.h"
#include "base/message.h"
#include "world/object_attach.h"
#include "world/object_moved.h"
#include "world/object_names.h"
#include "world/object_stream.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/spatial_index.h"
#include "world/world_hooks.h"
#include "world/zone_state.h"

namespace {

// Pulls each side of a box inward in zones_in_box, so a box that ends exactly on a cell border
// does not take in the neighbour.
constexpr float BOX_SHRINK = 0.005f;

// ---- handle table ----

uint32_t bucket_of(const world* w, object_handle handle) { return uint_hash(handle, w->object_capacity); }

// Walks the bucket's chain through node indices; WORLD_NODE_NONE means the handle is absent or the
// world has no tables.
uint16_t find_node(const world* w, object_handle handle) {
  if (!w->buckets) return WORLD_NODE_NONE;
  uint16_t i = w->buckets[bucket_of(w, handle)];
  while (i != WORLD_NODE_NONE && w->nodes[i].handle != handle) i = w->nodes[i].next;
  return i;
}

// Takes a node off the free list and puts it at the head of the handle's chain. A duplicate handle
// or a full table changes nothing and leaves a message for the caller.
bool handle_insert(world* w, object_handle handle, object* obj) {
  if (find_node(w, handle) != WORLD_NODE_NONE) {
    msg_set("handle 0x%08x is already in use", handle);
    return false;
  }
  uint16_t node = w->free_node;
  if (node == WORLD_NODE_NONE) {
    msg_set("the world's handle table of %d entries is full", w->object_capacity);
    return false;
  }
  world_handle_node& n = w->nodes[node];
  uint16_t& head = w->buckets[bucket_of(w, handle)];
  // The free list and the chains share the `next` field, so the free successor must be saved
  // before the node is overwritten.
  w->free_node = n.next;
  n = {obj, handle, head, static_cast<uint16_t>(!obj->has_flag_b(OBJECT_B_NOT_VALID))};
  head = node;
  ++w->handle_count;
  return true;
}

void handle_remove(world* w, object_handle handle) {
  if (!w->buckets) return;
  // Follows the address of the link rather than the node, so the first node of a chain and a later
  // one are unhooked by the same assignment.
  uint16_t* link = &w->buckets[bucket_of(w, handle)];
  while (*link != WORLD_NODE_NONE && w->nodes[*link].handle != handle) link = &w->nodes[*link].next;
  if (*link == WORLD_NODE_NONE) return;
  uint16_t node = *link;
  world_handle_node& n = w->nodes[node];
  *link = n.next;
  // The chain has already been joined around the node, so its `next` can now be reused as the
  // free-list link.
  n = {nullptr, OBJECT_HANDLE_NONE, w->free_node, 0};
  w->free_node = node;
  --w->handle_count;
}

// Sets or clears the not-valid flag and its mirror in the handle table.
void set_not_valid(world* w, object* obj, bool not_valid) {
  if (not_valid)
    obj->flags_b |= OBJECT_B_NOT_VALID;
  else
    obj->flags_b = static_cast<uint8_t>(obj->flags_b & ~OBJECT_B_NOT_VALID);
  uint16_t node = find_node(w, obj->handle);
  // The object is compared as well as the handle: a node that belongs to another object keeps its
  // mark, and after the handle's release just the flag changes.
  if (node != WORLD_NODE_NONE && w->nodes[node].obj == obj) w->nodes[node].findable = !not_valid;
}

// ---- object lists ----

uint16_t list_append(world_object_list* list, uint16_t value) {
  // A full list gives OBJECT_INDEX_NONE, which the callers store as the object's list index,
  // meaning it is not listed.
  if (list->count >= list->capacity) return OBJECT_INDEX_NONE;
  list->items[list->count] = value;
  return static_cast<uint16_t>(list->count++);
}

world_object_list* type_list(world* w, const object* obj) {
  return obj->type < WORLD_TYPE_LISTS ? &w->type_lists[obj->type] : nullptr;
}

world_object_list* subtype_list(world* w, const object* obj) {
  return obj->subtype < WORLD_SUBTYPE_LISTS ? &w->subtype_lists[obj->subtype] : nullptr;
}

// Removes index `at` by moving the last entry into its place; `fix` updates the moved object.
template <typename Fix>
void list_remove(world* w, world_object_list* list, uint16_t at, Fix fix) {
  // An index at or past the end is ignored, so an object that never got into the list can be
  // passed too.
  if (!list || at >= list->count) return;
  // With items 4, 7, 9 and `at` 0, the count drops to 2, 9 moves into slot 0 and object 9 is told
  // its new index 0. The order of a list is therefore not stable.
  uint16_t last = list->items[--list->count];
  if (at == list->count) return;
  list->items[at] = last;
  fix(w->objects[last], at);
}

// Needs the array index, because that is what the list stores; an object already listed is left
// where it is.
void physical_add(world* w, object* obj) {
  if (obj->physical_index == OBJECT_INDEX_NONE && obj->array_index != OBJECT_INDEX_NONE)
    obj->physical_index = list_append(&w->physical, obj->array_index);
}

void physical_remove(world* w, object* obj) {
  if (obj->physical_index == OBJECT_INDEX_NONE) return;
  list_remove(w, &w->physical, obj->physical_index, [](object* moved, uint16_t at) { moved->physical_index = at; });
  obj->physical_index = OBJECT_INDEX_NONE;
}

// Takes the object out of its lists first and out of the object array second. list_remove finds
// the moved object through its array index, so the array must still be unchanged while the lists
// are edited.
void unlist(world* w, object* obj) {
  list_remove(w, type_list(w, obj), obj->type_index, [](object* moved, uint16_t at) { moved->type_index = at; });
  list_remove(w, subtype_list(w, obj), obj->subtype_index,
              [](object* moved, uint16_t at) { moved->subtype_index = at; });
  physical_remove(w, obj);
  uint16_t at = obj->array_index;
  if (at < w->object_count) {
    // The last object fills the gap. With 10 objects and `at` 3, object 9 moves to slot 3, and its
    // list entries that say 9 must be rewritten to 3.
    object* last = w->objects[--w->object_count];
    if (at != w->object_count) {
      // Type lists hold array indices: the moved object's entries follow it.
      uint16_t old_index = static_cast<uint16_t>(w->object_count);
      w->objects[at] = last;
      last->array_index = at;
      // The bounds test skips an object that has no place in the list, and the comparison makes
      // sure the entry is really its own before it is changed.
      if (world_object_list* list = type_list(w, last); list && last->type_index < list->count)
        if (list->items[last->type_index] == old_index) list->items[last->type_index] = at;
      if (world_object_list* list = subtype_list(w, last); list && last->subtype_index < list->count)
        if (list->items[last->subtype_index] == old_index) list->items[last->subtype_index] = at;
      if (last->physical_index < w->physical.count && w->physical.items[last->physical_index] == old_index)
        w->physical.items[last->physical_index] = at;
    }
  }
  obj->array_index = obj->type_index = obj->subtype_index = OBJECT_INDEX_NONE;
}

// Gives the object its slot in the array, then an entry in each list that applies. When the array
// is full the object stays unlisted, with its four indices at OBJECT_INDEX_NONE.
void enlist(world* w, object* obj) {
  obj->array_index = OBJECT_INDEX_NONE;
  if (w->object_count < w->object_capacity) {
    obj->array_index = static_cast<uint16_t>(w->object_count);
    w->objects[w->object_count++] = obj;
  }
  obj->type_index = obj->subtype_index = obj->physical_index = OBJECT_INDEX_NONE;
  if (obj->array_index == OBJECT_INDEX_NONE) return;
  if (world_object_list* list = type_list(w, obj)) obj->type_index = list_append(list, obj->array_index);
  if (world_object_list* list = subtype_list(w, obj)) obj->subtype_index = list_append(list, obj->array_index);
  // A body made before the object joined the table (while its properties were read).
  if (obj->body != BODY_NONE) physical_add(w, obj);
}

// ---- pending list ----

bool pending_linked(const object* obj) { return obj->pending_next != nullptr; }

// The pending list is a ring, and a null `pending_next` marks an object outside it. A lone object
// points to itself, so its removal leaves the head null.
void pending_unlink(world* w, object* obj) {
  if (!pending_linked(obj)) return;
  object* next = obj->pending_next == obj ? nullptr : obj->pending_next;
  // Keeps a running world_run_pending valid: if the object it would visit next is removed, the
  // walk goes on with the one after it.
  if (w->pending_cursor == obj) w->pending_cursor = next;
  if (w->pending_head == obj) w->pending_head = next;
  obj->pending_next->pending_previous = obj->pending_previous;
  obj->pending_previous->pending_next = obj->pending_next;
  // Both links must go back to null, since pending_linked reads them to tell whether the object is
  // queued.
  obj->pending_next = obj->pending_previous = nullptr;
  --w->pending_count;
}

void pending_append(world* w, object* obj) {
  object* head = w->pending_head;
  if (!head) {
    obj->pending_next = obj->pending_previous = obj;
    w->pending_head = obj;
  } else {
    // The head's `pending_previous` is the tail, so the new object goes between the tail and the
    // head without a walk.
    obj->pending_next = head;
    obj->pending_previous = head->pending_previous;
    head->pending_previous->pending_next = obj;
    head->pending_previous = obj;
  }
  ++w->pending_count;
}

// Sets an inactive group to the deactivate type and an active one to the activate type. Groups of
// another type, and objects without a spatial entry, are left alone.
void restart_spatial_group(object* obj) {
  if (!obj->spatial) return;
  int group = spatial_entry_group_type(obj->spatial);
  if (group == SPATIAL_GROUP_INACTIVE)
    spatial_group_set_type(obj->spatial, SPATIAL_GROUP_DEACTIVATE);
  else if (group == SPATIAL_GROUP_ACTIVE)
    spatial_group_set_type(obj->spatial, SPATIAL_GROUP_ACTIVATE);
}

// ---- creation ----

// The first 12 bytes of "just_pos", else of "op".
vector3 creation_position(const prop_block* block) {
  vector3 position;
  if (prop_block_get_vector(pk_just_pos, &position, block)) return position;
  matrix33 orientation;
  prop_block_get_transform(pk_op, block, &position, &orientation);
  return position;
}

// Allocates an object of the class and types it; null with a reason.
object* allocate_object(uint32_t type_id, const object_type_slot** slot_out) {
  const object_type_slot* slot = object_type_registry_find(type_id);
  if (!slot) {
    msg_set("no object class is registered under id 0x%08x", type_id);
    return nullptr;
  }
  // The caller owns the object from here and must release it on a later failure; `slot_out` is
  // written only on success.
  object* obj = slot->alloc();
  if (!obj) {
    msg_set("the pool of %d \"%s\" objects is full", slot->max_count, slot->class_name());
    return nullptr;
  }
  slot->set_type(&obj->type, &obj->subtype);
  *slot_out = slot;
  return obj;
}

// Steps 3 to 5 of object_init_new.
void set_up_new(world* w, object* obj, const object_type_slot* slot, object_handle parent) {
  // Resets the fields that a pooled object may still carry from earlier use. The handle must
  // already be in the table and in the object, because set_not_valid looks the node up by it.
  obj->flags_a = obj->flags_b = obj->flags_c = obj->flags_d = 0;
  obj->replication = 0;
  // Comes after the flags are zeroed, or the mark would be lost. The object stays not valid until
  // object_add_to_world clears it.
  set_not_valid(w, obj, true);
  obj->parent_handle = parent;
  obj->body = BODY_NONE;
  obj->first_child = obj->next_sibling = obj->previous_sibling = nullptr;
  obj->first_constraint = obj->first_dependent = nullptr;
  obj->attach = nullptr;
  obj->pending_next = obj->pending_previous = nullptr;
  obj->container = nullptr;
  obj->spatial = nullptr;
  int mode = slot->partition();
  // Keeps the partition mode in bits 1 and 2 of `flags_c`: mode 2 gives 4.
  obj->flags_c = static_cast<uint8_t>((mode & 3) << 1);
  object_refresh_spatial(obj, mode == 0);
  if (w->script_flag) obj->flags_b |= OBJECT_B_CREATED_BY_SCRIPT;
}

// Takes the object off the lists shared with other code before it leaves the world.
void forget_object(object* obj) {
  object_name_release(obj);
  objects_moved_forget(obj);
  object_tie_remove(obj);
  // Both list heads are read before the loop begins, so removing ties from the first does not
  // change where the second starts.
  for (object* head : {obj->first_constraint, obj->first_dependent})
    while (head) {
      // Read before the removal, which takes `head` out of its ring. The last tie points to
      // itself, and that ends the loop.
      object* next = head->tie_next == head ? nullptr : head->tie_next;
      object_tie_remove(head);
      head = next;
    }
}

void destroy_notify_children(object* obj) {
  bool remote_copy = multi_match_active() && !multi_is_host();
  object* child = obj->first_child;
  // The successor is read before the event, since a child may detach itself while handling it. The
  // count taken at the start bounds the loop even if the sibling links change.
  for (int n = object_child_count(obj); n > 0 && child; --n) {
    object* next = child->next_sibling;
    // On a client, a replicated child that is not owned here is not told of the parent's end.
    bool skip =
        remote_copy && (child->replication & REPLICATION_REPLICATED) && !(child->replication & REPLICATION_OWNED_HERE);
    if (!child->is_being_destroyed() && !skip) child->on_parent_event(PARENT_EVENT_DESTROYED);
    child = next;
  }
}

// False means that a zone was found but `out` is full; an empty cell gives true so the caller goes
// on. Column 7, row 8 reads entry 135.
bool zone_in_cells(const world* w, int column, int row, world_zone** out, int* count, int max) {
  world_zone* zone = w->zone_table[row * 16 + column];
  if (!zone) return true;
  if (*count >= max) return false;
  out[(*count)++] = zone;
  return true;
}

}  // namespace

// The hash node always goes, but the serial returns to the zone only if the handle is neither
// fixed nor kept. A serial held back this way is not handed to a new object.
void object_release_handle(world* w, object* obj) {
  handle_remove(w, obj->handle);
  if (obj->has_flag_b(OBJECT_B_FIXED_HANDLE) || obj->has_flag_c(OBJECT_C_KEEP_SERIAL)) return;
  if (world_zone* zone = zone_from_handle(obj->handle, w)) zone_handle_free(zone, obj->handle);
}

// Sets up just the lock; the tables do not exist until world_init.
world::world() { critical_section_init(&object_lock); }

// Objects still alive at exit stay in their pools: the pools may be gone before the world.
world::~world() { critical_section_delete(&object_lock); }

// Built on the first call and shared by all later ones; object_set_body works on this world.
world& world_main() {
  static world instance;
  return instance;
}

// Sizes the tables from the registered classes, so the classes must be registered before this
// call. A world already in use is emptied first, and on failure it stays without tables.
bool world_init(world* w) {
  world_release(w);
  int32_t type_capacity[WORLD_TYPE_LISTS] = {};
  int32_t subtype_capacity[WORLD_SUBTYPE_LISTS] = {};
  bool subtype_set[WORLD_SUBTYPE_LISTS] = {};
  int64_t total = 0;
  for (int i = 0; i < object_type_registry_count(); ++i) {
    const object_type_slot* slot = object_type_registry_at(i);
    uint8_t type = OBJECT_TYPE_NONE, subtype = OBJECT_TYPE_NONE;
    slot->set_type(&type, &subtype);
    // A class with a subtype that is neither none nor within the lists adds nothing to the type
    // capacity or the total.
    bool counted_subtype = subtype == OBJECT_TYPE_NONE || subtype < WORLD_SUBTYPE_LISTS;
    if (type < WORLD_TYPE_LISTS && counted_subtype) {
      type_capacity[type] += slot->max_count;
      total += slot->max_count;
    }
    // The first class seen with a subtype sets that list's capacity; later classes with the same
    // subtype do not add to it.
    if (subtype < WORLD_SUBTYPE_LISTS && !subtype_set[subtype]) {
      subtype_capacity[subtype] = slot->max_count;
      subtype_set[subtype] = true;
    }
  }
  // Array indices and node links are 16 bits wide and one value has to stay free to mean none,
  // which limits the total.
  if (total <= 0 || total > 0xfffe) {
    msg_set("world: the class registrations give %lld objects (1 to 65534 are possible)",
            static_cast<long long>(total));
    return false;
  }
  // The type capacities add up to `total` and the physical list can hold every object, hence
  // twice. A total of 100 with 30 subtype slots needs 230 items.
  int64_t list_items = total * 2;  // the type lists and the physical list
  for (int32_t capacity : subtype_capacity) list_items += capacity;
  // The order of the parts matters: pointers, then nodes, then 16-bit values, so each part starts
  // suitably aligned without padding.
  size_t bytes = sizeof(object*) * total + sizeof(world_handle_node) * total + sizeof(uint16_t) * total +
                 sizeof(uint16_t) * list_items;
  w->table_memory.reset(new (std::nothrow) uint8_t[bytes]);
  if (!w->table_memory) {
    msg_set("world: no memory for the object tables (%zu bytes)", bytes);
    return false;
  }
  uint8_t* at = w->table_memory.get();
  w->object_capacity = static_cast<int32_t>(total);
  w->objects = reinterpret_cast<object**>(at);
  at += sizeof(object*) * total;
  w->nodes = reinterpret_cast<world_handle_node*>(at);
  at += sizeof(world_handle_node) * total;
  w->buckets = reinterpret_cast<uint16_t*>(at);
  at += sizeof(uint16_t) * total;
  auto* items = reinterpret_cast<uint16_t*>(at);
  for (int t = 0; t < WORLD_TYPE_LISTS; ++t) {
    w->type_lists[t] = {items, type_capacity[t], 0};
    items += type_capacity[t];
  }
  for (int s = 0; s < WORLD_SUBTYPE_LISTS; ++s) {
    w->subtype_lists[s] = {items, subtype_capacity[s], 0};
    items += subtype_capacity[s];
  }
  w->physical = {items, static_cast<int32_t>(total), 0};
  for (int32_t i = 0; i < w->object_capacity; ++i) {
    w->buckets[i] = WORLD_NODE_NONE;
    // Chains the nodes into the free list in index order; the last one ends it.
    uint16_t next = i + 1 < w->object_capacity ? static_cast<uint16_t>(i + 1) : WORLD_NODE_NONE;
    w->nodes[i] = {nullptr, OBJECT_HANDLE_NONE, next, 0};
  }
  w->free_node = 0;
  w->handle_count = 0;
  w->object_count = 0;
  w->pending_head = w->pending_visiting = w->pending_cursor = nullptr;
  w->pending_count = 0;
  w->credited_movers.clear();
  w->streamed_object_count = 0;
  w->defer_stream = 0;
  w->zone_class_id = object_type_id("obj_zone");
  // The tables are ready by now, so the result tells only whether the spatial index could be set
  // up.
  return spatial_index_init(WORLD_SPATIAL_DYNAMIC, WORLD_SPATIAL_STATIC, WORLD_SPATIAL_NAVPOINTS, WORLD_SPATIAL_COVER);
}

// Deletes the objects, then the zones, then the memory. Objects go before zones because releasing
// a handle gives its serial back to the zone record. It can be called on a world that was never
// set up.
void world_release(world* w) {
  zone_state_abandon();
  if (w->nodes) {
    // Walks the handle nodes, not the object array: deletion moves array entries about, and an
    // object not yet added to the world is found only here.
    for (int32_t i = 0; i < w->object_capacity; ++i)
      if (object* obj = w->nodes[i].obj) {
        // Going now: a stream-out that would destroy the object (a vehicle's wreck) must not queue
        // it again.
        obj->flags_a |= OBJECT_A_BEING_DESTROYED;
        object_delete_now(w, obj);
      }
  }
  while (w->loaded_zone_count > 0) world_zone_remove(w, w->loaded_zones[w->loaded_zone_count - 1]);
  w->table_memory.reset();
  // These pointers led into the freed block; with `buckets` null, the handle look-ups answer that
  // nothing is found.
  w->objects = nullptr;
  w->nodes = nullptr;
  w->buckets = nullptr;
  w->object_capacity = w->object_count = w->handle_count = 0;
  w->free_node = WORLD_NODE_NONE;
  for (auto& list : w->type_lists) list = {};
  for (auto& list : w->subtype_lists) list = {};
  w->physical = {};
  w->pending_head = w->pending_visiting = w->pending_cursor = nullptr;
  w->pending_count = 0;
  w->unload_state = w->unload_count = 0;
  if (w->save_file) cf_close(w->save_file);
  w->save_file = nullptr;
  w->stream_position = vector3{};
}

// Checks the name and the cell before it takes a record, so a refusal has nothing to give back.
// Each cell holds one zone.
world_zone* world_zone_add(world* w, const char* name) {
  int column, row, sub;
  if (!zone_name_parse(name, nullptr, 0, &column, &row, &sub)) {
    msg_set("\"%s\" is not a zone name", name ? name : "");
    return nullptr;
  }
  int index = row * 16 + column;
  if (w->zone_table[index]) {
    msg_set("zone \"%s\": cell (%d, %d) already holds \"%s\"", name, column, row, w->zone_table[index]->name);
    return nullptr;
  }
  world_zone* zone = w->zone_records.take();
  if (!zone) {
    msg_set("zone \"%s\": all %d zone records are in use", name, WORLD_ZONE_RECORDS);
    return nullptr;
  }
  world_zone_init(zone, name);
  world_zone_set_cell(zone, column, row);
  w->zone_table[index] = zone;
  // Loaded zones stay in the order of loading; object_create relies on the first entry as its
  // fallback.
  w->loaded_zones[w->loaded_zone_count++] = zone;
  return zone;
}

// Clears the cell and closes the gap in the loaded list by shifting, which keeps the order.
// Removing zones 1 of 0, 1, 2 leaves 0, 2. The state buffer is freed while the record still
// belongs to the zone.
void world_zone_remove(world* w, world_zone* zone) {
  for (auto& entry : w->zone_table)
    if (entry == zone) entry = nullptr;
  for (int i = 0; i < w->loaded_zone_count; ++i) {
    if (w->loaded_zones[i] != zone) continue;
    for (int j = i + 1; j < w->loaded_zone_count; ++j) w->loaded_zones[j - 1] = w->loaded_zones[j];
    w->loaded_zones[--w->loaded_zone_count] = nullptr;
    break;
  }
  zone_state_buffer_free(zone);
  w->zone_records.free(zone);
}

// Does not look at the node's findable mark, so it also returns objects that are still being set
// up or taken down.
object* object_from_handle_any(const world* w, object_handle handle) {
  if (handle == OBJECT_HANDLE_NONE) return nullptr;
  uint16_t node = find_node(w, handle);
  return node != WORLD_NODE_NONE ? w->nodes[node].obj : nullptr;
}

// First half of creation: gives the object a handle from the zone and its starting state, but adds
// it to no list. The caller goes on with object_add_to_world, or gives it up with object_discard.
object* object_init_new(world* w, uint32_t type_id, world_zone* zone, object_handle parent) {
  if (!zone) {
    msg_set("object creation needs a zone");
    return nullptr;
  }
  const object_type_slot* slot = nullptr;
  object* obj = allocate_object(type_id, &slot);
  if (!obj) return nullptr;
  object_handle handle = zone_handle_alloc(zone);
  if (handle == OBJECT_HANDLE_NONE) {
    msg_set("zone \"%s\" has no free serial: all %d are in use", zone->name, ZONE_SERIALS);
    obj->release();
    return nullptr;
  }
  if (!handle_insert(w, handle, obj)) {
    // Undone in reverse: the serial was already taken, so it must go back to the zone before the
    // object returns to its pool.
    zone_handle_free(zone, handle);
    obj->release();
    return nullptr;
  }
  // Must precede set_up_new, whose set_not_valid finds the node through this field and corrects
  // the mark handle_insert made from old flags.
  obj->handle = handle;
  set_up_new(w, obj, slot, parent);
  return obj;
}

// Like object_init_new, but under a handle the caller names. Its zone must be loaded, and a handle
// in use is refused.
object* object_create_with_handle(world* w, uint32_t type_id, object_handle handle, object_handle parent) {
  const object_type_slot* slot = nullptr;
  object* obj = allocate_object(type_id, &slot);
  if (!obj) return nullptr;
  world_zone* zone = handle == OBJECT_HANDLE_NONE ? nullptr : zone_from_handle(handle, w);
  if (!zone) {
    msg_set("handle 0x%08x names no loaded zone", handle);
    obj->release();
    return nullptr;
  }
  if (!handle_insert(w, handle, obj)) {
    obj->release();
    return nullptr;
  }
  // A run-time handle given back (an object of a zone's saved state) keeps its serial from the
  // zone's allocator, so no object made later is handed the same handle.
  zone_serial_reserve(zone, handle);
  obj->handle = handle;
  // A parent of 0 counts as no parent here.
  set_up_new(w, obj, slot, parent == 0 ? OBJECT_HANDLE_NONE : parent);
  return obj;
}

// For an object that never reached enlist: it does not touch the object lists or the pending list.
// Use object_delete_now for one that did.
void object_discard(world* w, object* obj) {
  if (obj->spatial) spatial_index_remove(obj->spatial);
  obj->spatial = nullptr;
  forget_object(obj);
  object_release_handle(w, obj);
  // The node is gone by now, so this just clears the flag; the handle is wiped afterwards because
  // its release still needs it.
  set_not_valid(w, obj, false);
  obj->handle = obj->parent_handle = OBJECT_HANDLE_NONE;
  obj->release();
}

// Uses the given zone, else the one at the block's position. In a match or party mode a position
// outside the loaded zones falls back to the first loaded zone.
object* object_create(world* w, uint32_t type_id, prop_block* block, world_zone* zone, object_handle parent) {
  vector3 position = creation_position(block);
  if (!zone) zone = zone_from_position(w, position);
  if (!zone && (multi_match_active() || multi_party_mode_active()) && w->loaded_zone_count > 0)
    zone = w->loaded_zones[0];
  if (!zone) {
    msg_set("no zone holds (%.1f, %.1f, %.1f)", position.x, position.y, position.z);
    return nullptr;
  }
  object* obj = object_init_new(w, type_id, zone, parent);
  if (!obj) return nullptr;
  const vector3 half{0.5f, 0.5f, 0.5f};
  // A starting box one unit wide around the position: (10, 0, 5) gives (9.5, -0.5, 4.5) to (10.5,
  // 0.5, 5.5).
  obj->world_box = {position - half, position + half};
  if (!object_add_to_world(w, obj, block)) {
    object_discard(w, obj);
    return nullptr;
  }
  return obj;
}

// Second half of creation: attaches to the parent, reads the properties, lists the object and
// enters it in the spatial index. On failure the object keeps its handle, and the caller has to
// discard it.
bool object_add_to_world(world* w, object* obj, prop_block* block) {
  if (obj->parent_handle != OBJECT_HANDLE_NONE) {
    object_handle parent_handle = obj->parent_handle;
    // Taken out before the look-up, so a parent that cannot be found leaves the object with none.
    obj->parent_handle = OBJECT_HANDLE_NONE;
    if (object* parent = object_from_handle(w, parent_handle)) object_attach_child(obj, parent);
  }
  set_not_valid(w, obj, false);
  // Emptied so that text found after a refusal must come from the class; the general message is
  // set only when there is none.
  msg_clear();
  if (!obj->serialize_prop_block(block, true)) {
    object_detach_from_parent(obj);
    if (obj->spatial) spatial_index_remove(obj->spatial);
    obj->spatial = nullptr;
    if (!thread_scratch_text()[0]) msg_set("\"%s\" refused its properties", obj->get_class_name());
    return false;
  }
  // Listed only after the properties are accepted, so a refused object needs no removal from the
  // lists.
  enlist(w, obj);
  vector3 min, max;
  obj->get_world_bbox(&min, &max);
  if (obj->spatial) {
    // The entry may already exist from set-up or from reading the properties; it is then moved to
    // the final box instead of being inserted twice.
    spatial_index_move(obj->spatial, min, max);
  } else {
    obj->spatial = spatial_index_insert(obj->class_mode(), obj, min, max, 0);
    object_refresh_spatial(obj, obj->has_flag_c(OBJECT_C_CHAINING));
  }
  // While `defer_stream` is set, the object is added without being streamed in.
  if (!w->defer_stream && object_stream_check_with_parent(obj, w)) object_stream_in(obj, w);
  return true;
}

bool object_add_from_record(zone_object_record* record, object* obj, world* w) {
  // The saved box must be in place before the properties are read, as in object_create.
  obj->world_box = record->box;
  return object_add_to_world(w, obj, &record->properties);
}

// Tells the children and the object once, then queues the deletion; the object still exists when
// this returns. A repeated call skips the events, and its `keep_handle` has no effect.
bool object_destroy(object* obj, world* w, bool keep_handle) {
  critical_section_guard hold(&w->object_lock);
  if (!obj || obj->handle == OBJECT_HANDLE_NONE || obj->type == OBJECT_TYPE_NONE) return false;
  if (!obj->is_being_destroyed()) {
    destroy_notify_children(obj);
    if (keep_handle) obj->flags_c |= OBJECT_C_KEEP_SERIAL;
    // Set before on_destroy, so a second destroy call made from inside it does not send the events
    // again.
    obj->flags_a |= OBJECT_A_BEING_DESTROYED;
    obj->on_destroy();
  }
  object_queue_pending(obj, PENDING_DELETE, w);
  return true;
}

bool object_destroy_by_handle(object_handle handle, world* w, bool keep_handle) {
  return object_destroy(object_from_handle(w, handle), w, keep_handle);
}

void object_queue_pending(object* obj, uint8_t kinds, world* w) {
  // Keeps just the kinds not yet pending. With a refresh queued, asking for refresh and delete
  // adds delete alone; asking for refresh again returns early and keeps the object's place.
  uint8_t added = static_cast<uint8_t>(kinds & OBJECT_A_PENDING_MASK & ~obj->flags_a);
  if (!added) return;
  obj->flags_a |= added;
  // The object being visited is still linked, and world_run_pending keeps it there when it finds a
  // new bit after the work.
  if (obj == w->pending_visiting) return;
  // An object with older work moves to the end of the ring when new work is added.
  pending_unlink(w, obj);
  pending_append(w, obj);
}

// Does one kind of pending work and leaves the other bits queued. The number of visits is fixed at
// the start, so objects that queue more work cannot keep the run going without end.
void world_run_pending(world* w, uint8_t kind) {
  int visits = w->pending_count;
  object* obj = w->pending_head;
  w->pending_kind = kind;
  for (int i = 0; i < visits && obj; ++i) {
    // Saved before the work, which may unlink or delete this object; pending_unlink moves it on if
    // the next object goes away. It is null for a lone object, which ends the run.
    w->pending_cursor = obj->pending_next == obj ? nullptr : obj->pending_next;
    w->pending_visiting = obj;
    if (obj->flags_a & kind) {
      // Cleared before the work, so the work can ask for the same kind again and have it stay
      // queued.
      obj->flags_a = static_cast<uint8_t>(obj->flags_a & ~kind);
      if (kind == PENDING_DELETE) {
        pending_unlink(w, obj);
        // The object goes back to its pool in the next call, so it must not remain recorded as the
        // one being visited.
        w->pending_visiting = nullptr;
        object_delete_now(w, obj);
      } else {
        if (kind == PENDING_STREAM_SUBTREE) object_subtree_stream_pass(obj, w);
        if (kind == PENDING_SPATIAL_REFRESH) restart_spatial_group(obj);
        // Leaves the ring only when no kind is left, including those added during this visit.
        if (!(obj->flags_a & OBJECT_A_PENDING_MASK)) pending_unlink(w, obj);
      }
    }
    w->pending_visiting = nullptr;
    obj = w->pending_cursor;
  }
  w->pending_cursor = nullptr;
  w->pending_kind = 0;
}

// Takes the object apart at once, in an order that matters: streaming and attachments first, while
// it is still whole, then the lists, then the handle, and last the pool. The pointer must not be
// used afterwards.
void object_delete_now(world* w, object* obj) {
  pending_unlink(w, obj);
  obj->flags_a = static_cast<uint8_t>(obj->flags_a & ~OBJECT_A_PENDING_MASK);
  if (obj->is_streamed_in()) obj->stream_in_out(false);
  if (obj->container && obj->has_flag_b(OBJECT_B_LOAD_REQUESTED | OBJECT_B_STREAMED_IN))
    world_hooks_get().container_release(obj->container);
  // Must be tested before the next statement clears the flag, or the count of streamed objects
  // would never fall.
  if (obj->has_flag_b(OBJECT_B_LOAD_REQUESTED)) --w->streamed_object_count;
  obj->flags_b = static_cast<uint8_t>(obj->flags_b & ~(OBJECT_B_LOAD_REQUESTED | OBJECT_B_STREAMED_IN));
  obj->container = nullptr;

  // Marks the object for the length of detach_all, so code called from there can tell a removal
  // from an ordinary detach.
  obj->flags_b |= OBJECT_B_REMOVING;
  obj->detach_all();
  obj->flags_b = static_cast<uint8_t>(obj->flags_b & ~OBJECT_B_REMOVING);
  if (obj->spatial) spatial_index_remove(obj->spatial);
  obj->spatial = nullptr;
  set_not_valid(w, obj, true);
  forget_object(obj);

  unlist(w, obj);
  // Must follow unlist, which picks the type and subtype lists by these values.
  obj->type = obj->subtype = OBJECT_TYPE_NONE;

  // Needs the handle and the keep flags, so it comes before the handle is wiped.
  object_release_handle(w, obj);
  set_not_valid(w, obj, false);
  obj->handle = obj->parent_handle = OBJECT_HANDLE_NONE;
  obj->release();
}

world_zone* zone_from_position(const world* w, const vector3& position) {
  // Truncation toward zero: positions up to one cell outside the low edges fall into cell 0.
  float column = std::trunc((position.x + ZONE_GRID_HALF) / ZONE_CELL_SIZE);
  // Rows run against z: the largest z is row 0.
  float row = std::trunc((ZONE_GRID_HALF - position.z) / ZONE_CELL_SIZE);
  // Written as a negated range test so that a NaN position also gives null, before the casts to
  // int.
  if (!(column >= 0.0f && column < ZONE_GRID_CELLS && row >= 0.0f && row < ZONE_GRID_CELLS)) return nullptr;
  return w->zone_table[static_cast<int>(row) * 16 + static_cast<int>(column)];
}

world_zone* zone_from_handle(object_handle handle, const world* w) {
  if (handle == OBJECT_HANDLE_NONE) return nullptr;
  return w->zone_table[handle_zone_index(handle)];
}

world_zone* zone_from_id(uint16_t zone_id, const world* w) {
  // The cell index sits in a handle's top byte, so the upper byte of the id is moved there: 0x3412
  // becomes 0x34000000.
  return zone_from_handle(static_cast<object_handle>(zone_id >> 8) << 24, w);
}

world_zone* zone_from_index(int index, const world* w) {
  return index >= 0 && index < WORLD_ZONE_TABLE_SIZE ? w->zone_table[index] : nullptr;
}

// A zone that is in the table but has not reached the objects-created state counts as not loaded.
bool zone_is_loaded_at(const world* w, const vector3& position) {
  const world_zone* zone = zone_from_position(w, position);
  return zone && zone->state == ZONE_STATE_OBJECTS_CREATED;
}

bool zone_is_loaded_for_handle(const world* w, object_handle handle) {
  const world_zone* zone = zone_from_handle(handle, w);
  return zone && zone->state == ZONE_STATE_OBJECTS_CREATED;
}

uint8_t zone_kind_at(const world* w, const vector3& position) {
  const world_zone* zone = zone_from_position(w, position);
  // A position without a zone is given kind 1.
  return zone ? zone->kind : 1;
}

// Collects the zones under the box row by row, ignoring height. `out` needs room for
// WORLD_ZONES_IN_BOX_MAX entries; further zones are dropped.
int zones_in_box(const world* w, const vector3& min, const vector3& max, world_zone** out) {
  int first_column, first_row, last_column, last_row;
  // The first cell takes the smallest x but the largest z, because row numbers grow as z falls.
  position_to_zone_cell({min.x + BOX_SHRINK, 0.0f, max.z - BOX_SHRINK}, &first_column, &first_row);
  position_to_zone_cell({max.x - BOX_SHRINK, 0.0f, min.z + BOX_SHRINK}, &last_column, &last_row);
  auto clamp = [](int v) { return v < 0 ? 0 : v > 15 ? 15 : v; };
  // Tested before clamping, which would otherwise pull a box wholly outside the grid onto its edge
  // cells. Columns -2 to 3 become 0 to 3.
  if (last_column < 0 || last_row < 0 || first_column > 15 || first_row > 15) return 0;
  int count = 0;
  for (int row = clamp(first_row); row <= clamp(last_row); ++row)
    for (int column = clamp(first_column); column <= clamp(last_column); ++column)
      if (!zone_in_cells(w, column, row, out, &count, WORLD_ZONES_IN_BOX_MAX)) return count;
  return count;
}

int zone_objects_in_box(const world* w, const vector3& min, object** out, const vector3& max) {
  world_zone* zones[WORLD_ZONES_IN_BOX_MAX];
  int zone_count = zones_in_box(w, min, max, zones);
  int count = 0;
  // Zones without a zone object, or whose objects are not created yet, are passed over; the result
  // has its own limit.
  for (int i = 0; i < zone_count && count < WORLD_ZONE_OBJECTS_IN_BOX_MAX; ++i)
    if (zones[i]->state == ZONE_STATE_OBJECTS_CREATED && zones[i]->zone_object) out[count++] = zones[i]->zone_object;
  return count;
}

bool handle_set_contains(object_handle handle, const handle_set* set) { return set->contains(handle); }

object* player_start_from_handle(const world* w, object_handle handle) {
  object* obj = object_from_handle(w, handle);
  return obj && obj->type == OBJECT_TYPE_PLAYER_START ? obj : nullptr;
}

// Up to 100 starts are tested one by one; from 101 on the spatial index is asked.
constexpr int PLAYER_STARTS_LINEAR_MAX = 100;

namespace {

// The index walk of player_starts_in_box: distinct start handles in the order found, at most
// `capacity`.
struct start_collector {
  object_handle* out;
  int capacity;
  int count = 0;
};

bool collect_start(spatial_entry* entry, void* user) {
  start_collector& c = *static_cast<start_collector*>(user);
  const object* obj = spatial_entry_object(entry);
  // True tells the query to go on, so other objects and starts already collected are skipped
  // without ending it.
  if (!obj || obj->type != OBJECT_TYPE_PLAYER_START) return true;
  for (int i = 0; i < c.count; ++i)
    if (c.out[i] == obj->handle) return true;
  // Written before the capacity is compared, so the capacity must be at least 1; the caller's
  // `max_count > 0` test ensures it.
  c.out[c.count++] = obj->handle;
  return c.count < c.capacity;
}

}  // namespace

int player_starts_in_box(const world* w, const vector3& min, const vector3& max, object_handle* out, int max_count) {
  const world_object_list& list = w->type_lists[OBJECT_TYPE_PLAYER_START];
  // Many starts: the index's box query over their partition.
  if (list.count > PLAYER_STARTS_LINEAR_MAX && max_count > 0) {
    start_collector collector{out, max_count};
    // The first listed start supplies the partition to search.
    spatial_index_query_box(w->objects[list.items[0]]->class_mode(), min, max, collect_start, &collector);
    return collector.count;
  }
  const bbox box{min, max};
  int count = 0;
  // Starts come in list order, which removals can change, and the scan stops once `max_count`
  // handles are stored.
  for (int i = 0; i < list.count && count < max_count; ++i) {
    object* obj = w->objects[list.items[i]];
    bbox object_box;
    obj->get_world_bbox(&object_box.min, &object_box.max);
    if (bbox_overlap(box, object_box)) out[count++] = obj->handle;
  }
  return count;
}

// Stores the body and keeps the physical list in step with it. Replacing one body by another
// leaves the entry as it is, since physical_add ignores a listed object.
void object_set_body(object* obj, body_handle body) {
  if (!obj) return;
  obj->body = body;
  // Not in a table yet (also an object still being constructed): enlist lists it.
  if (obj->array_index == OBJECT_INDEX_NONE) return;
  world* w = &world_main();
  // Only an object of the main world's table is listed now; enlist lists the others when they join.
  const bool in_table = obj->array_index < w->object_count && w->objects[obj->array_index] == obj;
  if (body != BODY_NONE && in_table)
    physical_add(w, obj);
  else if (body == BODY_NONE && in_table)
    physical_remove(w, obj);
}

// Withdraws pending work before it runs. The object under visit stays linked, because
// world_run_pending unlinks it itself once no bit is left.
void object_pending_clear(object* obj, uint8_t kind, world* w) {
  obj->flags_a = static_cast<uint8_t>(obj->flags_a & ~(kind & OBJECT_A_PENDING_MASK));
  if (!(obj->flags_a & OBJECT_A_PENDING_MASK) && obj != w->pending_visiting) pending_unlink(w, obj);
}
