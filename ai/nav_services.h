#pragma once
// What the characters ask of navigation (characters/ai_services.h), answered over the mesh library
// with the human's agent record: the paths, the cells and the straight reachability of path
// following, the detour at a waypoint, the path's detour repair, and the copies between
// navigation's waypoint rings and avoided groups and the human's own path and avoidance records.

#include <cstdint>

#include "ai/navigation/nav_mesh.h"
#include "base/vector.h"

class human;
struct human_avoid_state;
struct human_path_state;
struct nav_avoided_groups;
struct nav_cell_handle;
struct nav_path_point;
struct path_waypoint;

// The human's route over the foot mesh and the navpoint networks (nav_plan_path), copied into its
// path record (at most HUMAN_PATH_MAX waypoints; the ring goes back to the pool). The first
// waypoint is left out when it is where the human starts. False when no route is found.
bool nav_plan_human_path(human* h, const vector3& from, const vector3& to, int option_a, int option_b,
                         human_path_state* out);
// Copies a waypoint ring into a path record (cells as two handle words, the navpoint handle as the
// link, the jump, leap and ladder flags); the number of waypoints copied.
int nav_path_copy_to_human(const nav_path_point* ring, const vector3& from, human_path_state* out);
// The 64-bit cell handle of a path record's two handle words (none when unset).
nav_handle nav_handle_from_path_cell(const nav_cell_handle& cell);

// The human's avoided groups as navigation's record, and the record stored back (the path-changed
// mark sets the human's behaviour flag).
nav_avoided_groups nav_avoided_groups_of(const human_avoid_state& state);
void nav_avoided_groups_store(const nav_avoided_groups& groups, human_avoid_state* state);

// The foot cell of a point, from the hint (a walk from it, else the nearest cell); false when the
// point is off the mesh.
bool nav_find_mesh_cell(const vector3& point, const nav_cell_handle& hint, nav_cell_handle* out);
// Whether the straight line between the points crosses walkable foot cells only.
bool nav_straight_reachable(const human* h, const vector3& from, const vector3& to);
// A moving character's cached foot cell (two words of handle, then the retry time) kept current.
void nav_human_cells_update(human* h, int32_t cells[3]);
// The path follower's question: whether the waypoint lies inside a detour group of its cell; the
// nearest point of that group's outline then.
bool nav_waypoint_detour_at(const human* h, const path_waypoint& waypoint, vector3* side_point);

// The human's repair (the path follower's check): its path from the current waypoint, with its
// own position put in front, as a ring; the changes are copied back. True when a new path was
// planned and installed.
bool nav_path_detour_repair(human* h, uint32_t flags, float look_ahead);
// The path follower's hook: runs the repair when the human's repair timer has run out.
bool nav_human_path_check(human* h);
