#pragma once
// The nearest free navigation cell: a walk over the foot mesh from the cell nearest a point (up to
// 80 cells within 10 m), blocked cells skipped, whose centre lies within the limit of the point
// and has no other non-player character within 1.5 m. Used to put a follower behind the camera
// and by the captives.

#include "base/vector.h"
#include "world/object_handle.h"

constexpr int NAV_FREE_CELL_VISITS = 80;
constexpr float NAV_FREE_CELL_REACH = 10.0f;
constexpr float NAV_FREE_CELL_CLEARANCE = 1.5f;

// The centre of the nearest such cell to `point` within `limit_squared`; `ignore` is the NPC that
// asks (it does not count as a neighbour). False when there is none.
bool nav_nearest_free_cell(const vector3& point, float limit_squared, object_handle ignore, vector3* out);
