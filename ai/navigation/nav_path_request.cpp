/*
 * Plans a path over the navigation mesh with an A* that runs backward, from the goal to the start,
 * so that the entry stored for a cell points the way to the goal. nav_cell_path_request places
 * both ends on the mesh, sets a cost budget, runs request_astar and has nav_drive_path_build
 * follow the stored entries from the start to lay the waypoint ring. The search nodes are shared
 * scratch data between nav_search_begin and nav_search_end, so the ring has to be laid before the
 * search ends. Failures and fallbacks are reported through the result's status.
 */
#include "ai/navigation/nav_path_request.h"

#include <algorithm>
#include <cmath>

#include "ai/navigation/nav_cell_detours.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_cell_search.h"
#include "ai/navigation/nav_detour_queries.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/navigation/nav_walks.h"
#include "base/message.h"
#include "physics/casts.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/path_road.h"

namespace {

// The ends of the running search: the start cell and point, and the alternative start (the start
// navpoint's first link) that may end it instead.
struct request_ends {
  nav_cell* start_cell = nullptr;
  vector3 start;
  // Null unless the start is a navpoint whose first link has a cell; while null, request_astar can
  // end at start_cell alone.
  nav_cell* alternative_cell = nullptr;
  vector3 alternative;
};

// Exact comparison with no tolerance: it catches identical points, not close ones.
bool same_point(const vector3& a, const vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The navpoint's cell on the mesh: its cached cell when it lies there, else the nearest cell.
nav_cell* navpoint_cell(const navpoint* n, nav_mesh_kind kind) {
  if (!n) return nullptr;
  // The cached cell counts only if it belongs to the mesh asked for. A cell found by the search
  // below is not stored back, so the next call searches again.
  if (n->nav_cell != NAV_CELL_NONE) {
    nav_cell* cached = nav_cell_from_handle(static_cast<nav_handle>(n->nav_cell));
    const bool vehicle = cached && (cached->flags & NAV_CELL_VEHICLE_MESH) != 0;
    if (cached && vehicle == (kind == NAV_MESH_VEHICLE)) return cached;
  }
  nav_handle found = NAV_HANDLE_NONE;
  return nav_find_nearest_cell(n->position, kind, &found, false, NAV_AVOID_BLOCKED, nullptr);
}

bool may_enter(const nav_cell* cell, nav_block_policy policy) {
  // Closed cells are refused under every policy, so this test comes first. A blocked cell passes
  // with NAV_ALLOW_ALL, or with NAV_ALLOW_CROSSABLE if it is also flagged crossable.
  if (cell->flags & NAV_CELL_CLOSED) return false;
  if (!(cell->flags & NAV_CELL_BLOCKED)) return true;
  if (policy == NAV_ALLOW_ALL) return true;
  return policy == NAV_ALLOW_CROSSABLE && (cell->flags & NAV_CELL_CROSSABLE) != 0;
}

// Relaxes the cell at the far end of a vehicle connection (navpoint `far`, reached at `cost`).
bool relax_connection(navpoint* far, float cost, const vector3& heuristic_goal) {
  nav_cell* cell = navpoint_cell(far, NAV_MESH_VEHICLE);
  // True here means that the connection is skipped and the search goes on; false is left for a
  // relax that failed.
  if (!cell || (cell->flags & NAV_CELL_CLOSED)) return true;
  // The chain index is kept with the node, and nav_drive_path_build uses it to find this navpoint
  // again.
  const int k = nav_cell_chain_index(cell, far);
  if (k < 0) return true;  // the build could not find the navpoint in the cell's chain
  return nav_cell_search_relax(cell, nullptr, far->position, heuristic_goal, cost, true, k);
}

template <typename visit_fn>
bool for_each_link_of_kind(navpoint* n, int kind, visit_fn visit) {
  // A visitor returns false to stop. The expansion uses that to pass on a failure, the ring
  // builders to stop at the first link that suits them.
  for (int i = 0; i < n->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
    navpoint* w = n->links[i];
    if (w && w->navpoint_type == kind && !visit(w)) return false;
  }
  return true;
}

// The vehicle connections leaving the navpoint chain of the popped cell; false when the node store
// is full.
bool expand_connections(nav_cell* c, const nav_search_node& node, const vector3& goal) {
  const vector3 k = node.entry_point;
  for (int i = 0; i < NAV_CELL_NAVPOINTS_MAX; ++i) {
    navpoint* s = nav_cell_chain_navpoint(c, i);
    if (!s) return true;
    const float to_s = node.cost + vector3_distance(k, s->position);
    bool ok = true;
    // The search runs against the direction of travel, so a jump is followed from its landing back
    // to its take-off. With a node cost of 10 and legs of 4, 6 and 5, the take-off's cell is
    // relaxed at 25.
    if (s->navpoint_type == NAVPOINT_ROAD_JUMP_DEST) {
      ok = for_each_link_of_kind(s, NAVPOINT_ROAD_JUMP, [&](navpoint* y) {
        const float to_y = to_s + vector3_distance(s->position, y->position);
        return for_each_link_of_kind(y, NAVPOINT_ROAD_JUMP_START, [&](navpoint* z) {
          return relax_connection(z, to_y + vector3_distance(y->position, z->position), goal);
        });
      });
    } else if (s->navpoint_type == NAVPOINT_ROAD_BRIDGE) {
      // Both ends of a bridge have the same navpoint type, so a single link leads across.
      ok = for_each_link_of_kind(s, NAVPOINT_ROAD_BRIDGE, [&](navpoint* y) {
        return relax_connection(y, to_s + vector3_distance(s->position, y->position), goal);
      });
    }
    if (!ok) return false;
  }
  return true;
}

// The neighbours across the edges other than the entry edge; false when the node store is full.
bool expand_edges(nav_cell* c, const nav_search_node& node, const request_ends& ends, float budget,
                  nav_block_policy policy, bool crowd) {
  for (int i = 0; i < 3; ++i) {
    // The entry edge leads back to the cell this one was reached from. A cell entered by a
    // connection has no such edge, and its three sides are all tried.
    if (i == node.entry_edge) continue;
    nav_cell* n = c->neighbours[i];
    if (!n || !may_enter(n, policy)) continue;
    const nav_search_node* seen = nav_search_node_of(n);
    // A node that is no longer open is settled and is not reopened.
    if (seen && !seen->open) continue;
    vector3 m;
    if (!nav_cell_edge_midpoint(c, i, &m)) continue;
    // The midpoint of the shared edge becomes the neighbour's entry point, so costs add up from
    // entry point to entry point: 7 so far and 3 across make 10.
    float cost = node.cost + vector3_distance(node.entry_point, m);
    if (crowd) cost += nav_cell_crowd_cost(n);
    // The stretch from the last edge to the start point is added so that rival ways into the start
    // cell compare by their full length.
    if (n == ends.start_cell) cost += vector3_distance(m, ends.start);
    // Steps over the budget are dropped here; expand_connections applies no such limit.
    if (cost > budget) continue;
    if (!nav_cell_search_relax(n, c, m, ends.start, cost, false, 0)) return false;
  }
  return true;
}

// The backward A*: the start cell (or the alternative start) reached, its cell; null on failure.
nav_cell* request_astar(nav_cell* goal_cell, const vector3& goal, const request_ends& ends, float budget,
                        nav_block_policy policy, bool crowd) {
  if (!nav_cell_search_relax(goal_cell, nullptr, goal, ends.start, 0.0f, false, 0)) return nullptr;
  for (;;) {
    nav_cell* c = nav_search_pop();
    if (!c) return nullptr;
    // The search ends when a start cell is popped, not when it is first relaxed, as a cheaper way
    // into it may turn up while it is still open.
    if (c == ends.start_cell || (ends.alternative_cell && c == ends.alternative_cell)) return c;
    const nav_search_node* node = nav_search_node_of(c);
    if (!node) continue;
    // Relaxing neighbours writes to the node store, so the expansion works from a copy of this
    // node's values.
    const nav_search_node copy = *node;
    if (!expand_edges(c, copy, ends, budget, policy, crowd)) return nullptr;
    if (!expand_connections(c, copy, ends.start)) return nullptr;
  }
}

// Moves a waypoint sideways by `distance` along `side` over the mesh, taking the cell it ends in.
void shift_waypoint(nav_path_point* w, const vector3& side, float distance) {
  nav_cell* cell = nav_cell_from_handle(w->cell);
  if (!cell) return;
  // Both outputs start at the waypoint's present place, so a raycast that leaves them alone moves
  // nothing.
  vector3 end = w->position;
  nav_cell* end_cell = cell;
  nav_mesh_raycast(w->position, cell, w->position + side * distance, &end, &end_cell, true, nullptr);
  w->position = end;
  if (end_cell) w->cell = nav_cell_to_handle(end_cell);
}

nav_path_point* append(nav_path_point** ring, const vector3& p, nav_handle cell, object_handle navpoint_handle,
                       uint16_t flags) {
  nav_path_point* w = nav_path_point_alloc(p, cell, navpoint_handle);
  if (!w) return nullptr;
  w->flags = flags;
  nav_path_append(ring, w);
  return w;
}

// A kind-22 connection from u to its first kind-22 link; the cell the ring continues from.
nav_cell* append_bridge(nav_path_point** ring, navpoint* u) {
  navpoint* v = nullptr;
  for_each_link_of_kind(u, NAVPOINT_ROAD_BRIDGE, [&](navpoint* w) {
    v = w;
    return false;
  });
  if (!v) return nullptr;
  // The tail is the waypoint just laid in the cell that u was reached through; it becomes the near
  // end of the connection.
  nav_path_point* near = (*ring)->previous;
  near->flags |= NAV_POINT_CONNECTION;
  nav_cell* v_cell = navpoint_cell(v, NAV_MESH_VEHICLE);
  nav_path_point* far = append(ring, v->position, nav_cell_to_handle(v_cell), v->handle, NAV_POINT_CONNECTION);
  if (!far) return nullptr;
  const vector3 side = road_one_way_side(near->position, far->position);
  if (side.x != 0.0f || side.z != 0.0f) {
    // Both ends move by half the larger radius, so radii of 4 and 6 give 3, and the crossing stays
    // parallel to the road where the mesh allows the full shift.
    const float half = 0.5f * std::max(u->outer_radius, v->outer_radius);
    shift_waypoint(near, side, half);
    shift_waypoint(far, side, half);
  }
  // Read back from the waypoint because the shift may have carried it out of v_cell.
  return nav_cell_from_handle(far->cell);
}

// A kind-8 chain: u, each kind-6 link and its first kind-7 link; the ring ends there.
void append_jump(nav_path_point** ring, navpoint* u) {
  constexpr uint16_t FLAGS = NAV_POINT_FIXED | NAV_POINT_TO_JUMP;
  if (!append(ring, u->position, NAV_HANDLE_NONE, u->handle, FLAGS)) return;
  // The first landing stops both loops, since the inner false becomes the outer visitor's result.
  // A jump link without a landing returns true, and the next link is tried.
  for_each_link_of_kind(u, NAVPOINT_ROAD_JUMP, [&](navpoint* y) {
    if (!append(ring, y->position, NAV_HANDLE_NONE, y->handle, FLAGS)) return false;
    return for_each_link_of_kind(y, NAVPOINT_ROAD_JUMP_DEST, [&](navpoint* z) {
      append(ring, z->position, NAV_HANDLE_NONE, z->handle, FLAGS);
      return false;
    });
  });
}

// The start navpoint becomes the ring's head (step 8).
void prepend_start_navpoint(nav_path_result* result, const navpoint* start) {
  nav_path_point* old_head = result->ring;
  if (old_head && old_head->cell != NAV_HANDLE_NONE) {
    const vector3 side = road_one_way_side(old_head->position, start->position);
    if (side.x != 0.0f || side.z != 0.0f) shift_waypoint(old_head, side, 0.5f * start->outer_radius);
  }
  nav_path_point* w = nav_path_point_alloc(start->position, NAV_HANDLE_NONE, start->handle);
  // Without a free waypoint record the path simply starts on the mesh.
  if (!w) return;
  w->flags = NAV_POINT_CONNECTION;
  nav_path_append(&result->ring, w);
  result->ring = w;  // the ring is circular: the new tail becomes its head
}

// The ground test of a goal with no cell: whether a ray from 150 above to 150 below hits anything.
bool ground_under(const vector3& goal) {
  physics_ray_request r;
  r.from = goal + vector3{0.0f, NAV_REQUEST_GROUND_REACH, 0.0f};
  r.to = goal - vector3{0.0f, NAV_REQUEST_GROUND_REACH, 0.0f};
  r.filter_info = NAV_REQUEST_GROUND_FILTER;
  r.hit_mode = PHYSICS_HIT_CLOSEST;
  physics_hit_list hits;
  return physics_ray_cast(&r, &hits);
}

// The two waypoints carry no cells: the path is a straight line that has not been checked against
// the mesh.
void direct_fallback(nav_path_result* result, const vector3& start, const vector3& goal) {
  nav_path_clear(&result->ring);
  result->direct = true;
  result->status = NAV_REQUEST_DIRECT;
  append(&result->ring, start, NAV_HANDLE_NONE, OBJECT_HANDLE_NONE, 0);
  append(&result->ring, goal, NAV_HANDLE_NONE, OBJECT_HANDLE_NONE, 0);
}

// Step 2: the start cell and point, from the navpoint or the mesh; false with the status set.
bool place_start(nav_path_result* result, const nav_path_request& rq, request_ends* ends, navpoint** start_navpoint) {
  const nav_mesh_kind kind = nav_path_request_mesh(rq);
  const nav_route_endpoint& s = rq.route->start;
  if (rq.start_at_navpoint) {
    navpoint* n = navpoint_from_handle(rq.start_navpoint);
    // If the handle names no navpoint, n is null and navpoint_cell answers null, so n is not
    // dereferenced before the test below.
    ends->start_cell = navpoint_cell(n, kind);
    if (!ends->start_cell) {
      msg_set("path request: the start navpoint 0x%08x is not a navpoint with a cell", rq.start_navpoint);
      result->status = NAV_REQUEST_NO_START;
      return false;
    }
    *start_navpoint = n;
    ends->start = n->position;
    // The first link serves as a second possible start; the search ends at whichever of the two
    // cells is popped first.
    navpoint* link = n->link_count > 0 ? n->links[0] : nullptr;
    if (link) {
      ends->alternative_cell = navpoint_cell(link, kind);
      ends->alternative = link->position;
    }
    return true;
  }
  vector3 placed = s.position;
  nav_handle found = NAV_HANDLE_NONE;
  ends->start_cell =
      nav_find_cell_from_hint_handle(s.position, &placed, s.cell, kind, &found, false,
                                     (rq.options & NAV_REQUEST_ALLOW_OUTSIDE) != 0, nav_path_request_policy(rq));
  if (!ends->start_cell) {
    // False covers the direct path as well as the failure, so the status has to tell them apart.
    // The ground under the goal is not tested on this branch.
    if (rq.options & NAV_REQUEST_ALLOW_DIRECT) {
      direct_fallback(result, s.position, rq.route->goal.position);
    } else {
      msg_set("path request: no cell under the start");
      result->status = NAV_REQUEST_NO_START;
    }
    return false;
  }
  ends->start = placed;
  return true;
}

// Step 3: the goal cell and point; false with the status (or the fallback) set.
bool place_goal(nav_path_result* result, const nav_path_request& rq, const vector3& start) {
  const nav_route_endpoint& g = rq.route->goal;
  vector3 placed = g.position;
  nav_handle found = NAV_HANDLE_NONE;
  result->goal_cell =
      nav_find_cell_from_hint_handle(g.position, &placed, g.cell, nav_path_request_mesh(rq), &found, false,
                                     (rq.options & NAV_REQUEST_ALLOW_OUTSIDE) != 0, nav_path_request_policy(rq));
  if (result->goal_cell) {
    result->goal = placed;
    return true;
  }
  // The order matters: the ray is cast only when a direct path is allowed and the ground test has
  // not been waived.
  if (!(rq.options & NAV_REQUEST_ALLOW_DIRECT) ||
      (!(rq.options & NAV_REQUEST_NO_GROUND_TEST) && !ground_under(g.position))) {
    msg_set("path request: no cell and no ground under the goal");
    result->status = NAV_REQUEST_NO_GOAL;
    return false;
  }
  direct_fallback(result, start, g.position);
  return false;
}

// Step 4: a goal inside a detour the start is not also inside.
bool goal_in_foreign_detour(const nav_path_result* result, const nav_path_request& rq, const vector3& start) {
  // An option bit or a flag bit turns the test off; either is enough.
  if ((rq.options & NAV_REQUEST_NO_DETOUR_TEST) || (rq.flags & NAV_REQUEST_FLAG_NO_DETOUR_TEST)) return false;
  const nav_detour_group* group = nav_cell_detour_at_point(result->goal_cell, result->goal);
  return group && !nav_detour_group_contains_point(group, start);
}

}  // namespace

nav_mesh_kind nav_path_request_mesh(const nav_path_request& request) {
  return (request.flags & NAV_REQUEST_FLAG_VEHICLE_MESH) ? NAV_MESH_VEHICLE : NAV_MESH_FOOT;
}

nav_block_policy nav_path_request_policy(const nav_path_request& request) {
  // Allow-all is tested first and wins when both flags are set.
  if (request.flags & NAV_REQUEST_FLAG_ALLOW_ALL) return NAV_ALLOW_ALL;
  if (request.flags & NAV_REQUEST_FLAG_ALLOW_CROSSABLE) return NAV_ALLOW_CROSSABLE;
  return NAV_AVOID_BLOCKED;
}

void nav_route_endpoint_init(nav_route_endpoint* endpoint, const vector3& position, nav_handle cell) {
  if (!endpoint) return;
  endpoint->position = position;
  endpoint->cell = cell;
  endpoint->value = -1;
}

void nav_path_request_init(nav_path_request* request, const uint8_t* option_bytes, nav_route_record* route,
                           uint8_t caller_1, uint8_t caller_3, uint8_t caller_2, bool start_at_navpoint,
                           object_handle start_navpoint) {
  if (!request) return;
  *request = nav_path_request{};
  request->kind = 2;
  // Kept as a pointer, so the route record must outlive the request.
  request->route = route;
  // The pointer must lead to at least three bytes; null leaves the request's defaults.
  if (option_bytes) {
    request->options = option_bytes[0];
    request->flags = option_bytes[1];
    request->second_options = option_bytes[2];
  }
  // The signature takes the caller bytes in the order 1, 3, 2, but they are stored as 1, 2, 3.
  request->caller_bytes[0] = caller_1;
  request->caller_bytes[1] = caller_2;
  request->caller_bytes[2] = caller_3;
  request->start_at_navpoint = start_at_navpoint ? 1 : 0;
  request->marker = 1;
  request->spare = 0;
  request->start_navpoint = start_navpoint;
}

void nav_drive_path_build(const vector3& start, nav_cell* start_cell, nav_path_result* result) {
  nav_path_point** ring = &result->ring;
  vector3 first = start;
  nav_cell_plane_height(start_cell, &first);
  if (!append(ring, first, nav_cell_to_handle(start_cell), OBJECT_HANDLE_NONE, 0)) return;
  nav_cell* p = start_cell;
  // The guard caps the walk at the size of the node store, so entries that led in a circle could
  // not keep it going.
  for (int guard = 0; p && guard < NAV_SEARCH_NODES_MAX; ++guard) {
    const nav_search_node* node = nav_search_node_of(p);
    if (!node) return;
    // The entry point stays on the cell's plane (a height of 0 would put a vehicle's waypoints at
    // sea level).
    if (!append(ring, nav_cell_move_inside(p, node->entry_point), nav_cell_to_handle(p), OBJECT_HANDLE_NONE, 0)) return;
    // An entry has three forms: the root, which is the goal cell and ends the walk; an edge index,
    // which leads to that neighbour; or NAV_ENTRY_NAVPOINT plus a chain index, so
    // NAV_ENTRY_NAVPOINT + 2 means the third navpoint of the chain.
    const int entry = static_cast<uint8_t>(node->entry_edge);
    if (entry == NAV_ENTRY_ROOT) return;
    if (entry < NAV_ENTRY_NAVPOINT) {
      p = p->neighbours[entry];
      continue;
    }
    navpoint* u = nav_cell_chain_navpoint(p, entry - NAV_ENTRY_NAVPOINT);
    if (!u) return;
    if (u->navpoint_type == NAVPOINT_ROAD_BRIDGE) {
      p = append_bridge(ring, u);
    } else {
      // After a jump the walk stops and nothing beyond the landing is laid; after a bridge it goes
      // on from the far cell.
      if (u->navpoint_type == NAVPOINT_ROAD_JUMP_START) append_jump(ring, u);
      return;
    }
  }
}

void nav_cell_path_request(nav_path_result* result, const nav_path_request& rq) {
  if (!result) return;
  *result = nav_path_result{};
  if (!rq.route || !vector3_is_finite(rq.route->start.position) || !vector3_is_finite(rq.route->goal.position)) {
    msg_set("path request: no route record or an end that is not a finite point");
    result->status = NAV_REQUEST_FAILED;
    return;
  }
  // The raw ends are stored first so that the early returns below still leave them in the result.
  result->start = rq.route->start.position;
  result->goal = rq.route->goal.position;
  if (same_point(rq.route->start.position, rq.route->goal.position)) {
    result->status = NAV_REQUEST_SAME_POINT;
    return;
  }
  request_ends ends;
  navpoint* start_navpoint = nullptr;
  // Both placing steps set the status themselves when they return false.
  if (!place_start(result, rq, &ends, &start_navpoint)) return;
  result->start = ends.start;
  result->start_cell = ends.start_cell;
  if (!place_goal(result, rq, ends.start)) return;
  if (goal_in_foreign_detour(result, rq, ends.start)) {
    result->status = NAV_REQUEST_GOAL_DETOUR;
    return;
  }
  // Tested again after placing, since two different positions can end up on the same point.
  if (same_point(ends.start, result->goal)) {
    result->status = NAV_REQUEST_SAME_POINT;
    return;
  }
  const bool vehicle = nav_path_request_mesh(rq) == NAV_MESH_VEHICLE;
  const float budget =
      nav_cell_search_budget(ends.start_cell, ends.start, result->goal_cell, result->goal, vehicle, false);
  // No return stands between here and nav_search_end; a new one would leave the search open.
  nav_search_begin();
  nav_cell* reached = request_astar(result->goal_cell, result->goal, ends, budget, nav_path_request_policy(rq),
                                    (rq.second_options & NAV_REQUEST_CROWD_COST) != 0);
  if (!reached) {
    msg_set("path request: no route within the search's budget or its node store");
    result->status = NAV_REQUEST_FAILED;
  } else {
    // The search ended at the start navpoint's first link, so the ring begins there and the
    // navpoint itself is put in front of it below.
    if (reached != ends.start_cell) {
      ends.start_cell = reached;
      ends.start = ends.alternative;
      result->start_cell = reached;
      result->start = ends.start;
    }
    nav_drive_path_build(ends.start, ends.start_cell, result);
    if (start_navpoint) prepend_start_navpoint(result, start_navpoint);
    // A ring left empty by a failed allocation counts as a failure.
    result->status = result->ring ? NAV_REQUEST_FOUND : NAV_REQUEST_FAILED;
  }
  nav_search_end();
}

vector3 road_one_way_side(const vector3& a, const vector3& b) {
  vector3 nearest;
  float pa = -1.0f;
  const object_path_road* road =
      path_road_find_near(a, false, &nearest, &pa, NAV_ONE_WAY_ROAD_RADIUS, false, nullptr, nullptr, false);
  if (!road) return vector3{};
  // Both points are measured along the same road, so that the two parameters can be compared.
  pa = path_road_find_nearest_param(road, a, nullptr, false);
  const float pb = path_road_find_nearest_param(road, b, nullptr, false);
  if (pa < 0.0f || pb < 0.0f) return vector3{};
  const bool swapped = pb < pa;
  const float lo = std::min(pa, pb), hi = std::max(pa, pb);
  int kind = 0;
  // From 1.3 to 3.2 the loop checks links 1, 2 and 3. A kind of 0, ROAD_BREAK_BOTH or a mix of
  // kinds gives the zero vector, which callers read as no shift.
  for (int link = static_cast<int>(std::floor(lo)); link < static_cast<int>(std::ceil(hi)); ++link) {
    const int k = path_road_get_link_kind(road, link);
    if (k == 0 || k == ROAD_BREAK_BOTH) return vector3{};
    if (kind != 0 && k != kind) return vector3{};
    kind = k;
  }
  // The kind is still 0 when both points share a whole-number parameter, because the loop then has
  // no link to check.
  if (kind == 0) return vector3{};
  vector3 d{b.x - a.x, 0.0f, b.z - a.z};
  if (vector3_normalize_safe_length(d) <= 0.0f) return vector3{};
  vector3 side{-d.z, 0.0f, d.x};
  // The flip ties the side to the road and not to the direction of travel. With ROAD_BREAK_FORWARD
  // and d = (1, 0, 0), unswapped, side (0, 0, 1) becomes (0, 0, -1); the way back has d = (-1, 0,
  // 0), which gives (0, 0, -1) without a flip.
  if ((!swapped && kind == ROAD_BREAK_FORWARD) || (swapped && kind == ROAD_BREAK_BACKWARD)) side = side * -1.0f;
  return side;
}
