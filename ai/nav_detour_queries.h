#pragma once
// What the walks ask about detour groups (the outlines that movers resting on the mesh block): no
// group exists yet, so no segment enters one, no point lies in one and every walk is clear of
// them. Setting up the detour tables at a game's start is a hook the groups fill in.

#include "ai/nav_mesh.h"
#include "base/vector.h"

struct nav_detour_group;
struct nav_detour_vertex;

// A point of a walk: its position, its cell and, for a point on a group's outline, the group and
// the outline vertex (null for an unanchored point).
struct nav_walk_point {
  vector3 position;
  nav_handle cell = NAV_HANDLE_NONE;
  nav_detour_group* group = nullptr;
  nav_detour_vertex* vertex = nullptr;
};

// MINIMAL: detour groups are not built: the segment start -> target enters no group linked to the
// cell (false, outputs untouched).
bool nav_cell_detour_first_entry(const nav_cell* cell, const vector3& start, const vector3& target, vector3* entry,
                                 nav_detour_group** group, int* entry_edge);
// MINIMAL: no group linked to the cell holds the point (null).
nav_detour_group* nav_cell_detour_at_point(const nav_cell* cell, const vector3& point);
// MINIMAL: no group has an outline yet: no point lies inside one (false).
bool nav_detour_group_contains_point(const nav_detour_group* group, const vector3& point);
// MINIMAL: every segment inside a cell is clear of the groups (true).
bool nav_cell_walk_clear_of_detours(const nav_cell* cell, const nav_walk_point& from, const nav_walk_point& to);
// A walk point from a position and a cell handle, unanchored (no group to anchor it to yet).
nav_walk_point nav_walk_point_init(const vector3& position, nav_handle cell, int group_handle, int outline_vertex);

// The detour tables' set-up at a game's start; nothing until the groups are built.
using nav_detours_init_fn = void (*)();
void nav_detours_init_install(nav_detours_init_fn init);
void nav_detours_init();
