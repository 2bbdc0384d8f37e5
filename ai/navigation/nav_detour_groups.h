#pragma once
// Detour groups: the footprints of neighbouring resting obstacles merged into one outline each.
// Groups, not single footprints, block the navigation cells under them and are what the walks
// and searches test against. A per-frame pass, bounded in work, groups new footprints, blocks the
// cells of new groups and merges groups that have come to overlap; releasing a footprint trims or
// dissolves its group.
//
// A group handle is the record index (bits 0-15) and a 16-bit serial (bits 16-31). The serial
// wraps after 65536 groups, so a handle kept for very long could name a newer group of the same
// slot; handles are meant to be short-lived (a path's waypoints), which keeps that harmless.

#include <cstdint>

#include "ai/navigation/nav_detour_release.h"
#include "ai/navigation/nav_fixed_table.h"
#include "ai/navigation/nav_mesh.h"
#include "base/vector.h"

struct nav_detour;

using nav_detour_group_handle = uint32_t;
constexpr nav_detour_group_handle NAV_DETOUR_GROUP_NONE = 0xffffffffu;
constexpr int NAV_DETOUR_GROUPS = 256;
constexpr int NAV_DETOUR_VERTICES = 1024;

// nav_detour_group flags.
constexpr uint8_t NAV_GROUP_MERGE_CHECKED = 0x01;
constexpr uint8_t NAV_GROUP_CELLS_BLOCKED = 0x02;
constexpr uint8_t NAV_GROUP_VEHICLE = 0x04;
constexpr uint8_t NAV_GROUP_MOVER_FLAGGED = 0x08;
constexpr uint8_t NAV_GROUP_MOVER_SPENT = 0x10;
constexpr uint8_t NAV_GROUP_OBJECT_BITS = NAV_GROUP_VEHICLE | NAV_GROUP_MOVER_FLAGGED | NAV_GROUP_MOVER_SPENT;

// One point of an outline ring, with the cell under it (none while unknown).
struct nav_detour_vertex {
  uint16_t next = NAV_LIST_NONE;
  uint16_t previous = NAV_LIST_NONE;
  float x = 0.0f;
  float z = 0.0f;
  nav_handle cell = NAV_HANDLE_NONE;
};

struct nav_detour_group {
  uint16_t next = NAV_LIST_NONE;
  uint16_t previous = NAV_LIST_NONE;
  nav_detour_group_handle handle = NAV_DETOUR_GROUP_NONE;
  uint16_t outline = NAV_LIST_NONE;  // first vertex of the ring
  uint16_t members = NAV_LIST_NONE;  // first member detour (a ring through the detours' links)
  vector3 box_min;
  vector3 box_max;
  uint16_t cell_links = 0;
  uint8_t member_count = 0;
  uint8_t flags = 0;
};

// The outline vertex and group records by index (null past the table).
nav_detour_vertex* nav_detour_vertex_get(uint16_t index);
nav_detour_group* nav_detour_group_get(uint16_t index);
uint16_t nav_detour_group_index(const nav_detour_group* group);
uint16_t nav_detour_vertex_index(const nav_detour_vertex* vertex);
// The record the handle names while it is current; null for none or a stale handle.
nav_detour_group* nav_detour_group_from_handle(nav_detour_group_handle handle);
// The groups in use, in list order (null when none / at the end).
nav_detour_group* nav_detour_groups_first();
nav_detour_group* nav_detour_groups_next(const nav_detour_group* group);
int nav_detour_groups_in_use();
int nav_detour_vertices_free();

// Merges ungrouped footprints into one new group: a seed (or the first ungrouped footprint) and
// every ungrouped footprint whose box overlaps the growing cluster's, up to 15 footprints or an
// area of 100. `formed` tells whether a cluster was made; the group is null when none resulted.
nav_detour_group* nav_detour_cluster(nav_detour* seed, bool* formed);
// Makes a group with an outline from the cluster ring (first detour index); null when no group
// or outline could be made. Absorbed footprints leave the ring (the ring head is updated).
nav_detour_group* nav_detour_group_create(uint16_t* cluster);
// Frees a group: its cell and object links go, its members return to the ungrouped list (or to
// the caller through `out_members` as a ring), its outline returns to the free vertices.
void nav_detour_group_free(nav_detour_group* group, uint16_t* out_members);
// One merge step: absorbs or unites the first blocked, unchecked group with an overlapping one.
// True when it did something.
bool nav_detour_groups_merge_step();
// The per-frame pass, right after the obstacle pass; not in a multiplayer game.
void nav_detour_groups_update();

// The pass's counters (frames ended with cell blocking, merge steps ran).
struct nav_detour_group_pass_state {
  int blocking_frames = 0;
  bool merged = false;
};
nav_detour_group_pass_state& nav_detour_group_pass();
