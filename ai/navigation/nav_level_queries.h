#pragma once
// The mesh questions of the rest of the game over the loaded navigation meshes: the level objects'
// cells, border points, clamping and cell chains (handles as 64-bit values, none all bits set),
// and the terrain snap of aimed points.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

// The cell holding the point on the vehicle mesh (wide) or the foot mesh; none without one.
int64_t nav_level_find_nearest_cell(const vector3& point, bool wide);
// The nearest border point within 5 of the foot mesh (or over all loaded foot cells), moved into
// its cell.
bool nav_level_find_nearest_border_point(const vector3& point, bool all, vector3* out, int64_t* out_cell);
// The closest point of the walkable foot mesh among the cells within the radius's box, and its
// cell; false when none.
bool nav_level_closest_point(const vector3& point, float radius, vector3* out, int64_t* out_cell);
// The point moved into the cell; unchanged when the handle names no cell.
vector3 nav_level_cell_clamp_point(int64_t cell, const vector3& point);
object_handle nav_level_cell_chain_head(int64_t cell);
void nav_level_cell_set_chain_head(int64_t cell, object_handle head);
