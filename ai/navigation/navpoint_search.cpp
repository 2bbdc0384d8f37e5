/*
 * Answers nearest-cell, border-point, clamping and chain-head queries over one installed flat
 * grid, and passes the graph search straight on to navpoint_graph_route. The grid and its chain
 * heads are file-wide state: until nav_cell_grid_install accepts a grid, the cell queries find
 * nothing and clamping returns the point as given. Both nearest queries scan the grid in index
 * order and replace a result only with a closer one, so the lowest index wins a tie.
 */
#include "ai/navigation/navpoint_search.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "ai/navigation/navpoint_graph.h"
#include "world/level_objects/navpoint.h"

namespace {

constexpr float NARROW_BOX = 0.5f;
constexpr float WIDE_BOX = 3.0f;
constexpr float BORDER_REACH = 5.0f;
constexpr float INSIDE = 0.01f;  // how far a border point moves into its cell

nav_cell_grid g_grid;
bool g_has_grid = false;
object_handle g_chains[NAV_CELL_GRID_MAX];

bool walkable(int column, int row) {
  // The column test stops a step off one side from landing in the neighbouring row: with 10
  // columns, column -1 of row 2 would read index 19, the end of row 1.
  return column >= 0 && row >= 0 && column < g_grid.columns && row < g_grid.rows &&
         g_grid.walkable[row * g_grid.columns + column];
}

bool valid_cell(int64_t cell) {
  return g_has_grid && cell >= 0 && cell < g_grid.columns * g_grid.rows && g_grid.walkable[cell];
}

// The cell's square in x and z.
void cell_square(int64_t cell, float* x0, float* z0, float* x1, float* z1) {
  *x0 = g_grid.origin.x + static_cast<float>(cell % g_grid.columns) * g_grid.cell_size;
  *z0 = g_grid.origin.z + static_cast<float>(cell / g_grid.columns) * g_grid.cell_size;
  *x1 = *x0 + g_grid.cell_size;
  *z1 = *z0 + g_grid.cell_size;
}

float square_distance_squared(int64_t cell, const vector3& p) {
  float x0, z0, x1, z1;
  cell_square(cell, &x0, &z0, &x1, &z1);
  // At most one of the two differences is positive, and inside the square neither is, which gives
  // 0. For a square from 2 to 3, x = 3.5 gives 0.5.
  const float dx = std::fmax(std::fmax(x0 - p.x, 0.0f), p.x - x1);
  const float dz = std::fmax(std::fmax(z0 - p.z, 0.0f), p.z - z1);
  return dx * dx + dz * dz;
}

}  // namespace

int navpoint_graph_search(navpoint* from, navpoint* to, navpoint** out, int capacity) {
  return navpoint_graph_route(from, to, out, capacity);
}

bool nav_cell_grid_install(const nav_cell_grid* grid) {
  // The old grid goes first, so a refused grid also leaves none installed.
  g_has_grid = false;
  if (!grid) return true;
  if (grid->columns <= 0 || grid->rows <= 0 || grid->columns * grid->rows > NAV_CELL_GRID_MAX || !grid->walkable ||
      !(grid->cell_size > 0.0f))
    return false;
  // Copies the struct but not the walkable bytes, which must outlive the installation. The chains
  // are then emptied so that no head from the old grid shows up in the new one.
  g_grid = *grid;
  std::fill(std::begin(g_chains), std::end(g_chains), OBJECT_HANDLE_NONE);
  g_has_grid = true;
  return true;
}

int64_t nav_grid_find_nearest_cell(const vector3& point, bool wide) {
  // A NaN coordinate would slip through the box test below and then measure as 0, since fmax drops
  // NaN.
  if (!g_has_grid || !vector3_is_finite(point)) return NAV_CELL_NONE;
  const float reach = wide ? WIDE_BOX : NARROW_BOX;
  int64_t best = NAV_CELL_NONE;
  // Starts above the largest squared distance the box lets through, twice the reach squared: 1.5
  // against 0.5 for the narrow box.
  float best_distance = reach * reach * 2.0f + 1.0f;
  for (int32_t cell = 0; cell < g_grid.columns * g_grid.rows; ++cell) {
    if (!g_grid.walkable[cell]) continue;
    float x0, z0, x1, z1;
    cell_square(cell, &x0, &z0, &x1, &z1);
    if (x1 < point.x - reach || x0 > point.x + reach || z1 < point.z - reach || z0 > point.z + reach) continue;
    const float d = square_distance_squared(cell, point);
    if (d < best_distance) {
      best_distance = d;
      best = cell;
    }
  }
  return best;
}

bool nav_grid_find_nearest_border_point(const vector3& point, bool all, vector3* out, int64_t* out_cell) {
  if (!g_has_grid || !vector3_is_finite(point)) return false;
  float best = all ? 3.4e38f : BORDER_REACH * BORDER_REACH;
  bool found = false;
  constexpr int SIDES[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (int32_t cell = 0; cell < g_grid.columns * g_grid.rows; ++cell) {
    if (!g_grid.walkable[cell]) continue;
    const int column = cell % g_grid.columns, row = cell / g_grid.columns;
    float x0, z0, x1, z1;
    cell_square(cell, &x0, &z0, &x1, &z1);
    for (const auto& side : SIDES) {
      if (walkable(column + side[0], row + side[1])) continue;
      // The nearest point of that edge, just inside the cell.
      vector3 p{std::clamp(point.x, x0 + INSIDE, x1 - INSIDE), g_grid.origin.y,
                std::clamp(point.z, z0 + INSIDE, z1 - INSIDE)};
      // Pins the point to the open edge even when it lies deeper in the cell: for a cell from x =
      // 4 to 5, the -1 side turns 4.6 into 4.01.
      if (side[0] < 0) p.x = x0 + INSIDE;
      if (side[0] > 0) p.x = x1 - INSIDE;
      if (side[1] < 0) p.z = z0 + INSIDE;
      if (side[1] > 0) p.z = z1 - INSIDE;
      const float d = (p.x - point.x) * (p.x - point.x) + (p.z - point.z) * (p.z - point.z);
      if (d < best) {
        best = d;
        *out = p;
        *out_cell = cell;
        found = true;
      }
    }
  }
  return found;
}

vector3 nav_grid_cell_clamp_point(int64_t cell, const vector3& point) {
  if (!valid_cell(cell)) return point;
  float x0, z0, x1, z1;
  cell_square(cell, &x0, &z0, &x1, &z1);
  return {std::clamp(point.x, x0 + INSIDE, x1 - INSIDE), g_grid.origin.y,
          std::clamp(point.z, z0 + INSIDE, z1 - INSIDE)};
}

object_handle nav_grid_cell_chain_head(int64_t cell) { return valid_cell(cell) ? g_chains[cell] : OBJECT_HANDLE_NONE; }

// A head set on an unwalkable or out-of-range cell is dropped, and reading such a cell answers
// OBJECT_HANDLE_NONE.
void nav_grid_cell_set_chain_head(int64_t cell, object_handle head) {
  if (valid_cell(cell)) g_chains[cell] = head;
}
