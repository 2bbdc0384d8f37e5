/*
 * Keeps one flag per zone grid cell and tells whether a point lies in a flagged one; points off
 * the grid count as flagged, and marks off the grid are dropped.
 */
#include "world/zone_flags.h"

#include "world/zone_grid.h"

namespace {

bool g_flagged[ZONE_GRID_CELLS][ZONE_GRID_CELLS];

}  // namespace

bool position_in_flagged_zone(const vector3& point) {
  int column, row;
  if (!position_to_zone_cell(point, &column, &row)) return true;
  return g_flagged[column][row];
}

void zone_cell_set_flagged(int column, int row, bool flagged) {
  if (column < 0 || row < 0 || column >= ZONE_GRID_CELLS || row >= ZONE_GRID_CELLS) return;
  g_flagged[column][row] = flagged;
}

void zone_cell_flags_clear() {
  for (auto& column : g_flagged)
    for (bool& cell : column) cell = false;
}
