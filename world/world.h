#pragma once
// The world's object table: every live object in one array, per-type and per-subtype lists of
// array indices, and a chained table from handle to object; creation from a class id and a
// property block; deferred destruction through the pending list; the zone table and the zone
// lookups by position, handle and id. Everything runs on the main thread except object_destroy,
// which holds the world object lock.

#include <cstdint>
#include <memory>

#include "base/hash.h"
#include "base/hash_table.h"
#include "base/locked_pool.h"
#include "base/sync.h"
#include "world/object.h"
#include "world/prop_block.h"
#include "world/world_zone.h"

constexpr int WORLD_TYPE_LISTS = 53;
constexpr int WORLD_SUBTYPE_LISTS = 11;
constexpr int WORLD_ZONE_TABLE_SIZE = 257;
constexpr int WORLD_ZONE_RECORDS = 256;
constexpr int WORLD_CREDITED_MOVERS = 1024;
constexpr int WORLD_ZONES_IN_BOX_MAX = 9;
constexpr int WORLD_ZONE_OBJECTS_IN_BOX_MAX = 4;
// Zones queued for unloading at once.
constexpr int WORLD_UNLOAD_MAX = 32;

// Pending kinds.
constexpr uint8_t PENDING_DELETE = 1;
constexpr uint8_t PENDING_STREAM_SUBTREE = 2;
constexpr uint8_t PENDING_SPATIAL_REFRESH = 4;

// Spatial-index partition capacities set up with the world.
constexpr int WORLD_SPATIAL_DYNAMIC = 7872;
constexpr int WORLD_SPATIAL_STATIC = 2000;
constexpr int WORLD_SPATIAL_NAVPOINTS = 3272;
constexpr int WORLD_SPATIAL_COVER = 5120;

class cfile;

struct world_object_list {
  uint16_t* items = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};

constexpr uint16_t WORLD_NODE_NONE = 0xffff;

// A handle table entry; `next` chains a bucket or the free list. `findable` mirrors the object's
// not-valid flag (clear: 1) so that a lookup never touches the object itself.
struct world_handle_node {
  object* obj;
  object_handle handle;
  uint16_t next;
  uint16_t findable;
};

using handle_set = uint_hash_table<WORLD_CREDITED_MOVERS>;

struct world {
  world();
  ~world();
  world(const world&) = delete;
  world& operator=(const world&) = delete;

  uint8_t script_flag = 0;  // objects created while set are marked created by script
  // 1 while the actions of a script of a managed group run (the mission scripts set it).
  uint8_t running_managed_actions = 0;
  int32_t object_capacity = 0;
  object** objects = nullptr;
  int32_t object_count = 0;
  world_object_list type_lists[WORLD_TYPE_LISTS];
  world_object_list subtype_lists[WORLD_SUBTYPE_LISTS];
  // The physical objects: those that hold a physics body, as array indices in the order they took
  // it (object_set_body keeps it).
  world_object_list physical;
  // Handle table: object_capacity buckets, as many nodes with a free list.
  uint16_t* buckets = nullptr;
  world_handle_node* nodes = nullptr;
  uint16_t free_node = WORLD_NODE_NONE;
  int32_t handle_count = 0;
  handle_set credited_movers;
  object* pending_head = nullptr;
  object* pending_visiting = nullptr;  // the object the running pass is at
  object* pending_cursor = nullptr;    // the next object the running pass visits
  uint8_t pending_kind = 0;
  int32_t pending_count = 0;
  int32_t loaded_zone_count = 0;
  world_zone* loaded_zones[WORLD_ZONE_TABLE_SIZE] = {};
  world_zone* zone_table[WORLD_ZONE_TABLE_SIZE] = {};
  int32_t streamed_object_count = 0;
  uint8_t defer_stream = 0;
  uint8_t keep_objects = 0;  // zone states are written without destroying the objects (a save)
  // The unload sequence (world_update.h): its state, the queued zones, the save file it writes.
  int32_t unload_state = 0;
  world_zone* unload_list[WORLD_UNLOAD_MAX] = {};
  int32_t unload_count = 0;
  cfile* save_file = nullptr;
  vector3 stream_position{};  // where the player (or the camera) is
  uint32_t zone_class_id = 0;
  critical_section object_lock;
  locked_pool_of<world_zone, WORLD_ZONE_RECORDS> zone_records{"zone records"};
  std::unique_ptr<uint8_t[]> table_memory;  // the arrays above, sized by world_init
};

// The world of the running game.
world& world_main();

// Sizes and allocates the tables from the class registrations, empties the pending list and the
// handle table and sets up the spatial index. Objects left from a previous run are deleted first.
bool world_init(world* w);
// Deletes every object, empties the zone table and frees the tables.
void world_release(world* w);

// A zone from the zone record pool, set up with the name and entered at its cell; null (with a
// reason) when the name does not parse, the cell is taken or no record is free.
world_zone* world_zone_add(world* w, const char* name);
// Takes the zone out of the tables, frees its state buffer and returns its record (its objects
// must be gone).
void world_zone_remove(world* w, world_zone* zone);

// Null for OBJECT_HANDLE_NONE, unknown handles and objects whose not-valid flag is set. The bucket
// is uint_hash (handle) mod C.
inline object* object_from_handle(const world* w, object_handle handle) {
  if (handle == OBJECT_HANDLE_NONE || !w->buckets) return nullptr;
  for (uint16_t i = w->buckets[uint_hash(handle, w->object_capacity)]; i != WORLD_NODE_NONE;) {
    const world_handle_node& node = w->nodes[i];
    if (node.handle == handle) return node.findable ? node.obj : nullptr;
    i = node.next;
  }
  return nullptr;
}
inline object* object_from_handle(object_handle handle) { return object_from_handle(&world_main(), handle); }
// The same, also finding objects whose not-valid flag is set (objects being created or deleted).
object* object_from_handle_any(const world* w, object_handle handle);

// Creates an object of the class from the block's "just_pos" or "op" position in `zone` (or the
// zone at that position) and adds it to the world; null, with everything undone, on failure.
object* object_create(world* w, uint32_t type_id, prop_block* block, world_zone* zone, object_handle parent);
// Allocates, types and sets up an object with a run-time handle from the zone; not yet added.
object* object_init_new(world* w, uint32_t type_id, world_zone* zone, object_handle parent);
// As object_init_new with the caller's (zone-file) handle; a parent handle of 0 counts as none.
object* object_create_with_handle(world* w, uint32_t type_id, object_handle handle, object_handle parent);
// Second half of creation: attach to the parent, read the properties, list, index, stream in.
bool object_add_to_world(world* w, object* obj, prop_block* block);
// An object record of a zone or layer file once read (the reader comes with the zone streams);
// its properties are a view over the file's bytes.
struct zone_object_record {
  uint32_t class_id = 0;
  object_handle handle = OBJECT_HANDLE_NONE;
  bbox box;
  uint16_t flags = 0;
  object_handle parent = OBJECT_HANDLE_NONE;
  object_handle next_sibling = OBJECT_HANDLE_NONE;
  object_handle first_child = OBJECT_HANDLE_NONE;
  prop_block properties;
};
// Takes the record's box and adds the object with the record's properties.
bool object_add_from_record(zone_object_record* record, object* obj, world* w);
// Undoes object_init_new for an object that never reached the world.
void object_discard(world* w, object* obj);

// Marks the object and queues its deletion for the next pending pass of kind 1. False for a null
// object, one without handle or one already deleted.
bool object_destroy(object* obj, world* w, bool keep_handle);
bool object_destroy_by_handle(object_handle handle, world* w, bool keep_handle);
void object_queue_pending(object* obj, uint8_t kinds, world* w);
void world_run_pending(world* w, uint8_t kind);
// Removes the handle from the handle table and, unless the object keeps it (fixed level handle or
// keep-serial flag), frees its serial in the zone the handle names.
void object_release_handle(world* w, object* obj);
// Takes the object out of every table, releases its handle and returns it to its class pool.
void object_delete_now(world* w, object* obj);

world_zone* zone_from_position(const world* w, const vector3& position);
world_zone* zone_from_handle(object_handle handle, const world* w);
world_zone* zone_from_id(uint16_t zone_id, const world* w);
world_zone* zone_from_index(int index, const world* w);
bool zone_is_loaded_at(const world* w, const vector3& position);
bool zone_is_loaded_for_handle(const world* w, object_handle handle);
// The zone's kind byte, 1 when no zone is there.
uint8_t zone_kind_at(const world* w, const vector3& position);
// Existing zones whose cells overlap the box shrunk by 0.005, row by row, at most 9.
int zones_in_box(const world* w, const vector3& min, const vector3& max, world_zone** out);
// The zone objects of the first four of those zones whose objects are created.
int zone_objects_in_box(const world* w, const vector3& min, object** out, const vector3& max);

bool handle_set_contains(object_handle handle, const handle_set* set);

object* player_start_from_handle(const world* w, object_handle handle);
// Handles of player starts whose world box overlaps the box; at most max_count.
int player_starts_in_box(const world* w, const vector3& min, const vector3& max, object_handle* out, int max_count);

// Gives the object its physics body (BODY_NONE: it has none now) and keeps the main world's list of
// physical objects: an object listed there holds a body. An object not in the table yet is listed
// when it is added.
void object_set_body(object* obj, body_handle body);

// Clears one pending kind of the object; it leaves the pending list when no kind remains.
void object_pending_clear(object* obj, uint8_t kind, world* w);
