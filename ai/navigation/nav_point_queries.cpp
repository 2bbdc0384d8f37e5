/*
 * Finds the navigation cell, or the point on a cell's edge, that belongs to a world position. Box
 * searches measure candidate cells against the point and replace the running best only on a
 * strictly smaller distance. A remembered cell shortens the work: the hint search tests it, walks
 * across neighbours from it and then falls back to a box search, while handle upkeep tries the
 * cells around its corners. The border searches share helpers that offer edges and move the
 * winning point into the winning cell. One search keeps its state in a file-level record, so its
 * calls must not overlap.
 */
#include "ai/navigation/nav_point_queries.h"

#include <cmath>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_cell_walk.h"
#include "physics/queries.h"
#include "world/nav_zones.h"

namespace {

// Starting best of the border searches, as a squared distance: an edge 1000 or more away cannot
// replace it, so a search with nothing nearer ends without a cell.
constexpr float FAR_SQUARED = 1e6f;
constexpr float FAN_XZ_TOLERANCE = 0.001f;
// Heights may differ fifty times more than x and z before two vertices stop counting as the same
// corner.
constexpr float FAN_Y_TOLERANCE = 0.05f;

int cells_in_box(const vector3& centre, const vector3& half, nav_mesh_kind kind, nav_cell** out, int capacity) {
  return nav_cells_query_box(centre, matrix33(), -half, half, out, capacity, kind, nullptr);
}

// A blocked neighbour counts as a wall just like having no neighbour, so the rim of a blocked area
// is border too. nav_collect_border_edges does not use this test and records only edges without a
// neighbour.
bool edge_is_wall(const nav_cell* cell, int edge) {
  const nav_cell* n = cell->neighbours[edge];
  return !n || (n->flags & NAV_CELL_BLOCKED);
}

// Rule 1 of the border searches: the walls of a walkable cell.
void offer_walls(nav_cell* cell, const vector3& point, float* best, vector3* best_point, nav_cell** best_cell) {
  vector3 v[3];
  if (!nav_cell_vertices(cell, v)) return;
  for (int e = 0; e < 3; ++e) {
    if (!edge_is_wall(cell, e)) continue;
    // Edge e joins vertex e to the next one, so edge 2 runs from v[2] back to v[0]; the neighbours
    // use the same numbering.
    const vector3 q = nav_segment_closest_point(v[e], v[(e + 1) % 3], point);
    const float d = vector3_distance_squared(point, q);
    if (d < *best) {
      *best = d;
      *best_point = q;
      *best_cell = cell;
    }
  }
}

// Rule 2: from inside a blocked cell, its edges to walkable neighbours.
void offer_exits(nav_cell* cell, const vector3& point, float* best, vector3* best_point, nav_cell** best_cell) {
  vector3 v[3];
  if (!nav_cell_vertices(cell, v) || !nav_cell_contains_point(cell, point)) return;
  for (int e = 0; e < 3; ++e) {
    nav_cell* n = cell->neighbours[e];
    if (!n || (n->flags & NAV_CELL_BLOCKED)) continue;
    const vector3 q = nav_segment_closest_point(v[e], v[(e + 1) % 3], point);
    const float d = vector3_distance_squared(point, q);
    // The neighbour is recorded, not the blocked cell, so finish_border moves the point across the
    // shared edge onto walkable ground.
    if (d < *best) {
      *best = d;
      *best_point = q;
      *best_cell = n;
    }
  }
}

// The cell doubles as the success flag: null means nothing was offered, and then neither output is
// written.
bool finish_border(nav_cell* cell, const vector3& point, vector3* out_point, nav_cell** out_cell) {
  if (!cell) return false;
  if (out_point) *out_point = nav_cell_clamp_point(cell, point);
  if (out_cell) *out_cell = cell;
  return true;
}

bool fan_vertex_match(const vector3& a, const vector3& b) {
  return std::fabs(a.x - b.x) <= FAN_XZ_TOLERANCE && std::fabs(a.z - b.z) <= FAN_XZ_TOLERANCE &&
         std::fabs(a.y - b.y) <= FAN_Y_TOLERANCE;
}

// The index of `v` among the cell's vertices: exactly, then within the tolerances; -1 when none.
int fan_vertex(const nav_cell* cell, const vector3& v) {
  // A corner has to be found again by position in each cell entered, since its index can differ
  // there. The exact pass covers all three vertices first; otherwise a merely close vertex with a
  // lower index could win over the true one.
  vector3 w[3];
  if (!nav_cell_vertices(cell, w)) return -1;
  for (int i = 0; i < 3; ++i)
    if (w[i].x == v.x && w[i].y == v.y && w[i].z == v.z) return i;
  for (int i = 0; i < 3; ++i)
    if (fan_vertex_match(w[i], v)) return i;
  return -1;
}

// One direction about the vertex (after it: the edges beginning at it; before: those ending at
// it). False when the vertex was lost (the whole search ends); `complete` when back at the start.
bool walk_fan(nav_cell* start, int vertex, const vector3& shared, bool after, const vector3& point, nav_cell** best,
              float* best_distance, bool* complete, int* steps) {
  *complete = false;
  nav_cell* at = start;
  int k = vertex;
  for (;;) {
    // The budget is shared by the fans of all three corners, so a ring that never returns to the
    // start still ends.
    if (--*steps < 0) {
      nav_walk_overrun("vertex fan search");
      return false;
    }
    // Edge k begins at corner k and edge (k + 2) % 3 ends at it: for k = 0 these are edge 0 (v0 to
    // v1) and edge 2 (v2 to v0). Crossing the same kind of edge in each cell keeps turning one way
    // about the corner, as long as the cells share a winding.
    nav_cell* c = at->neighbours[after ? k : (k + 2) % 3];
    if (c == start) {
      *complete = true;
      return true;
    }
    // A wall ends this direction without an error; complete stays false, which tells the caller to
    // try the other way round.
    if (!c || (c->flags & NAV_CELL_BLOCKED)) return true;
    if (c != *best) nav_cell_prefer_closer(best, best_distance, c, point);
    k = fan_vertex(c, shared);
    if (k < 0) return false;
    at = c;
  }
}

}  // namespace

nav_cell* nav_find_nearest_cell(const vector3& point, nav_mesh_kind kind, nav_handle* out_handle, bool allow_outside,
                                nav_block_policy policy, vector3* out_point) {
  if (out_handle) *out_handle = NAV_HANDLE_NONE;
  if (out_point) *out_point = point;
  if (!vector3_is_finite(point)) return nullptr;
  // These are half extents: a foot search covers 1 by 1 on the ground and a vehicle search 6 by 6,
  // both 10 high.
  const float h = kind == NAV_MESH_VEHICLE ? NAV_VEHICLE_SEARCH_HALF : NAV_FOOT_SEARCH_HALF;
  float ground = 0.0f;
  terrain_height_at(point.x, point.z, false, &ground, nullptr);
  nav_cell* cells[NAV_NEAREST_CELL_CANDIDATES];
  const int n = cells_in_box({point.x, ground, point.z}, {h, NAV_SEARCH_HALF_HEIGHT, h}, kind, cells,
                             NAV_NEAREST_CELL_CANDIDATES);
  nav_cell* best = nullptr;
  float best_distance = 0.0f;
  vector3 best_point = point;
  for (int i = 0; i < n; ++i) {
    const vector3 p = nav_cell_move_inside(cells[i], point);
    // The distance is horizontal, so height plays no part in choosing among stacked candidates.
    const float d = vector3_distance_squared_xz(point, p);
    if (!best || d < best_distance) {
      best = cells[i];
      best_distance = d;
      best_point = p;
    }
  }
  if (out_point) *out_point = best ? point_snap_to_terrain(best_point) : point;
  // The policy and containment tests judge the winner alone: a refused nearest cell gives null
  // even if a farther candidate would pass. The out point is already written by then, so it can
  // hold the winner's position although the result is null.
  if (!best || !nav_cell_accepts(best, policy)) return nullptr;
  if (!allow_outside && !nav_cell_contains_point(best, point)) return nullptr;
  if (out_handle) *out_handle = nav_cell_to_handle(best);
  return best;
}

bool nav_cell_walk_to_point(nav_cell* start, const vector3& point, nav_block_policy policy, nav_cell** out_cell) {
  nav_cell* at = start;
  const nav_cell* previous = nullptr;
  if (out_cell) *out_cell = start;
  if (!at) return false;
  // An outer edge that cannot be crossed only sets outside, and a later edge may still provide the
  // way on. With no way on, outside tells a walk that got stuck from one that arrived.
  for (int steps = nav_walk_step_limit(); steps > 0; --steps) {
    bool outside = false;
    nav_cell* next = nullptr;
    for (int e = 0; e < 3 && !next; ++e) {
      if (nav_cell_edge_side(at, e, point.x, point.z) != NAV_SIDE_OUTSIDE) continue;
      nav_cell* n = at->neighbours[e];
      // Refusing the previous cell stops the walk from bouncing between two cells; longer loops
      // are cut off by the step limit.
      if (n && n != previous && nav_cell_accepts(n, policy))
        next = n;
      else
        outside = true;
    }
    if (!next) {
      if (out_cell) *out_cell = at;
      return !outside;
    }
    previous = at;
    at = next;
  }
  nav_walk_overrun("walk toward a point");
  if (out_cell) *out_cell = at;
  return false;
}

nav_cell* nav_find_cell_from_hint(const vector3& point, vector3* out_point, nav_cell* hint, nav_mesh_kind kind,
                                  nav_handle* out_handle, bool no_fallback, bool allow_outside,
                                  nav_block_policy policy) {
  if (out_point) *out_point = point;
  if (out_handle) *out_handle = NAV_HANDLE_NONE;
  nav_cell* cell = nullptr;
  if (!hint) {
    if (no_fallback) return nullptr;
    cell = nav_find_nearest_cell(point, kind, out_handle, allow_outside, policy, out_point);
  } else if (nav_cell_contains_point(hint, point)) {
    // A hint that holds the point but fails the policy ends the search; the fallback is not tried,
    // whatever no_fallback says.
    if (!nav_cell_accepts(hint, policy)) return nullptr;
    cell = hint;
  } else {
    nav_cell* walked = nullptr;
    // A walk that stops short leaves cell null, so its last cell is dropped and the fallback
    // decides.
    if (nav_cell_edge_distance(point, hint) <= NAV_HINT_WALK_REACH_SQUARED &&
        nav_cell_walk_to_point(hint, point, policy, &walked))
      cell = walked;
    if (!cell) {
      if (no_fallback) return nullptr;
      cell = nav_find_nearest_cell(point, kind, out_handle, allow_outside, policy, out_point);
    }
  }
  if (!cell) return nullptr;
  // This replaces the terrain-snapped point of the nearest-cell search, so every successful route
  // gives a point clamped to its cell.
  if (out_point) *out_point = nav_cell_clamp_point(cell, point);
  // The handle is still NAV_HANDLE_NONE when the hint or the walk supplied the cell; the fallback
  // fills it itself.
  if (out_handle && *out_handle == NAV_HANDLE_NONE) *out_handle = nav_cell_to_handle(cell);
  return cell;
}

nav_cell* nav_find_cell_from_hint_handle(const vector3& point, vector3* out_point, nav_handle hint, nav_mesh_kind kind,
                                         nav_handle* out_handle, bool no_fallback, bool allow_outside,
                                         nav_block_policy policy) {
  return nav_find_cell_from_hint(point, out_point, nav_cell_from_handle(hint), kind, out_handle, no_fallback,
                                 allow_outside, policy);
}

bool nav_clamp_point_to_mesh(nav_cell* cell, vector3* point) {
  if (!point) return false;
  // The lookup demands a foot cell that holds the point, while a cell passed in is used even when
  // the point lies outside it.
  if (!cell) cell = nav_find_nearest_cell(*point, NAV_MESH_FOOT, nullptr, false, NAV_AVOID_BLOCKED, nullptr);
  if (!cell || (cell->flags & NAV_CELL_BLOCKED)) return false;
  *point = nav_cell_clamp_point(cell, *point);
  return true;
}

bool nav_find_nearest_mesh_point(const vector3& point, float radius, nav_mesh_kind kind, vector3* out_point,
                                 nav_cell** out_cell, float* out_distance_squared, bool* out_inside) {
  nav_cell* cells[NAV_MESH_POINT_CANDIDATES];
  const int n = cells_in_box(point, {radius, radius, radius}, kind, cells, NAV_MESH_POINT_CANDIDATES);
  nav_cell* best_cell = nullptr;
  vector3 best_point;
  float best = 0.0f;
  for (int i = 0; i < n; ++i) {
    nav_cell* c = cells[i];
    if (c->flags & NAV_CELL_BLOCKED) continue;
    if (nav_cell_contains_point(c, point)) {
      if (out_point) *out_point = point;
      if (out_cell) *out_cell = c;
      if (out_distance_squared) *out_distance_squared = 0.0f;
      if (out_inside) *out_inside = true;
      return true;
    }
    vector3 v[3];
    if (!nav_cell_vertices(c, v)) continue;
    for (int e = 0; e < 3; ++e) {
      if (!edge_is_wall(c, e)) continue;
      const vector3 q = nav_segment_closest_point(v[e], v[(e + 1) % 3], point);
      const float d = vector3_distance_squared(point, q);
      // The initial 0 in best is no real distance, so the first edge has to be taken on the null
      // test.
      if (!best_cell || d < best) {
        best_cell = c;
        best = d;
        best_point = q;
      }
    }
  }
  // On failure the cell becomes null and the other outputs keep whatever the caller had in them.
  if (out_cell) *out_cell = best_cell;
  if (!best_cell) return false;
  if (out_point) *out_point = best_point;
  if (out_distance_squared) *out_distance_squared = best;
  if (out_inside) *out_inside = false;
  return true;
}

namespace {

// The border search within 5 of the point; with `inside_ends`, a walkable cell holding the point
// ends it with the point itself.
bool border_search(const vector3& point, nav_mesh_kind kind, bool inside_ends, vector3* out_point, nav_cell** out_cell,
                   bool* out_inside) {
  nav_cell* cells[NAV_BORDER_POINT_CANDIDATES];
  const vector3 r{NAV_BORDER_POINT_RADIUS, NAV_BORDER_POINT_RADIUS, NAV_BORDER_POINT_RADIUS};
  const int n = cells_in_box(point, r, kind, cells, NAV_BORDER_POINT_CANDIDATES);
  float best = FAR_SQUARED;
  vector3 best_point;
  nav_cell* best_cell = nullptr;
  for (int i = 0; i < n; ++i) {
    nav_cell* c = cells[i];
    if (c->flags & NAV_CELL_BLOCKED) {
      offer_exits(c, point, &best, &best_point, &best_cell);
      continue;
    }
    if (inside_ends && nav_cell_contains_point(c, point)) {
      if (out_point) *out_point = point;
      if (out_cell) *out_cell = c;
      if (out_inside) *out_inside = true;
      return true;
    }
    offer_walls(c, point, &best, &best_point, &best_cell);
  }
  return finish_border(best_cell, best_point, out_point, out_cell);
}

}  // namespace

bool nav_find_nearest_border_point(const vector3& point, nav_mesh_kind kind, vector3* out_point, nav_cell** out_cell) {
  return border_search(point, kind, false, out_point, out_cell, nullptr);
}

bool nav_find_nearest_border_point_ex(const vector3& point, vector3* out_point, nav_cell** out_cell, bool* out_inside) {
  // border_search writes this flag only to set it true, so the false has to come from here.
  if (out_inside) *out_inside = false;
  return border_search(point, NAV_MESH_FOOT, true, out_point, out_cell, out_inside);
}

bool nav_find_nearest_border_point_all(const vector3& point, vector3* out_point, nav_cell** out_cell) {
  float best = FAR_SQUARED;
  vector3 best_point;
  nav_cell* best_cell = nullptr;
  for (int z = 0; z < nav_zones_count(); ++z) {
    nav_mesh* mesh = nav_zones_at(z)->meshes[NAV_MESH_FOOT];
    if (!mesh) continue;
    // Blocked cells are passed over entirely, so a point inside one is answered with the walls of
    // walkable cells, not with its exits.
    for (nav_cell& c : mesh->cells)
      if (!(c.flags & NAV_CELL_BLOCKED)) offer_walls(&c, point, &best, &best_point, &best_cell);
  }
  return finish_border(best_cell, best_point, out_point, out_cell);
}

namespace {

// The running best of the box search: the query's callback sees every cell in the box and takes no
// user data, so the search keeps it here for the duration of one call (main thread only).
struct cell_in_box_best {
  vector3 centre;
  float distance = 3.4e38f;
  vector3 point;
  nav_cell* cell = nullptr;
};
cell_in_box_best g_box_best;

void nav_cell_in_box_visit(nav_cell* c) {
  vector3 v[3];
  if ((c->flags & (NAV_CELL_BLOCKED | NAV_CELL_CROSSABLE)) || !nav_cell_vertices(c, v)) return;
  // Shared edges are offered as well as walls, so the answer need not lie on the border.
  for (int e = 0; e < 3; ++e) {
    const vector3 q = nav_segment_closest_point(v[e], v[(e + 1) % 3], g_box_best.centre);
    const float d = vector3_distance_squared(g_box_best.centre, q);
    if (d < g_box_best.distance) {
      g_box_best.distance = d;
      g_box_best.point = q;
      g_box_best.cell = c;
    }
  }
}

}  // namespace

bool nav_find_cell_in_box(const vector3& centre, nav_mesh_kind kind, const vector3& half_size, vector3* out_point,
                          nav_cell** out_cell) {
  // Reset before the query so that an earlier distance cannot shut out new answers, and again
  // after the copy so that no cell pointer stays behind in the record.
  g_box_best = cell_in_box_best{};
  g_box_best.centre = centre;
  nav_cells_query_box(centre, matrix33(), -half_size, half_size, nullptr, 0, kind, nav_cell_in_box_visit);
  const cell_in_box_best best = g_box_best;
  g_box_best = cell_in_box_best{};
  return finish_border(best.cell, best.point, out_point, out_cell);
}

int nav_collect_border_edges(const vector3& point, nav_cell* start, float radius,
                             nav_wall_edge out[NAV_BORDER_EDGES_MAX]) {
  if (!start) return 0;
  // The array is both visited set and queue: the loop reads it from the front while new neighbours
  // go on the end, giving breadth-first order.
  nav_cell* list[NAV_BORDER_EDGE_CELLS] = {start};
  int listed = 1;
  int written = 0;
  const float r2 = radius * radius;
  for (int at = 0; at < listed && written < NAV_BORDER_EDGES_MAX; ++at) {
    vector3 v[3];
    if (!nav_cell_vertices(list[at], v)) continue;
    for (int e = 0; e < 3 && written < NAV_BORDER_EDGES_MAX; ++e) {
      const vector3& a = v[e];
      const vector3& b = v[(e + 1) % 3];
      const vector3 q = nav_segment_closest_point_xz(a, b, point);
      const float d = vector3_distance_squared_xz(point, q);
      nav_cell* n = list[at]->neighbours[e];
      if (n) {
        // The flood crosses an edge only if that edge comes within the radius. A full list stops
        // the growth but not the scan of cells already listed.
        if (listed >= NAV_BORDER_EDGE_CELLS || d > r2) continue;
        bool known = false;
        for (int i = 0; i < listed && !known; ++i) known = list[i] == n;
        if (!known) list[listed++] = n;
        continue;
      }
      // The inward normal (the cells wind so that it points into the cell).
      float nx = b.z - a.z, nz = -(b.x - a.x);
      // For an edge from (0, 0) to (4, 0) in x and z the normal is (0, -4). The point (2, -3)
      // gives a product of 12 and passes; (2, 3) gives -12 and is behind the edge.
      if (nx * (point.x - a.x) + nz * (point.z - a.z) < 0.0f || d > r2) continue;
      const float length = std::sqrt(nx * nx + nz * nz);
      // A zero-length edge keeps the normal (0, 0) instead of dividing by zero.
      if (length > 0.0f) {
        nx /= length;
        nz /= length;
      }
      out[written++] = {a.x, a.z, b.x, b.z, nx, nz, q.x, q.z, d};
    }
  }
  return written;
}

void nav_cell_prefer_closer(nav_cell** best, float* best_distance, nav_cell* candidate, const vector3& point) {
  // Cells that meet at a corner can share the very edge or vertex nearest the point, so equal
  // distances are expected and the centroids decide.
  const float d = nav_cell_nearest_edge_distance_3d(candidate, point);
  if (d < *best_distance) {
    *best = candidate;
    *best_distance = d;
  } else if (d == *best_distance && vector3_distance_squared(nav_cell_center(candidate), point) <
                                        vector3_distance_squared(nav_cell_center(*best), point)) {
    *best = candidate;
  }
}

nav_cell* nav_cell_search_vertex_fans(nav_cell* start, const vector3& point) {
  vector3 v[3];
  if (!nav_cell_vertices(start, v)) return start;
  nav_cell* best = start;
  float best_distance = nav_cell_nearest_edge_distance_3d(start, point);
  int steps = nav_walk_step_limit();
  for (int k = 0; k < 3; ++k) {
    bool complete = false;
    if (!walk_fan(start, k, v[k], true, point, &best, &best_distance, &complete, &steps)) return best;
    // The second direction is needed only if the first met a wall; a closed ring has already
    // visited the whole fan.
    if (!complete && !walk_fan(start, k, v[k], false, point, &best, &best_distance, &complete, &steps)) return best;
  }
  return best;
}

void nav_cell_handle_refresh(const vector3& point, nav_handle* handle, nav_mesh_kind kind, timestamp* retry) {
  if (!handle) return;
  nav_cell* cell = nav_cell_from_handle(*handle);
  if (cell) {
    if (nav_cell_contains_point(cell, point)) return;
    nav_cell* found = nav_cell_search_vertex_fans(cell, point);
    // The fans give back the starting cell if nothing better turns up. The new cell is nearer but
    // need not hold the point.
    if (found != cell) *handle = nav_cell_to_handle(found);
    return;
  }
  // The timer holds back only handles that resolve to no cell; without one, every such call
  // searches.
  if (retry && timestamp_valid(*retry) && !timestamp_elapsed(*retry)) return;
  nav_handle found = NAV_HANDLE_NONE;
  nav_find_nearest_cell(point, kind, &found, true, NAV_AVOID_BLOCKED, nullptr);
  if (found != NAV_HANDLE_NONE) *handle = found;
  // The wait restarts after a success as well as a failure, and its random length spreads callers
  // over different frames.
  if (retry) timestamp_set_random(*retry, NAV_HANDLE_RETRY_MIN_MS, NAV_HANDLE_RETRY_MAX_MS);
}

vector3 point_snap_to_terrain(const vector3& point) {
  vector3 p = point;
  float height = 0.0f;
  if (terrain_height_at(p.x, p.z, false, &height, nullptr)) p.y = height;
  return p;
}
