#pragma once
// The services of the AI driving layer a non-player driver's drive calls, under the names its
// callers use: the planning turn, the failed-route memory, the route search of kind 2, a route
// through points, following the route and the stuck and blocked handling.

#include <cstdint>

#include "base/vector.h"

class vehicle;
struct ai_drive_record;
struct failed_route;
struct route_node;
struct route_request;

constexpr float DRIVE_BLOCKED_SPEED = 1.0f;       // slower than this while driving counts as held up
constexpr int32_t DRIVE_BLOCKED_AFTER_MS = 1500;  // held up this long: the car is blocked
constexpr int32_t DRIVE_BLOCKED_MS = 5000;        // how long a blocked car waits for its blocker
// The box ahead of the car that names the blocker: as far as a driver waits for the player (a
// car that stopped for someone names who holds it up).
constexpr float DRIVE_BLOCKER_AHEAD = 20.0f;
constexpr float DRIVE_BLOCKER_HALF_WIDTH = 1.5f;
constexpr int DRIVE_BLOCKER_QUERY_MAX = 16;

// The vehicle whose planning turn it is after the vehicle joined the queue (at most 24 wait; one
// vehicle plans at a time).
uint32_t vehicle_ai_request_planning_turn(vehicle* v);
const failed_route* vehicle_ai_find_failed_route(const ai_drive_record* record, const vector3& start,
                                                 const vector3& goal);
void vehicle_ai_remember_failed_route(ai_drive_record* record, const vector3& start, const vector3& goal, int32_t kind);
// MINIMAL: the route search of the navigation (kind 2) is the driving layer's road-or-mesh plan:
// a route, or null with the search's status in `status` (3 unreachable, 4 and others failures).
route_node* vehicle_ai_search_route(vehicle* v, const vector3& goal, const int32_t* cells, bool use_road,
                                    route_request* request, int32_t* status);
// A route through the points (at most 13), or null.
route_node* vehicle_ai_path_from_points(route_request* request, const vector3* points, int count);
// Steers the vehicle along its route (the driving layer's drive step).
void vehicle_ai_follow_route(vehicle* v);
// MINIMAL: the full stuck handling is the driving layer's backing up; on top of it a driving car
// slower than 1 m/s for 1500 ms is blocked: its blocked timer runs 5000 ms and the first object in
// a box 6 m ahead of it is named its blocker. True when the handling took the car this frame.
bool vehicle_ai_handle_stuck(vehicle* v);
