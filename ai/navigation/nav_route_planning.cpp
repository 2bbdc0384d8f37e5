/*
 * Turns a start and a goal into a ring of waypoints that may cross the foot mesh, the navpoint
 * graph or both. nav_plan_path settles each end on a mesh cell or a navpoint, then picks one of
 * four planners by which pair it got; a planner may stop at an exit navpoint short of the goal.
 * What carries over between calls sits in a fixed table of route states, one per agent, chiefly
 * the last goal and a navpoint to keep out of the next plan. Graph routes are chained through the
 * navpoints themselves, so each is turned into waypoints before another search runs.
 */
#include "ai/navigation/nav_route_planning.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/navigation/nav_agent.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_cell_search.h"
#include "ai/navigation/nav_path_smooth.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/navpoint_graph.h"
#include "world/level_objects/navpoint.h"

namespace {

constexpr int ROUTE_STATES_MAX = 256;
// Compared with squared distances in goal_approach, so a link counts when its moved point ends
// less than 100 from the goal.
constexpr float GOAL_APPROACH_START = 10000.0f;
constexpr float GOAL_APPROACH_FRACTION = 0.85f;
constexpr float ENTRY_INSET = 0.7f;
constexpr float CORNER_OFFSET = 0.9f;
// A goal more than 5 from the one of the previous plan makes the agent's remembered navpoint
// lapse.
constexpr float GOAL_MOVE_FORGET_SQUARED = 25.0f;
// Squared and horizontal: a path that ends within about 0.32 of the exit navpoint counts as having
// reached it.
constexpr float ARRIVED_AT_EXIT_SQUARED = 0.1f;

nav_route_state g_states[ROUTE_STATES_MAX];
int g_next_state = 0;

float horizontal(const vector3& a, const vector3& b) { return vector3_distance_xz(a, b); }
float radius_of(const navpoint* n) { return n->outer_radius; }
bool kind_in(int kind, std::initializer_list<int> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Adds a waypoint without a cell; n may be null for a point that belongs to no navpoint. On a
// failed allocation the ring keeps what it had, so the caller has to clear it.
bool append(nav_path_point** ring, const vector3& p, const navpoint* n, uint16_t flags) {
  nav_path_point* w = nav_path_point_alloc(p, NAV_HANDLE_NONE, n ? n->handle : OBJECT_HANDLE_NONE);
  if (!w) return false;
  w->flags = flags;
  nav_path_append(ring, w);
  return true;
}

// The flags a waypoint takes from the navpoint it leads to.
uint16_t flags_toward(const navpoint* from, const navpoint* next) {
  // The last navpoint of a route has no next one, so its waypoint carries no flags. The flags are
  // stored on the waypoint at `from` and describe the leg that leaves it.
  if (!next) return 0;
  uint16_t flags = 0;
  if (next->navpoint_type == NAVPOINT_TRANSITION_JUMP) flags |= NAV_POINT_TO_JUMP;
  if (next->navpoint_type == NAVPOINT_TRANSITION_LEAP_OVER) flags |= NAV_POINT_TO_LEAP;
  if (next->navpoint_type == NAVPOINT_STAIRS) flags |= NAV_POINT_TO_STAIRS;
  if (from && kind_in(from->navpoint_type, {12, 13}) && kind_in(next->navpoint_type, {12, 13}))
    flags |= NAV_POINT_LADDER_SPAN;
  return flags;
}

// The closest point of n's links to p, moved toward p by the link's smaller radius (p itself
// within it); false when n has no link.
bool nearest_link_point(const navpoint* n, const vector3& p, vector3* out) {
  float best = std::numeric_limits<float>::max();
  for (int i = 0; i < n->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
    const navpoint* m = n->links[i];
    if (!m) continue;
    const vector3 c = nav_segment_closest_point(n->position, m->position, p);
    const float r = std::min(radius_of(n), radius_of(m));
    const float d = vector3_distance(c, p);
    // The division is reached just when d is greater than r, so d can't be zero here. With d = 5
    // and r = 2 the point moves two fifths of the way to p. Links are still ranked by d, the
    // distance before the move.
    const vector3 moved = d <= r ? p : c + (p - c) * (r / d);
    if (d < best) {
      best = d;
      *out = moved;
    }
  }
  return best < std::numeric_limits<float>::max();
}

// Step 5 of the graph search: the waypoints along the found route.
bool route_waypoints(nav_path_point** ring, const vector3& start_point, navpoint* s, navpoint* g) {
  // A walker outside the first navpoint's radius first gets a point on the nearest of its links. A
  // navpoint without links adds nothing here and the route goes on with the navpoint itself.
  if (vector3_distance(start_point, s->position) > radius_of(s)) {
    vector3 entry;
    if (nearest_link_point(s, start_point, &entry) && !append(ring, entry, s, 0)) return false;
  }
  const navpoint* previous = nullptr;
  for (navpoint* n = s; n; n = n->route_next) {
    const navpoint* next = n->route_next;
    const uint16_t flags = flags_toward(n, next);
    // These navpoints are walked through at their exact position; the others may be shifted to cut
    // the corner. The goal navpoint is among the exact ones, so the last point of the chain is its
    // own position.
    const bool exact =
        kind_in(n->navpoint_type, {12, 13, 19, 20}) || n == g || (next && kind_in(next->navpoint_type, {15, 16}));
    vector3 at = n->position;
    if (!exact && previous && next) {
      // A corner: offset sideways toward the inside of the turn.
      const vector3 in = n->position - previous->position, out = next->position - n->position;
      // The sign tells which way the route bends in the xz plane. Going in along (1, 0) and out
      // along (0, 1) gives turn = 1 and side = (0, 1), so the point shifts toward the way out.
      // With out = (0, -1) turn is -1 and the shift is reversed. With radii 2 and 1 the shift is
      // 0.9. A straight line gives 0 and leaves the point in place.
      const float turn = in.x * out.z - in.z * out.x;
      vector3 side{-in.z, 0.0f, in.x};
      vector3_normalize_xz_safe(side);
      const float offset = CORNER_OFFSET * std::min(radius_of(n), radius_of(next));
      if (turn != 0.0f) at = n->position + side * (turn > 0.0f ? offset : -offset);
    } else if (!exact && !previous && next && n != s) {
      at = n->position;
    }
    if (n == s && !previous && next && !exact) {
      // Into the first navpoint 0.7 of a radius on the side facing where the walker comes from.
      vector3 toward = start_point - n->position;
      toward.y = 0.0f;
      vector3_normalize_xz_safe(toward);
      at = n->position + toward * (ENTRY_INSET * radius_of(n));
    }
    if (!append(ring, at, n, flags)) return false;
    previous = n;
  }
  return true;
}

// Step 2 of the graph search: the final approach point A and the point before it.
bool goal_approach(const navpoint* g, const vector3& goal, vector3* before, vector3* a) {
  // A goal within the navpoint's radius needs no approach points, which is also what a caller gets
  // by passing the navpoint's own position as the goal.
  if (vector3_distance(goal, g->position) <= radius_of(g)) return false;
  float best = GOAL_APPROACH_START;
  bool found = false;
  for (int i = 0; i < g->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
    const navpoint* m = g->links[i];
    if (!m) continue;
    vector3 c = nav_segment_closest_point(g->position, m->position, goal);
    const float r = std::min(radius_of(g), radius_of(m));
    const float d = vector3_distance(c, goal);
    // The step is capped at d so that the point can't overshoot the goal. With d = 5 and r = 2 it
    // moves 2 and leaves 3, ranked as 9; with d = 1 it lands on the goal. The test for d > 0
    // avoids a division by zero when the goal lies on the link.
    if (d > 0.0f) c = c + (goal - c) * (std::min(r, d) / d);
    const float squared = vector3_distance_squared(c, goal);
    if (squared < best) {
      best = squared;
      *a = c;
      *before = vector3_lerp(g->position, m->position, GOAL_APPROACH_FRACTION);
      found = true;
    }
  }
  return found;
}

bool team_1(const nav_agent* a) { return a && a->team == NAV_CROWD_TEAM; }

bool has_target(const nav_agent* a) { return nav_agent_has(a, NAV_AGENT_HAS_TARGET); }

nav_handle cell_handle_of(const navpoint* n) { return static_cast<nav_handle>(n->nav_cell); }

// The cell of a point (and the point placed in it), from a hint.
nav_cell* cell_for(const vector3& point, nav_handle hint, vector3* placed, nav_handle* handle) {
  // The search works on a copy, so `placed` is left as it was when no cell is found.
  vector3 p = point;
  nav_cell* c = nav_find_cell_from_hint_handle(point, &p, hint, NAV_MESH_FOOT, handle, false, false, NAV_AVOID_BLOCKED);
  if (c && placed) *placed = p;
  return c;
}

// A navpoint's place on the mesh: its cell, else the nearest border point.
nav_cell* navpoint_on_mesh(const navpoint* e, vector3* placed) {
  nav_handle handle = NAV_HANDLE_NONE;
  *placed = e->position;
  if (nav_cell* c = cell_for(e->position, cell_handle_of(e), placed, &handle)) return c;
  nav_cell* border = nullptr;
  return nav_find_nearest_border_point(e->position, NAV_MESH_FOOT, placed, &border) ? border : nullptr;
}

// Remembers the second-to-last navpoint when the ring ends with two navpoint waypoints off cells.
void remember_exit(nav_route_state* st, const nav_path_point* ring) {
  // The ring is circular, so ring->previous is its last waypoint, and a ring of one has no
  // second-to-last to remember. The next plan passes the remembered navpoint on as excluded,
  // unless the goal has moved too far by then.
  if (!ring || ring->previous == ring) return;
  const nav_path_point* last = ring->previous;
  const nav_path_point* before = last->previous;
  if (last->navpoint != OBJECT_HANDLE_NONE && before->navpoint != OBJECT_HANDLE_NONE && last->cell == NAV_HANDLE_NONE &&
      before->cell == NAV_HANDLE_NONE)
    st->remembered_navpoint = before->navpoint;
}

// The working record of one plan. The steps of nav_plan_path narrow it: start and goal may be
// moved to the mesh border, and a cell set to null means that this end is routed from its navpoint
// instead.
struct plan_ends {
  const nav_agent* h;
  nav_route_state* st;
  vector3 start, goal;
  nav_cell* start_cell = nullptr;
  nav_cell* goal_cell = nullptr;
  navpoint* n1 = nullptr;
  navpoint* n2 = nullptr;
  // The other end when navpoint_nearest_or_link reports a link, null otherwise. With both ends on
  // stairs, the heights are measured against the segment between them rather than against the
  // single navpoint.
  navpoint* n1b = nullptr;
  navpoint* n2b = nullptr;
  float ds = NAV_NEAREST_NONE;
  float de = NAV_NEAREST_NONE;
  uint16_t excluded_network = 0;
  bool allow_direct = false;
};

nav_cell_search_options cell_options(const plan_ends& e) {
  nav_cell_search_options o;
  o.allow_direct = e.allow_direct;
  o.excluded_network = e.excluded_network;
  o.crowd_cost = team_1(e.h);
  o.restricted_links = team_1(e.h) && !(e.st->flags & NAV_ROUTE_ALONG_NAVPOINTS) && has_target(e.h);
  // missing: the AI flag that asks for the fixed budget; the budget is computed.
  o.excluded_navpoint = e.st->remembered_navpoint;
  return o;
}

// Walks the mesh to an exit of the goal's navpoint network. The exit is searched from n2 toward
// the start, and the ring ends there or one navpoint further, not at the goal.
nav_path_point* plan_mesh_to_navpoint(plan_ends& e) {
  float cost = 0.0f;
  navpoint* exit = navpoint_find_exit(e.n2, e.start, &cost, false, team_1(e.h), OBJECT_HANDLE_NONE);
  if (!exit) return nullptr;
  vector3 on_mesh;
  nav_cell* exit_cell = navpoint_on_mesh(exit, &on_mesh);
  if (!exit_cell) return nullptr;
  nav_cell_search_options o = cell_options(e);
  nav_path_point* ring =
      nav_cell_path_find(e.start, on_mesh, nav_cell_to_handle(e.start_cell), nav_cell_to_handle(exit_cell), o);
  if (ring && vector3_distance_squared_xz(ring->previous->position, exit->position) < ARRIVED_AT_EXIT_SQUARED) {
    // The mesh path already ends at the exit, so the first linked navpoint of a listed kind is
    // added to lead the walker off the mesh. The loop stops after that one link, even when the
    // allocation fails.
    for (int i = 0; i < exit->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
      const navpoint* m = exit->links[i];
      if (!m || !kind_in(m->navpoint_type, {17, 10, 18, 19, 13})) continue;
      if (!append(&ring, m->position, m, 0)) break;
      if (exit->navpoint_type == NAVPOINT_LADDER_TRANSITION && m->navpoint_type == NAVPOINT_LADDER)
        ring->previous->flags |= NAV_POINT_LADDER_SPAN;
      break;
    }
  } else {
    remember_exit(e.st, ring);
  }
  e.st->route_start = e.start;
  e.st->flags &= ~NAV_ROUTE_ALONG_NAVPOINTS;
  return ring;
}

// An agent with a target may leave the network by a jump exit; plan_mesh_to_navpoint passes false
// in the same place for everyone.
bool allows_jumps(const nav_agent* a) { return has_target(a); }

// Follows the graph from n1 to an exit near the goal's mesh. When n1 is that exit, the mesh path
// to the goal is planned at once; otherwise the ring ends at the mesh entry and
// NAV_ROUTE_CONTINUES records that the rest is still to be planned.
nav_path_point* plan_navpoint_to_mesh(plan_ends& e) {
  float cost = 0.0f;
  navpoint* exit = navpoint_find_exit(e.n1, e.goal, &cost, allows_jumps(e.h), team_1(e.h), e.st->remembered_navpoint);
  if (!exit) return nullptr;
  nav_path_point* ring = nullptr;
  // navpoint_graph_search returns null for equal ends, so this case has to be kept apart from a
  // failed search.
  if (exit != e.n1) {
    ring = navpoint_graph_search(e.h, e.start, e.n1, exit, exit->position);
    if (!ring) return nullptr;
  }
  vector3 entry = ring ? ring->previous->position : exit->position;
  vector3 placed = entry;
  nav_handle handle = NAV_HANDLE_NONE;
  nav_cell* entry_cell = cell_for(entry, cell_handle_of(exit), &placed, &handle);
  if (!entry_cell) {
    nav_cell* border = nullptr;
    if (nav_find_nearest_border_point(entry, NAV_MESH_FOOT, &placed, &border)) entry_cell = border;
  }
  if (exit == e.n1 && entry_cell) {
    nav_cell_search_options o;
    o.restricted_links = team_1(e.h) && has_target(e.h);
    nav_path_point* walk =
        nav_cell_path_find(placed, e.goal, nav_cell_to_handle(entry_cell), nav_cell_to_handle(e.goal_cell), o);
    remember_exit(e.st, walk);
    return walk;
  }
  if (entry_cell) {
    // The closing waypoint carries its cell, unlike the navpoint waypoints before it, so the ring
    // ends on the mesh. Without an entry cell the ring simply ends at the exit navpoint.
    nav_path_point* w = nav_path_point_alloc(placed, nav_cell_to_handle(entry_cell), OBJECT_HANDLE_NONE);
    if (!w) {
      nav_path_clear(&ring);
      return nullptr;
    }
    nav_path_append(&ring, w);
  }
  if (!ring) return nullptr;
  e.st->flags |= NAV_ROUTE_CONTINUES | NAV_ROUTE_ALONG_NAVPOINTS;
  e.st->route_value = NAV_ROUTE_VALUE_NAVPOINTS;
  e.st->route_start = e.start;
  return ring;
}

// On one network the route runs through to the goal itself. Across two networks it goes just to
// the exit of the first one that suits n2, and NAV_ROUTE_CONTINUES is set.
nav_path_point* plan_navpoint_to_navpoint(plan_ends& e) {
  nav_path_point* ring = nullptr;
  const bool same_network = e.n1->network_id == e.n2->network_id;
  if (same_network) {
    if (e.n1 != e.n2) {
      ring = navpoint_graph_search(e.h, e.start, e.n1, e.n2, e.goal);
      if (!ring) return nullptr;
    }
    // The goal is added as a plain point without a navpoint. When n1 and n2 are the same navpoint
    // it is the whole ring.
    if (!append(&ring, e.goal, nullptr, 0)) {
      nav_path_clear(&ring);
      return nullptr;
    }
  } else {
    float cost = 0.0f;
    navpoint* exit =
        navpoint_find_exit(e.n1, e.n2->position, &cost, allows_jumps(e.h), team_1(e.h), e.st->remembered_navpoint);
    if (!exit) return nullptr;
    if (exit == e.n1)
      append(&ring, e.n1->position, e.n1, 0);
    else
      ring = navpoint_graph_search(e.h, e.start, e.n1, exit, exit->position);
  }
  if (!ring) return nullptr;
  e.st->flags &= ~NAV_ROUTE_CONTINUES;
  if (!same_network) e.st->flags |= NAV_ROUTE_CONTINUES;
  e.st->route_value = NAV_ROUTE_VALUE_NAVPOINTS;
  e.st->route_start = e.start;
  e.st->flags |= NAV_ROUTE_ALONG_NAVPOINTS;
  return ring;
}

// Step 5: the start on the mesh or at its navpoint; false when the plan ends here (`out` holds
// the off-mesh ring, or null).
bool place_start(plan_ends& e, nav_path_point** out) {
  if (e.start_cell) {
    const vector3 on_cell = nav_cell_clamp_point(e.start_cell, e.start);
    const float dc = std::fabs(e.start.y - on_cell.y);
    const float dn = e.n1 ? std::fabs(e.start.y - e.n1->position.y) : NAV_NEAREST_NONE;
    bool keep = true;
    if (e.n1 && e.n1b && e.n1->navpoint_type == NAVPOINT_STAIRS && e.n1b->navpoint_type == NAVPOINT_STAIRS) {
      const vector3 c = nav_segment_closest_point(e.n1->position, e.n1b->position, e.start);
      // The cell is kept when the start is 2 or more above or below the stair line, or when it is
      // off the stairs (ds at least 1) and within 2.5 of the cell's height. A start 0.5 above the
      // line with ds = 0.4 is routed from the stairs, even with a cell right under it.
      keep = std::fabs(e.start.y - c.y) >= 2.0f || (e.ds >= 1.0f && dc <= 2.5f);
    } else if (e.n1) {
      // The cell loses when the start is more than 0.65 above it while n1 is less than 2 away in
      // height and ds is below 4. A start 1.5 above the cell, 0.5 from n1's height and with ds = 1
      // goes by n1. Both branches need n1, so dropping the cell still leaves a place to start
      // from.
      keep = dc <= 0.65f || dn >= 2.0f || e.ds >= 4.0f || e.start.y - on_cell.y <= 0.65f;
    }
    if (!keep) e.start_cell = nullptr;
    return true;
  }
  vector3 border;
  nav_cell* border_cell = nullptr;
  if (nav_find_nearest_border_point(e.start, NAV_MESH_FOOT, &border, &border_cell) && border_cell) {
    const float d2 = vector3_distance_squared_xz(border, e.start);
    // The border is taken within 1.5 horizontally when the navpoints are more than 3 off, or
    // within 0.5 when its height differs by less than 0.65. It must also be nearer than n1.
    const bool near = (e.ds > 3.0f && d2 < 2.25f) || (std::fabs(border.y - e.start.y) < 0.65f && d2 < 0.25f);
    const bool nearer_than_n1 = !e.n1 || d2 < vector3_distance_squared_xz(e.n1->position, e.start);
    if (near && nearer_than_n1) {
      e.start = border;
      e.start_cell = border_cell;
      // The start now stands on the mesh, so n1 is dropped to keep later steps from choosing it
      // again. With ds not above 0 it stays, and choose_start_navpoint may still prefer it.
      if (e.n1 && e.ds > 0.0f) e.n1 = e.n1b = nullptr;
      return true;
    }
  }
  if (!e.n1) {
    *out = nav_plan_off_mesh(e.start);
    return false;
  }
  return true;
}

// Step 7: the goal on the mesh or at its navpoint; false when the goal is neither.
bool place_goal(plan_ends& e) {
  if (e.goal_cell) {
    const vector3 on_cell = nav_cell_clamp_point(e.goal_cell, e.goal);
    const float dc = std::fabs(e.goal.y - on_cell.y);
    if (e.n2 && e.n2b && e.n2->navpoint_type == NAVPOINT_STAIRS && e.n2b->navpoint_type == NAVPOINT_STAIRS) {
      const vector3 c = nav_segment_closest_point(e.n2->position, e.n2b->position, e.goal);
      const float r = std::max(radius_of(e.n2), radius_of(e.n2b)) + 0.5f;
      // The reach is the wider stair radius plus 0.5: radii 1 and 1.5 give 2. A goal within 2 of
      // the stair line's height goes by the navpoints if it is inside that reach, or if its cell
      // is more than 2.5 off in height.
      if (std::fabs(e.goal.y - c.y) < 2.0f && (horizontal(e.goal, c) <= r || dc > 2.5f)) e.goal_cell = nullptr;
    } else if (e.n2 && !(dc <= 0.65f || std::fabs(e.goal.y - e.n2->position.y) >= 0.65f)) {
      e.goal_cell = nullptr;
    }
    return true;
  }
  vector3 border;
  nav_cell* border_cell = nullptr;
  const bool found = nav_find_nearest_border_point(e.goal, NAV_MESH_FOOT, &border, &border_cell) && border_cell;
  const float d2 = found ? vector3_distance_squared_xz(border, e.goal) : std::numeric_limits<float>::max();
  if (!e.n2) {
    // Without a navpoint the border is the sole way to reach the goal, so one that is too far
    // fails the plan. With n2 present a far border is ignored and the goal stays with n2.
    if (!found || d2 >= NAV_SEARCH_START_BORDER_SQUARED) return false;
    e.goal = border;
    e.goal_cell = border_cell;
    return true;
  }
  if (found && ((e.de > 3.0f && d2 < 2.25f) || (std::fabs(border.y - e.goal.y) < 0.65f && d2 < 0.25f))) {
    e.goal = border;
    e.goal_cell = border_cell;
  }
  return true;
}

// Step 9: whether a route to a goal navpoint starts at N1 instead of the start cell.
void choose_start_navpoint(plan_ends& e, bool had_cell) {
  // Giving up the start cell is allowed just when n1 and n2 share a network, since the route then
  // runs from navpoint to navpoint without the mesh.
  if (e.goal_cell || !e.start_cell || !e.n1 || !e.n2 || e.n1->network_id != e.n2->network_id) return;
  const auto general = [&] {
    // had_cell tells whether the start had a cell before place_start moved it to the border. The
    // conditions add up: a start with its own cell, n1 of kind 12 and ds = 0.6 gives false, and
    // the route begins at n1.
    bool keep = had_cell || e.ds >= 3.0f;
    if (kind_in(e.n1->navpoint_type, {11, 12, 13})) keep = keep && e.ds >= 1.0f;
    if (e.n1b && e.n1b->navpoint_type == NAVPOINT_TRANSITION) keep = keep && e.ds >= 1.0f;
    if (!e.n1b) keep = keep && e.ds >= 0.0f;
    return keep;
  };
  bool keep = true;
  if (e.n1->link_count > 2 || team_1(e.h)) {
    keep = general();
  } else if (!navpoint_restricted(e.n1)) {
    const bool to_restricted = e.n1->navpoint_type == NAVPOINT_TRANSITION && e.n1->link_count == 1 && e.n1->links[0] &&
                               navpoint_restricted(e.n1->links[0]);
    keep = to_restricted || general();
  } else if (e.n1->link_count == 2) {
    bool to_open_transition = false;
    for (int i = 0; i < 2; ++i) {
      const navpoint* m = e.n1->links[i];
      to_open_transition |= m && m->navpoint_type == NAVPOINT_TRANSITION && !navpoint_restricted(m);
    }
    keep = to_open_transition || general();
  }
  if (!keep) e.start_cell = nullptr;
}

// The route's failure reason; the path services hand it on to the NPC's AI record.
void set_failure(const nav_agent*, nav_route_state* st, int reason) { st->move_result = reason; }

}  // namespace

// Finds the agent's state by a linear scan, or hands it the next slot in turn. After 256 agents
// the slots are reused from the first, and the former owner loses its last goal and remembered
// navpoint. The pointer leads into the table, so it should not be held across plans for other
// agents.
nav_route_state* nav_route_state_of(const nav_agent* h) {
  if (!h) return nullptr;
  for (nav_route_state& s : g_states)
    if (s.owner == h->handle) return &s;
  nav_route_state& s = g_states[g_next_state];
  g_next_state = (g_next_state + 1) % ROUTE_STATES_MAX;
  s = nav_route_state{};
  s.owner = h->handle;
  // So far away that the first goal counts as moved, whatever it is.
  s.last_goal = vector3{std::numeric_limits<float>::max(), 0.0f, 0.0f};
  return &s;
}

void nav_route_states_reset() {
  for (nav_route_state& s : g_states) s = nav_route_state{};
  g_next_state = 0;
  nav_override_switch_set(false);
}

// Null for equal navpoints or different networks, so callers handle those cases first. A failed
// allocation gives back the partial ring, and the result is either complete or null.
nav_path_point* navpoint_graph_search(const nav_agent* h, const vector3& start_point, navpoint* s, navpoint* g,
                                      const vector3& goal_point) {
  if (!s || !g || s == g || s->network_id != g->network_id) return nullptr;
  vector3 before, approach;
  const bool with_approach = goal_approach(g, goal_point, &before, &approach);
  if (!navpoint_graph_astar(s, g, team_1(h))) return nullptr;
  // The search leaves links pointing back from g; this turns them into the forward chain that
  // route_waypoints walks. Clearing g's own link ends that walk, which could otherwise run on into
  // a chain left by an earlier search.
  for (navpoint* n = g; n->route_prev && n != s; n = n->route_prev) n->route_prev->route_next = n;
  g->route_next = nullptr;
  nav_path_point* ring = nullptr;
  bool ok = route_waypoints(&ring, start_point, s, g);
  if (ok && with_approach) ok = append(&ring, before, g, 0) && append(&ring, approach, g, 0);
  if (!ok) {
    nav_path_clear(&ring);
    return nullptr;
  }
  return ring;
}

// Gives a ring of a single waypoint that brings the walker back onto the mesh; the goal plays no
// part, so a new plan is needed from there. The ring is finalized here because nav_plan_path
// returns it directly.
nav_path_point* nav_plan_off_mesh(const vector3& start) {
  vector3 nearest;
  nav_cell* cell = nullptr;
  float distance_squared = 0.0f;
  bool inside = false;
  // missing: the scan of every edge of the cells in the 25 m sphere; the nearest mesh point within
  // the reach's box stands in for it (the same point when the box holds it).
  if (!nav_find_nearest_mesh_point(start, NAV_OFF_MESH_REACH, NAV_MESH_FOOT, &nearest, &cell, &distance_squared,
                                   &inside) ||
      !cell)
    return nullptr;
  nav_path_point* ring = nav_path_point_alloc(nearest, nav_cell_to_handle(cell), OBJECT_HANDLE_NONE);
  if (ring) {
    ring->next = ring->previous = nullptr;
    nav_path_point* head = nullptr;
    nav_path_append(&head, ring);
    nav_path_finalize(&head);
    return head;
  }
  return nullptr;
}

// Null means no route, with the reason in the state's move_result, except for a null agent or the
// direct mode exit, which set none. The planners return rings that are not finalized; that is done
// once at the end.
nav_path_point* nav_plan_path(const nav_agent* h, const vector3& start, const vector3& goal, bool allow_direct) {
  if (!h) return nullptr;
  nav_route_state* st = nav_route_state_of(h);
  st->flags &= ~(NAV_ROUTE_ALONG_NAVPOINTS | NAV_ROUTE_CONTINUES);
  st->route_value = 0.0f;
  st->move_result = 0;
  plan_ends e{h, st, start, goal};
  e.allow_direct = allow_direct;
  nav_handle handle = NAV_HANDLE_NONE;
  e.start_cell = cell_for(start, NAV_HANDLE_NONE, nullptr, &handle);
  e.goal_cell = cell_for(goal, NAV_HANDLE_NONE, nullptr, &handle);
  const bool start_had_cell = e.start_cell != nullptr;
  if (nav_agent_has(h, NAV_AGENT_DIRECT_MODE) && !e.start_cell && !e.goal_cell) return nullptr;
  e.n1 = navpoint_nearest_or_link(start, 10, 21, &e.n1b, &e.ds);
  nav_path_point* off_mesh = nullptr;
  if (!place_start(e, &off_mesh)) {
    if (off_mesh) return off_mesh;
    set_failure(h, st, NAV_FAIL_START_OFF);
    return nullptr;
  }
  e.n2 = navpoint_nearest_or_link(goal, 10, 21, &e.n2b, &e.de);
  if (!place_goal(e)) {
    set_failure(h, st, NAV_FAIL_GOAL_OFF);
    return nullptr;
  }
  if (!e.start_cell && e.n1 && (!e.n2 || e.n2->network_id != e.n1->network_id)) e.excluded_network = e.n1->network_id;
  choose_start_navpoint(e, start_had_cell);
  // Has to come before the planners, which read the remembered navpoint. The distance is taken
  // from the previous plan's goal: a move of 4 (16 squared) keeps it, one of 6 (36) drops it, and
  // a goal that creeps 4 at a time keeps it throughout.
  if (vector3_distance_squared(goal, st->last_goal) > GOAL_MOVE_FORGET_SQUARED)
    st->remembered_navpoint = OBJECT_HANDLE_NONE;
  st->last_goal = goal;
  nav_path_point* ring = nullptr;
  // By now each end has a cell or a navpoint, so one of the four branches applies. The order
  // prefers the mesh at both ends; the steps above steer the choice by setting a cell to null.
  if (e.start_cell && e.goal_cell) {
    st->flags &= ~NAV_ROUTE_ALONG_NAVPOINTS;
    ring = nav_cell_path_find(e.start, e.goal, nav_cell_to_handle(e.start_cell), nav_cell_to_handle(e.goal_cell),
                              cell_options(e));
    remember_exit(st, ring);
  } else if (e.start_cell && e.n2) {
    ring = plan_mesh_to_navpoint(e);
  } else if (e.n1 && e.goal_cell) {
    ring = plan_navpoint_to_mesh(e);
  } else if (e.n1 && e.n2) {
    ring = plan_navpoint_to_navpoint(e);
  }
  if (!ring) {
    const bool goal_off = !e.goal_cell && !e.n2;
    const bool start_off = !e.start_cell && !e.n1;
    set_failure(h, st, goal_off ? NAV_FAIL_GOAL_OFF : (start_off ? NAV_FAIL_START_OFF : NAV_FAIL_NO_ROUTE));
    return nullptr;
  }
  nav_path_finalize(&ring);
  return ring;
}
