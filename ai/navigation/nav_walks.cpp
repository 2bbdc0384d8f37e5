/*
 * Follows straight lines and arcs from cell to cell through neighbour links, working in the xz
 * plane. For move probes, run_probe fills a probe_state, probe walks until a finish function
 * writes the result, and the public function snaps the end to the terrain last. The raycast and
 * the exit search share ray_walk, which does its own edge geometry. The straight test, open-cell
 * search, line sampling and arc building advance with nav_cell_segment_step instead. Line sampling
 * is bounded by its point arrays, the other walks by nav_walk_step_limit.
 */
#include "ai/navigation/nav_walks.h"

#include <algorithm>
#include <cmath>

#include "ai/navigation/nav_cell_detours.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_cell_walk.h"
#include "ai/navigation/nav_point_queries.h"

namespace {

// Compared with squared distances, so points closer than 0.001 units count as the same.
constexpr float TOUCH = 1e-6f;

bool touches(const vector3& a, const vector3& b) { return vector3_distance_squared_xz(a, b) < TOUCH; }

// ---- the probe ----

struct probe_state {
  const nav_move_request* request;
  nav_move_result* result;
  vector3 target;
  int capacity;
  uint32_t entry_flags;
  bool snap = false;  // the end takes its height from the terrain (done once the result is kept)
};

// The distance runs straight from the request's start to the end, not along the cells. It clears
// snap, so an end given here keeps its own height.
void finish(probe_state& s, nav_cell* cell, const vector3& end, int kind, int edge) {
  s.result->end = end;
  s.result->end_cell = cell;
  s.result->kind = kind;
  s.result->edge = edge;
  s.result->distance = vector3_distance_xz(s.request->start, end);
  s.snap = false;
}

// An end moved into its cell, its height from the terrain.
void finish_inside(probe_state& s, nav_cell* cell, const vector3& end, int kind, int edge) {
  finish(s, cell, nav_cell_move_inside(cell, end), kind, edge);
  // Must follow finish, which clears the flag.
  s.snap = true;
}

void reached(probe_state& s, nav_cell* cell) { finish_inside(s, cell, s.target, NAV_MOVE_REACHED, 0); }

// The vertex at which two edge lines meet.
int vertex_of_edges(int a, int b) {
  // Edge i runs from vertex i to vertex (i + 1) % 3, so edges 0 and 1 share vertex 1, 0 and 2
  // share vertex 0, and 1 and 2 share vertex 2. The caller's loop gives a < b, the only order
  // handled.
  if (a == 0 && b == 1) return 1;
  if (a == 0 && b == 2) return 0;
  return 2;
}

// The first vertex nearest to at least two of the crossing points; -1 when none.
int shared_nearest_vertex(const vector3 v[3], const vector3 crossings[3], const bool have[3]) {
  int votes[3] = {};
  int order[3];
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    if (!have[i]) continue;
    int best = 0;
    for (int k = 1; k < 3; ++k)
      if (vector3_distance_squared_xz(crossings[i], v[k]) < vector3_distance_squared_xz(crossings[i], v[best]))
        best = k;
    // A vertex is taken when its second vote arrives. With three crossings at most one vertex can
    // get two votes.
    if (++votes[best] == 2) order[n++] = best;
  }
  return n ? order[0] : -1;
}

// Each pass handles one cell: detours first, then the target, then the three edges. If no edge
// lets the walk on, it tries in turn the edge or vertex that p lies on, a stop already recorded,
// and the corner nearest the crossings. Every way out goes through finish, so the result is
// complete on return.
void probe(probe_state& s) {
  const nav_move_request& rq = *s.request;
  nav_move_result& r = *s.result;
  nav_cell* cur = rq.start_cell;
  nav_cell* prev = nullptr;
  vector3 p = rq.start;
  if (!cur) {
    finish(s, nullptr, rq.start, NAV_MOVE_STOPPED, -1);
    return;
  }
  for (int steps = nav_walk_step_limit(); steps > 0; --steps) {
    const vector3* verts = nav_cell_mesh_vertices(cur);
    // The crossing point came from the previous cell; moving it inside this one keeps rounding
    // from leaving p outside the triangle tested below.
    p = nav_cell_move_inside_in(cur, verts, p);
    if (r.visited_cells && r.visited_count < s.capacity) r.visited_cells[r.visited_count] = cur;
    ++r.visited_count;
    if (!(rq.flags & NAV_MOVE_IGNORE_DETOURS)) {
      vector3 entry;
      nav_detour_group* group = nullptr;
      int entry_edge = -1;
      // Tested along the whole line from the request's start, not from p, and before the target
      // test: a detour met in the target's own cell gives NAV_MOVE_DETOUR, not NAV_MOVE_REACHED.
      if (nav_cell_detour_first_entry(cur, rq.start, s.target, &entry, &group, &entry_edge)) {
        nav_cell_plane_height(cur, &entry);
        finish(s, cur, entry, NAV_MOVE_DETOUR, 0);
        r.group = group;
        r.detour_edge = entry_edge;
        return;
      }
    }
    if (nav_cell_contains_point_xz_in(cur, verts, s.target.x, s.target.z)) return reached(s, cur);
    vector3 v[3];
    if (verts)
      for (int i = 0; i < 3; ++i) v[i] = verts[cur->vertices[i]];
    int on_edge = -1, at_vertex = -1;
    bool kept = false;
    vector3 crossings[3];
    bool have[3] = {};
    nav_cell* next = nullptr;
    vector3 next_point;
    for (int i = 0; i < 3 && !next; ++i) {
      const vector3& a = v[i];
      const vector3& b = v[(i + 1) % 3];
      if (nav_point_line_side(a, b, p) == NAV_SIDE_ON) {
        // The first edge line through p sets on_edge; a second one means p is at a corner, so
        // at_vertex replaces it. At most one of the two is set after the loop.
        if (on_edge < 0 && at_vertex < 0) {
          on_edge = i;
        } else if (on_edge >= 0) {
          at_vertex = vertex_of_edges(on_edge, i);
          on_edge = -1;
        }
        continue;
      }
      // Skips the edge the walk came in by, so it cannot turn straight back.
      if (prev && cur->neighbours[i] == prev) continue;
      vector3 x;
      const int kind = segment_intersect_xz(p, s.target, a, b, &x);
      crossings[i] = x;
      have[i] = true;
      bool at_end = touches(x, a) || touches(x, b);
      if (kind == NAV_CROSS_NONE) {
        if (touches(x, s.target) && at_end) return reached(s, cur);
        continue;
      }
      if (kind == NAV_CROSS_PATH_ONLY) {
        // A crossing of this kind counts only at an end of the edge, where the line passes through
        // a corner.
        if (!at_end) continue;
        if (touches(x, s.target)) return reached(s, cur);
      } else if (kind != NAV_CROSS_BOTH) {
        continue;
      }
      nav_cell* n = cur->neighbours[i];
      if (n && nav_cell_enterable(n, s.entry_flags)) {
        next = n;
        next_point = x;
        break;
      }
      finish_inside(s, cur, x, NAV_MOVE_STOPPED, i);
      // At a corner the stop is only provisional: a later edge may still offer an enterable
      // neighbour, and the walk then goes on and overwrites this result. A full crossing of a
      // closed edge is final.
      kept = true;
      if (kind == NAV_CROSS_BOTH) return;
    }
    if (next) {
      prev = cur;
      cur = next;
      p = next_point;
      continue;
    }
    if (on_edge >= 0) {
      // With p on an edge line, the target may lie on that same edge. Otherwise the walk changes
      // to the neighbour without moving p.
      const vector3 q = nav_segment_closest_point_xz(v[on_edge], v[(on_edge + 1) % 3], s.target);
      if (touches(q, s.target)) return reached(s, cur);
      nav_cell* n = cur->neighbours[on_edge];
      if (!n || !nav_cell_enterable(n, s.entry_flags)) return finish_inside(s, cur, p, NAV_MOVE_STOPPED, on_edge);
      // Going back to the previous cell would make the walk swing between two cells until the step
      // limit, so it stops here.
      if (n == prev) return finish_inside(s, cur, p, NAV_MOVE_STOPPED, 0);
      prev = cur;
      cur = n;
      continue;
    }
    if (at_vertex >= 0) {
      // From a corner, any cell around the vertex may be the right one, so the fan step picks it
      // by the target's direction.
      nav_cell* n = nav_vertex_fan_step(cur, at_vertex, s.target, s.entry_flags);
      if (!n || n == prev) return finish(s, cur, v[at_vertex], NAV_MOVE_STOPPED, at_vertex);
      prev = cur;
      cur = n;
      continue;
    }
    // No neighbour took over, so the provisional corner stop stands.
    if (kept) return;
    // No edge gave a usable crossing. If two crossing points lie nearest the same vertex, the line
    // is taken to pass that corner and the walk goes through it.
    const int k = shared_nearest_vertex(v, crossings, have);
    if (k < 0) return finish_inside(s, cur, p, NAV_MOVE_STOPPED, 0);
    // The edges meeting at vertex k are (k + 2) % 3, which ends there, and k, which starts there.
    // For k = 0 these are edges 2 and 0. The second is used when the first leads back.
    int e = (k + 2) % 3;
    if (cur->neighbours[e] == prev) e = k;
    nav_cell* n = cur->neighbours[e];
    if (nav_vertex_on_border(cur, k, rq.flags & NAV_MOVE_THROUGH_BLOCKED) || !n ||
        !nav_cell_enterable(n, s.entry_flags))
      return finish(s, cur, v[k], NAV_MOVE_STOPPED, -1);
    // Continues from the corner itself, which the next pass moves inside the new cell.
    p = v[k];
    prev = cur;
    cur = n;
  }
  nav_walk_overrun("move probe");
  finish_inside(s, cur, p, NAV_MOVE_STOPPED, -1);
}

bool has_fan(const nav_move_request& rq) { return rq.fan_angle > 0.0f && rq.fan_count > 0; }

// ---- the ray walks ----

enum class ray_mode { mesh, exit_to_free };

// The 2-D crossing of the line p->t with the line of a->b; the edge's midpoint when parallel.
vector3 line_crossing(const vector3& p, const vector3& t, const vector3& a, const vector3& b) {
  // Solves p + m * (t - p) on the line a->b. For p (0,0), t (4,0), a (2,-1), b (2,1) in xz, den is
  // 8 and m is 4 / 8 = 0.5, giving x = 2. m is not limited to 0..1, so the crossing may lie behind
  // p or beyond t.
  const float fx = t.x - p.x, fz = t.z - p.z, ex = b.x - a.x, ez = b.z - a.z;
  const float den = ez * fx - ex * fz;
  if (den == 0.0f) return (a + b) * 0.5f;
  const float m = (ex * (p.z - a.z) - ez * (p.x - a.x)) / den;
  return {p.x + fx * m, p.y, p.z + fz * m};
}

// 1 reached the target, 0 stopped at an edge (cell, edge, crossing), -1 lost (outputs unwritten).
int ray_walk(const vector3& start, nav_cell* cell, const vector3& target, ray_mode mode, nav_cell** out_cell,
             int* out_edge, vector3* out_point, nav_cell** out_next) {
  const float dx = target.x - start.x, dz = target.z - start.z;
  // This is the squared length, the same scale as along(): a point whose along() equals it is
  // level with the target.
  const float length = dx * dx + dz * dz;
  *out_cell = cell;
  // A zero-length move counts as reached; the negated test catches NaN as well.
  if (!(length > 0.0f)) return 1;
  vector3 v[3];
  if (!nav_cell_vertices(cell, v)) return -1;
  auto along = [&](const vector3& q) { return (q.x - start.x) * dx + (q.z - start.z) * dz; };
  // Starts from the vertex farthest along the ray, since the ray leaves the first cell by one of
  // the two edges meeting there.
  int k = along(v[1]) > along(v[0]) ? 1 : 0;
  if (along(v[2]) > along(v[k])) k = 2;
  for (int steps = nav_walk_step_limit(); steps > 0; --steps) {
    const float wx = v[k].x - start.x, wz = v[k].z - start.z;
    // The sign tells on which side of the ray vertex k lies, and so whether the ray leaves by edge
    // k or by the edge before it. The choice relies on the cells' vertex winding.
    if (!(dx * wz - dz * wx > 0.0f)) k = (k + 2) % 3;
    const vector3& a = v[k];
    const vector3& b = v[(k + 1) % 3];
    const vector3 x = line_crossing(start, target, a, b);
    *out_cell = cell;
    // The exit crossing is level with or past the target, so the target comes before the edge.
    if (along(x) >= length) return 1;
    nav_cell* n = cell->neighbours[k];
    *out_edge = k;
    *out_point = {x.x, (a.y + b.y) * 0.5f, x.z};
    *out_next = n;
    // At the mesh border out_next stays null, which lets the exit search tell a border from a free
    // cell.
    if (!n) return 0;
    const bool blocked = n->flags & NAV_CELL_BLOCKED;
    // The modes stop on opposite cells: mesh stops before a blocked cell, while exit_to_free
    // passes through blocked and crossable cells and stops before the first that is neither.
    if (mode == ray_mode::mesh && blocked) return 0;
    if (mode == ray_mode::exit_to_free && !blocked && !(n->flags & NAV_CELL_CROSSABLE)) return 0;
    int j = -1;
    for (int i = 0; i < 3 && j < 0; ++i)
      if (n->neighbours[i] == cell) j = i;
    // Without a link back to the old cell the entry edge is unknown and the walk is lost. This
    // call also overwrites v, so a and b must not be used after it.
    if (j < 0 || !nav_cell_vertices(n, v)) return -1;
    cell = n;
    // The vertex opposite the entry edge: entering by edge 0 gives vertex 2, and the side test
    // then chooses between edges 2 and 1.
    k = (j + 2) % 3;
  }
  nav_walk_overrun("ray walk");
  *out_next = nullptr;
  return 0;
}

// Crosses cells from `from` toward `to` with the segment step: true when `to` lies in the last
// cell; the last cell either way.
bool segment_walk(nav_cell* cell, const vector3& from, const vector3& to, uint32_t flags, nav_cell** out_cell) {
  vector3 a = from;
  for (int steps = nav_walk_step_limit(); steps > 0; --steps) {
    *out_cell = cell;
    nav_cell* next = nullptr;
    vector3 x = a;
    const int step = nav_cell_segment_step(cell, a, to, flags, &next, nullptr, &x);
    if (step == NAV_STEP_INSIDE) return true;
    if (step == NAV_STEP_STAYS || !next) return false;
    cell = next;
    // The next step starts where the line crossed, so successive steps cover the line without a
    // gap.
    a = x;
  }
  nav_walk_overrun("segment walk");
  return false;
}

uint32_t policy_flags(nav_block_policy policy) {
  // Any other policy gives 0, which allows neither kind of blocked cell.
  if (policy == NAV_ALLOW_ALL) return NAV_WALK_ANY_BLOCKED;
  return policy == NAV_ALLOW_CROSSABLE ? NAV_WALK_CROSSABLE : 0;
}

bool add_waypoint(nav_path_point** list, const vector3& point, nav_cell* cell) {
  // When no waypoint can be allocated the list stays as it was; the caller frees it.
  nav_path_point* w = nav_path_point_alloc(point, nav_cell_to_handle(cell), OBJECT_HANDLE_NONE);
  if (!w) return false;
  nav_path_append(list, w);
  return true;
}

bool arc_fail(nav_path_point** list) {
  // Gives the waypoints already added back, so callers can return this result directly.
  nav_path_clear(list);
  return false;
}

}  // namespace

namespace {

// The probe; its end's height from the terrain is left to the caller (the returned flag says
// whether it is due), so the fan takes it only for the probe it keeps.
bool run_probe(nav_move_result* result, const nav_move_request& request) {
  // With a fan the capacity is 0, so no probe writes visited cells, though they are still counted.
  // The result's own visited_cells pointer is left as the caller set it.
  probe_state s{&request,
                result,
                {request.start.x + request.dx, request.start.y, request.start.z + request.dz},
                has_fan(request) ? 0 : request.visited_capacity,
                (request.flags & NAV_MOVE_THROUGH_BLOCKED) ? NAV_WALK_ANY_BLOCKED : 0u};
  result->end = request.start;
  result->end_cell = request.start_cell;
  result->distance = 0.0f;
  result->kind = NAV_MOVE_UNDECIDED;
  result->visited_count = 0;
  result->group = nullptr;
  result->detour_edge = -1;
  probe(s);
  return s.snap;
}

}  // namespace

void nav_move_probe(nav_move_result* result, const nav_move_request& request) {
  if (result && run_probe(result, request)) result->end = point_snap_to_terrain(result->end);
}

void nav_move_probe_fan(nav_move_result* result, const nav_move_request& request) {
  if (!result) return;
  if ((request.flags & NAV_MOVE_TEST_START_DETOUR) && !(request.flags & NAV_MOVE_IGNORE_DETOURS)) {
    // A start already inside a detour is answered without probing, with distance 0 and the start
    // cell as the one visited cell.
    if (nav_detour_group* group = nav_cell_detour_at_point(request.start_cell, request.start)) {
      result->kind = NAV_MOVE_DETOUR;
      result->end = request.start;
      result->end_cell = request.start_cell;
      result->distance = 0.0f;
      result->group = group;
      result->detour_edge = -1;
      result->visited_count = 1;
      if (result->visited_cells && request.visited_capacity >= 1) result->visited_cells[0] = request.start_cell;
      return;
    }
  }
  bool snap = run_probe(result, request);
  for (int sign : {1, -1})
    for (int k = 1; has_fan(request) && k <= request.fan_count; ++k) {
      nav_move_request turned = request;
      vector3 d{request.dx, 0.0f, request.dz};
      // Turns go up in equal parts of fan_angle: an angle of 0.6 with a count of 3 tries 0.2, 0.4
      // and 0.6, then the same three negated.
      vector3_rotate_y(d, sign * request.fan_angle * static_cast<float>(k) / static_cast<float>(request.fan_count));
      turned.dx = d.x;
      turned.dz = d.z;
      nav_move_result scratch;
      const bool turned_snap = run_probe(&scratch, turned);
      // Compared with the best so far, not with the straight probe, so near ties keep the earlier
      // direction.
      if (scratch.distance > result->distance + NAV_FAN_GAIN) {
        nav_cell** visited = result->visited_cells;
        *result = scratch;
        // The scratch result has no buffer, so the caller's pointer is put back after the copy.
        result->visited_cells = visited;
        // Kept with the winning result, because a losing probe's flag says nothing about this end.
        snap = turned_snap;
      }
    }
  if (snap) result->end = point_snap_to_terrain(result->end);
}

bool nav_mesh_raycast(const vector3& start, nav_cell* start_cell, const vector3& target, vector3* out_end,
                      nav_cell** out_cell, bool clamp, int* out_edge) {
  nav_cell* cell = start_cell;
  nav_cell* next = nullptr;
  int edge = -1;
  vector3 point;
  const int walked = ray_walk(start, start_cell, target, ray_mode::mesh, &cell, &edge, &point, &next);
  // A lost walk writes none of the caller's outputs.
  if (walked < 0) return false;
  const bool same = vector3_distance_squared_xz(start, target) == 0.0f;
  // When start and target share x and z, the end is the start, so its height is kept rather than
  // the target's.
  vector3 end = walked ? (same ? start : target) : point;
  if (clamp) end = nav_cell_clamp_point(cell, end);
  if (out_end) *out_end = end;
  if (out_cell) *out_cell = cell;
  // Written only when the ray stopped, so callers must not read the edge after a true result.
  if (!walked && out_edge) *out_edge = edge;
  return walked == 1;
}

bool nav_find_exit_to_free_cell(const vector3& start, nav_cell* start_cell, const vector3& target, vector3* out_point,
                                nav_cell** out_cell) {
  nav_cell* cell = start_cell;
  nav_cell* next = nullptr;
  int edge = -1;
  vector3 point;
  // Only a stop at a real neighbour counts; reaching the target, the border or the step limit all
  // give false.
  if (ray_walk(start, start_cell, target, ray_mode::exit_to_free, &cell, &edge, &point, &next) != 0 || !next)
    return false;
  if (out_point) *out_point = nav_cell_clamp_point(next, point);
  if (out_cell) *out_cell = next;
  return true;
}

nav_cell* nav_find_first_open_cell(nav_cell* start_cell, const vector3& start, const vector3& target,
                                   vector3* out_point) {
  nav_cell* cell = start_cell;
  vector3 a = start;
  if (!cell) return nullptr;
  for (int steps = nav_walk_step_limit(); steps > 0; --steps) {
    nav_cell* next = nullptr;
    vector3 x = a;
    const int step =
        nav_cell_segment_step(cell, a, target, NAV_WALK_CROSSABLE | NAV_WALK_ANY_BLOCKED, &next, nullptr, &x);
    // The target lying inside the current cell also ends the search with null. The start cell's
    // own flags are not looked at.
    if (step != NAV_STEP_CROSSED || !next) return nullptr;
    if (!(next->flags & NAV_CELL_BLOCKED)) {
      if (out_point) *out_point = x;
      return next;
    }
    cell = next;
    a = x;
  }
  nav_walk_overrun("open cell walk");
  return nullptr;
}

bool nav_walk_straight_test(const nav_walk_point& from, const nav_walk_point& to, uint32_t flags) {
  // Identical points pass before the handles are resolved, so this case holds even for handles
  // with no cell.
  if (from.position.x == to.position.x && from.position.y == to.position.y && from.position.z == to.position.z)
    return true;
  nav_cell* cell = nav_cell_from_handle(from.cell);
  nav_cell* goal = nav_cell_from_handle(to.cell);
  if (!cell || !goal || (cell->flags & NAV_CELL_CLOSED) || (goal->flags & NAV_CELL_CLOSED)) return false;
  nav_walk_point at = from;
  const bool detours = !(flags & NAV_WALK_SKIP_DETOURS);
  for (int steps = nav_walk_step_limit(); steps > 0; --steps) {
    // Tested for the start cell too, so a walk cannot begin in a cell the flags forbid.
    if ((cell->flags & NAV_CELL_CLOSED) || !nav_cell_enterable(cell, flags)) return false;
    nav_cell* next = nullptr;
    vector3 x;
    const int step = nav_cell_segment_step(cell, at.position, to.position, flags, &next, nullptr, &x);
    if (step == NAV_STEP_STAYS) return false;
    if (step == NAV_STEP_INSIDE) {
      // Only the stretch inside this cell is tested; together the passes cover the whole line.
      if (detours && !nav_cell_walk_clear_of_detours(cell, at, to)) return false;
      if (cell == goal) return true;
      // A target on a shared edge or corner belongs to several cells, so the walk may end in a
      // different one from the handle's.
      for (nav_cell* n : cell->neighbours)
        if (n == goal) return true;
      vector3 v[3];
      nav_cell_vertices(cell, v);
      for (const vector3& w : v)
        if (w.x == to.position.x && w.z == to.position.z) return true;
      return false;
    }
    if (!next) return false;
    // The crossing is clamped into the next cell so that the next step starts inside it.
    const nav_walk_point crossed =
        nav_walk_point_init(nav_cell_clamp_point_xz(next, x), nav_cell_to_handle(next), -1, -1);
    if (detours && !nav_cell_walk_clear_of_detours(cell, at, crossed)) return false;
    at = crossed;
    cell = next;
  }
  nav_walk_overrun("straight walk");
  return false;
}

bool nav_walk_straight_test_points(const vector3& from, const vector3& to, nav_handle from_cell, nav_handle to_cell,
                                   uint32_t flags) {
  return nav_walk_straight_test(nav_walk_point_init(from, from_cell, -1, -1), nav_walk_point_init(to, to_cell, -1, -1),
                                flags);
}

bool nav_can_walk_straight(const vector3& from, const vector3& to, nav_handle from_cell, nav_handle to_cell,
                           bool* off_mesh) {
  auto cell_of = [](const vector3& p, nav_handle h, nav_handle* out) {
    nav_cell* c = nav_cell_from_handle(h);
    // A cached handle is used only while its cell still contains the point; otherwise the nearest
    // foot cell is searched for.
    if (c && nav_cell_contains_point(c, p)) {
      *out = h;
      return true;
    }
    return nav_find_nearest_cell(p, NAV_MESH_FOOT, out, false, NAV_AVOID_BLOCKED, nullptr) != nullptr;
  };
  nav_handle f = NAV_HANDLE_NONE, g = NAV_HANDLE_NONE;
  if (!cell_of(from, from_cell, &f)) {
    // Only a start without a cell sets this, and nothing here writes false, so the caller must
    // initialise it.
    if (off_mesh) *off_mesh = true;
    return false;
  }
  if (!cell_of(to, to_cell, &g)) return false;
  return nav_walk_straight_test_points(from, to, f, g, 0);
}

bool nav_line_sample_points(nav_handle from_cell, const vector3& from, nav_handle to_cell, const vector3& to,
                            const float* fractions, int count, vector3* out_points, nav_handle* out_cells,
                            nav_block_policy policy) {
  vector3 points[NAV_LINE_POINTS_MAX];
  nav_handle cells[NAV_LINE_POINTS_MAX];
  float lengths[NAV_LINE_POINTS_MAX];
  int n = 1;
  points[0] = from;
  cells[0] = from_cell;
  lengths[0] = 0.0f;
  // Within one cell the line is a single segment and needs no walk.
  if (from_cell == to_cell) {
    points[1] = to;
    cells[1] = to_cell;
    lengths[1] = vector3_distance(from, to);
    n = 2;
  } else {
    nav_cell* cell = nav_cell_from_handle(from_cell);
    if (!cell || !nav_cell_from_handle(to_cell)) return false;
    const uint32_t flags = policy_flags(policy);
    vector3 a = from;
    for (bool walking = true; walking;) {
      nav_cell* next = nullptr;
      vector3 x = a;
      const int step = nav_cell_segment_step(cell, a, to, flags, &next, nullptr, &x);
      if (step == NAV_STEP_STAYS) return false;
      if (step == NAV_STEP_CROSSED && !next) break;
      // The arrays hold the start and the end as well as the crossings, and filling them is what
      // bounds this loop.
      if (n >= NAV_LINE_POINTS_MAX) return false;
      const bool inside = step == NAV_STEP_INSIDE;
      points[n] = inside ? to : x;
      // cells[n] is the cell entered at points[n], so the segment from points[k - 1] to points[k]
      // lies in cells[k - 1].
      cells[n] = inside ? to_cell : nav_cell_to_handle(next);
      lengths[n] = lengths[n - 1] + vector3_distance(points[n - 1], points[n]);
      ++n;
      walking = !inside;
      cell = next;
      a = x;
    }
  }
  const float total = lengths[n - 1];
  for (int f = 0; f < count; ++f) {
    const float t = fractions[f] * total;
    // Finds the first point strictly beyond t. A fraction of 1 finds none and gives false, and
    // samples before it may already be written.
    int k = 1;
    while (k < n && !(t < lengths[k])) ++k;
    if (k >= n) return false;
    // w is the weight of the segment's near end. With lengths 0, 4, 10 and fraction 0.5, t is 5, k
    // is 2 and w is 5 / 6, so the sample is one sixth of the way along. The cap at 1 holds a
    // negative fraction at the line's start.
    const float w = std::min((lengths[k] - t) / std::max(lengths[k] - lengths[k - 1], 0.001f), 1.0f);
    const vector3 p = points[k] * (1.0f - w) + points[k - 1] * w;
    if (out_points) out_points[f] = nav_cell_clamp_point(nav_cell_from_handle(cells[k - 1]), p);
    if (out_cells) out_cells[f] = cells[k - 1];
  }
  return true;
}

bool nav_arc_path_build(nav_path_point** list, nav_handle start_cell, const vector3& start, const vector3& arc_end,
                        float radius, const vector3& centre, const vector3& final_point, float max_arc_length,
                        int direction, bool vehicle) {
  if (!list) return false;
  nav_path_clear(list);
  const nav_mesh_kind kind = vehicle ? NAV_MESH_VEHICLE : NAV_MESH_FOOT;
  nav_cell* cell = nav_find_cell_from_hint(start, nullptr, nav_cell_from_handle(start_cell), kind, nullptr, false,
                                           false, NAV_AVOID_BLOCKED);
  // The arc must begin on the mesh and outside every detour, for both kinds of mesh.
  if (!cell || !nav_cell_contains_point(cell, start) || nav_cell_detour_at_point(cell, start)) return false;
  const float step = vehicle ? NAV_ARC_STEP_VEHICLE : NAV_ARC_STEP_FOOT;
  vector3 u{start.x - centre.x, 0.0f, start.z - centre.z};
  vector3_normalize_safe(u);
  const float s = direction < 0 ? -1.0f : 1.0f;
  // u points from the centre to the start, and w is u turned a quarter circle in the direction of
  // travel: u (1,0,0) gives w (0,0,-1), or (0,0,1) for a negative direction.
  const vector3 w{s * u.z, 0.0f, -s * u.x};
  vector3 previous = start;
  bool last = false;
  for (int k = 1, steps = nav_walk_step_limit(); !last; ++k) {
    if (--steps < 0) {
      nav_walk_overrun("arc walk");
      return arc_fail(list);
    }
    const float phi = static_cast<float>(k) * step;
    vector3 next = arc_end;
    // phi * radius is the arc length so far. With radius 4, a limit of 5 and the vehicle step, the
    // lengths are about 2.09, 4.19 and 6.28, so two arc points are used and the third pass goes to
    // arc_end.
    if (phi * radius <= max_arc_length) {
      next = centre + u * (radius * std::cos(phi)) + w * (radius * std::sin(phi));
      next.y = start.y;
    } else {
      last = true;
    }
    nav_cell* at = cell;
    // Flags of 0 let no blocked cell through, so any obstruction between two samples fails the
    // whole arc.
    if (!segment_walk(cell, previous, next, 0, &at)) return arc_fail(list);
    cell = at;
    // On foot the samples are tested against detours as points, not along the line between them.
    if (!vehicle && nav_cell_detour_at_point(cell, next)) return arc_fail(list);
    if (vehicle && !last && !add_waypoint(list, next, cell)) return arc_fail(list);
    previous = next;
  }
  // The loop leaves arc_end out, so it is added here. The foot mesh adds no arc waypoints at all.
  if (vehicle && !add_waypoint(list, arc_end, cell)) return arc_fail(list);
  nav_cell* at = cell;
  // A final point in straight reach gets no waypoint, so on foot the answer can be true with an
  // empty ring.
  if (segment_walk(cell, arc_end, final_point, 0, &at)) return true;
  const vector3 to_final = final_point - start;
  const float length = vector3_length(to_final);
  if (length > 0.0f) {
    // Otherwise tries points 75, 50 and 25 percent of the way from start to final_point, and the
    // first one reachable from arc_end ends the path.
    for (float t : {0.75f, 0.5f, 0.25f}) {
      const vector3 p = start + to_final * t;
      if (!segment_walk(cell, arc_end, p, 0, &at)) continue;
      nav_handle h = NAV_HANDLE_NONE;
      nav_find_cell_from_hint_handle(p, nullptr, nav_cell_to_handle(at), kind, &h, false, false, NAV_AVOID_BLOCKED);
      nav_path_point* wp = nav_path_point_alloc(p, h, OBJECT_HANDLE_NONE);
      if (!wp) return arc_fail(list);
      nav_path_append(list, wp);
      return true;
    }
  }
  return arc_fail(list);
}
