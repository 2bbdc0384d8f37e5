#pragma once
// Queries the driving layer shares with other subsystems.

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

// Debris objects whose boxes overlap the oriented box (centre, orientation, half extents), at most
// `capacity` handles in the order of the world's debris list; the count. Above 100 debris objects
// the spatial object query answers instead, with the same set.
int debris_query_obb(const vector3& centre, const matrix33& orientation, const vector3& half_extents,
                     object_handle* out, int capacity);
