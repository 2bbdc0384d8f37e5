#pragma once
// The services of the AI driving layer a non-player driver's drive calls, under the names its
// callers use: the planning turn, the failed-route memory, the route search of kind 2, a route
// through points and following the route.

#include <cstdint>

#include "base/vector.h"

class vehicle;
struct ai_drive_record;
struct failed_route;
struct route_node;
struct route_request;

// The vehicle whose planning turn it is after the vehicle joined the queue (at most 24 wait; one
// vehicle plans at a time).
uint32_t vehicle_ai_request_planning_turn(vehicle* v);
const failed_route* vehicle_ai_find_failed_route(const ai_drive_record* record, const vector3& start,
                                                 const vector3& goal);
void vehicle_ai_remember_failed_route(ai_drive_record* record, const vector3& start, const vector3& goal, int32_t kind);
// The route search of the navigation (kind 2), the driving layer's road-or-mesh plan: a route, or
// null with the search's status in `status` (3 unreachable, 4 and others failures).
route_node* vehicle_ai_search_route(vehicle* v, const vector3& goal, const int32_t* cells, bool use_road,
                                    route_request* request, int32_t* status);
// A route through the points (at most 13), or null.
route_node* vehicle_ai_path_from_points(route_request* request, const vector3* points, int count);
// Steers the vehicle along its route (the driving layer's drive step).
void vehicle_ai_follow_route(vehicle* v);
