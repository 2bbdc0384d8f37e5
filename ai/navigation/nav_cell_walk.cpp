/*
 * Moves across the triangle mesh one cell at a time. The segment step tells whether a segment ends
 * in a cell or leaves it, and by which edge, while the two vertex walks turn about a corner
 * through neighbour links. Those walks share a step limit taken from the loaded zones and report
 * when it runs out. The marked cells are separate shared state: each keeps its closed flag, which
 * stops the A* from expanding it, until the list is cleared.
 */
#include "ai/navigation/nav_cell_walk.h"

#include "ai/navigation/nav_cell_geometry.h"
#include "base/message.h"
#include "world/nav_zones.h"

namespace {

// Vertices up to 0.1 apart match, as 0.1 x 0.1 = 0.01.
constexpr float FAN_VERTEX_TOLERANCE = 0.01f;  // squared
constexpr int STEP_RECHECK_DEPTH = 4;

nav_cell* g_marked[NAV_MARKED_CELLS_MAX];
int g_marked_count = 0;
int g_overruns = 0;

bool same_point(const vector3& a, const vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The index of the vertex of `cell` at `v` (exactly, else within the tolerance), -1 when none.
int find_vertex(const nav_cell* cell, const vector3& v, bool tolerant) {
  vector3 w[3];
  if (!nav_cell_vertices(cell, w)) return -1;
  // The exact pass goes first, so a merely close vertex with a lower index can't win over the true
  // one.
  for (int i = 0; i < 3; ++i)
    if (same_point(w[i], v)) return i;
  if (tolerant)
    for (int i = 0; i < 3; ++i)
      if (vector3_distance_squared(w[i], v) <= FAN_VERTEX_TOLERANCE) return i;
  return -1;
}

// Crossed with a null `next` means the segment leaves through an edge that can't be entered; stays
// means `b` is outside but no edge gave a crossing.
int segment_step(const nav_cell* cell, const vector3& a, const vector3& b, uint32_t flags, nav_cell** next, int* edge,
                 vector3* crossing, int depth) {
  vector3 v[3];
  if (next) *next = nullptr;
  if (edge) *edge = -1;
  if (!nav_cell_vertices(cell, v)) return NAV_STEP_STAYS;
  int inside = 0;
  for (int i = 0; i < 3; ++i) {
    const vector3& ea = v[i];
    const vector3& eb = v[(i + 1) % 3];
    if (nav_point_line_side(ea, eb, b) != NAV_SIDE_OUTSIDE) {
      ++inside;
      continue;
    }
    const int start_side = nav_point_line_side(ea, eb, a);
    nav_cell* n = cell->neighbours[i];
    if (start_side == NAV_SIDE_ON) {
      // A start lying on the edge leaves through it only if the neighbour can take the segment
      // further. The recursion passes no flags, so blocked cells beyond that neighbour don't
      // count, and the depth limit ends it where cells around a vertex keep passing the question
      // on.
      if (!n || !nav_cell_enterable(n, flags) || depth >= STEP_RECHECK_DEPTH ||
          segment_step(n, a, b, 0, nullptr, nullptr, nullptr, depth + 1) == NAV_STEP_STAYS)
        continue;
    } else if (start_side != NAV_SIDE_INSIDE) {
      continue;
    }
    vector3 x;
    const int kind = segment_intersect_xz(a, b, ea, eb, &x);
    if (kind != NAV_CROSS_BOTH && kind != NAV_CROSS_EDGE_ONLY) continue;
    if (next) *next = n && nav_cell_enterable(n, flags) ? n : nullptr;
    if (edge) *edge = i;
    if (crossing) *crossing = x;
    return NAV_STEP_CROSSED;
  }
  return inside == 3 ? NAV_STEP_INSIDE : NAV_STEP_STAYS;
}

}  // namespace

// With flags of 0 only unblocked cells pass; a blocked one needs either the any-blocked flag, or
// the crossable bit both in the cell and in the flags.
bool nav_cell_enterable(const nav_cell* cell, uint32_t flags) {
  if (!cell) return false;
  if (!(cell->flags & NAV_CELL_BLOCKED) || (flags & NAV_WALK_ANY_BLOCKED)) return true;
  return (cell->flags & NAV_CELL_CROSSABLE) && (flags & NAV_WALK_CROSSABLE);
}

int nav_cell_segment_step(const nav_cell* cell, const vector3& a, const vector3& b, uint32_t flags, nav_cell** next,
                          int* edge, vector3* crossing) {
  return segment_step(cell, a, b, flags, next, edge, crossing, 0);
}

bool nav_cell_locate_in_zone(const nav_zone* zone, const nav_cell* cell, object_handle* zone_handle, int* index,
                             int* mesh) {
  int at = 0;
  // The lookup answers 0 for absent, else the mesh number plus one, hence the subtraction below.
  const int which = nav_zone_cell_index(zone, cell, &at);
  if (!which) return false;
  if (zone_handle) *zone_handle = zone->handle;
  if (index) *index = at;
  if (mesh) *mesh = which - 1;
  return true;
}

// Circles the vertex across the edge that starts at it; returning to the first cell proves the fan
// closed. Whatever prevents a full circle, bad input included, counts as border.
bool nav_vertex_on_border(const nav_cell* cell, int vertex, bool allow_blocked) {
  vector3 v[3];
  if (vertex < 0 || vertex > 2 || !nav_cell_vertices(cell, v)) return true;
  const vector3 shared = v[vertex];
  const nav_cell* at = cell;
  int k = vertex;
  for (int steps = nav_walk_step_limit(); steps > 0; --steps) {
    const nav_cell* n = at->neighbours[k];
    if (!n || (!allow_blocked && (n->flags & NAV_CELL_BLOCKED))) return true;
    if (n == cell) return false;
    k = find_vertex(n, shared, false);
    if (k < 0) return true;
    at = n;
  }
  nav_walk_overrun("vertex border test");
  return true;
}

nav_cell* nav_vertex_fan_step(const nav_cell* cell, int vertex, const vector3& target, uint32_t flags) {
  vector3 v[3];
  if (vertex < 0 || vertex > 2 || !nav_cell_vertices(cell, v)) return nullptr;
  const vector3 shared = v[vertex];
  // One allowance covers both directions together.
  int steps = nav_walk_step_limit();
  for (int direction = 0; direction < 2; ++direction) {
    const nav_cell* at = cell;
    int k = vertex;
    for (;;) {
      if (--steps < 0) {
        nav_walk_overrun("vertex fan step");
        return nullptr;
      }
      nav_cell* n = at->neighbours[direction == 0 ? k : (k + 2) % 3];
      if (!n || !nav_cell_enterable(n, flags)) break;
      // A full circle has already tried every other cell of the fan, so the second direction is
      // pointless.
      if (n == cell) return nullptr;
      k = find_vertex(n, shared, true);
      if (k < 0) break;
      vector3 w[3];
      nav_cell_vertices(n, w);
      // Only the two edges meeting at the vertex are tested, so the target may lie beyond the
      // cell's far edge.
      if (nav_point_line_side(w[k], w[(k + 1) % 3], target) != NAV_SIDE_OUTSIDE &&
          nav_point_line_side(w[(k + 2) % 3], w[k], target) != NAV_SIDE_OUTSIDE)
        return n;
      at = n;
    }
  }
  return nullptr;
}

bool nav_marked_cells_add(nav_cell* cell) {
  if (!cell) return false;
  // The flag doubles as the membership test: a repeat succeeds without taking a slot, even when
  // the list is full.
  if (cell->flags & NAV_CELL_CLOSED) return true;
  if (g_marked_count >= NAV_MARKED_CELLS_MAX) return false;
  cell->flags |= NAV_CELL_CLOSED;
  g_marked[g_marked_count++] = cell;
  return true;
}

void nav_marked_cells_clear() {
  // Writes through the stored pointers, so marked cells must stay in memory until this runs.
  for (int i = 0; i < g_marked_count; ++i) g_marked[i]->flags &= static_cast<uint8_t>(~NAV_CELL_CLOSED);
  g_marked_count = 0;
}

int nav_marked_cells_count() { return g_marked_count; }

// A turn about a vertex meets each cell at most once, so needing more steps than there are cells
// means the links loop.
int nav_walk_step_limit() {
  int cells = 0;
  for (int i = 0; i < nav_zones_count(); ++i)
    for (const nav_mesh* m : nav_zones_at(i)->meshes)
      if (m) cells += static_cast<int>(m->cells.size());
  return cells < 16 ? 16 : cells;
}

void nav_walk_overrun(const char* walk) {
  if (g_overruns++ == 0)
    debug_printf("*** Warning: navigation: the %s ran out of steps (the mesh's neighbour links loop) ***\n", walk);
}

int nav_walk_overruns() { return g_overruns; }
