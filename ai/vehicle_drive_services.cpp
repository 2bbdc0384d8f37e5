#include "ai/vehicle_drive_services.h"

#include "ai/driving/drive_record.h"
#include "ai/driving/drive_slots.h"
#include "ai/driving/route_nodes.h"
#include "vehicles/vehicle.h"
#include "world/spatial_index.h"

uint32_t vehicle_ai_request_planning_turn(vehicle* v) {
  if (!v) return OBJECT_HANDLE_NONE;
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
  route_request_init(request);
  drive_path_request path;
  path.start = v->position;
  path.destination = goal;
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

namespace {

// The nearest person or vehicle other than the car in a box ahead of it.
object_handle blocker_ahead(vehicle* v) {
  const vector3 centre = v->position + v->orientation.forward * (DRIVE_BLOCKER_AHEAD * 0.5f);
  const vector3 half{DRIVE_BLOCKER_AHEAD * 0.5f, 2.0f, DRIVE_BLOCKER_AHEAD * 0.5f};
  object* found[DRIVE_BLOCKER_QUERY_MAX];
  const int count =
      spatial_index_objects_in_box(centre - half, centre + half, 0xffffffffu, found, DRIVE_BLOCKER_QUERY_MAX);
  object_handle nearest = OBJECT_HANDLE_NONE;
  float nearest_ahead = DRIVE_BLOCKER_AHEAD + 2.0f;
  for (int i = 0; i < count; ++i) {
    object* o = found[i];
    if (!o || o == v || (o->type != OBJECT_TYPE_HUMAN && o->type != OBJECT_TYPE_VEHICLE)) continue;
    const vector3 to = o->position - v->position;
    const float ahead = vector3_dot(to, v->orientation.forward);
    const float side = vector3_dot(to, v->orientation.right);
    if (ahead > 0.0f && ahead <= nearest_ahead &&
        side * side <= 4.0f * DRIVE_BLOCKER_HALF_WIDTH * DRIVE_BLOCKER_HALF_WIDTH) {
      nearest = o->handle;
      nearest_ahead = ahead;
    }
  }
  return nearest;
}

}  // namespace

bool vehicle_ai_handle_stuck(vehicle* v) {
  if (!v) return false;
  ai_drive_record& r = v->ai_drive;
  if (r.mode == AI_DRIVE_MODE_ON && v->subtype != VEHICLE_SUBTYPE_FLYER) {
    float speed = 0.0f;
    if (!vehicle_get_forward_speed(v, &speed)) speed = vector3_dot(v->linear_velocity, v->orientation.forward);
    if (speed >= DRIVE_BLOCKED_SPEED) {
      r.slow_since = timestamp{};
    } else if (!timestamp_valid(r.slow_since)) {
      timestamp_set(r.slow_since, 0);
    } else if (timestamp_time_since(r.slow_since) >= DRIVE_BLOCKED_AFTER_MS &&
               (!timestamp_valid(r.blocked_timer) || timestamp_elapsed(r.blocked_timer))) {
      const object_handle blocker = blocker_ahead(v);
      if (blocker != OBJECT_HANDLE_NONE) {
        timestamp_set(r.blocked_timer, DRIVE_BLOCKED_MS);
        r.blockers[0] = blocker;
        r.blockers[1] = OBJECT_HANDLE_NONE;
        r.slow_since = timestamp{};
      }
    }
  }
  return drive_slot_stuck_update(v, &r);
}
