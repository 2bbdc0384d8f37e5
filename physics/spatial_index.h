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

// Group types.
constexpr int SPATIAL_GROUP_NONE = 0;
constexpr int SPATIAL_GROUP_ACTIVE = 1;
constexpr int SPATIAL_GROUP_INACTIVE = 2;
constexpr int SPATIAL_GROUP_ACTIVATE = 3;
constexpr int SPATIAL_GROUP_DEACTIVATE = 4;

// MINIMAL: the index keeps nothing yet. Inserting answers one shared entry that stands for
// "indexed"; moving, flag changes and removal succeed and do nothing; the entry is in no group.
bool spatial_index_init(int dynamic_capacity, int static_capacity, int navpoint_capacity, int cover_capacity);
spatial_entry* spatial_index_insert(int partition, object* owner, const vector3& min, const vector3& max,
                                    uint32_t flags);
bool spatial_index_move(spatial_entry* entry, const vector3& min, const vector3& max);
void spatial_index_set_flags(spatial_entry* entry, uint32_t flags);
void spatial_index_remove(spatial_entry* entry);
// The type of the entry's group, SPATIAL_GROUP_NONE when it has none.
int spatial_entry_group_type(const spatial_entry* entry);
void spatial_group_set_type(spatial_entry* entry, int type);
