/*
 * Runs three best-first searches and one geometric lookup over navpoints and their links. The
 * searches share the node heap and keep their working state (search id, cost, heuristic,
 * route_prev) in the navpoints themselves, so a route must be read before another search begins.
 * Each takes an id from node_heap_begin, seeds the start through relax and relaxes the links of
 * what it pops, with its own rules on which links are open. The override flag held here lifts the
 * blocked tests where a search makes them.
 */
#include "ai/navigation/navpoint_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/navigation/nav_blocked_navpoints.h"
#include "ai/navigation/nav_cell_detours.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_helpers.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_search_scratch.h"
#include "base/matrix.h"
#include "world/level_objects/navpoint.h"

namespace {

constexpr float LINK_HEIGHT_REACH = 2.0f;

bool g_override = false;

float horizontal(const vector3& a, const vector3& b) { return vector3_distance_xz(a, b); }
float radius_of(const navpoint* n) { return n->outer_radius; }
bool kind_in(int kind, std::initializer_list<int> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The foot cell a navpoint stands in (its cell handle the hint).
nav_cell* navpoint_cell(const navpoint* n) {
  vector3 p = n->position;
  nav_handle handle = NAV_HANDLE_NONE;
  return nav_find_cell_from_hint_handle(n->position, &p, static_cast<nav_handle>(n->nav_cell), NAV_MESH_FOOT, &handle,
                                        false, false, NAV_AVOID_BLOCKED);
}

// ---- the navpoint heap's relaxation ----

bool closed_in(const navpoint* n, int32_t id) {
  // Closed means stamped with this search's id and no longer flagged open; a navpoint with another
  // id has not been reached yet.
  return n->search_id == static_cast<uint32_t>(id) && !(n->search_flags & NODE_HEAP_OPEN);
}

// Offers m a route through parent at the given cost. A first visit overwrites what an earlier
// search left, so nothing is cleared between searches; a repeat visit counts only while m is open
// and the new cost is strictly lower.
void relax(navpoint* m, navpoint* parent, float cost, const vector3& goal, int32_t id) {
  if (m->search_id == static_cast<uint32_t>(id)) {
    if (!(m->search_flags & NODE_HEAP_OPEN) || m->search_cost <= cost) return;
    m->search_cost = cost;
    m->route_prev = parent;
    node_heap_sift_up(m->heap_index);
    return;
  }
  m->search_id = static_cast<uint32_t>(id);
  m->search_cost = cost;
  m->search_heuristic = vector3_distance(m->position, goal);
  m->route_prev = parent;
  m->route_next = nullptr;
  m->search_flags = NODE_HEAP_OPEN;
  // A navpoint the heap does not accept keeps the id but loses the open flag, so it counts as
  // closed for the rest of this search.
  if (!node_heap_push(m)) m->search_flags = 0;
}

bool link_blocked(const navpoint* n, int i) { return !g_override && (n->link_flags[i] & NAV_LINK_DETOUR_BLOCKED) != 0; }

}  // namespace

bool nav_override_switch() { return g_override; }
void nav_override_switch_set(bool on) { g_override = on; }

// The level objects' switch that admits blocked navpoints counts as the override too.
bool navpoint_usable(const navpoint* n) {
  return n && (g_override || n->blocked == 0 || nav_blocked_navpoints_allowed());
}
bool navpoint_restricted(const navpoint* n) { return n && (n->navpoint_flags & NAV_NAVPOINT_RESTRICTED) != 0; }

bool navpoint_graph_astar(navpoint* s, navpoint* g, bool restricted_links) {
  const int32_t id = node_heap_begin();
  relax(s, nullptr, 0.0f, g->position, id);
  while (navpoint* n = node_heap_pop()) {
    // The goal is tested ahead of the kind test: a goal of kind 15 or 16 can be reached, but no
    // route runs on through one.
    if (n == g) return true;
    if (!navpoint_usable(n) || kind_in(n->navpoint_type, {15, 16})) continue;
    for (int i = 0; i < n->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
      navpoint* m = n->links[i];
      if (!m || closed_in(m, id) || !navpoint_usable(m)) continue;
      if (!restricted_links && navpoint_restricted(n) && navpoint_restricted(m)) continue;
      if (n->navpoint_type == 19 && !kind_in(m->navpoint_type, {20, 15})) continue;
      if (n->navpoint_type == 20 && m->navpoint_type == 19) continue;
      float step = vector3_distance(m->position, n->position);
      // A link with a non-zero byte costs 2.5 times its length, so one 4 units long counts as 10;
      // between two stairs navpoints such a link is closed upward. The override skips this whole
      // block, the scaling included.
      if (!g_override && n->link_flags[i] != 0) {
        if (n->link_flags[i] & NAV_LINK_DETOUR_BLOCKED) continue;
        if (n->navpoint_type == NAVPOINT_STAIRS && m->navpoint_type == NAVPOINT_STAIRS && m->position.y > n->position.y)
          continue;
        step *= NAV_SPECIAL_LINK_SCALE;
      }
      relax(m, n, n->search_cost + step, g->position, id);
    }
  }
  return false;
}

int navpoint_graph_route(navpoint* from, navpoint* to, navpoint** out, int capacity) {
  if (!from || !to || !out || capacity <= 0) return -1;
  if (from == to) {
    out[0] = from;
    return 1;
  }
  if (!navpoint_graph_astar(from, to, true)) return -1;
  int count = 0;
  // Counted first because the chain runs back from the goal: the length decides whether it fits
  // before anything is written, and lets the second pass fill from the end, three navpoints going
  // to 2, 1, 0.
  for (navpoint* n = to; n; n = n == from ? nullptr : n->route_prev) ++count;
  if (count > capacity) return -1;
  int i = count;
  for (navpoint* n = to; n; n = n == from ? nullptr : n->route_prev) out[--i] = n;
  return count;
}

int point_list_nearest(const vector3* points, int count, const vector3& point) {
  int best = -1;
  float best_distance = 0.0f;
  for (int i = 0; i < count; ++i) {
    const float d = vector3_distance_squared(points[i], point);
    if (best < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

navpoint* navpoint_find_exit(navpoint* v, const vector3& goal, float* out_cost, bool allow_jumps, bool restricted_links,
                             object_handle excluded) {
  if (!v) return nullptr;
  const int32_t id = node_heap_begin();
  relax(v, nullptr, 0.0f, goal, id);
  navpoint* best = nullptr;
  navpoint* fallback = nullptr;
  float best_key = std::numeric_limits<float>::max(), fallback_key = best_key, best_cost = 0.0f, fallback_cost = 0.0f;
  // There is no early stop, since an exit popped later can still have the lower key. Exits are not
  // expanded, except the excluded one, which is passed through like an ordinary navpoint.
  while (navpoint* r = node_heap_pop()) {
    if (!navpoint_usable(r)) continue;
    const bool exit_kind = kind_in(r->navpoint_type, {11, 12}) || (allow_jumps && kind_in(r->navpoint_type, {15, 16}));
    if (exit_kind && r->handle != excluded) {
      // Straight distance weighs 1.5: an exit at cost 10 and 4 units from the goal keys 10 + 6 =
      // 16 and beats one at cost 6 and 8 units away, 6 + 12 = 18.
      const float reach = NAV_EXIT_DISTANCE_SCALE * vector3_distance(r->position, goal);
      nav_cell* cell = navpoint_cell(r);
      // An exit at a cell detour is kept only as a fallback, ranked by distance to the goal
      // without its graph cost, and returned only if no other exit is found. An exit without a
      // cell takes the other branch.
      if (cell && nav_cell_detour_at_point(cell, r->position)) {
        if (reach < fallback_key) {
          fallback = r;
          fallback_key = reach;
          fallback_cost = r->search_cost;
        }
      } else if (r->search_cost + reach < best_key) {
        best = r;
        best_key = r->search_cost + reach;
        best_cost = r->search_cost;
      }
      continue;
    }
    for (int i = 0; i < r->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
      navpoint* m = r->links[i];
      if (!m || link_blocked(r, i) || !navpoint_usable(m) || closed_in(m, id)) continue;
      // Kind 20 is entered only from 19 here, while navpoint_graph_astar limits what 19 leads to
      // and bars 20 to 19.
      if (m->navpoint_type == 20 && r->navpoint_type != 19) continue;
      if (!restricted_links && navpoint_restricted(r) && navpoint_restricted(m)) continue;
      relax(m, r, r->search_cost + vector3_distance(m->position, r->position), goal, id);
    }
  }
  if (out_cost) *out_cost = best ? best_cost : fallback_cost;
  return best ? best : fallback;
}

navpoint* navpoint_find_nearest_of_kinds(navpoint* start, const vector3* points, int point_count, const uint8_t* kinds,
                                         int kind_count, bool restricted_links) {
  // The point list must not be empty: heuristic_goal indexes it with the answer of
  // point_list_nearest, which is -1 for no points.
  if (!start || kind_count <= 0 || point_count <= 0) return nullptr;
  const int32_t id = node_heap_begin();
  const auto heuristic_goal = [&](const navpoint* n) {
    return points[point_list_nearest(points, point_count, n->position)];
  };
  relax(start, nullptr, 0.0f, heuristic_goal(start), id);
  navpoint* best = nullptr;
  float best_cost = std::numeric_limits<float>::max();
  while (navpoint* r = node_heap_pop()) {
    if (r->search_cost > best_cost) continue;
    if (std::find(kinds, kinds + kind_count, r->navpoint_type) != kinds + kind_count) {
      nav_cell* cell = navpoint_cell(r);
      // A navpoint of a wanted kind is not expanded, even when it is passed over here for having
      // no cell or a detour at its position.
      if (cell && !nav_cell_detour_at_point(cell, r->position) && r->search_cost < best_cost) {
        best = r;
        best_cost = r->search_cost;
      }
      continue;
    }
    for (int i = 0; i < r->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
      navpoint* m = r->links[i];
      if (!m || closed_in(m, id)) continue;
      if (!restricted_links && navpoint_restricted(r) && navpoint_restricted(m)) continue;
      const float cost = r->search_cost + vector3_distance(m->position, r->position);
      // Routes dearer than the best match so far are not queued, since the cost cannot fall along
      // further links.
      if (cost <= best_cost) relax(m, r, cost, heuristic_goal(m), id);
    }
  }
  return best;
}

navpoint* navpoint_nearest_or_link(const vector3& point, int kind_lo, int kind_hi, navpoint** out_link,
                                   float* out_distance) {
  if (out_link) *out_link = nullptr;
  if (out_distance) *out_distance = NAV_NEAREST_NONE;
  object_handle found[NAV_NEAREST_NAVPOINTS_MAX];
  matrix33 identity;
  matrix33_identity(identity);
  const vector3 half{NAV_NEAREST_BOX_HALF, NAV_NEAREST_BOX_HALF_HEIGHT, NAV_NEAREST_BOX_HALF};
  const int count = navpoints_in_box(point, half, vector3{0.0f, 0.0f, 0.0f} - half, identity, found,
                                     NAV_NEAREST_NAVPOINTS_MAX, nullptr, nullptr);
  float best = std::numeric_limits<float>::max();
  navpoint* result = nullptr;
  navpoint* link = nullptr;
  const auto in_range = [&](const navpoint* n) {
    return n && n->navpoint_type >= kind_lo && n->navpoint_type <= kind_hi;
  };
  for (int i = 0; i < count; ++i) {
    navpoint* v = navpoint_from_handle(found[i]);
    if (!in_range(v)) continue;
    const float d = horizontal(point, v->position);
    if (d < radius_of(v)) {
      // Standing inside a radius beats a link, even one with a lower value: a link at -1.5 gives
      // way to a navpoint 1 unit away with radius 2, value -1. Between navpoints the lower value
      // wins.
      if (d - radius_of(v) < best || link) {
        result = v;
        link = nullptr;
        best = d - radius_of(v);
      }
      continue;
    }
    // Once the point is inside a navpoint's radius, links and navpoints further off no longer
    // compete.
    if (!(best > 0.0f || link)) continue;
    bool linked = false;
    for (int j = 0; j < v->link_count && j < NAVPOINT_LINKS_MAX; ++j) {
      navpoint* w = v->links[j];
      if (!in_range(w)) continue;
      const vector3 c = nav_segment_closest_point(v->position, w->position, point);
      const bool ladders = kind_in(v->navpoint_type, {12, 13}) && kind_in(w->navpoint_type, {12, 13});
      if (!ladders && std::fabs(c.y - point.y) > LINK_HEIGHT_REACH) continue;
      linked = true;
      // A link is taken to be as wide as its smaller radius: a point 3 units from a link with
      // radii 2 and 1 gets 3 - 1 = 2.
      const float value = horizontal(point, c) - std::min(radius_of(v), radius_of(w));
      if (value < best) {
        best = value;
        const bool v_nearer = horizontal(c, v->position) - radius_of(v) <= horizontal(c, w->position) - radius_of(w);
        result = v_nearer ? v : w;
        link = v_nearer ? w : v;
      }
    }
    // A navpoint counts by itself only if none of its links passed the kind and height tests.
    if (!linked && d - radius_of(v) < best) {
      best = d - radius_of(v);
      result = v;
      link = nullptr;
    }
  }
  if (result && out_distance) *out_distance = best;
  if (out_link) *out_link = link;
  return result;
}
