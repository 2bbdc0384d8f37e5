/*
 * Joins overlapping footprints into groups with one traced outline each, has the cells under them
 * blocked, and merges groups that come to overlap. nav_detour_groups_update does a bounded piece
 * of this per call: ungrouped detours are gathered into a cluster, traced into a group, blocked,
 * and later compared with groups already checked. A detour is linked either in the ungrouped list
 * or in its group's member ring, and functions that take a ring apart hand the leftovers back.
 * Tracing works in the one scratch area g_trace, so a trace's result has to be used before the
 * next trace starts.
 */
#include "ai/navigation/nav_detour_groups.h"

#include <algorithm>
#include <cmath>

#include "ai/navigation/nav_blocked_links.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_detour_footprints.h"
#include "ai/navigation/nav_detour_queries.h"
#include "ai/navigation/nav_helpers.h"
#include "ai/navigation/nav_obstacle_state.h"
#include "app/gameflow.h"
#include "base/message.h"
#include "base/random.h"

namespace {

nav_detour_group_table& groups() { return nav_detour_group_records(); }
nav_detour_vertex_table& vertices() { return nav_detour_vertex_records(); }

constexpr int CLUSTER_MAX = 15;
constexpr float CLUSTER_AREA_MAX = 100.0f;
constexpr int TRACE_ATTEMPTS = 10;
constexpr int TRACE_STEPS = 999;
constexpr int UNION_STEPS = 1000;
constexpr float JITTER = 0.025f;
constexpr int MERGE_STEPS = 5;
constexpr int CLUSTER_STEPS = 3;
constexpr int BLOCKING_FRAMES = 3;
// Enough for both uses: a cluster needs at most 15 * 6 = 90 points, and two outlines together hold
// at most the 1024 records of the vertex table they share.
constexpr int POINTS_MAX = 2 * NAV_DETOUR_VERTICES;

uint16_t g_serial = 0;
nav_detour_group_pass_state g_pass;

// One polygon the tracer walks: its points (jitter added), their cells and its height range.
struct trace_poly {
  int first = 0;  // into the scratch arrays
  int count = 0;
  float y_min = 0.0f, y_max = 0.0f;
};

// After a trace, out and out_cells hold the outline, which store_outline cleans in place and
// all_inside then reads, so these must run in that order.
struct trace_scratch {
  nav_xz points[POINTS_MAX];
  nav_handle cells[POINTS_MAX];
  trace_poly polys[CLUSTER_MAX > 2 ? CLUSTER_MAX : 2];
  bool visited[CLUSTER_MAX];
  nav_xz out[NAV_DETOUR_VERTICES + 1];
  nav_handle out_cells[NAV_DETOUR_VERTICES + 1];
};
trace_scratch g_trace;

// The index may run past the end and wraps, but it must not be negative and the polygon must have
// points. The trace keeps to this: it starts on a polygon with vertices, and one without has no
// edges to turn onto.
nav_xz poly_point(int poly, int i) {
  const trace_poly& p = g_trace.polys[poly];
  return g_trace.points[p.first + (i % p.count)];
}
nav_handle poly_cell(int poly, int i) {
  const trace_poly& p = g_trace.polys[poly];
  return g_trace.cells[p.first + (i % p.count)];
}

float dist2(nav_xz a, nav_xz b) { return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z); }

float direction_dot(nav_xz a0, nav_xz a1, nav_xz b0, nav_xz b1) {
  const float ax = a1.x - a0.x, az = a1.z - a0.z, bx = b1.x - b0.x, bz = b1.z - b0.z;
  const float la = std::sqrt(ax * ax + az * az), lb = std::sqrt(bx * bx + bz * bz);
  // A zero-length edge has no direction; answering the largest possible value keeps it from
  // winning a tie in the trace.
  if (la <= 0.0f || lb <= 0.0f) return 1.0f;
  return (ax * bx + az * bz) / (la * lb);
}

struct trace_result {
  int count = 0;
  int crossings = 0;
  vector3 box_min, box_max;
};

// Traces the outer boundary of the polygons from vertex s of polygon d0: along each edge the
// nearest place where another polygon's boundary leaves it turns the walk onto that polygon.
// False after too many steps or when the outline would need more vertex records than are free.
bool trace(int polys, int d0, int s, int max_steps, trace_result* r) {
  int d = d0, i = s, from_poly = -1, from_edge = -1;
  nav_xz p = poly_point(d0, s);
  bool at_crossing = false;
  // Each traced point may need a vertex record, so the trace fails as soon as it would outgrow the
  // free ones, before anything is written to the group.
  const int room = std::min(vertices().free_count(), NAV_DETOUR_VERTICES);
  *r = trace_result{};
  for (int k = 0; k < polys; ++k) g_trace.visited[k] = false;
  // A step looks from p along edge i of polygon d towards q. Take squares A (0,0)-(2,2) and B
  // (1,1)-(3,3), starting at A's (0,0): the walk gives (0,2), turns onto B at (1,2), passes (1,3),
  // (3,3) and (3,1), turns back at (2,1) and ends with (2,0) and (0,0), which makes eight points
  // and two crossings.
  for (int steps = 1;; ++steps) {
    if (steps > max_steps) return false;
    // The start vertex is not written at the beginning but when the walk returns to it, so it
    // comes last: a lone square gives corners 1, 2, 3, 0 and ends here on step 5.
    if (!at_crossing && d == d0 && i == s && steps > 1) return true;
    if (d < CLUSTER_MAX) g_trace.visited[d] = true;
    const nav_xz vi = poly_point(d, i), q = poly_point(d, i + 1);
    int best_poly = -1, best_edge = -1;
    float best_d2 = 0.0f, best_dot = 0.0f;
    nav_xz best_x;
    for (int e = 0; e < polys; ++e) {
      if (e == d) continue;
      for (int j = 0; j < g_trace.polys[e].count; ++j) {
        // Just after a turn, the edge the walk came from still meets the new edge at p; without
        // this test it could be found at once and turn the walk back.
        if (at_crossing && e == from_poly && j == from_edge) continue;
        nav_xz x;
        if (!nav_detour_trace_crossing(p, q, poly_point(e, j), poly_point(e, j + 1), &x)) continue;
        // Distances are taken from the edge's start vertex rather than from p. Both lie on the
        // same line with p in between, so the order of the crossings ahead is the same.
        const float d2 = dist2(vi, x);
        const float dot = direction_dot(poly_point(e, j), poly_point(e, j + 1), vi, q);
        if (best_poly < 0 || d2 < best_d2) {
          best_poly = e, best_edge = j, best_d2 = d2, best_dot = dot, best_x = x;
        } else if (d2 - best_d2 <= 0.0001f && dot < best_dot) {
          best_poly = e, best_edge = j, best_dot = dot, best_x = x;
        }
      }
    }
    nav_xz point;
    // A crossing lies on no stored vertex, so its cell is unknown here; relabel_cell_links may
    // fill it in after a merge.
    nav_handle cell = NAV_HANDLE_NONE;
    if (best_poly >= 0) {
      from_poly = d, from_edge = i;
      d = best_poly, i = best_edge, p = best_x;
      at_crossing = true;
      point = best_x;
      ++r->crossings;
    } else {
      i = (i + 1) % g_trace.polys[d].count;
      p = q;
      at_crossing = false;
      point = q;
      cell = poly_cell(d, i);
    }
    const trace_poly& dp = g_trace.polys[d];
    // A crossing that falls exactly on a vertex would otherwise be written twice. The walk itself
    // has already moved on, so skipping the output is harmless to its progress.
    if (r->count > 0 && g_trace.out[r->count - 1].x == point.x && g_trace.out[r->count - 1].z == point.z) continue;
    if (r->count >= room) return false;
    if (r->count == 0) {
      r->box_min = {point.x, dp.y_min, point.z};
      r->box_max = {point.x, dp.y_max, point.z};
    }
    r->box_min = {std::min(r->box_min.x, point.x), std::min(r->box_min.y, dp.y_min), std::min(r->box_min.z, point.z)};
    r->box_max = {std::max(r->box_max.x, point.x), std::max(r->box_max.y, dp.y_max), std::max(r->box_max.z, point.z)};
    g_trace.out[r->count] = point;
    g_trace.out_cells[r->count] = cell;
    ++r->count;
  }
}

// Writes the cleaned trace into the group's outline ring (records were counted free by the trace).
int store_outline(nav_detour_group* g, const trace_result& r) {
  // The box stored below is the one measured before cleaning, so points dropped here still count
  // towards it. New vertices are appended, so the group's outline must be empty on entry.
  const int n = nav_outline_clean(g_trace.out, r.count, g_trace.out_cells);
  for (int k = 0; k < n; ++k) {
    const uint16_t v = vertices().take_to(g->outline);
    if (v == NAV_LIST_NONE) break;
    vertices()[v].x = g_trace.out[k].x;
    vertices()[v].z = g_trace.out[k].z;
    vertices()[v].cell = g_trace.out_cells[k];
  }
  g->box_min = r.box_min;
  g->box_max = r.box_max;
  return n;
}

uint8_t group_flags_of(const nav_detour& d) {
  uint8_t f = 0;
  if (d.flags & NAV_DETOUR_VEHICLE) f |= NAV_GROUP_VEHICLE;
  if (d.flags & NAV_DETOUR_MOVER_LARGE) f |= NAV_GROUP_MOVER_FLAGGED;
  if (d.flags & NAV_DETOUR_MOVER_SPENT) f |= NAV_GROUP_MOVER_SPENT;
  return f;
}

// The caller must have unlinked the detour from its former list, since the same links now join the
// member ring. The count stops at 255 instead of wrapping to 0.
void add_member(nav_detour_group* g, uint16_t detour) {
  nav_detour& d = nav_detours()[detour];
  d.group = g;
  nav_detours().append(g->members, detour);
  if (g->member_count < 255) ++g->member_count;
  g->flags |= group_flags_of(d);
}

nav_detour_group* take_group() {
  const uint16_t i = groups().take();
  if (i == NAV_LIST_NONE) return nullptr;
  nav_detour_group& g = groups()[i];
  // take() has already linked the record into the in-use list, so the links are carried over the
  // clearing of the other fields.
  const uint16_t next = g.next, previous = g.previous;
  g = nav_detour_group{};
  g.next = next;
  g.previous = previous;
  g.handle = (static_cast<uint32_t>(g_serial) << 16) | i;
  // Serials wrap from 65535 to 0. No handle can equal NAV_DETOUR_GROUP_NONE, because its lower
  // half is an index below 256.
  g_serial = static_cast<uint16_t>(g_serial + 1);
  return &g;
}

// Tests the vertices without jitter against the outline in g_trace.out. A detour without vertices
// passes, so a degenerate footprint joins the group its cluster forms.
bool all_inside(const nav_detour& d, int outline_count) {
  for (int k = 0; k < d.vertex_count; ++k)
    if (!nav_outline_contains(g_trace.out, outline_count, d.vertices[k].x, d.vertices[k].z)) return false;
  return true;
}

// One attempt at the outline of the cluster (ring head `*cluster`, its first detour holding the
// start vertex s).
bool cluster_attempt(nav_detour_group* g, uint16_t* cluster, int s) {
  // Indices are copied out because unlinking below changes the ring being walked. A ring left from
  // a merged group may hold more than 15 detours; those past the limit take no part and stay in
  // the cluster.
  uint16_t members[CLUSTER_MAX];
  int n = 0, used = 0;
  for (uint16_t i = *cluster; i != NAV_LIST_NONE && n < CLUSTER_MAX; i = nav_detours().next_in(*cluster, i)) {
    const nav_detour& d = nav_detours()[i];
    trace_poly& p = g_trace.polys[n];
    p.first = used;
    p.count = d.vertex_count;
    p.y_min = d.box_min.y;
    p.y_max = d.box_max.y;
    for (int k = 0; k < d.vertex_count; ++k) {
      g_trace.points[used] = nav_detour_point(d, k);
      g_trace.cells[used++] = NAV_HANDLE_NONE;
    }
    members[n++] = i;
  }
  trace_result r;
  if (!trace(n, 0, s, TRACE_STEPS, &r)) return false;
  const int count = store_outline(g, r);
  for (int k = 0; k < n; ++k) {
    const nav_detour& d = nav_detours()[members[k]];
    // Members are the polygons the outline ran along and those it encloses. Others, whose boxes
    // overlapped though their footprints did not, stay in the cluster for the caller to put back.
    if (g_trace.visited[k] || all_inside(d, count)) {
      nav_detours().unlink(*cluster, members[k]);
      add_member(g, members[k]);
    }
  }
  return true;
}

void free_outline(nav_detour_group* g) {
  while (g->outline != NAV_LIST_NONE) vertices().release_from(g->outline, g->outline);
}

// Runs up to n clustering steps, stopping after one that forms no cluster; whether the first did.
bool clustering_steps(int n) {
  bool first = false;
  for (int k = 0; k < n; ++k) {
    bool formed = false;
    nav_detour_cluster(nullptr, &formed);
    if (k == 0) first = formed;
    if (!formed) break;
  }
  return first;
}

// Runs up to n merge steps, stopping at the first that does nothing.
void merge_steps(int n) {
  for (int k = 0; k < n; ++k)
    if (!nav_detour_groups_merge_step()) break;
}

// Boxes that share just a face count as touching. Height is compared as well, so groups on
// separate floors are not merged.
bool boxes_touch(const nav_detour_group& a, const nav_detour_group& b) {
  return a.box_min.x <= b.box_max.x && b.box_min.x <= a.box_max.x && a.box_min.y <= b.box_max.y &&
         b.box_min.y <= a.box_max.y && a.box_min.z <= b.box_max.z && b.box_min.z <= a.box_max.z;
}

bool outline_inside(const nav_detour_group* inner, const nav_detour_group* outer) {
  // A group without an outline is inside nothing; without this start value the empty loop would
  // answer true.
  bool inside = inner->outline != NAV_LIST_NONE;
  for (uint16_t i = inner->outline; inside && i != NAV_LIST_NONE; i = vertices().next_in(inner->outline, i))
    inside = nav_detour_group_contains_point(outer, {vertices()[i].x, 0.0f, vertices()[i].z});
  return inside;
}

// Tests every edge pair with the crossing function the trace uses, here without jitter.
bool outlines_cross(const nav_detour_group* a, const nav_detour_group* b) {
  for (uint16_t i = a->outline; i != NAV_LIST_NONE; i = vertices().next_in(a->outline, i)) {
    const nav_xz p{vertices()[i].x, vertices()[i].z};
    const nav_xz q{vertices()[vertices()[i].next].x, vertices()[vertices()[i].next].z};
    for (uint16_t j = b->outline; j != NAV_LIST_NONE; j = vertices().next_in(b->outline, j)) {
      const nav_xz r{vertices()[j].x, vertices()[j].z};
      const nav_xz s{vertices()[vertices()[j].next].x, vertices()[vertices()[j].next].z};
      if (nav_detour_trace_crossing(p, q, r, s, nullptr)) return true;
    }
  }
  return false;
}

// `inner` moves into `outer`: members, count, object links and object flags; `inner` is freed.
void absorb(nav_detour_group* outer, nav_detour_group* inner) {
  // The members get their new group before the splice, while they can still be reached from inner.
  // Splicing also has to precede the free, which would otherwise return them to the ungrouped
  // list; the object links are moved first for the same reason. The outline of outer needs no
  // change, since it already encloses inner's.
  for (uint16_t i = inner->members; i != NAV_LIST_NONE; i = nav_detours().next_in(inner->members, i))
    nav_detours()[i].group = outer;
  nav_detours().splice(outer->members, inner->members);
  outer->member_count = static_cast<uint8_t>(std::min(255, outer->member_count + inner->member_count));
  nav_detour_object_links_move(inner, outer);
  outer->flags |= inner->flags & NAV_GROUP_OBJECT_BITS;
  nav_detour_group_free(inner, nullptr);
}

// Copies an outline ring into the trace scratch as polygon `poly`, the jitter added.
void outline_poly(const nav_detour_group* g, int poly, int first, nav_xz jitter) {
  trace_poly& p = g_trace.polys[poly];
  p.first = first;
  p.count = 0;
  p.y_min = g->box_min.y;
  p.y_max = g->box_max.y;
  for (uint16_t i = g->outline; i != NAV_LIST_NONE; i = vertices().next_in(g->outline, i)) {
    const nav_detour_vertex& v = vertices()[i];
    const nav_xz point{v.x + jitter.x, v.z + jitter.z};
    nav_handle cell = v.cell;
    // A shifted point may have left its cell, in which case the cell is forgotten rather than kept
    // wrong.
    if (jitter.x != 0.0f || jitter.z != 0.0f) {
      const nav_cell* c = nav_cell_from_handle(cell);
      if (c && !nav_cell_contains_point_xz(c, point.x, point.z)) cell = NAV_HANDLE_NONE;
    }
    g_trace.points[first + p.count] = point;
    g_trace.cells[first + p.count] = cell;
    ++p.count;
  }
}

// The cell links of A and B become R's, one per cell; collected outline vertices without a cell
// take the cell of a link that holds them.
void relabel_cell_links(nav_detour_group* a, nav_detour_group* b, nav_detour_group* r, uint16_t* collected,
                        int collected_count) {
  // The link indices are gathered first because duplicates are removed from the list during the
  // work.
  uint16_t links[NAV_DETOUR_CELL_LINKS];
  int n = 0;
  for (nav_detour_cell_link* l = nav_detour_cell_links_first(); l && n < NAV_DETOUR_CELL_LINKS;
       l = nav_detour_cell_links_next(l))
    links[n++] = nav_detour_cell_link_index(l);
  for (int k = 0; k < n; ++k) {
    nav_detour_cell_link* l = nav_detour_cell_link_get(links[k]);
    if (l->group != a && l->group != b) continue;
    l->group = r;
    ++r->cell_links;
    const nav_handle handle = nav_cell_to_handle(l->cell);
    // A vertex that has found its cell is replaced by the last one in the array, and c stays put
    // so that this one is tested too.
    for (int c = 0; c < collected_count;) {
      nav_detour_vertex& v = vertices()[collected[c]];
      if (nav_cell_contains_point_xz(l->cell, v.x, v.z)) {
        v.cell = handle;
        collected[c] = collected[--collected_count];
      } else {
        ++c;
      }
    }
    // If a cell was linked to both groups, the first link met becomes R's and the other is removed
    // here, so cell_links counts the cell once. The next link is read before the removal cuts it
    // off.
    for (nav_detour_cell_link* o = nav_cell_first_detour_link(l->cell); o;) {
      nav_detour_cell_link* next = nav_cell_next_detour_link(l->cell, o);
      if (o != l && (o->group == a || o->group == b)) nav_detour_cell_link_remove(o);
      o = next;
    }
  }
  a->cell_links = 0;
  b->cell_links = 0;
}

// Unites P and Q into the new group R; false when the union could not be traced.
bool union_merge(nav_detour_group* p, nav_detour_group* q, nav_detour_group* r) {
  nav_detour_group* a = p;
  nav_detour_group* b = q;
  // The leftmost vertex of both outlines lies on the outer boundary, which makes it a valid start.
  // The group that owns it becomes a, polygon 0; start counts along the ring in the same order in
  // which outline_poly copies it.
  float best_x = 0.0f;
  int start = -1, index = 0;
  for (uint16_t i = p->outline; i != NAV_LIST_NONE; i = vertices().next_in(p->outline, i), ++index)
    if (start < 0 || vertices()[i].x < best_x) best_x = vertices()[i].x, start = index;
  index = 0;
  for (uint16_t i = q->outline; i != NAV_LIST_NONE; i = vertices().next_in(q->outline, i), ++index)
    if (vertices()[i].x < best_x) best_x = vertices()[i].x, start = index, a = q, b = p;
  // A small shift of b alone breaks up edges and corners that coincide exactly.
  const nav_xz jitter{random_float_range(-JITTER, JITTER), random_float_range(-JITTER, JITTER)};
  outline_poly(a, 0, 0, {0.0f, 0.0f});
  outline_poly(b, 1, g_trace.polys[0].count, jitter);
  trace_result t;
  if (start < 0 || !trace(2, 0, start, UNION_STEPS, &t)) {
    nav_detour_group_free(r, nullptr);
    // P goes to the end of the list, so the next merge step picks another unchecked group before
    // trying P again. Both outlines and member rings are still untouched at this point.
    groups().unlink(groups().used_head(), static_cast<uint16_t>(groups().index_of(p)));
    groups().append(groups().used_head(), static_cast<uint16_t>(groups().index_of(p)));
    return false;
  }
  store_outline(r, t);
  uint16_t collected[NAV_DETOUR_VERTICES];
  int collected_count = 0;
  for (uint16_t i = r->outline; i != NAV_LIST_NONE && collected_count < t.crossings;
       i = vertices().next_in(r->outline, i))
    if (vertices()[i].cell == NAV_HANDLE_NONE) collected[collected_count++] = i;
  // The stored jitter follows the shift of b's outline. detour_shapes_outline matches points
  // within 0.01, and a shift of up to 0.025 per axis would break that match.
  for (uint16_t i = b->members; i != NAV_LIST_NONE; i = nav_detours().next_in(b->members, i)) {
    nav_detours()[i].jitter.x += jitter.x;
    nav_detours()[i].jitter.z += jitter.z;
  }
  for (nav_detour_group* g : {a, b}) {
    for (uint16_t i = g->members; i != NAV_LIST_NONE; i = nav_detours().next_in(g->members, i))
      nav_detours()[i].group = r;
    nav_detours().splice(r->members, g->members);
  }
  r->member_count = static_cast<uint8_t>(std::min(255, a->member_count + b->member_count));
  nav_detour_object_links_move(a, r);
  nav_detour_object_links_move(b, r);
  relabel_cell_links(a, b, r, collected, collected_count);
  // R counts as blocked only if both parts were, and the merge-checked bit is dropped so that R is
  // compared with the other groups again.
  r->flags = static_cast<uint8_t>(((a->flags & b->flags) & NAV_GROUP_CELLS_BLOCKED) |
                                  ((a->flags | b->flags) & NAV_GROUP_OBJECT_BITS));
  // Replaces the box from the trace with one that covers both groups in full.
  r->box_min = {std::min(a->box_min.x, b->box_min.x), std::min(a->box_min.y, b->box_min.y),
                std::min(a->box_min.z, b->box_min.z)};
  r->box_max = {std::max(a->box_max.x, b->box_max.x), std::max(a->box_max.y, b->box_max.y),
                std::max(a->box_max.z, b->box_max.z)};
  nav_detour_group_free(a, nullptr);
  nav_detour_group_free(b, nullptr);
  return true;
}

bool detour_shapes_outline(const nav_detour& t, const nav_detour_group* g) {
  for (int k = 0; k < t.vertex_count; ++k) {
    const nav_xz p = nav_detour_point(t, k);
    for (uint16_t i = g->outline; i != NAV_LIST_NONE; i = vertices().next_in(g->outline, i))
      if (dist2(p, {vertices()[i].x, vertices()[i].z}) < 0.0001f) return true;
  }
  return false;
}

}  // namespace

nav_detour_group_pass_state& nav_detour_group_pass() { return g_pass; }

void nav_detour_groups_reset() {
  groups().reset();
  vertices().reset();
  // Outline vertices live in the groups' own rings, so the vertex table's common list starts empty
  // and stays unused here.
  vertices().used_head() = NAV_LIST_NONE;
  // Serials start over, so a handle from before the reset may match a new group and must not be
  // kept. The detour table is not touched; nav_detour_footprints_reset clears that.
  g_serial = 0;
  g_pass = nav_detour_group_pass_state{};
  nav_zone_detours_unload_install(nav_detours_zone_unload);
  nav_blocked_links_init();
}

nav_detour_group* nav_detour_cluster(nav_detour* seed, bool* formed) {
  nav_detour_table& table = nav_detours();
  uint16_t& ungrouped = nav_detour_ungrouped_head();
  uint16_t cluster = NAV_LIST_NONE;
  int count = 0;
  vector3 box_min, box_max;
  auto join = [&](uint16_t i) {
    const nav_detour& d = table[i];
    if (count == 0) {
      box_min = d.box_min;
      box_max = d.box_max;
    } else {
      box_min = {std::min(box_min.x, d.box_min.x), std::min(box_min.y, d.box_min.y), std::min(box_min.z, d.box_min.z)};
      box_max = {std::max(box_max.x, d.box_max.x), std::max(box_max.y, d.box_max.y), std::max(box_max.z, d.box_max.z)};
    }
    table.unlink(ungrouped, i);
    table.append(cluster, i);
    ++count;
  };
  if (seed) join(static_cast<uint16_t>(nav_detour_index(seed)));
  // The area is tested after a detour has joined, so the last one may take the cluster past 100: a
  // box of 10 by 10 still grows, one of 11 by 10 stops.
  bool stop = count > 0 && (box_max.x - box_min.x) * (box_max.z - box_min.z) > CLUSTER_AREA_MAX;
  while (!stop) {
    bool joined = false;
    // The scan starts again at the head after each join, because the grown box may now reach
    // detours passed over before.
    for (uint16_t i = ungrouped; i != NAV_LIST_NONE; i = table.next_in(ungrouped, i)) {
      const nav_detour& d = table[i];
      if (d.group) continue;
      if (count >= CLUSTER_MAX) {
        stop = true;
        break;
      }
      if (count == 0 || bbox_overlaps(d.box_min, d.box_max, box_min, box_max)) {
        join(i);
        joined = true;
        stop = (box_max.x - box_min.x) * (box_max.z - box_min.z) > CLUSTER_AREA_MAX;
        break;
      }
    }
    if (!joined) break;
  }
  // Reports that detours were gathered, even when no group comes of them, so callers can tell a
  // failed trace from an empty list.
  if (formed) *formed = cluster != NAV_LIST_NONE;
  if (cluster == NAV_LIST_NONE) return nullptr;
  nav_detour_group* g = nav_detour_group_create(&cluster);
  if (g) g->flags &= static_cast<uint8_t>(~(NAV_GROUP_MERGE_CHECKED | NAV_GROUP_CELLS_BLOCKED));
  // Whatever the group did not take, which is everything when none was made, goes back to the
  // ungrouped list.
  table.splice(ungrouped, cluster);
  return g;
}

nav_detour_group* nav_detour_group_create(uint16_t* cluster) {
  nav_detour_table& table = nav_detours();
  if (!cluster || *cluster == NAV_LIST_NONE) return nullptr;
  bool any_vertex = false;
  for (uint16_t i = *cluster; i != NAV_LIST_NONE; i = table.next_in(*cluster, i))
    any_vertex = any_vertex || table[i].vertex_count > 0;
  if (!any_vertex) {
    // Degenerate footprints (boxes without an upward face) make no outline; they stay ungrouped.
    msg_set("detour cluster without footprint points: no group made");
    return nullptr;
  }
  nav_detour_group* g = take_group();
  if (!g) {
    msg_set("detour groups full");
    return nullptr;
  }
  // Each attempt draws new jitter of up to 0.025 per axis, so an arrangement that defeated the
  // trace is slightly different next time. The leftmost vertex, judged without jitter, is the
  // start.
  for (int attempt = 0; attempt < TRACE_ATTEMPTS; ++attempt) {
    uint16_t start_detour = NAV_LIST_NONE;
    int start_vertex = 0;
    float best = 0.0f;
    for (uint16_t i = *cluster; i != NAV_LIST_NONE; i = table.next_in(*cluster, i)) {
      nav_detour& d = table[i];
      d.jitter = {random_float_range(-JITTER, JITTER), random_float_range(-JITTER, JITTER)};
      for (int k = 0; k < d.vertex_count; ++k)
        if (start_detour == NAV_LIST_NONE || d.vertices[k].x < best)
          best = d.vertices[k].x, start_detour = i, start_vertex = k;
    }
    // Moving the start detour to the end and then pointing the head at it makes it polygon 0,
    // which cluster_attempt takes as the start.
    table.unlink(*cluster, start_detour);
    table.append(*cluster, start_detour);
    *cluster = start_detour;
    if (cluster_attempt(g, cluster, start_vertex)) return g;
    free_outline(g);
  }
  msg_set("detour outline could not be traced");
  nav_detour_group_free(g, nullptr);
  return nullptr;
}

// With out_members null the detours return to the ungrouped list; otherwise the caller receives
// the ring and must relink it. Links go first, while the group is still intact, and the record is
// released last. Clearing the handle makes handles still held elsewhere stale at once.
void nav_detour_group_free(nav_detour_group* group, uint16_t* out_members) {
  if (!group) return;
  nav_detour_group_unlink_all(group);
  for (uint16_t i = group->members; i != NAV_LIST_NONE; i = nav_detours().next_in(group->members, i))
    nav_detours()[i].group = nullptr;
  if (out_members)
    *out_members = group->members;
  else
    nav_detours().splice(nav_detour_ungrouped_head(), group->members);
  group->members = NAV_LIST_NONE;
  free_outline(group);
  group->handle = NAV_DETOUR_GROUP_NONE;
  group->flags = 0;
  group->member_count = 0;
  group->cell_links = 0;
  groups().release(nav_detour_group_index(group));
}

void nav_detour_release(nav_obstacle* obstacle, bool regroup_now) {
  if (!obstacle || obstacle->detour == NAV_LIST_NONE) return;
  nav_detour_table& table = nav_detours();
  const uint16_t t = obstacle->detour;
  nav_detour_group* g = table[t].group;
  if (g && g != nav_detour_visited()) {
    if (g->member_count != 1 && !detour_shapes_outline(table[t], g)) {
      // The detour does not shape the outline, so it can leave while the outline and the blocked
      // cells stay.
      table[t].group = nullptr;
      table.release_from(g->members, t);
    } else if (!regroup_now) {
      nav_detour_group_free(g, nullptr);
      // Freeing the group has just put the detour in the ungrouped list, so that is the list it is
      // released from. The others wait there for the pass to cluster them again.
      table.release_from(nav_detour_ungrouped_head(), t);
    } else {
      uint16_t ring = NAV_LIST_NONE;
      nav_detour_group_free(g, &ring);
      table.release_from(ring, t);
      if (ring != NAV_LIST_NONE) {
        if (nav_detour_group* n = nav_detour_group_create(&ring)) {
          n->flags &= static_cast<uint8_t>(~(NAV_GROUP_MERGE_CHECKED | NAV_GROUP_CELLS_BLOCKED));
          // Blocked right away instead of waiting for the pass to reach the new group.
          nav_detour_group_block_cells(n);
        }
        // The head is saved because the splice empties the ring. Pointing the ungrouped list at it
        // puts the leftovers in front for the next cluster.
        const uint16_t first = ring;
        table.splice(nav_detour_ungrouped_head(), ring);
        if (first != NAV_LIST_NONE) nav_detour_ungrouped_head() = first;
      }
    }
  } else {
    table.release_from(nav_detour_ungrouped_head(), t);
  }
  obstacle->detour = NAV_LIST_NONE;
}

bool nav_detour_groups_merge_step() {
  // A union needs a third record while both old groups still exist, so nothing starts when the
  // table is full.
  if (groups().free_count() == 0) return false;
  nav_detour_group* p = nullptr;
  for (nav_detour_group* g = nav_detour_groups_first(); g && !p; g = nav_detour_groups_next(g))
    if ((g->flags & NAV_GROUP_CELLS_BLOCKED) && !(g->flags & NAV_GROUP_MERGE_CHECKED)) p = g;
  if (!p) return false;
  for (nav_detour_group* q = nav_detour_groups_first(); q; q = nav_detour_groups_next(q)) {
    // Comparing with checked groups alone means a pair is looked at when the second of the two
    // comes up.
    if (q == p || !(q->flags & NAV_GROUP_MERGE_CHECKED) || !boxes_touch(*p, *q)) continue;
    if (outline_inside(q, p)) {
      absorb(p, q);
      // Every change ends the step, since the list being walked has lost or gained records. In
      // this case P keeps its unchecked state and is compared again.
      return true;
    }
    if (outline_inside(p, q)) {
      absorb(q, p);
      q->flags &= static_cast<uint8_t>(~NAV_GROUP_MERGE_CHECKED);
      return true;
    }
    if (outlines_cross(p, q)) {
      nav_detour_group* r = take_group();
      if (!r) return false;
      // A failed union also counts as a step done; P has then moved to the end of the list.
      union_merge(p, q, r);
      return true;
    }
  }
  p->flags |= NAV_GROUP_MERGE_CHECKED;
  return true;
}

void nav_detour_groups_update() {
  if (game_is_multiplayer()) return;
  nav_detour_table& table = nav_detours();
  const uint16_t ungrouped = nav_detour_ungrouped_head();
  // Vehicles go ahead of the regular cycle: their cluster is formed and blocked in the same call.
  // The loop returns after the first vehicle found, so the changed list is not walked on.
  for (uint16_t i = ungrouped; i != NAV_LIST_NONE; i = table.next_in(ungrouped, i)) {
    if (!(table[i].flags & NAV_DETOUR_VEHICLE)) continue;
    bool formed = false;
    if (nav_detour_group* g = nav_detour_cluster(&table[i], &formed)) {
      nav_detour_group_block_cells(g);
      return;
    }
    // Without this the same failing vehicle would take up every following call; now it waits for
    // ordinary clustering.
    table[i].flags &= static_cast<uint8_t>(~NAV_DETOUR_VEHICLE);
    if (formed) {
      clustering_steps(2);
      g_pass.blocking_frames = 0;
      g_pass.merged = false;
    }
    return;
  }
  bool clustered = false;
  // With five unblocked groups and a fresh state, calls 1 to 3 block one each, call 4 merges and
  // call 5 clusters. If call 5 forms a cluster it ends there, otherwise it goes on to block the
  // fourth group. This keeps a long queue of blocking from holding up the other two kinds of work.
  if (g_pass.blocking_frames >= BLOCKING_FRAMES) {
    if (!g_pass.merged) {
      merge_steps(MERGE_STEPS);
      g_pass.merged = true;
      return;
    }
    g_pass.blocking_frames = 0;
    if (clustering_steps(CLUSTER_STEPS)) return;
    g_pass.merged = false;
    clustered = true;
  }
  for (nav_detour_group* g = nav_detour_groups_first(); g; g = nav_detour_groups_next(g)) {
    if (g->flags & NAV_GROUP_CELLS_BLOCKED) continue;
    nav_detour_group_block_cells(g);
    ++g_pass.blocking_frames;
    return;
  }
  // Nothing is left to block: cluster if the last merge round is done and this call has not tried
  // already, and merge when no cluster was formed.
  if (!clustered && g_pass.merged) {
    if (clustering_steps(CLUSTER_STEPS)) return;
    g_pass.merged = false;
  }
  merge_steps(MERGE_STEPS);
  g_pass.merged = true;
}

void nav_detours_zone_unload(const nav_zone* zone) {
  if (!zone) return;
  // Links and groups are collected before being removed, because removal changes the lists the
  // loops follow.
  uint16_t links[NAV_DETOUR_CELL_LINKS];
  int n = 0;
  for (nav_detour_cell_link* l = nav_detour_cell_links_first(); l; l = nav_detour_cell_links_next(l))
    if (nav_zone_cell_index(zone, l->cell, nullptr) != 0) links[n++] = nav_detour_cell_link_index(l);
  for (int k = 0; k < n; ++k) nav_detour_cell_link_remove(nav_detour_cell_link_get(links[k]));
  nav_detour_group* empty[NAV_DETOUR_GROUPS];
  int ne = 0;
  // Frees groups in no other zone's cells, and also those that have not blocked any cells yet;
  // their members become ungrouped and can be clustered again.
  for (nav_detour_group* g = nav_detour_groups_first(); g; g = nav_detour_groups_next(g))
    if (g->cell_links == 0) empty[ne++] = g;
  for (int k = 0; k < ne; ++k) nav_detour_group_free(empty[k], nullptr);
}
