#pragma once
// What the world and the characters ask of navigation: rebuilding the detour of a mover,
// preparing a terrain's navigation mesh, the movement-time housekeeping, and the paths, cells and
// arc turns of path following.

#include <cstddef>
#include <cstdint>

#include "ai/navigation/nav_mesh.h"
#include "base/vector.h"

class human;
class object;
struct human_path_state;
struct nav_cell_handle;
struct nav_path_point;

// A restored mover's detour is built anew: its obstacle is unregistered and registered again, so
// the next obstacle pass builds the detour from where the mover now stands.
void object_mover_nav_detours_rebuild(object* mover);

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
