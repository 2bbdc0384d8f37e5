#pragma once
// What the world and the characters ask of navigation: rebuilding the detour of a mover,
// preparing a terrain's navigation mesh, the movement-time housekeeping, and the paths, cells and
// arc turns of path following.

#include <cstddef>
#include <cstdint>

#include "ai/nav_mesh.h"
#include "base/vector.h"

class human;
class object;
struct human_path_state;
struct nav_cell_handle;
struct nav_path_point;

// A restored mover's detour is built anew: its obstacle is unregistered and registered again, so
// the next obstacle pass builds the detour from where the mover now stands.
void object_mover_nav_detours_rebuild(object* mover);

constexpr float NAV_FLAT_CELL_SIZE = 4.0f;
constexpr float NAV_STRAIGHT_STEP = 8.0f;

// MINIMAL: the navigation mesh is not built: a path is the straight line from `from` to `to` laid
// over the terrain, a waypoint every 8 m (the last at `to`), each in its cell of a flat 4 m grid.
// False for a non-finite end or when `to` is within 1 cm of `from`.
bool nav_plan_straight_path(human* h, const vector3& from, const vector3& to, int option_a, int option_b,
                            human_path_state* out);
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
// MINIMAL: the navigation mesh is not built: the cell of a point is its square of the flat grid.
bool nav_find_flat_cell(const vector3& point, const nav_cell_handle& hint, nav_cell_handle* out);
