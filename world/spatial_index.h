#pragma once
// The object spatial index: the boxes of world objects (bodies or not) in four partitions, each a
// standalone sweep of the kit, and the groups of touching objects that stream in and out together,
// with the count of each group's root members inside the activation region. Changes wait in each
// partition's pending lists and reach the sweeps once a frame (spatial_index_flush_all).
// Main thread only.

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
constexpr uint32_t SPATIAL_FLAG_CHAINS = 0x01;    // joins groups with other chaining entries
constexpr uint32_t SPATIAL_FLAG_ATTACHES = 0x02;  // joins groups with chaining entries only
constexpr uint32_t SPATIAL_FLAG_ROOT = 0x04;      // the object has no parent
constexpr uint32_t SPATIAL_FLAG_ZONE_OBJECT = 0x08;
constexpr uint32_t SPATIAL_FLAG_ACTIVATION_REGION = 0x10;
constexpr uint32_t SPATIAL_FLAG_INSIDE_ACTIVATION = 0x20;
constexpr uint32_t SPATIAL_FLAG_HOLD_REGION = 0x40;
constexpr uint32_t SPATIAL_FLAG_HELD = 0x80;

// Entry states.
constexpr uint8_t SPATIAL_ENTRY_FREE = 0;
constexpr uint8_t SPATIAL_ENTRY_PENDING_ADD = 1;
constexpr uint8_t SPATIAL_ENTRY_PENDING_REMOVAL = 2;
constexpr uint8_t SPATIAL_ENTRY_PENDING_UPDATE = 3;
constexpr uint8_t SPATIAL_ENTRY_IN_SWEEP = 4;

// Group types.
constexpr int SPATIAL_GROUP_NONE = 0;  // also: free
constexpr int SPATIAL_GROUP_ACTIVE = 1;
constexpr int SPATIAL_GROUP_INACTIVE = 2;
constexpr int SPATIAL_GROUP_ACTIVATE = 3;
constexpr int SPATIAL_GROUP_DEACTIVATE = 4;
constexpr int SPATIAL_GROUP_TYPE_COUNT = 5;
constexpr int SPATIAL_GROUP_TYPES = SPATIAL_GROUP_TYPE_COUNT;
constexpr uint16_t SPATIAL_NO_INDEX = 0xffff;

constexpr int SPATIAL_POOL_CAPACITY = 18264;  // entries, and groups
constexpr int SPATIAL_ENTRIES_MAX = SPATIAL_POOL_CAPACITY;
constexpr int SPATIAL_PAIR_RESERVE = 7500;

// ---- life cycle ----
// World set-up: the four partitions' capacities (their sum at most SPATIAL_POOL_CAPACITY); reserves
// the pair lists and resets the pools. False with a reason for bad capacities. The physics world
// runs the level and memory entries below from its own level start, level end, shut-down and
// memory release (game/ installs them there).
bool spatial_index_init(int dynamic_capacity, int static_capacity, int navpoint_capacity, int cover_capacity);
// Level start: the sweeps over world_broad_phase_box (world/world_box.h), each with its activation
// entry; nothing before spatial_index_init.
void spatial_index_level_start();
// Level end: flushes, releases the sweeps and resets the pools and partitions.
void spatial_index_level_end();
// Shut-down: frees the pair lists.
void spatial_index_release_pairs();
// Emergency release of kit memory: frees the pair lists when both are empty.
void spatial_index_release_empty_pairs();

// ---- entries ----
// Null (with a reason) for a bad partition, a box that is not finite or leaves game_world_box, or
// full pools. Entries with any of the flags CHAINS, ATTACHES, ROOT get a group of their own (type
// "to deactivate").
spatial_entry* spatial_index_insert(int partition, object* owner, const vector3& min, const vector3& max,
                                    uint32_t flags);
// False (nothing changed) for a refused box or an entry that is not indexed.
bool spatial_index_move(spatial_entry* entry, const vector3& min, const vector3& max);
// The replacing entry (the same one when the flags do not change; null when the re-insert fails,
// the old entry being gone).
spatial_entry* spatial_index_set_flags(spatial_entry* entry, uint32_t flags);
void spatial_index_remove(spatial_entry* entry);
// The entry's box as last given (the zero box for a free entry).
void spatial_index_get_box(const spatial_entry* entry, vector3* min, vector3* max);
// Moves every partition's activation entry over the box (full world height).
bool spatial_index_set_activation_box(const vector3& min, const vector3& max);
// Applies every partition's pending changes to its sweep and updates the groups.
void spatial_index_flush_all();

// ---- entry and group state ----
uint32_t spatial_entry_flags(const spatial_entry* entry);
uint8_t spatial_entry_state(const spatial_entry* entry);
int spatial_entry_partition(const spatial_entry* entry);
// The entry's object; null for an entry removed since the last flush.
object* spatial_entry_object(const spatial_entry* entry);
// The entry's group index, or -1.
int spatial_entry_group(const spatial_entry* entry);
// The type of the entry's group, SPATIAL_GROUP_NONE when it has none.
int spatial_entry_group_type(const spatial_entry* entry);
void spatial_group_set_type(spatial_entry* entry, int type);
// By group index (the streaming code walks the type lists).
void spatial_group_set_type_index(int group, int type);
int spatial_group_type(int group);
int spatial_group_active_count(int group);
int spatial_group_member_count(int group);
// The first group of a type list, and the next one in it; -1 at the end.
int spatial_group_first_of_type(int type);
int spatial_group_next_of_type(int group);

// ---- groups named by a member entry (the streaming code's walk) ----
// The groups of one type in list order: first, then next until null. A group whose type changes
// leaves the list; take the next one before changing it.
spatial_entry* spatial_group_first(int type);
spatial_entry* spatial_group_next(const spatial_entry* group);
int spatial_group_count(int type);
// The member entries of a group: first, then next until null.
spatial_entry* spatial_group_member_first(spatial_entry* group);
spatial_entry* spatial_group_member_next(const spatial_entry* group, const spatial_entry* member);

// ---- queries ----
// Calls `visit` with each entry of the partition's sweep whose box overlaps min..max (boxes still
// pending their add are not seen); stops when it answers false. Returns the number visited.
// Objects whose entries overlap the box in the partitions of the mask (bit 1 << partition), at
// most `capacity`; the number written.
int spatial_index_objects_in_box(const vector3& min, const vector3& max, uint32_t partition_mask, object** out,
                                 int capacity);
using spatial_visit_fn = bool (*)(spatial_entry* entry, void* user);
int spatial_index_query_box(int partition, const vector3& min, const vector3& max, spatial_visit_fn visit, void* user);

// Counters since spatial_index_init: boxes the sweeps were given as updates, adds and removals.
struct spatial_index_counters {
  int64_t sweep_updates = 0;
  int64_t sweep_adds = 0;
  int64_t sweep_removals = 0;
};
spatial_index_counters spatial_index_get_counters();
int spatial_index_entry_count();
int spatial_index_group_count();
