/*
 * Checks a path leg by leg and swaps a stretch that runs into a detour group for waypoints along
 * that group's outline. nav_path_detour_repair_ring clears stale group tags and picks the starting
 * waypoint, then hands over to leave_group when the path begins inside a group, or to scan. From
 * there find_exit, choose_side and detour_ring produce a side ring that replaces the old stretch.
 * When neither way round can be walked, scan turns to avoid_group, which closes the group's cells
 * through the shared marked-cell table, replans and reopens them.
 */
#include "ai/navigation/nav_path_repair.h"

#include <algorithm>
#include <cmath>

#include "ai/navigation/nav_blocked_links.h"
#include "ai/navigation/nav_cell_detours.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_cell_walk.h"
#include "ai/navigation/nav_detour_groups.h"
#include "ai/navigation/nav_detour_queries.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_route_planning.h"
#include "ai/navigation/nav_walks.h"

namespace {

// The legs tested with this flag run along a group's own outline, so the group itself must not
// count as being in the way.
constexpr uint32_t STRAIGHT_SKIP_DETOURS = NAV_WALK_SKIP_DETOURS;
// Bounds outline_size and sizes the static run buffers; outline_run writes at most n entries, so
// with n from outline_size it stays inside them.
constexpr int OUTLINE_MAX = NAV_DETOUR_VERTICES;

// Forward follows rising outline indices, backward falling ones; edge i joins vertex i to vertex i
// + 1, wrapping at the end.
enum side_choice { SIDE_NONE, SIDE_FORWARD, SIDE_BACKWARD };

float distance_xz(const vector3& a, const vector3& b) { return vector3_distance_xz(a, b); }

int outline_size(const nav_detour_group* g) {
  int n = 0;
  while (n < OUTLINE_MAX && nav_detour_outline_vertex_at(n, g)) ++n;
  return n;
}

// The second modulo brings a negative index back into range: wrap(-1, 5) gives 4. n must not be 0.
int wrap(int i, int n) { return ((i % n) + n) % n; }

vector3 vertex_point(const nav_detour_group* g, const nav_detour_vertex* v) { return {v->x, g->box_min.y, v->z}; }

// The outline vertices passed from edge e to edge x in one direction: forward e + 1 up to x,
// backward e down to x + 1; on one edge the whole outline. `full` forces the whole outline.
int outline_run(int e, int x, int n, bool forward, int* out) {
  // With n = 5, e = 1 and x = 3, forward gives 2, 3 and backward gives 1, 0, 4. With e = x = 1
  // forward gives 2, 3, 4, 0, 1. n must be at least 1, since both loops write before they test.
  int count = 0;
  if (forward) {
    int i = wrap(e + 1, n);
    do {
      out[count++] = i;
      if (i == x) break;
      i = wrap(i + 1, n);
    } while (count < n);
  } else {
    int i = wrap(e, n);
    const int stop = wrap(x + 1, n);
    do {
      out[count++] = i;
      if (i == stop) break;
      i = wrap(i - 1, n);
    } while (count < n);
  }
  return count;
}

nav_cell* find_cell_from(const vector3& point, nav_handle hint, nav_handle* out) {
  vector3 moved;
  return nav_find_cell_from_hint_handle(point, &moved, hint, NAV_MESH_FOOT, out, false, false, NAV_ALLOW_ALL);
}

// One walk round the outline from P to X; its horizontal length, or a negative value when a
// vertex has no cell or a leg cannot be walked straight.
float side_walk(const nav_detour_group* g, const vector3& p, nav_handle p_cell, int e, const vector3& x, int x_edge,
                bool forward) {
  const int n = outline_size(g);
  if (n == 0) return -1.0f;
  static int run[OUTLINE_MAX];
  const int count = outline_run(e, x_edge, n, forward, run);
  vector3 at = p;
  nav_handle at_cell = p_cell;
  float length = 0.0f;
  for (int k = 0; k < count; ++k) {
    const nav_detour_vertex* v = nav_detour_outline_vertex_at(run[k], g);
    // A vertex without a live cell rules this side out, as the next leg would have no cell to
    // start from. The result is -1 because 0 is a valid length.
    if (!v || v->cell == NAV_HANDLE_NONE || !nav_cell_from_handle(v->cell)) return -1.0f;
    const vector3 to = vertex_point(g, v);
    if (!nav_walk_straight_test_points(at, to, at_cell, v->cell, STRAIGHT_SKIP_DETOURS)) return -1.0f;
    length += distance_xz(at, to);
    at = to;
    at_cell = v->cell;
  }
  nav_handle x_cell = NAV_HANDLE_NONE;
  if (!find_cell_from(x, at_cell, &x_cell)) return -1.0f;
  if (!nav_walk_straight_test_points(at, x, at_cell, x_cell, STRAIGHT_SKIP_DETOURS)) return -1.0f;
  return length + distance_xz(at, x);
}

side_choice choose_side(const nav_detour_group* g, const vector3& p, nav_handle p_cell, int e, const vector3& x,
                        int x_edge, uint32_t flags) {
  const nav_detour_vertex* start = nav_detour_outline_vertex_at(e, g);
  if (!start) return SIDE_NONE;
  // When P and X share an edge and the line between them can be walked, their distances to the
  // edge's first vertex give the direction: P at 1 and X at 3 means forward, the reverse backward.
  // If the line is blocked, the two full walks below are compared.
  if (e == x_edge) {
    nav_handle x_cell = NAV_HANDLE_NONE;
    if (find_cell_from(x, p_cell, &x_cell) &&
        nav_walk_straight_test_points(p, x, p_cell, x_cell, STRAIGHT_SKIP_DETOURS)) {
      const vector3 s = vertex_point(g, start);
      return distance_xz(x, s) > distance_xz(p, s) ? SIDE_FORWARD : SIDE_BACKWARD;
    }
  }
  const float forward = side_walk(g, p, p_cell, e, x, x_edge, true);
  const float backward = side_walk(g, p, p_cell, e, x, x_edge, false);
  // Sides that cannot be walked must be sorted out before the lengths are compared, or -1 would
  // win as the shortest.
  if (forward < 0.0f && backward < 0.0f) return SIDE_NONE;
  if (forward < 0.0f) return SIDE_BACKWARD;
  if (backward < 0.0f) return SIDE_FORWARD;
  // The flag matters only when both sides can be walked: of 8 and 12 it picks 12, without it 8.
  // Equal lengths go backward with the flag and forward without.
  if (flags & NAV_REPAIR_LONGER_SIDE) return forward > backward ? SIDE_FORWARD : SIDE_BACKWARD;
  return forward <= backward ? SIDE_FORWARD : SIDE_BACKWARD;
}

// A waypoint of the detour: at the point's x and z and the group's bottom, moved into its cell.
nav_path_point* detour_point(const nav_detour_group* g, const vector3& at, nav_handle cell, int vertex) {
  vector3 position{at.x, g->box_min.y, at.z};
  if (const nav_cell* c = nav_cell_from_handle(cell)) position = nav_cell_clamp_point(c, position);
  nav_path_point* w = nav_path_point_alloc(position, cell, OBJECT_HANDLE_NONE);
  if (!w) return nullptr;
  w->next = w->previous = nullptr;
  // The tag tells later repairs that this waypoint already belongs to a way round G.
  w->detour_group = static_cast<int32_t>(g->handle);
  w->outline_vertex = vertex;
  return w;
}

// On a failed allocation the waypoints gathered so far are given back too, so a caller can return
// without any clean-up of its own.
bool side_ring_add(nav_path_point** side, const nav_detour_group* g, const vector3& at, nav_handle cell, int vertex) {
  nav_path_point* w = detour_point(g, at, cell, vertex);
  if (!w) {
    nav_path_clear(side);
    return false;
  }
  nav_path_append(side, w);
  return true;
}

// The detour waypoints from P (edge e) to X (edge x) on the chosen side, as a ring of their own;
// null when the store runs out (nothing is left behind).
nav_path_point* detour_ring(const nav_detour_group* g, const vector3& p, nav_handle p_cell, int e, const vector3& x,
                            nav_handle x_cell, int x_edge, side_choice side) {
  const int n = outline_size(g);
  if (n == 0) return nullptr;
  const bool forward = side == SIDE_FORWARD;
  // On a shared edge the vertices are needed only when the chosen direction leads away from X.
  // With P at 3 and X at 1 from the edge's first vertex, forward goes round the whole outline;
  // with P at 1 and X at 3 the ring is just P and X.
  bool vertices = true;
  if (e == x_edge) {
    const nav_detour_vertex* s = nav_detour_outline_vertex_at(e, g);
    const vector3 start = vertex_point(g, s);
    const bool x_nearer = distance_xz(x, start) < distance_xz(p, start);
    vertices = forward ? x_nearer : !x_nearer && distance_xz(x, start) > distance_xz(p, start);
  }
  nav_path_point* side_ring = nullptr;
  if (!side_ring_add(&side_ring, g, p, p_cell, e)) return nullptr;
  if (vertices) {
    static int run[OUTLINE_MAX];
    const int count = outline_run(e, x_edge, n, forward, run);
    for (int k = 0; k < count; ++k) {
      const nav_detour_vertex* v = nav_detour_outline_vertex_at(run[k], g);
      if (!side_ring_add(&side_ring, g, vertex_point(g, v), v->cell, run[k])) return nullptr;
    }
  }
  if (!side_ring_add(&side_ring, g, x, x_cell, x_edge)) return nullptr;
  return side_ring;
}

// Removes the waypoints strictly between `from` and `to` (to may be the head: everything after).
void remove_between(nav_path_point** ring, nav_path_point* from, nav_path_point* to) {
  // Stopping at the head as well keeps the loop from going round the ring; when `from` is the
  // tail, nothing is removed.
  nav_path_point* w = from->next;
  while (w && w != to && w != *ring) w = nav_path_point_free_next(w, ring);
}

// Puts the side ring's waypoints after `after`, in order.
void splice_after(nav_path_point* after, nav_path_point* side) {
  if (!side) return;
  // Both far ends are read before relinking, since side->previous names the side ring's tail only
  // until it is pointed at `after`. When `after` is the path's tail, the last side waypoint
  // becomes the new tail.
  nav_path_point* last = side->previous;
  nav_path_point* next = after->next;
  after->next = side;
  side->previous = after;
  last->next = next;
  next->previous = last;
}

bool is_tail(nav_path_point* const* ring, const nav_path_point* w) { return w->next == *ring; }

// Where the path leaves G walking on from w: the exit point, its edge and the waypoint after the
// exit; false when the path never leaves.
bool find_exit(nav_path_point* const* ring, nav_path_point* w, const nav_detour_group* g, vector3* exit, int* edge,
               nav_path_point** after) {
  // The first leg tested is the one leaving w itself, as a path can enter and leave G within one
  // leg. Callers drop what lies between w and *after, so b is the first old waypoint kept.
  for (nav_path_point* a = w; !is_tail(ring, a); a = a->next) {
    nav_path_point* b = a->next;
    const nav_walk_point from = nav_walk_point_init(a->position, a->cell, a->detour_group, a->outline_vertex);
    const nav_walk_point to = nav_walk_point_init(b->position, b->cell, b->detour_group, b->outline_vertex);
    if (nav_detour_group_exit(from, to, g, exit, edge)) {
      *after = b;
      return true;
    }
  }
  return false;
}

nav_cell* nearest_cell(vector3* point, nav_handle* out) {
  vector3 moved = *point;
  nav_cell* c = nav_find_nearest_cell(*point, NAV_MESH_FOOT, out, false, NAV_ALLOW_ALL, &moved);
  return c;
}

// Ending the path at G (its goal lies inside), from w with entry point P on edge e. The goal is
// appended again, tagged with G, unless w is the goal itself.
bool end_at_group(nav_path_point** ring, nav_path_point* w, const nav_detour_group* g, const vector3& p,
                  nav_handle p_cell, int e, uint32_t flags, nav_path_point** n_point) {
  nav_path_point* goal = (*ring)->previous;
  // Past this test the ring holds at least two waypoints and the goal is not its head, so
  // unlinking the goal leaves *ring valid.
  if (w == goal) return false;
  vector3 n;
  int n_edge = -1;
  nav_handle n_cell = NAV_HANDLE_NONE;
  nav_path_point* side = nullptr;
  // N, the outline point nearest the goal, becomes the last stop before it. If N, its cell or a
  // walkable side cannot be found, ok turns false and the path is still cut after w, with the goal
  // attached directly.
  bool ok = nav_detour_group_nearest_outline_point(goal->position, g, &n, &n_edge);
  if (ok) {
    n.y = g->box_min.y;
    ok = nearest_cell(&n, &n_cell) != nullptr;
  }
  if (ok && n_edge == e) {
    ok = side_ring_add(&side, g, p, p_cell, e) && side_ring_add(&side, g, n, n_cell, e);
    if (!ok) return false;  // out of records: the path stays as it was
  } else if (ok) {
    const side_choice choice = choose_side(g, p, p_cell, e, n, n_edge, flags);
    ok = choice != SIDE_NONE;
    if (ok) {
      side = detour_ring(g, p, p_cell, e, n, n_cell, n_edge, choice);
      if (!side) return false;
    }
  }
  // The goal leaves the ring, everything after w goes, the detour and the goal follow.
  goal->previous->next = goal->next;
  // The goal is unlinked first because clearing everything from w to the head would free it too.
  goal->next->previous = goal->previous;
  goal->next = goal->previous = nullptr;
  remove_between(ring, w, *ring);
  if (side) {
    side->previous->flags |= NAV_POINT_DETOUR_MARK;
    if (n_point) *n_point = side->previous;
    splice_after(w, side);
  }
  goal->detour_group = static_cast<int32_t>(g->handle);
  nav_path_append(ring, goal);
  return ok;
}

void set_changed(nav_avoided_groups* st) {
  if (st) st->path_changed = true;
}

// Makes w the tail. The constant false is passed on by callers as their own result: no new path
// was planned.
bool drop_after(nav_path_point** ring, nav_path_point* w, nav_avoided_groups* st) {
  remove_between(ring, w, *ring);
  set_changed(st);
  return false;
}

// Drops stale handles from the avoided list (the last entry takes a stale one's place).
void avoided_prune(nav_avoided_groups* st) {
  // The index stays put after a replacement so that the entry moved in is tested too: in [A,
  // stale, stale] slot 1 is replaced, fails again, and count ends at 1.
  for (int i = 0; i < st->count;) {
    if (nav_detour_group_from_handle(st->groups[i])) {
      ++i;
      continue;
    }
    st->groups[i] = st->groups[--st->count];
  }
}

bool avoid_group(nav_path_point** ring, nav_path_point* w, const nav_detour_group* g, nav_avoided_groups* st,
                 const nav_agent* planner) {
  if (!st) return drop_after(ring, w, st);
  // G on the list means a replan around it was already tried, so the path is cut at w instead of
  // planning again.
  for (int i = 0; i < st->count; ++i)
    if (st->groups[i] == g->handle) return drop_after(ring, w, st);
  // Pruning comes before the count test so that vanished groups free their places.
  avoided_prune(st);
  if (st->count >= NAV_AVOIDED_GROUPS_MAX || !planner) return drop_after(ring, w, st);
  st->groups[st->count++] = g->handle;
  nav_path_point* head = *ring;
  nav_path_point* tail = head->previous;
  // nav_path_request_mark_avoided measures later goals against this point to decide whether the
  // list still applies.
  st->replan_goal = tail->position;
  nav_path_avoided_groups_mark(st, head->cell, tail->cell);
  nav_path_point* fresh = nav_plan_path(planner, head->position, tail->position, false);
  // The marks are lifted whether or not a path was found, or later searches would still meet them.
  // After a failed plan G stays listed, so the next time it cannot be passed the path is cut at
  // once.
  nav_marked_cells_clear();
  if (!fresh) return drop_after(ring, w, st);
  // The old ring is given back only now that its replacement exists; head and tail must not be
  // used after this.
  nav_path_clear(ring);
  *ring = fresh;
  return true;
}

// Gives G's handle to the waypoints from the head on that lie inside G.
void tag_inside(nav_path_point* const* ring, const nav_detour_group* g) {
  nav_path_point* w = *ring;
  do {
    // Tagging ends at the first waypoint outside G, even if a later one lies inside again.
    if (!nav_detour_group_contains_point(g, w->position)) return;
    w->detour_group = static_cast<int32_t>(g->handle);
    w = w->next;
  } while (w != *ring);
}

// Leads a path that starts inside G out to the nearest outline point; false when it cannot.
bool leave_group(nav_path_point** ring, const nav_detour_group* g, uint32_t flags) {
  nav_path_point* s = *ring;
  vector3 target;
  int t_edge = -1;
  if (!nav_detour_group_nearest_outline_point(s->position, g, &target, &t_edge)) return false;
  target.y = g->box_min.y;
  nav_handle t_cell = NAV_HANDLE_NONE;
  // With no cell near the target, the edge is walked from both its end vertices toward each other,
  // and the stopping point closer to the path's start becomes the target. An end without a live
  // cell is left out; equal distances favour b.
  if (!nearest_cell(&target, &t_cell)) {
    const int n = outline_size(g);
    const nav_detour_vertex* a = nav_detour_outline_vertex_at(t_edge, g);
    const nav_detour_vertex* b = nav_detour_outline_vertex_at(wrap(t_edge + 1, n), g);
    nav_cell* a_cell = a ? nav_cell_from_handle(a->cell) : nullptr;
    nav_cell* b_cell = b ? nav_cell_from_handle(b->cell) : nullptr;
    if (!a_cell && !b_cell) return false;
    nav_move_result from_a, from_b;
    auto probe = [g](nav_move_result* r, const nav_detour_vertex* from, const nav_detour_vertex* to, nav_cell* c) {
      nav_move_request q;
      q.flags = NAV_MOVE_IGNORE_DETOURS;
      q.start = vertex_point(g, from);
      q.start_cell = c;
      q.dx = to->x - from->x;
      q.dz = to->z - from->z;
      nav_move_probe_fan(r, q);
    };
    if (a_cell) probe(&from_a, a, b, a_cell);
    if (b_cell) probe(&from_b, b, a, b_cell);
    const bool take_b = !a_cell || (b_cell && vector3_distance_squared(from_b.end, s->position) <=
                                                  vector3_distance_squared(from_a.end, s->position));
    const nav_move_result& r = take_b ? from_b : from_a;
    target = r.end;
    t_cell = nav_cell_to_handle(r.end_cell);
  }
  vector3 x;
  int x_edge = -1;
  nav_path_point* after = nullptr;
  // No exit means that the path also ends inside G. On success s->next is the first detour
  // waypoint, as the side ring was spliced in right after s.
  if (!find_exit(ring, s, g, &x, &x_edge, &after)) {
    if (!end_at_group(ring, s, g, target, t_cell, t_edge, flags, nullptr)) return false;
    s->next->flags |= NAV_POINT_DETOUR_MARK;
    return true;
  }
  const nav_detour_vertex* xv = nav_detour_outline_vertex_at(x_edge, g);
  nav_handle x_cell = NAV_HANDLE_NONE;
  if (!xv || !find_cell_from(x, xv->cell, &x_cell)) return false;
  nav_path_point* side = nullptr;
  if (x_edge == t_edge) {
    if (!side_ring_add(&side, g, target, t_cell, t_edge) || !side_ring_add(&side, g, x, x_cell, t_edge)) return false;
  } else {
    const side_choice choice = choose_side(g, target, t_cell, t_edge, x, x_edge, flags);
    if (choice == SIDE_NONE) return false;
    side = detour_ring(g, target, t_cell, t_edge, x, x_cell, x_edge, choice);
    if (!side) return false;
  }
  side->flags |= NAV_POINT_DETOUR_MARK;
  // With an exit found, the failures above return before the path is touched; the old stretch goes
  // only once the side ring is complete.
  remove_between(ring, s, after);
  splice_after(s, side);
  return true;
}

float path_length(const nav_path_point* from, const nav_path_point* to) {
  float length = 0.0f;
  for (const nav_path_point* w = from; w != to; w = w->next) length += vector3_distance(w->position, w->next->position);
  return length;
}

// Step 3: the scan along the path from w. True only when a replan installed a new path.
bool scan(nav_path_point** ring, nav_path_point* w, float walked, nav_avoided_groups* st, const nav_agent* planner,
          uint32_t flags, float look_ahead) {
  while (walked < look_ahead) {
    // A tagged waypoint ends the scan, so a stretch already led along an outline is left as it is.
    if (is_tail(ring, w) || w->cell == NAV_HANDLE_NONE || w->detour_group != -1) return false;
    nav_path_point* n = w->next;
    // The leg is counted before it is probed, so one that begins inside the look-ahead is checked
    // whole: with 15 and three legs of 10, two are probed.
    walked += vector3_distance(w->position, n->position);
    nav_move_request q;
    q.start = w->position;
    q.start_cell = nav_cell_from_handle(w->cell);
    if (!q.start_cell) return false;
    q.dx = n->position.x - w->position.x;
    q.dz = n->position.z - w->position.z;
    nav_move_result r;
    nav_move_probe_fan(&r, q);
    if (r.kind == NAV_MOVE_REACHED) {
      w = n;
      continue;
    }
    if (r.kind != NAV_MOVE_DETOUR || !r.group) return false;
    const nav_detour_group* g = r.group;
    // The leg already ends on one of G's own waypoints, so meeting G is expected.
    if (n->detour_group == static_cast<int32_t>(g->handle)) {
      w = n;
      continue;
    }
    const vector3 p = r.end;
    const nav_handle p_cell = nav_cell_to_handle(r.end_cell);
    const int e = r.detour_edge;
    vector3 x;
    int x_edge = -1;
    nav_path_point* after = nullptr;
    // The result stays false even when the path was given a new end at G, because true is kept for
    // a replan.
    if (!find_exit(ring, w, g, &x, &x_edge, &after)) {
      end_at_group(ring, w, g, p, p_cell, e, flags, nullptr);
      return false;
    }
    const side_choice choice = choose_side(g, p, p_cell, e, x, x_edge, flags);
    if (choice == SIDE_NONE) return avoid_group(ring, w, g, st, planner);
    const nav_detour_vertex* xv = nav_detour_outline_vertex_at(x_edge, g);
    nav_handle x_cell = NAV_HANDLE_NONE;
    if (!xv || !find_cell_from(x, xv->cell, &x_cell)) return false;
    nav_path_point* side = detour_ring(g, p, p_cell, e, x, x_cell, x_edge, choice);
    if (!side) return false;
    // After the splice the loop looks at w again with P as its next waypoint. Whether the probe
    // reaches P or reports G, w advances to P, whose tag then ends the scan.
    remove_between(ring, w, after);
    splice_after(w, side);
  }
  return false;
}

}  // namespace

bool nav_path_detour_repair_ring(nav_path_point** ring, nav_avoided_groups* st, const nav_agent* planner,
                                 uint32_t flags, float look_ahead) {
  if (!ring || !*ring) return false;
  nav_path_point* head = *ring;
  nav_path_point* start = nullptr;
  nav_path_point* w = head;
  // Stale tags are cleared before the untagged test, so a waypoint just freed of one can be the
  // start.
  do {
    if (w->detour_group != -1 && !nav_detour_group_from_handle(static_cast<nav_detour_group_handle>(w->detour_group)))
      w->detour_group = -1;
    if (!start && w->detour_group == -1) start = w;
    w = w->next;
  } while (w != head);
  if (!start) return false;
  // A tagged head is already on a way round a group. The stretch up to the first untagged waypoint
  // is charged to the look-ahead: 6 of it leave 9 out of 15.
  if (start != head) return scan(ring, start, path_length(head, start), st, planner, flags, look_ahead);
  if (head->next == head) return false;
  const nav_detour_group* g = nav_cell_detour_at_point(nav_cell_from_handle(head->cell), head->position);
  if (!g) return scan(ring, head, 0.0f, st, planner, flags, look_ahead);
  // The path already leads along this group's outline, so the way out is not built twice.
  if (head->next->detour_group == static_cast<int32_t>(g->handle)) return false;
  if (leave_group(ring, g, flags)) return false;
  // No way out was found. With the waypoints inside G tagged, the next repair starts its scan at
  // the first one outside.
  tag_inside(ring, g);
  set_changed(st);
  return false;
}

void nav_path_avoided_groups_mark(nav_avoided_groups* st, nav_handle start_cell, nav_handle goal_cell) {
  if (!st) return;
  avoided_prune(st);
  // Start and goal cells stay open so that the search keeps both its ends.
  const nav_cell* start = nav_cell_from_handle(start_cell);
  const nav_cell* goal = nav_cell_from_handle(goal_cell);
  for (int i = 0; i < st->count; ++i) {
    const nav_detour_group* g = nav_detour_group_from_handle(st->groups[i]);
    for (nav_detour_cell_link* l = nav_detour_cell_links_first(); l; l = nav_detour_cell_links_next(l)) {
      nav_cell* c = l->cell;
      if (l->group != g || !c || (c->flags & NAV_CELL_CLOSED) || c == start || c == goal) continue;
      vector3 v[3];
      if (!nav_cell_vertices(c, v)) continue;
      bool close = false;
      for (const vector3& p : v) close = close || nav_detour_group_contains_point(g, p);
      if (!close) {
        // With no corner inside, the group must cross at least two edges that lead to unblocked
        // neighbours. A group that pokes in through a single edge leaves the cell open.
        int crossing = 0;
        for (int e = 0; e < 3; ++e) {
          const nav_cell* across = c->neighbours[e];
          if (!across || (across->flags & NAV_CELL_BLOCKED)) continue;
          const nav_walk_point a = nav_walk_point_init(v[e], NAV_HANDLE_NONE, -1, -1);
          const nav_walk_point b = nav_walk_point_init(v[(e + 1) % 3], NAV_HANDLE_NONE, -1, -1);
          if (nav_detour_segment_crosses_group(a, b, g)) ++crossing;
        }
        close = crossing >= 2;
      }
      // A refused add ends the work only when the table is full; otherwise the remaining cells are
      // still tried.
      if (close && !nav_marked_cells_add(c) && nav_marked_cells_count() >= NAV_MARKED_CELLS_MAX) return;
    }
  }
}

bool nav_path_request_mark_avoided(nav_avoided_groups* st, const vector3& goal, nav_handle start_cell) {
  if (!st || st->count == 0) return false;
  // The limit is squared, so a goal 4 away (16) keeps the list and one 6 away (36) empties it.
  // Resetting the count is enough, as the handles are read only up to it.
  if (vector3_distance_squared(goal, st->replan_goal) > NAV_AVOIDED_FORGET_SQUARED) {
    st->count = 0;
    return false;
  }
  // No cell is spared as the goal's here. True says that the marking ran, even if it closed
  // nothing.
  nav_path_avoided_groups_mark(st, start_cell, NAV_HANDLE_NONE);
  return true;
}
