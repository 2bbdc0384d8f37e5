#pragma once
// What the obstacles ask of the detour groups: releasing an obstacle's detour (dissolving or
// trimming its group) and setting the group tables up at a game's start.

struct nav_obstacle;

// Releases the obstacle's detour; with `regroup_now` a group whose outline it shaped is rebuilt
// from the remaining members at once, else they return to the ungrouped list for the group pass.
// The detour goes back to the free list and the obstacle has none.
void nav_detour_release(nav_obstacle* obstacle, bool regroup_now);
// The group, outline vertex and link tables as at a game's start.
void nav_detour_groups_reset();
