/*
 * Shortens and finishes a waypoint ring before something follows it. Smoothing frees the waypoints
 * that a direct walk makes needless, corner pulling moves the remaining bends towards a straighter
 * line inside their own cells, and finalizing fills in directions and remaining lengths.
 * nav_path_postprocess runs the first two in that order, so corners are tested against the
 * neighbours that survive smoothing. Waypoints marked as set aside are unlinked during both steps
 * and appended again afterwards. The cornered flag stays on the waypoints, which lets a later call
 * carry on where an earlier one stopped.
 */
#include "ai/navigation/nav_path_smooth.h"

#include <cmath>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_cell_walk.h"
#include "ai/navigation/nav_detour_queries.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_walks.h"
#include "world/level_objects/navpoint.h"

namespace {

constexpr float PARALLEL_DETERMINANT = 0.0f;
const vector3 NO_DIRECTION{0.0f, 0.0f, 1.0f};

// Exact comparison: points that differ by a rounding error count as different. nav_path_finalize
// uses a distance for near points instead.
bool same_position(const vector3& a, const vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The ring is circular and has no null end, so the last waypoint is the one whose next is the
// head. The head is read through the pointer because unlinking can change it.
bool is_last(const nav_path_point* w, nav_path_point* const* ring) { return w->next == *ring; }

// Takes the kept-aside waypoints out of the ring, in order, onto a side ring.
nav_path_point* take_aside(nav_path_point** ring) {
  nav_path_point* side = nullptr;
  nav_path_point* w = *ring;
  const int count = nav_path_count(*ring);
  for (int i = 0; i < count && w; ++i) {
    // Read before unlinking, which clears the links of w. The null stops the walk at the end of
    // the ring, and the test uses the current head, which moves on when the head itself is taken
    // out.
    nav_path_point* next = w->next == *ring ? nullptr : w->next;
    if (w->flags & NAV_POINT_SET_ASIDE) {
      // Unlink by hand and keep the record: it goes back at the end.
      if (w->next == w) {
        *ring = nullptr;
      } else {
        w->previous->next = w->next;
        w->next->previous = w->previous;
        if (*ring == w) *ring = w->next;
      }
      w->next = w->previous = nullptr;
      nav_path_append(&side, w);
    }
    w = next;
  }
  return side;
}

// Empties the side ring from its head, so its waypoints keep their order among themselves. Their
// old places are not remembered: they follow whatever is left in the ring.
void put_back(nav_path_point** ring, nav_path_point* side) {
  while (side) {
    nav_path_point* w = side;
    if (w->next == w) {
      side = nullptr;
    } else {
      w->previous->next = w->next;
      w->next->previous = w->previous;
      side = w->next;
    }
    w->next = w->previous = nullptr;
    nav_path_append(ring, w);
  }
}

nav_walk_point walk_point(const nav_path_point* w) {
  return nav_walk_point_init(w->position, w->cell, w->detour_group, w->outline_vertex);
}

uint32_t straight_flags(const nav_path_options& o) {
  // Both low bits are set here whatever the options say, whereas nav_path_postprocess sets each of
  // them from its own option for the corner step.
  uint32_t flags = 0x3;
  if (o.bytes[1] & NAV_PATH_OPT_IGNORE_DETOURS) flags |= NAV_WALK_SKIP_DETOURS;
  if (o.bytes[1] & NAV_PATH_OPT_ANY_BLOCKED) flags |= NAV_WALK_ANY_BLOCKED;
  if (o.bytes[1] & NAV_PATH_OPT_CROSSABLE) flags |= NAV_WALK_CROSSABLE;
  return flags;
}

// The waypoint `steps` after w (no wrap past the ring's end: null).
nav_path_point* advance(nav_path_point* w, int steps, nav_path_point* const* ring) {
  for (int i = 0; i < steps && w; ++i) w = is_last(w, ring) ? nullptr : w->next;
  return w;
}

// The largest index of the stretch that w reaches directly (0 for w itself).
int farthest_reach(nav_path_point* w, int k, nav_path_point* const* ring, const nav_path_options& options) {
  // The far end is tried first, so an open stretch costs one test. Otherwise the bisection assumes
  // that a waypoint beyond an unreachable one is unreachable too. With k = 5 and reach up to 2: 5
  // fails, 2 passes, 3 fails, and 2 is returned.
  if (nav_path_can_skip(w, advance(w, k, ring), options)) return k;
  int low = 0, high = k - 1, last = 0;
  while (low < high) {
    // Rounds up, so that low = t always makes progress; rounding down would loop forever once high
    // is low + 1.
    const int t = (low + 1 + high) / 2;
    if (nav_path_can_skip(w, advance(w, t, ring), options)) {
      low = t;
      last = t;
    } else {
      high = t - 1;
    }
  }
  return last;
}

// The number of waypoints after w up to the first fixed one (or the last).
int stretch_length(nav_path_point* w, nav_path_point* const* ring) {
  int k = 0;
  for (nav_path_point* at = w; !is_last(at, ring);) {
    at = at->next;
    ++k;
    // The fixed waypoint is counted and ends the stretch. It can therefore be the target of a
    // shortcut but never lies inside one, which is what keeps smoothing from freeing it.
    if (at->flags & NAV_POINT_FIXED) break;
  }
  return k;
}

// Compares with the current predecessor, so a run of equal positions shrinks to its first
// waypoint. The head is never a candidate.
void drop_repeats(nav_path_point** ring) {
  if (!*ring) return;
  nav_path_point* w = (*ring)->next;
  while (w && w != *ring) {
    nav_path_point* next = w->next;
    if (same_position(w->position, w->previous->position)) {
      nav_path_point_free(w, ring);
      if (!*ring) return;
    }
    w = next;
  }
}

// The edge of w's cell (to an enterable neighbour) whose midpoint lies nearest w; -1 for none.
int nearest_open_edge(const nav_cell* cell, const vector3& point, uint32_t walk_flags) {
  int best = -1;
  float best_distance = 0.0f;
  for (int e = 0; e < 3; ++e) {
    const nav_cell* n = cell->neighbours[e];
    vector3 a, b;
    if (!n || !nav_cell_enterable(n, walk_flags) || !nav_cell_edge_points(cell, e, &a, &b)) continue;
    const vector3 m{0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)};
    const float d = vector3_distance_squared(m, point);
    if (best < 0 || d < best_distance) {
      best = e;
      best_distance = d;
    }
  }
  return best;
}

// Moves one corner; true when it moved.
bool pull_corner(nav_path_point* p, nav_path_point* w, nav_path_point* s, uint32_t walk_flags, bool margins) {
  const nav_cell* cell = nav_cell_from_handle(w->cell);
  if (!cell) return false;
  const int edge = nearest_open_edge(cell, w->position, walk_flags);
  vector3 a, b;
  if (edge < 0 || !nav_cell_edge_points(cell, edge, &a, &b)) return false;
  vector3 usable[2] = {a, b};
  if (margins) {
    const float length = vector3_distance(a, b);
    // An edge shorter than two margins gets 0.5, which folds both usable ends onto its midpoint.
    // This also avoids dividing by a zero length.
    const float lo = length >= 2.0f * NAV_EDGE_MARGIN ? NAV_EDGE_MARGIN / length : 0.5f;
    usable[0] = vector3_lerp(a, b, lo);
    usable[1] = vector3_lerp(a, b, 1.0f - lo);
  }
  float u = 0.0f, t = 0.0f;
  vector3 on_line, on_edge;
  if (!segment_closest_points(p->position, s->position, a, b, &u, &t, &on_line, &on_edge)) return false;
  vector3 found;
  bool hit = false;
  // u tells which end of the direct line the crossing is nearer to. In both branches one end of
  // the interval is the waypoint's present position and the other the point to pull towards; the
  // direction argument says which is which.
  if (u >= 0.5f)
    nav_path_corner_bisect(&found, p, w, s, w->position, on_edge, 0, margins ? usable : nullptr, walk_flags, &hit);
  else
    nav_path_corner_bisect(&found, p, w, s, on_line, w->position, 1, margins ? usable : nullptr, walk_flags, &hit);
  if (!hit) return false;
  // The cell handle stays as it is, because the bisection keeps its tried points within this
  // waypoint's cell.
  w->position = point_snap_to_terrain(found);
  return true;
}

vector3 direction_to(const vector3& from, const vector3& to) {
  const vector3 d = to - from;
  const float length = vector3_length(d);
  // Coinciding points have no direction; the fixed default avoids a division by zero.
  return length > 0.0f ? d * (1.0f / length) : NO_DIRECTION;
}

bool ladder_kind(int kind) { return kind == NAVPOINT_LADDER_TRANSITION || kind == NAVPOINT_LADDER; }

void append_ladder_follow_up(nav_path_point** ring) {
  const navpoint* last = navpoint_from_handle((*ring)->previous->navpoint);
  // The second link must exist because it is the fallback when the first leads to another ladder
  // navpoint.
  if (!last || !ladder_kind(last->navpoint_type) || last->link_count <= 1 || !last->links[0]) return;
  const navpoint* follow = last->links[0];
  if (ladder_kind(follow->navpoint_type)) follow = last->links[1];
  if (!follow) return;
  nav_path_point* w = nav_path_point_alloc(follow->position, NAV_HANDLE_NONE, follow->handle);
  if (w) nav_path_append(ring, w);
}

}  // namespace

bool nav_path_can_skip(const nav_path_point* a, const nav_path_point* b, const nav_path_options& options) {
  if (!a || !b) return false;
  if (!(options.bytes[1] & NAV_PATH_OPT_PROBE))
    return nav_walk_straight_test(walk_point(a), walk_point(b), straight_flags(options));
  nav_move_request request;
  if (options.bytes[1] & NAV_PATH_OPT_IGNORE_DETOURS) request.flags |= NAV_MOVE_IGNORE_DETOURS;
  if (options.bytes[1] & NAV_PATH_OPT_ANY_BLOCKED) request.flags |= NAV_MOVE_THROUGH_BLOCKED;
  request.start = a->position;
  request.start_cell = nav_cell_from_handle(a->cell);
  if (!request.start_cell) return false;
  request.dx = b->position.x - a->position.x;
  request.dz = b->position.z - a->position.z;
  nav_move_result result;
  nav_move_probe_fan(&result, request);
  // Reaching the spot is not enough: the probe must also end in the cell of b, since dx and dz say
  // nothing about height.
  return result.kind == NAV_MOVE_REACHED && result.end_cell && result.end_cell == nav_cell_from_handle(b->cell);
}

void nav_path_smooth(nav_path_point** ring, const nav_path_options& options) {
  if (!ring || !*ring) return;
  nav_path_point* side = take_aside(ring);
  nav_path_point* w = *ring;
  while (w) {
    nav_path_point* n = w->next;
    if (n == *ring || is_last(n, ring)) break;
    const int k = stretch_length(w, ring);
    const int j = farthest_reach(w, k, ring, options);
    // Not even the next waypoint is directly reachable, so it stays and becomes the new starting
    // point.
    if (j <= 0) {
      w = n;
      continue;
    }
    // With j = 3 the two waypoints between w and v are freed. The head is never among them, as
    // freeing starts after w.
    nav_path_point* v = advance(w, j, ring);
    while (w->next != v) nav_path_point_free(w->next, ring);
    w = v;
  }
  drop_repeats(ring);
  put_back(ring, side);
}

bool segment_closest_points(const vector3& a0, const vector3& a1, const vector3& b0, const vector3& b1, float* out_s,
                            float* out_t, vector3* out_a, vector3* out_b) {
  const vector3 d1 = a1 - a0, d2 = b1 - b0, r = a0 - b0;
  const float a = vector3_dot(d1, d1), e = vector3_dot(d2, d2), b = vector3_dot(d1, d2);
  const float c = vector3_dot(d1, r), f = vector3_dot(d2, r);
  // Zero for parallel lines and also when either segment has no length; the outputs are then left
  // untouched. s and t are not limited to 0..1, so the points may lie beyond the segment ends.
  const float determinant = a * e - b * b;
  if (determinant == PARALLEL_DETERMINANT) return false;
  const float s = (b * f - c * e) / determinant;
  const float t = (a * f - b * c) / determinant;
  if (out_s) *out_s = s;
  if (out_t) *out_t = t;
  if (out_a) *out_a = a0 + d1 * s;
  if (out_b) *out_b = b0 + d2 * t;
  return true;
}

bool nav_path_corner_bisect(vector3* out, const nav_path_point* previous, const nav_path_point* w,
                            const nav_path_point* next, vector3 p, vector3 q, int direction, const vector3* margins,
                            uint32_t, bool* found) {
  const nav_cell* cell = nav_cell_from_handle(w->cell);
  if (!cell) return false;
  while (vector3_distance_squared_xz(p, q) >= NAV_CORNER_BISECT_MIN_SQUARED) {
    // The interval halves at its raw midpoint (so the bisection always ends); the point tried is
    // that midpoint moved into w's cell.
    const vector3 middle = (p + q) * 0.5f;
    // The target may lie outside the cell, so the midpoint is brought back in before it is tested.
    vector3 m = nav_cell_clamp_point_xz(cell, middle);
    bool clamped = false;
    if (margins) {
      const vector3 d = margins[1] - margins[0];
      const float length_squared = d.x * d.x + d.z * d.z;
      float t =
          length_squared > 0.0f ? ((m.x - margins[0].x) * d.x + (m.z - margins[0].z) * d.z) / length_squared : 0.0f;
      // A midpoint projected beyond the usable part of the edge is replaced by the nearer usable
      // end. That end is tried once and the loop stops.
      clamped = t < 0.0f || t > 1.0f;
      t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
      m = margins[0] + d * t;
      if (clamped) m = nav_cell_clamp_point_xz_by_handle(w->cell, m);
    }
    const bool passes = nav_walk_straight_test_points(previous->position, m, previous->cell, w->cell) &&
                        nav_walk_straight_test_points(m, next->position, w->cell, next->cell);
    if (passes) {
      *out = m;
      if (found) *found = true;
    }
    if (clamped) break;
    // A pass moves the interval towards the pull target and a failure back towards the old
    // position, for either direction. The last passing point remains in out; found is only ever
    // set, so the caller must start it at false.
    if (passes == (direction == 0))
      p = middle;
    else
      q = middle;
  }
  return found && *found;
}

int nav_path_pull_corners(nav_path_point** ring, int limit, uint32_t walk_flags, bool margins, float length_budget) {
  if (!ring || !*ring) return 0;
  nav_path_point* w = *ring;
  const int count = nav_path_count(*ring);
  int i = 0;
  // Skips what earlier calls have dealt with.
  while (i < count && (w->flags & NAV_POINT_CORNERED)) {
    w = w->next;
    ++i;
  }
  if (i == count) return 0;
  nav_path_point* p = w == *ring ? nullptr : w->previous;
  nav_path_point* s = is_last(w, ring) ? nullptr : w->next;
  if (!p || !s) {
    w->flags |= NAV_POINT_CORNERED;
    return 0;
  }
  // This also guarantees that s survives the unlinking below, so the ring cannot become empty.
  if (s->flags & NAV_POINT_SET_ASIDE) return 0;
  nav_path_point* side = take_aside(ring);
  int moved = 0;
  while (limit != 0 && w) {
    s = is_last(w, ring) ? nullptr : w->next;
    const bool candidate = s && !(w->flags & (NAV_POINT_CORNERED | NAV_POINT_FIXED)) && w->detour_group == -1 &&
                           !same_position(p->position, s->position);
    if (candidate && pull_corner(p, w, s, walk_flags, margins)) ++moved;
    // Set whether or not the waypoint moved, so it is not tried again. The limit likewise counts
    // waypoints visited, not moved, and a negative limit never runs out.
    w->flags |= NAV_POINT_CORNERED;
    // Measured after the move. A budget of 10 with legs of 6 and 5 falls to 4, then -1, and stops
    // after the second waypoint.
    length_budget -= vector3_distance(p->position, w->position);
    if (length_budget <= 0.0f || !s || s == *ring) break;
    if (limit > 0) --limit;
    p = w;
    w = s;
  }
  nav_path_point* last = (*ring)->previous;
  if (last != *ring && (last->previous->flags & NAV_POINT_CORNERED)) last->flags |= NAV_POINT_CORNERED;
  put_back(ring, side);
  return moved;
}

void nav_path_postprocess(nav_path_options options, nav_path_point** ring, bool margins, float length_budget) {
  if (!ring || !*ring) return;
  // The options are passed by value, so this does not reach the caller's copy.
  options.bytes[1] |= NAV_PATH_OPT_IGNORE_DETOURS;
  nav_path_smooth(ring, options);
  if (!*ring) return;
  (*ring)->flags |= NAV_POINT_CORNERED;
  const int limit =
      (options.bytes[0] & NAV_PATH_OPT_CORNERS_ALL) ? -1 : ((options.bytes[1] & NAV_PATH_OPT_CORNERS_4) ? 4 : 1);
  uint32_t walk_flags = 0;
  if (options.bytes[0] & NAV_PATH_OPT_WALK_BIT1) walk_flags |= 0x2;
  if (options.bytes[0] & NAV_PATH_OPT_WALK_BIT0) walk_flags |= 0x1;
  if (options.bytes[1] & NAV_PATH_OPT_CROSSABLE) walk_flags |= NAV_WALK_CROSSABLE;
  if (options.bytes[1] & NAV_PATH_OPT_ANY_BLOCKED) walk_flags |= NAV_WALK_ANY_BLOCKED;
  nav_path_pull_corners(ring, limit, walk_flags, margins, length_budget);
}

void nav_path_finalize(nav_path_point** ring) {
  if (!ring || !*ring) return;
  // Comes first so that the added waypoint takes part in the distance test and in the lengths
  // below.
  append_ladder_follow_up(ring);
  nav_path_point* kept = *ring;
  for (nav_path_point* w = kept->next; w != *ring;) {
    nav_path_point* next = w->next;
    // Measured from the last kept waypoint, not the direct predecessor, so a series of tiny steps
    // still leaves a waypoint once they add up.
    if (vector3_distance_squared(w->position, kept->position) < NAV_FINALIZE_NEAR_SQUARED)
      nav_path_point_free(w, ring);
    else
      kept = w;
    w = next;
  }
  float running = 0.0f;
  nav_path_point* w = *ring;
  for (; !is_last(w, ring); w = w->next) {
    w->direction = direction_to(w->position, w->next->position);
    // Holds the distance from the start for now; the last loop turns it into the distance to go.
    // Legs of 3 and 4 store 0, 3, 7 and end as 7, 4, 0.
    w->remaining_length = running;
    running += vector3_distance(w->next->position, w->position);
  }
  w->direction = w == *ring ? NO_DIRECTION : w->previous->direction;
  w->remaining_length = running;
  w = *ring;
  do {
    w->remaining_length = running - w->remaining_length;
    w = w->next;
  } while (w != *ring);
}
