#include "ai/driving/drive_slots.h"

#include <algorithm>
#include <cmath>

#include "ai/driving/avoidance.h"
#include "ai/driving/drive_record.h"
#include "ai/driving/junctions.h"
#include "ai/driving/route_segments.h"
#include "ai/driving/speed_steering.h"
#include "base/frame_timer.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/vehicle.h"

// The control laws of the speed and steering code.
void drive_slot_steer_target(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s) {
  drive_compute_steer_target(v, r, s);
}

void drive_slot_steering(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s) {
  drive_apply_steering(v, r, s, frame_time_step());
}

void drive_slot_speed_plan(vehicle*, ai_drive_record* r, const vehicle_drive_state& s, float* limit, float* decel) {
  drive_plan_speed(r, s.speed, limit, decel);
}

void drive_slot_pedals(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s, float speed, float decel) {
  drive_apply_pedals(v, r, s, speed, decel);
}

bool drive_slot_stuck_update(vehicle* v, ai_drive_record*) { return ai_drive_stuck_update(v); }
void drive_slot_turn_leg_check(vehicle* v, ai_drive_record*) { drive_turn_leg_update(v); }
// The probe box is built by the scan inside the correction, at its own interval.
void drive_slot_avoid_probe(vehicle*, ai_drive_record*, const vehicle_drive_state&) {}
vector3 drive_slot_avoid_correct(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s,
                                 const vector3& previous_target) {
  if (v->subtype != VEHICLE_SUBTYPE_AUTOMOBILE && v->subtype != VEHICLE_SUBTYPE_FLYER) return r->steer_target;
  return drive_avoid_obstacles(v, previous_target, nullptr, 0, false, s.is_tank);
}
void drive_slot_junction_update(vehicle* v, ai_drive_record*) { road_junction_update_vehicle(v); }
void drive_slot_junction_speed(vehicle* v, ai_drive_record*, float* limit, float* decel) {
  road_junction_speed_rule(v, limit, decel);
}
vector3 drive_slot_lane_offset(const ai_drive_record* r, const vector3& tangent) {
  return drive_lane_offset(r, tangent);
}
