/*
 * Answers geometric questions about detour outlines on the ground plane: containment, nearest
 * point, and where a segment enters, leaves or crosses. The group queries walk the outline's
 * vertex ring edge by edge, so an edge is identified by its start vertex or by its position
 * counted from the ring head. Outlines are wound so that the inside lies on the positive side of
 * each edge, and the entry and exit tests depend on that. A walk point may be anchored to an
 * outline through its vertex, and its own edges are then left out so that touching them is not a
 * crossing. The only state held here is the installable init hook.
 */
#include "ai/navigation/nav_detour_queries.h"

#include <cmath>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_detour_group_table.h"

namespace {

nav_detours_init_fn g_init = nullptr;

constexpr float PI_TWO = 6.28318530718f;

nav_xz xz(const vector3& v) { return {v.x, v.z}; }
nav_xz xz(const nav_detour_vertex& v) { return {v.x, v.z}; }
float dist2(nav_xz a, nav_xz b) { return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z); }
vector2 v2(nav_xz a) { return {a.x, a.z}; }

// Walks the outline edges (a, b, edge index); stops early when `f` answers true.
template <typename F>
bool any_edge(const nav_detour_group* group, F f) {
  // A null group or one without an outline has no edges, so callers see "no hit" without checking
  // for it themselves.
  if (!group || group->outline == NAV_LIST_NONE) return false;
  const uint16_t head = group->outline;
  uint16_t i = head;
  int index = 0;
  do {
    const nav_detour_vertex* a = nav_detour_vertex_get(i);
    const nav_detour_vertex* b = nav_detour_vertex_get(a->next);
    if (f(*a, *b, index++)) return true;
    // The index limit ends the walk even if the links never lead back to the head.
    i = a->next;
  } while (i != head && index < NAV_DETOUR_VERTICES);
  return false;
}

// The 2D helper works in x and y, so z travels as y on the way in and back. `out` is written only
// on a hit.
bool crosses(nav_xz p, nav_xz q, nav_xz a, nav_xz b, nav_xz* out) {
  vector2 x;
  if (!segment_intersect_2d(v2(p), v2(q), v2(a), v2(b), &x)) return false;
  if (out) *out = {x.x, x.y};
  return true;
}

bool anchored_on(const nav_walk_point& p, const nav_detour_group* group) { return p.group == group && p.vertex; }

// The vertex after v on its ring.
nav_xz successor(const nav_detour_vertex* v) { return xz(*nav_detour_vertex_get(v->next)); }
nav_xz predecessor(const nav_detour_vertex* v) { return xz(*nav_detour_vertex_get(v->previous)); }

// The angle from direction u to direction v in [0, 2 pi), heights ignored.
float angle_between(nav_xz u, nav_xz v) {
  const float lu = std::sqrt(u.x * u.x + u.z * u.z), lv = std::sqrt(v.x * v.x + v.z * v.z);
  // A zero-length direction gives angle 0 instead of a division by zero, and the clamps below keep
  // rounding from pushing acos out of its domain.
  float dot = lu > 0.0f && lv > 0.0f ? (u.x * v.x + u.z * v.z) / (lu * lv) : 1.0f;
  float a = dot >= 1.0f ? 0.0f : (dot <= -1.0f ? 3.14159265359f : std::acos(dot));
  // The angle grows from +x towards -z: u = (1, 0) with v = (0, -1) gives a quarter turn, while v
  // = (0, 1) gives three quarters.
  if (u.z * v.x - u.x * v.z < 0.0f) a = -a;
  if (a < 0.0f) a += PI_TWO;
  return a;
}

// The comparison is exact, so a point merely close to the vertex is treated as lying along the
// edge that starts there.
bool on_vertex(const nav_walk_point& p) { return p.position.x == p.vertex->x && p.position.z == p.vertex->z; }

// Both points anchored on the group's outline: whether the segment stays outside it.
bool outline_clear(const nav_walk_point& s, const nav_walk_point& t, const nav_detour_group* group) {
  const nav_detour_vertex* v = s.vertex;
  const nav_detour_vertex* w = t.vertex;
  // With the same start vertex both points lie on one edge, and the segment runs along the
  // outline.
  if (v == w) return true;
  const bool s_on = on_vertex(s), t_on = on_vertex(t);
  // Adjacent corners are joined by an outline edge, which counts as clear.
  if (s_on && t_on && (v->next == nav_detour_vertex_index(w) || w->next == nav_detour_vertex_index(v))) return true;
  const nav_xz sp = xz(s.position), tp = xz(t.position);
  const nav_xz dir{tp.x - sp.x, tp.z - sp.z};
  if (s_on) {
    const nav_xz p{predecessor(v).x - v->x, predecessor(v).z - v->z};
    const nav_xz n{successor(v).x - v->x, successor(v).z - v->z};
    // Turning from the previous corner to the next sweeps the outside of the corner, so a larger
    // angle points into the group. At a square's corner the outside spans 270 degrees; a diagonal
    // into the square measures 315 and is refused.
    if (angle_between(p, dir) > angle_between(p, n)) return false;
  } else if (nav_detour_side(xz(*v), successor(v), tp) > 0.0f) {
    // From the middle of an edge, a target on its positive side means the segment starts off
    // inward.
    return false;
  }
  const uint16_t vi = nav_detour_vertex_index(v), wi = nav_detour_vertex_index(w);
  return !any_edge(group, [&](const nav_detour_vertex& a, const nav_detour_vertex& b, int) {
    const uint16_t ai = nav_detour_vertex_index(&a);
    // Edges that hold an endpoint would report a touch as a crossing. A point exactly on a corner
    // touches two edges, so the edge ending there is skipped as well.
    if (ai == vi || ai == wi) return false;
    if (s_on && a.next == vi) return false;
    if (t_on && a.next == wi) return false;
    return crosses(sp, tp, xz(a), xz(b), nullptr);
  });
}

// The nearest crossing of the segment s..t with an outline edge (other than `skip`) that it passes
// inward (entering) or outward (leaving): the edge's index, -1 when none.
int nearest_crossing(const nav_detour_group* group, nav_xz s, nav_xz t, bool entering, int skip, nav_xz* point) {
  float best = 0.0f;
  int best_edge = -1;
  any_edge(group, [&](const nav_detour_vertex& a, const nav_detour_vertex& b, int index) {
    if (index == skip) return false;
    const float from = nav_detour_side(xz(a), xz(b), s), to = nav_detour_side(xz(a), xz(b), t);
    // Being exactly on the edge line counts as not yet passed for the start but not as passed for
    // the end, so a segment that only reaches the edge does not cross it.
    const bool passes = entering ? (from <= 0.0f && to > 0.0f) : (from >= 0.0f && to < 0.0f);
    nav_xz x;
    if (passes && crosses(s, t, xz(a), xz(b), &x)) {
      const float d = dist2(s, x);
      // A crossing at s itself has distance 0 and is ignored. `point` is written only when an edge
      // is found.
      if (d > 0.0f && (best_edge < 0 || d < best)) {
        best = d;
        best_edge = index;
        *point = x;
      }
    }
    return false;
  });
  return best_edge;
}

}  // namespace

// Twice the signed area of the triangle a, b, c. For a = (0, 0) and b = (1, 0), c = (0, -1) gives
// +1 and c = (0, 1) gives -1.
float nav_detour_side(nav_xz a, nav_xz b, nav_xz c) {
  const float ex = b.x - a.x, ez = b.z - a.z, wx = c.x - a.x, wz = c.z - a.z;
  return wx * ez - ex * wz;
}

bool nav_outline_contains(const nav_xz* points, int count, float x, float z) {
  bool inside = false;
  for (int i = 0; i < count; ++i) {
    const nav_xz a = points[i], b = points[(i + 1) % count];
    // Counts edges crossed to the left of the point, an odd number meaning inside. The lower end
    // is excluded and the upper included, so a corner shared by a rising pair of edges counts
    // once, and level edges never reach the division.
    if ((a.z < z && z <= b.z) || (b.z < z && z <= a.z)) {
      const float ex = a.x + (z - a.z) / (b.z - a.z) * (b.x - a.x);
      if (ex < x) inside = !inside;
    }
  }
  return inside;
}

bool nav_detour_group_contains_point(const nav_detour_group* group, const vector3& point) {
  bool inside = false;
  const float x = point.x, z = point.z;
  any_edge(group, [&](const nav_detour_vertex& a, const nav_detour_vertex& b, int) {
    if ((a.z < z && z <= b.z) || (b.z < z && z <= a.z)) {
      const float ex = a.x + (z - a.z) / (b.z - a.z) * (b.x - a.x);
      if (ex < x) inside = !inside;
    }
    return false;
  });
  return inside;
}

bool nav_detour_group_nearest_outline_point(const vector3& point, const nav_detour_group* group, vector3* out,
                                            int* edge) {
  float best = 0.0f;
  int best_edge = -1;
  vector3 best_point;
  any_edge(group, [&](const nav_detour_vertex& a, const nav_detour_vertex& b, int index) {
    const vector3 c = nav_segment_closest_point_xz({a.x, point.y, a.z}, {b.x, point.y, b.z}, point);
    const float d = dist2(xz(c), xz(point));
    // The strict comparison keeps the earlier edge on a tie, such as when a corner is nearest to
    // both its edges.
    if (best_edge < 0 || d < best) {
      best = d;
      best_edge = index;
      best_point = {c.x, point.y, c.z};
    }
    return false;
  });
  if (best_edge < 0) return false;
  if (out) *out = best_point;
  if (edge) *edge = best_edge;
  return true;
}

bool nav_detour_group_first_entry(const vector3& start, const vector3& end, const nav_detour_group* group,
                                  vector3* point, int* edge) {
  nav_xz x;
  const int best_edge = nearest_crossing(group, xz(start), xz(end), true, -1, &x);
  if (best_edge < 0) return false;
  if (point) *point = {x.x, start.y, x.z};
  if (edge) *edge = best_edge;
  return true;
}

bool nav_detour_group_exit(const nav_walk_point& start, const nav_walk_point& end, const nav_detour_group* group,
                           vector3* point, int* edge) {
  // The anchor's own edge is skipped, since the start lies on it and rounding could report an exit
  // there.
  const int skip = anchored_on(start, group) ? nav_detour_outline_vertex_index(group, start.vertex) : -1;
  nav_xz x;
  const int best_edge = nearest_crossing(group, xz(start.position), xz(end.position), false, skip, &x);
  if (best_edge < 0) return false;
  if (point) *point = {x.x, start.position.y, x.z};
  if (edge) *edge = best_edge;
  return true;
}

bool nav_detour_group_blocks_segment(const vector3& start, const vector3& end, const nav_detour_group* group) {
  // The crossing test below looks only for inward passes from an unanchored start, so a start
  // already inside has to be caught first.
  if (nav_detour_group_contains_point(group, start)) return true;
  nav_walk_point s, t;
  s.position = start;
  t.position = end;
  return nav_detour_segment_crosses_group(s, t, group);
}

bool nav_detour_segment_crosses_group(const nav_walk_point& start, const nav_walk_point& end,
                                      const nav_detour_group* group) {
  if (!group || group->outline == NAV_LIST_NONE) return false;
  const bool s_anchored = anchored_on(start, group), t_anchored = anchored_on(end, group);
  // An anchored end sits on the outline, where the containment test could go either way, so only
  // free ends are tested.
  if (!t_anchored && nav_detour_group_contains_point(group, end.position)) return true;
  const nav_xz s = xz(start.position), t = xz(end.position);
  if (!s_anchored) {
    const uint16_t skip = t_anchored ? nav_detour_vertex_index(end.vertex) : NAV_LIST_NONE;
    return any_edge(group, [&](const nav_detour_vertex& a, const nav_detour_vertex& b, int) {
      if (nav_detour_vertex_index(&a) == skip) return false;
      return nav_detour_side(xz(a), xz(b), s) <= 0.0f && nav_detour_side(xz(a), xz(b), t) > 0.0f &&
             crosses(s, t, xz(a), xz(b), nullptr);
    });
  }
  if (t_anchored) return !outline_clear(start, end, group);
  const uint16_t vi = nav_detour_vertex_index(start.vertex);
  const bool s_on = on_vertex(start);
  return any_edge(group, [&](const nav_detour_vertex& a, const nav_detour_vertex& b, int) {
    const uint16_t ai = nav_detour_vertex_index(&a);
    // The end is known to be outside here, so a segment that starts off inward must come out
    // through another edge, and any crossing of the remaining edges blocks it.
    if (ai == vi || (s_on && a.next == vi)) return false;
    return crosses(s, t, xz(a), xz(b), nullptr);
  });
}

nav_detour_vertex* nav_detour_outline_vertex_at(int index, const nav_detour_group* group) {
  if (!group || index < 0 || group->outline == NAV_LIST_NONE) return nullptr;
  uint16_t i = group->outline;
  for (int k = 0; k < index; ++k) {
    i = nav_detour_vertex_get(i)->next;
    // Coming back to the head means the index is past the last vertex: on a triangle, 2 gives the
    // third vertex and 3 gives null.
    if (i == group->outline) return nullptr;
  }
  return nav_detour_vertex_get(i);
}

int nav_detour_outline_vertex_index(const nav_detour_group* group, const nav_detour_vertex* vertex) {
  int found = -1;
  any_edge(group, [&](const nav_detour_vertex& a, const nav_detour_vertex&, int index) {
    if (&a != vertex) return false;
    found = index;
    return true;
  });
  return found;
}

bool nav_detour_trace_crossing(nav_xz p, nav_xz q, nav_xz r, nav_xz s, nav_xz* out) {
  const nav_xz rr{q.x - p.x, q.z - p.z}, ss{s.x - r.x, s.z - r.z}, w{p.x - r.x, p.z - r.z};
  const float k = rr.x * ss.z - rr.z * ss.x;
  // Only passes towards the positive side of r..s are accepted; k is negative for the opposite
  // direction.
  if (k < -0.0001f) return false;
  if (std::fabs(k) < 0.0001f) {
    if (std::fabs(rr.x * w.z - rr.z * w.x) >= 0.0001f) return false;
    const float len = std::sqrt(ss.x * ss.x + ss.z * ss.z);
    if (len <= 0.0f) return false;
    const nav_xz u{ss.x / len, ss.z / len};
    const float m = w.x * u.x + w.z * u.z;
    // On a shared line the hit is p itself, provided it lies within r..s. With r = (0, 0), s = (4,
    // 0) and p = (1, 0), m is 1 and the result is (1, 0).
    if (m < 0.0f || m >= len) return false;
    if (out) *out = {r.x + m * u.x, r.z + m * u.z};
    return true;
  }
  const float u = (rr.x * w.z - rr.z * w.x) / k;
  const float t = (ss.x * w.z - ss.z * w.x) / k;
  // Both windows are shifted slightly back and stay one unit wide, so a hit at a joint goes to the
  // following piece: 0.997 on one edge is refused, but is -0.003 on an equally long edge
  // continuing it.
  if (u < -0.005f || u >= 0.995f || t < -0.005f || t >= 0.995f) return false;
  if (out) *out = {p.x + t * rr.x, p.z + t * rr.z};
  return true;
}

int nav_outline_clean(nav_xz* points, int count, nav_handle* cells) {
  // `cells`, when given, is shifted in step so that each entry stays with its point.
  auto drop = [&](int i) {
    for (int k = i; k + 1 < count; ++k) {
      points[k] = points[k + 1];
      if (cells) cells[k] = cells[k + 1];
    }
    --count;
  };
  for (int i = 0; i < count && count > 1;) {
    // Points closer than 0.05 to their successor go. The index stays put after a drop, because the
    // point moved into the slot needs the same test.
    if (dist2(points[i], points[(i + 1) % count]) < 0.0025f)
      drop(i);
    else
      ++i;
  }
  bool dropped = true;
  while (dropped && count > 2) {
    dropped = false;
    for (int i = 0; i < count; ++i) {
      const nav_xz a = points[(i + count - 1) % count], b = points[i], c = points[(i + 1) % count];
      const float l1 = std::sqrt(dist2(a, b)), l2 = std::sqrt(dist2(b, c));
      if (l1 <= 0.0f || l2 <= 0.0f) continue;
      // A cosine of 0.999 is a turn of about 2.6 degrees, so nearly straight corners go while
      // sharp reversals stay. Each drop changes the neighbours' angles, hence the restart, and at
      // least two points remain.
      if (((b.x - a.x) * (c.x - b.x) + (b.z - a.z) * (c.z - b.z)) / (l1 * l2) >= 0.999f) {
        drop(i);
        dropped = true;
        break;
      }
    }
  }
  return count;
}

nav_walk_point nav_walk_point_init(const vector3& position, nav_handle cell, int group_handle, int outline_vertex) {
  nav_walk_point p;
  p.position = position;
  p.cell = cell;
  p.group = nav_detour_group_from_handle(static_cast<nav_detour_group_handle>(group_handle));
  // An index beyond the outline leaves the vertex null, and the point then counts as unanchored
  // even though its group is set.
  if (p.group) p.vertex = nav_detour_outline_vertex_at(outline_vertex, p.group);
  return p;
}

void nav_detours_init_install(nav_detours_init_fn init) { g_init = init; }

void nav_detours_init() {
  // Without an installed hook this does nothing.
  if (g_init) g_init();
}
