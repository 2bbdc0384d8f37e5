#pragma once
// Navigation obstacles: movable objects that stand on the walkable space (characters, large items,
// movers, turrets, vehicles and some vehicle parts) register once and get a handle. A per-frame
// pass decides, object by object, whether each should block the walkable space now: a resting one
// gets a detour (its footprint); one that moves, leaves the mesh, is far from the camera or is
// exempt loses it. Outside multiplayer only: in a match registration fails and the pass is not run.
//
// A handle holds the slot index in bits 0..11 and a 20-bit serial in bits 12..31; -1 is none. The
// serial counter wraps to 0 after 0xffffe, so a handle kept for over a million registrations could
// name a newer obstacle of the same slot: handles are meant to be short-lived copies of the owner's.

#include <cstdint>

#include "ai/navigation/nav_obstacle_state.h"
#include "world/object_handle.h"

class object;
class object_mover;

// Bounds of one frame's pass: obstacles examined, and the counts past which it stops (it stops
// before an obstacle once more than 10 detours were built or more than 2 regrouping releases made).
constexpr int NAV_OBSTACLES_EXAMINED_MAX = 200;
constexpr int NAV_OBSTACLES_BUILDS_MAX = 10;
constexpr int NAV_OBSTACLES_REGROUPS_MAX = 2;

// Camera range of items and movers, squared distance moved that counts as moved.
constexpr float NAV_OBSTACLE_CAMERA_RANGE = 60.0f;
constexpr float NAV_OBSTACLE_MOVED_SQ = 0.25f;

// The obstacle table.
nav_obstacle_table& nav_obstacles();

// Registers an object (a vehicle part with `part` >= 0). -1 in multiplayer, for a missing object,
// a type other than human, item, mover, vehicle or turret, a part for a non-vehicle, or a full table.
nav_obstacle_handle nav_obstacle_register(object_handle object, int part);
// Releases the obstacle's detour (no immediate regrouping) and frees the slot. Ignores -1 and
// handles that are not current.
void nav_obstacle_unregister(nav_obstacle_handle handle);
// True when the handle is current and its obstacle has a detour.
bool nav_obstacle_has_detour(nav_obstacle_handle handle);
// Releases a current obstacle's detour with immediate regrouping (so the AI's own footprints do not
// block the way to a target).
void nav_obstacle_drop_detour(nav_obstacle_handle handle);
// The obstacle of a current handle; null otherwise.
nav_obstacle* nav_obstacle_from_handle(nav_obstacle_handle handle);

// Movers: registered only when a general mover, or a zvk mover without mover flags bit 26, that
// matters to navigation, without object flag bit 4 and without a handle yet. The handle is kept
// in the mover; -1 when refused.
nav_obstacle_handle mover_nav_obstacle_register(object_mover* mover);
// The same tests, then unregisters the mover's handle and sets it to -1.
void mover_nav_obstacle_unregister(object_mover* mover);
// A restored mover's detour is built anew: its obstacle is unregistered and registered again, so
// the next obstacle pass builds the detour from where the mover now stands.
void object_mover_nav_detours_rebuild(object* mover);

// The obstacle check on one obstacle: updates its state flags; `gone` when the object no longer
// exists, `moved` when it moved 0.5 or more since the last position (which then follows it).
void nav_obstacle_check(nav_obstacle* obstacle, bool* gone, bool* moved);

// The per-frame pass over the in-use list, bounded and resuming where the last frame stopped.
void nav_obstacles_update();

// Every obstacle, detour, group, vertex and link table as at a game's start, and the vehicle rows
// of the footprints looked up (fills the navigation reset's detour set-up).
void nav_detours_reset_all();
