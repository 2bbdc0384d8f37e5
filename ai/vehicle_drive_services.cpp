/*
 * Thin adapters that pass a vehicle's planning turn, failed-route memory, route search and driving
 * step on to the driving layer. They keep no state of their own: queue, memory and plans live
 * behind the calls, and results come back through the return value or the caller's request.
 */
#include "ai/vehicle_drive_services.h"

#include "ai/driving/drive_record.h"
#include "ai/driving/route_nodes.h"
#include "vehicles/vehicle.h"

uint32_t vehicle_ai_request_planning_turn(vehicle* v) {
  if (!v) return OBJECT_HANDLE_NONE;
  // Joining comes before reading the head. The result is a handle, not a yes or no: it is v's turn
  // only when it equals v->handle.
  path_turn_queue_join(v->handle, 0);
  return path_turn_queue_head();
}

const failed_route* vehicle_ai_find_failed_route(const ai_drive_record* record, const vector3& start,
                                                 const vector3& goal) {
  return failed_route_find(record, start, goal);
}

void vehicle_ai_remember_failed_route(ai_drive_record* record, const vector3& start, const vector3& goal,
                                      int32_t kind) {
  failed_route_note(record, start, goal, kind);
}

route_node* vehicle_ai_search_route(vehicle* v, const vector3& goal, const int32_t* cells, bool use_road,
                                    route_request* request, int32_t* status) {
  // The request is initialised on every call and carries the outcome back, so status can be read
  // only after planning. v, request and status must not be null.
  route_request_init(request);
  drive_path_request path;
  path.start = v->position;
  path.destination = goal;
  // Null cells leave the path's own default destination cells in place.
  if (cells) {
    path.destination_cells[0] = cells[0];
    path.destination_cells[1] = cells[1];
  }
  path.use_roads = use_road ? 1 : 0;
  route_node* route = ai_drive_plan_route(&v->ai_drive, &path, request);
  *status = request->result;
  return route;
}

route_node* vehicle_ai_path_from_points(route_request* request, const vector3* points, int count) {
  return ai_drive_route_from_points(request, points, count);
}

void vehicle_ai_follow_route(vehicle* v) { ai_drive_step(v, 0.0f); }
