#pragma once
// The navpoint graph search and what navigation points ask of the navigation mesh: the nearest
// cell, the border points of the walkable mesh, clamping a point into a cell and
// the cells' chains of navpoints.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class navpoint;

// The level objects' form of the navpoint graph A* (navpoint_graph_route): the navpoints from
// `from` to `to`, their count, -1 when there is no path or it does not fit `capacity`.
int navpoint_graph_search(navpoint* from, navpoint* to, navpoint** out, int capacity);

// A flat grid of square cells standing in for the mesh: cell = row x columns + column, a cell
// walkable where its byte is non-zero.
struct nav_cell_grid {
  vector3 origin;  // the corner of cell 0 (x, z) and the grid's height
  float cell_size = 1.0f;
  int columns = 0;
  int rows = 0;
  const uint8_t* walkable = nullptr;
};
constexpr int NAV_CELL_GRID_MAX = 4096;

// The level objects' mesh questions over a flat grid instead of the loaded meshes, for the tests
// of level objects that have no meshes: they answer "no mesh" unless a grid is installed here
// (null removes it; a grid of more than NAV_CELL_GRID_MAX cells is refused).
bool nav_cell_grid_install(const nav_cell_grid* grid);
int64_t nav_grid_find_nearest_cell(const vector3& point, bool wide);
bool nav_grid_find_nearest_border_point(const vector3& point, bool all, vector3* out, int64_t* out_cell);
vector3 nav_grid_cell_clamp_point(int64_t cell, const vector3& point);
object_handle nav_grid_cell_chain_head(int64_t cell);
void nav_grid_cell_set_chain_head(int64_t cell, object_handle head);
