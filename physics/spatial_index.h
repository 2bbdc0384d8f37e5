#pragma once
// The object spatial index: world objects by their boxes in four partitions, and the groups of
// touching objects that stream together.

#include <cstdint>

#include "base/vector.h"

class object;
struct spatial_entry;

enum spatial_partition : int {
  SPATIAL_DYNAMIC = 0,  // movers, items, characters, debris
  SPATIAL_STATIC = 1,   // level nodes
  SPATIAL_NAVPOINTS = 2,
  SPATIAL_COVER_NODES = 3,
  SPATIAL_PARTITION_COUNT = 4
};

// Entry flags.
constexpr uint32_t SPATIAL_FLAG_CHAINS = 0x1;
constexpr uint32_t SPATIAL_FLAG_ATTACHES = 0x2;
constexpr uint32_t SPATIAL_FLAG_ROOT = 0x4;
constexpr uint32_t SPATIAL_FLAG_ZONE_OBJECT = 0x8;
constexpr uint32_t SPATIAL_FLAG_INSIDE_ACTIVATION = 0x20;
constexpr uint32_t SPATIAL_FLAG_HELD = 0x80;

// Group types.
constexpr int SPATIAL_GROUP_NONE = 0;
constexpr int SPATIAL_GROUP_ACTIVE = 1;
constexpr int SPATIAL_GROUP_INACTIVE = 2;
constexpr int SPATIAL_GROUP_ACTIVATE = 3;
constexpr int SPATIAL_GROUP_DEACTIVATE = 4;
constexpr int SPATIAL_GROUP_TYPES = 5;

// Entries of all four partitions together.
constexpr int SPATIAL_ENTRIES_MAX = 18264;

// MINIMAL: the sweeps and the grouping of touching objects are not built. Entries live in one
// pool of 18,264 and are updated at once (no pending lists, nothing to flush); each root entry
// (flag bit 2) is a group of its own, which the activation box moves between the types as the
// full index does (inside: type 3, active count 1; outside: count 0, type 4); other entries
// belong to no group and stream with their topmost ancestor.
bool spatial_index_init(int dynamic_capacity, int static_capacity, int navpoint_capacity, int cover_capacity);
spatial_entry* spatial_index_insert(int partition, object* owner, const vector3& min, const vector3& max,
                                    uint32_t flags);
bool spatial_index_move(spatial_entry* entry, const vector3& min, const vector3& max);
void spatial_index_set_flags(spatial_entry* entry, uint32_t flags);
void spatial_index_remove(spatial_entry* entry);
// The type of the entry's group, SPATIAL_GROUP_NONE when it has none.
int spatial_entry_group_type(const spatial_entry* entry);
void spatial_group_set_type(spatial_entry* entry, int type);

// MINIMAL: the narrow calls the world update makes until the index is rebuilt. A group is named
// by one of its member entries.
// Moves the activation region of every partition.
void spatial_index_set_activation_box(const vector3& min, const vector3& max);
// Applies the batched changes (nothing is batched here).
void spatial_index_flush_all();
// The groups of one type in list order: first, then next until null. A group whose type changes
// leaves the list; take the next one before changing it.
spatial_entry* spatial_group_first(int type);
spatial_entry* spatial_group_next(const spatial_entry* group);
int spatial_group_count(int type);
// The member entries of a group: first, then next until null.
spatial_entry* spatial_group_member_first(spatial_entry* group);
spatial_entry* spatial_group_member_next(const spatial_entry* group, const spatial_entry* member);
object* spatial_entry_object(const spatial_entry* entry);
uint32_t spatial_entry_flags(const spatial_entry* entry);
// Objects whose entry boxes overlap the box (touching counts), at most `capacity`; the number
// found (partitions in `partition_mask` bits, 1 << partition).
int spatial_index_objects_in_box(const vector3& min, const vector3& max, uint32_t partition_mask, object** out,
                                 int capacity);
