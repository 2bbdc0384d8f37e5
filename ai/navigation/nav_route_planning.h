#pragma once
// A walking agent's route: each end placed on the foot mesh or at a navpoint, and one of four strategies
// (mesh to mesh by the cell search, mesh to navpoint, navpoint to mesh, navpoint to navpoint), over
// the navpoint graph's searches (navpoint_graph.h) where a route follows navpoints.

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

constexpr float NAV_OFF_MESH_REACH = 25.0f;
constexpr int NAV_OFF_MESH_CELLS = 64;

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
