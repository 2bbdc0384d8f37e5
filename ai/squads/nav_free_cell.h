#pragma once
// The nearest free navigation cell: a walk over the foot mesh from the cell nearest a point (up to
// 80 cells within 10 m), blocked cells skipped, whose centre lies within the limit of the point
// and has no other non-player character within 1.5 m. Used to put a follower behind the camera
// and by the captives: the teleport behind the camera is shared by both.

#include "base/vector.h"
#include "world/object_handle.h"

class npc;

constexpr int NAV_FREE_CELL_VISITS = 80;
constexpr float NAV_FREE_CELL_REACH = 10.0f;
constexpr float NAV_FREE_CELL_CLEARANCE = 1.5f;

// The centre of the nearest such cell to `point` within `limit_squared`; `ignore` is the NPC that
// asks (it does not count as a neighbour). False when there is none.
bool nav_nearest_free_cell(const vector3& point, float limit_squared, object_handle ignore, vector3* out);

constexpr float NAV_BEHIND_CAMERA = 5.0f;         // the point this far behind the camera
constexpr float NAV_BEHIND_CAMERA_LIMIT = 25.0f;  // the free cell within 5 m of it (squared)
constexpr float NAV_VIEW_SPHERE = 1.25f;          // the sphere tested against the frustum
constexpr float NAV_VIEW_SPHERE_HEIGHT = 0.85f;   // the character's sphere above its feet
constexpr float NAV_TELEPORT_RAISE = 0.5f;
constexpr float NAV_TELEPORT_RADIUS = 6.0f;

// Whether a sphere lies wholly outside the camera's frustum of this frame (outside one plane).
bool nav_sphere_out_of_view(const vector3& centre, float radius);
// Whether the character is out of view (its 1.25 m sphere 0.85 m above its feet).
bool nav_npc_out_of_view(const npc* n);
// A character out of view is put at the nearest free cell within 5 m of the point 5 m behind the
// camera, raised 0.5 m, facing the camera's forward direction, when a 1.25 m sphere there is out
// of view too: never into a cell another character stands in, never into the player's view.
// False (nothing moved) otherwise.
bool nav_teleport_behind_camera(npc* n);
