#pragma once
// The level's object hierarchy and its restore sets. Every level object of the loaded territory
// keeps its place in the hierarchy its zone files record (parent, next sibling, first child,
// record flags) whether or not it exists. Level objects in the removed-objects set are re-created
// from their zone files; those re-created sit in the restored-objects set, which area clearing
// spares; respawn roots are subtrees re-created each time their zone loads.

#include <cstdint>

#include "base/bounded_array.h"
#include "base/geometry.h"
#include "base/hash_table.h"
#include "world/world.h"

class cfile;
struct zone_file;

constexpr uint32_t HIERARCHY_NODES = 65535;
constexpr uint32_t REMOVED_OBJECTS_MAX = 3072;
constexpr uint32_t RESTORED_OBJECTS_MAX = 2048;
constexpr uint32_t RESPAWN_ROOTS_MAX = 1024;
constexpr uint32_t ZONES_TO_RESTORE_MAX = 8;
constexpr uint32_t DESTROYED_SUBTREE_MAX = 2048;
// Typed kills of area clearing walk their list up to this many objects, else query the box.
constexpr int CLEAR_AREA_WALK_MAX = 100;
// The persistent zone's cell byte (column 15, row 0).
constexpr uint8_t PERSISTENT_ZONE_CELL = 0xf0;

// Object types and subtypes area clearing kills.
constexpr uint8_t OBJECT_TYPE_VEHICLE = 3;
constexpr uint8_t OBJECT_TYPE_OBJECT_EFFECT = 4;
constexpr uint8_t OBJECT_TYPE_DEBRIS = 5;
constexpr uint8_t OBJECT_TYPE_SHAPE_CUTTER = 31;
constexpr uint8_t OBJECT_SUBTYPE_BUILDING_MOVER = 1;
constexpr uint32_t MOVER_FLAG_CLEARABLE = 0x4;
constexpr uint32_t MOVER_FLAG_CLEARABLE_2 = 0x40000;
constexpr uint32_t BUILDING_TYPE_ROAD = 0x10;

// A 7280-slot handle set: the level objects a zone load creates when the zone has a saved state.
using zone_handle_set = uint_hash_table<7280>;

// One node of the hierarchy; -1 handles and flags 0 when free.
struct hierarchy_node {
  object_handle parent = OBJECT_HANDLE_NONE;
  object_handle next_sibling = OBJECT_HANDLE_NONE;
  object_handle first_child = OBJECT_HANDLE_NONE;
  uint16_t flags = 0;
};

// Level start: clears the removed, restored, respawn-root and zones-to-restore sets and creates
// (the first time) and clears the hierarchy table.
void object_hierarchy_init();
// Enters a zone record's node; a record flagged respawn root (and not world-level) becomes a root
// unless one of its ancestors is one, and replaces the roots below it. A full table refuses.
void hierarchy_register_record(const zone_object_record* record);
bool object_hierarchy_contains(object_handle handle);
// The node of a handle, or null.
const hierarchy_node* object_hierarchy_node(object_handle handle);

// Full sets silently refuse new handles.
void removed_objects_add(object_handle handle);
// Only handles the hierarchy knows.
void removed_objects_add_if_known(object_handle handle);
bool removed_objects_contains(object_handle handle);
bool restored_objects_contains(object_handle handle);
bool respawn_roots_contains(object_handle handle);
int removed_objects_count();
int restored_objects_count();

// False for run-time handles; else whether the handle or an ancestor is in the restored set.
bool hierarchy_is_restored(object_handle handle);
// Adds to `set` (and appends to `out_list` when given, room for 7280) the handles of the zone's
// level objects to re-create: its respawn roots' subtrees when it has a saved state, and the
// subtrees of its removed objects, which leave the removed set and become restored. The number
// newly added.
int hierarchy_collect_restore(zone_handle_set* set, object_handle* out_list, uint16_t zone_id, bool has_state);

// Every frame unless the level started from a zone name: destroys the subtrees of the removed
// objects and notes the loaded zones that must re-create them.
void hierarchy_reset_pass(world* w);
// Every frame unless the level started from a zone name: re-creates the persistent zone's and the
// noted zones' collected subtrees.
void hierarchy_restore_pass(world* w);
// Re-creates one zone's collected subtrees from its zone file, then the restored pass.
void hierarchy_restore_zone(const zone_file* file, world* w, world_zone* zone);
// After a zone's objects were created or restored: clears the areas around the restored objects.
void hierarchy_restored_pass(uint16_t zone_id);
// Destroys what must not stand where a restored object comes back (spares restored objects, the
// local player and the player's vehicle).
void hierarchy_clear_area(world* w, const bbox& box);

// Appends the object's descendants, pre-order through the child rings, that the filter accepts
// (null: all). True, stopping at once, when the list is full.
using descendant_filter = bool (*)(object* obj, int shape_key, void* data);
bool object_collect_descendants(object* obj, fixed_array<object*>* list, descendant_filter filter, void* data);

// Section 13 of the saved world: u16 count and the u32 handles of the removed set, then the same
// for the restored set. Reading refuses (false, reason, sets unchanged) a count larger than its
// set or one that passes the end of the file; otherwise adds every handle to its set.
bool hierarchy_sets_write(cfile* file);
bool hierarchy_sets_read(cfile* file);
