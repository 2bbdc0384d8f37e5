#pragma once
// Questions other subsystems ask of the navpoint graph and the path builders: the nearest usable
// navpoint to a point, a route through several legs for the vehicle path builder, a random arrival
// point for reinforcements and a patrol path through a group's navpoints.

#include <cstdint>

#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_waypoints.h"
#include "base/vector.h"

class navpoint;
class object;

constexpr float NAV_NEAREST_NAVPOINT_REACH = 5.0f;
constexpr int NAV_NEAREST_NAVPOINT_CANDIDATES = 32;
constexpr float NAV_NEAREST_NAVPOINT_BELOW = 2.5f;  // the point may lie this far below the navpoint
constexpr float NAV_NEAREST_NAVPOINT_ABOVE = 3.0f;  // and this far above it
constexpr float NAV_NEAREST_NAVPOINT_SCORE = 100.0f;

// The nearest usable navpoint within 5 (kinds 10 and 13 to 17; 11 and 12 unless they have exactly
// one link) and the squared distance to its footprint (0 inside its radius); null for none.
navpoint* navpoint_find_nearest(const vector3& point, float* out_distance_squared);

// A multi-leg request: up to 10 points (more are cut), each with its cell and the flag bytes of
// the leg that starts there, and the option bytes of the legs' path requests.
constexpr int NAV_MULTI_LEG_POINTS_MAX = 10;
constexpr int NAV_MULTI_LEG_REQUEST_POINTS = 16;
// `nav_multi_leg_request.options[0]`, bit 4: the legs are searched over the mesh.
constexpr uint8_t NAV_MULTI_LEG_SEARCH = 0x10;
// Leg flag byte 1: bit 6 the list loops at its end, bit 7 it continues.
constexpr uint8_t NAV_LEG_END_LOOP = 0x40;
constexpr uint8_t NAV_LEG_END_CONTINUE = 0x80;
// Result codes beside the path request's statuses.
constexpr int32_t NAV_MULTI_LEG_OK = 1;
constexpr int32_t NAV_MULTI_LEG_TOO_FEW = 8;

struct nav_leg_point {
  vector3 position;
  nav_handle cell = NAV_HANDLE_NONE;
  uint8_t flags[2] = {};  // of the leg from this point: its smoothing options and end behaviour
  bool direct = false;    // the leg from this point is the two-point route
};

struct nav_multi_leg_request {
  int32_t count = 0;
  nav_leg_point points[NAV_MULTI_LEG_REQUEST_POINTS];
  uint8_t options[3] = {};    // the path request's options, flags and second options
  bool partial = false;       // a leg whose search fails keeps what was built before it
  uint8_t end_behaviour = 0;  // out: after the last leg (VEHICLE_PATH_END_*)
};

// The end behaviour of a vehicle waypoint list after a leg (0, 1 or 2).
constexpr uint8_t VEHICLE_PATH_END_STOP = 0;
constexpr uint8_t VEHICLE_PATH_END_CONTINUE = 1;
constexpr uint8_t VEHICLE_PATH_END_LOOP = 2;

// The joined legs' waypoints (the ring's head) or null with the code in `out_code`.
nav_path_point* nav_multi_leg_path(nav_multi_leg_request* request, int32_t* out_code);
// Smooths a leg with its option bytes (bit 0 of the second added) and answers its end behaviour.
uint8_t nav_path_leg_finish(nav_path_point** leg, const uint8_t* flags);

// A random point between the kind-5 navpoint outside the box nearest the target and its link
// farthest from the box; false (and the zero vector) when there is no such navpoint.
bool reinforcement_arrival_point(const vector3& box_min, const vector3& box_max, const vector3& target, vector3* out);

constexpr int NAV_PATROL_NAVPOINTS_MAX = 32;
// The navpoint route from the navpoint nearest `start` to the nearest of the object's attached
// navpoints of kinds 11 and 12 (a patrol or squad object); null when none qualifies. `mode`
// nonzero lets the search use restricted links.
nav_path_point* patrol_navpoint_path(const object* owner, const vector3& start, int mode);
