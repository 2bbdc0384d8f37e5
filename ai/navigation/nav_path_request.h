#pragma once
// The cell path search as the driving AI and the route queries ask for it: a request record names
// the route's two ends, the mesh (foot or vehicle), which blocked cells may be crossed, whether a
// goal with no cell may be reached by a straight two-point route, and may start the route at a
// navpoint. It refuses goals with no ground under them and goals inside a detour, and it drives
// across the two kinds of vehicle connections authored with navpoints (kind-22 pairs and kind
// 7/6/8 chains), offsetting their waypoints to the side a one-way road asks for.

#include <cstdint>

#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_waypoints.h"
#include "base/vector.h"
#include "world/object_handle.h"

// One end of a route: its position, its cell (none when not known) and a value the callers keep.
struct nav_route_endpoint {
  vector3 position;
  nav_handle cell = NAV_HANDLE_NONE;
  int32_t value = -1;
};

// A route record: start, then goal.
struct nav_route_record {
  nav_route_endpoint start;
  nav_route_endpoint goal;
};

// `nav_path_request.options`.
constexpr uint8_t NAV_REQUEST_NO_DETOUR_TEST = 0x01;
constexpr uint8_t NAV_REQUEST_ALLOW_DIRECT = 0x02;
constexpr uint8_t NAV_REQUEST_NO_GROUND_TEST = 0x04;
constexpr uint8_t NAV_REQUEST_ALLOW_OUTSIDE = 0x40;
// `nav_path_request.flags`.
constexpr uint8_t NAV_REQUEST_FLAG_NO_DETOUR_TEST = 0x01;
constexpr uint8_t NAV_REQUEST_FLAG_VEHICLE_MESH = 0x10;
constexpr uint8_t NAV_REQUEST_FLAG_ALLOW_ALL = 0x40;
constexpr uint8_t NAV_REQUEST_FLAG_ALLOW_CROSSABLE = 0x80;
// `nav_path_request.second_options`.
constexpr uint8_t NAV_REQUEST_CROWD_COST = 0x02;

struct nav_path_request {
  int32_t kind = 0;
  nav_route_record* route = nullptr;
  uint8_t options = 0;
  uint8_t flags = 0;
  uint8_t second_options = 0;
  uint8_t caller_bytes[3] = {};
  uint8_t start_at_navpoint = 0;
  uint8_t marker = 0;
  uint8_t spare = 0;
  object_handle start_navpoint = OBJECT_HANDLE_NONE;
};

enum nav_request_status : int32_t {
  NAV_REQUEST_DIRECT = 0,       // the two-point fallback (or nothing)
  NAV_REQUEST_FOUND = 1,        // a route
  NAV_REQUEST_NO_START = 3,     // no start cell, or the start navpoint is invalid or has no cell
  NAV_REQUEST_NO_GOAL = 4,      // no goal cell and no fallback, or no ground under the goal
  NAV_REQUEST_SAME_POINT = 5,   // the start and the goal are the same point
  NAV_REQUEST_GOAL_DETOUR = 6,  // the goal lies in a detour that does not hold the start
  NAV_REQUEST_FAILED = 8,       // the search failed or its node store is full
};

struct nav_path_result {
  nav_path_point* ring = nullptr;
  vector3 start;
  nav_cell* start_cell = nullptr;
  vector3 goal;
  nav_cell* goal_cell = nullptr;
  bool direct = false;
  int32_t status = NAV_REQUEST_DIRECT;
};

// The ground test's ray: from this far above the goal to as far below it.
constexpr float NAV_REQUEST_GROUND_REACH = 150.0f;
// Search within this distance of a point for the road a one-way offset follows.
constexpr float NAV_ONE_WAY_ROAD_RADIUS = 60.0f;
// Flags of the waypoints at the ends of a vehicle connection (fixed, link start).
constexpr uint16_t NAV_POINT_CONNECTION = NAV_POINT_FIXED | NAV_POINT_LINK_START;

void nav_route_endpoint_init(nav_route_endpoint* endpoint, const vector3& position, nav_handle cell);
// Fills a request: kind 2, the route record, the three option bytes from `option_bytes` (options,
// flags, second options), the caller bytes in the order given, the navpoint start; marker 1.
void nav_path_request_init(nav_path_request* request, const uint8_t* option_bytes, nav_route_record* route,
                           uint8_t caller_1, uint8_t caller_3, uint8_t caller_2, bool start_at_navpoint,
                           object_handle start_navpoint);
// Runs the request; the ring (null unless found or the fallback) and the status in `result`.
void nav_cell_path_request(nav_path_result* result, const nav_path_request& request);
// The ring from the start cell along the entry edges of the running search.
void nav_drive_path_build(const vector3& start, nav_cell* start_cell, nav_path_result* result);
// The sideways direction a one-way road between a and b asks for (zero when none applies).
vector3 road_one_way_side(const vector3& a, const vector3& b);
// The mesh kind and block policy a request's flags name.
nav_mesh_kind nav_path_request_mesh(const nav_path_request& request);
nav_block_policy nav_path_request_policy(const nav_path_request& request);
