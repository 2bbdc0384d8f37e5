/*
 * Keeps one terrain body for each cell of the zone grid and maps world points to cells; outside
 * the grid a read gives BODY_NONE and a write does nothing.
 */
#include "world/zone_physics.h"

#include <cmath>

#include "world/nav_zones.h"

namespace {

struct zone_cell_physics {
  body_handle terrain = BODY_NONE;
};

zone_cell_physics g_cells[ZONE_GRID_CELLS][ZONE_GRID_CELLS];

bool cell_valid(int column, int row) {
  return column >= 0 && column < ZONE_GRID_CELLS && row >= 0 && row < ZONE_GRID_CELLS;
}

}  // namespace

bool zone_cell_at(float x, float z, int* column, int* row) {
  // NaN fails every comparison, so it would pass the range check below and reach the integer
  // casts.
  if (!std::isfinite(x) || !std::isfinite(z)) return false;
  // For x = 0 this is 4088 / 511 = 8.
  float c = std::floor((x + ZONE_GRID_ORIGIN) / ZONE_CELL_SIZE);
  float r = std::floor((ZONE_GRID_ORIGIN - z) / ZONE_CELL_SIZE);
  if (c < 0 || c >= ZONE_GRID_CELLS || r < 0 || r >= ZONE_GRID_CELLS) return false;
  *column = int(c);
  *row = int(r);
  return true;
}

body_handle zone_terrain_body(int column, int row) {
  return cell_valid(column, row) ? g_cells[column][row].terrain : BODY_NONE;
}

void zone_terrain_body_set(int column, int row, body_handle body) {
  if (cell_valid(column, row)) g_cells[column][row].terrain = body;
}

void zone_physics_clear() {
  nav_zones_clear();
  for (auto& column : g_cells)
    for (zone_cell_physics& cell : column) cell = zone_cell_physics{};
}
