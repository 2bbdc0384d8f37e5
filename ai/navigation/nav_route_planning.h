#pragma once
// A walking agent's route: each end placed on the foot mesh or at a navpoint, and one of four strategies
// (mesh to mesh by the cell search, mesh to navpoint, navpoint to mesh, navpoint to navpoint),
// plus the searches over the navpoint graph: the full A* between two navpoints, the best exit
// toward a goal (also the cell search's shortcuts), the nearest navpoint of some kinds and the
// nearest navpoint or link to a point.

#include <cstdint>

#include "ai/navigation/nav_waypoints.h"
#include "base/vector.h"
#include "world/object_handle.h"

class navpoint;
struct nav_agent;

// The move result of a non-player character whose route failed.
enum nav_path_failure_reason : int32_t {
  NAV_FAIL_NO_ROUTE = 6,
  NAV_FAIL_START_OFF = 7,
  NAV_FAIL_GOAL_OFF = 8,
};

// Bits of the agent's path flag word used by planning.
constexpr uint32_t NAV_ROUTE_ALONG_NAVPOINTS = 1u << 10;
constexpr uint32_t NAV_ROUTE_CONTINUES = 1u << 11;
constexpr float NAV_ROUTE_VALUE_NAVPOINTS = 500.0f;

constexpr float NAV_SPECIAL_LINK_SCALE = 2.5f;
constexpr float NAV_EXIT_DISTANCE_SCALE = 1.5f;
constexpr uint8_t NAV_LINK_DETOUR_BLOCKED = 0x04;
constexpr uint8_t NAV_NAVPOINT_RESTRICTED = 0x08;
constexpr int NAV_NEAREST_NAVPOINTS_MAX = 64;
constexpr float NAV_NEAREST_BOX_HALF = 10.605f;
constexpr float NAV_NEAREST_BOX_HALF_HEIGHT = 2.0f;
constexpr float NAV_OFF_MESH_REACH = 25.0f;
constexpr int NAV_OFF_MESH_CELLS = 64;

// The navigation override: disabled navpoints are used and link bytes ignored while it is set.
bool nav_override_switch();
void nav_override_switch_set(bool on);

// The planning state of one agent (flag word bits 10 and 11, the route value and start, the goal
// of the last route and the remembered navpoint), kept by navigation per agent handle.
struct nav_route_state {
  object_handle owner = OBJECT_HANDLE_NONE;
  uint32_t flags = 0;
  float route_value = 0.0f;
  vector3 route_start;
  vector3 last_goal;
  object_handle remembered_navpoint = OBJECT_HANDLE_NONE;
  int32_t move_result = 0;  // the failure reason of the last route (0: none)
};
// The agent's record (made on first use; the oldest is reused past the table's 256); null for none.
nav_route_state* nav_route_state_of(const nav_agent* h);
void nav_route_states_reset();

// The route of agent h from `start` to `goal`, finished; null with the reason stored when none.
nav_path_point* nav_plan_path(const nav_agent* h, const vector3& start, const vector3& goal, bool allow_direct);
// The nearest edge point of the foot cells within 25 of the start, as a one-waypoint ring.
nav_path_point* nav_plan_off_mesh(const vector3& start);

// The full A* over the links from navpoint s to g toward the goal point, as waypoints; null when
// either is missing, they coincide, lie in different networks or no route joins them.
nav_path_point* navpoint_graph_search(const nav_agent* h, const vector3& start_point, navpoint* s, navpoint* g,
                                      const vector3& goal_point);
// The navpoints of that route from s to g (the level objects' form); their count, -1 for none or
// when it does not fit.
int navpoint_graph_route(navpoint* from, navpoint* to, navpoint** out, int capacity);
// The best exit navpoint from v toward the point, and the graph cost of reaching it.
navpoint* navpoint_find_exit(navpoint* v, const vector3& goal, float* out_cost, bool allow_jumps, bool restricted_links,
                             object_handle excluded);
// The point of the list nearest the point (squared 3-D; the first of equals); -1 for an empty list.
int point_list_nearest(const vector3* points, int count, const vector3& point);
navpoint* navpoint_find_nearest_of_kinds(navpoint* start, const vector3* points, int point_count, const uint8_t* kinds,
                                         int kind_count, bool restricted_links);
// The navpoint of kinds lo..hi nearest the point, or on the nearest link (the link's other end in
// `out_link`); `out_distance` the horizontal distance less the radius (1000 for none).
navpoint* navpoint_nearest_or_link(const vector3& point, int kind_lo, int kind_hi, navpoint** out_link,
                                   float* out_distance);

// Whether a navpoint may be used: not disabled, or the override is on.
bool navpoint_usable(const navpoint* n);
bool navpoint_restricted(const navpoint* n);
