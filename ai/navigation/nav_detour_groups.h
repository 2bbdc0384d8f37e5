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

#include "ai/navigation/nav_detour_group_table.h"
#include "ai/navigation/nav_detour_release.h"
#include "ai/navigation/nav_mesh.h"

struct nav_detour;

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
// A zone with a foot mesh unloads: its cells' links go and every group left without cells is
// freed (its footprints are grouped again later).
void nav_detours_zone_unload(const nav_zone* zone);

// The pass's counters (frames ended with cell blocking, merge steps ran).
struct nav_detour_group_pass_state {
  int blocking_frames = 0;
  bool merged = false;
};
nav_detour_group_pass_state& nav_detour_group_pass();
