#include "ai/driving/drive_slots.h"

#include <algorithm>
#include <cmath>

#include "ai/driving/avoidance.h"
#include "ai/driving/drive_record.h"
#include "ai/driving/junctions.h"
#include "ai/driving/route_segments.h"
#include "ai/driving/speed_steering.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner_types.h"
#include "base/frame_timer.h"
#include "characters/npc.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/patrol.h"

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
namespace {

// The chase action of the rows: they are fixed, so its row is found once.
const ai_action* chase_action() {
  static const int row = ai_action_row_find("chase_target_in_vehicle_action");
  return row >= 0 && row < ai_actions().count ? ai_actions().actions[row] : nullptr;
}

}  // namespace

drive_context drive_driver_context(const vehicle* v) {
  drive_context c;
  npc* d = v ? npc_from_handle(v->driver_handle) : nullptr;
  const npc_ai_info* info = d ? d->ai_info : nullptr;
  if (!info) return c;
  // A chaser does not swerve from its target, nor from the vehicle the target sits in.
  const ai_action* step = info->planner.plan ? info->planner.plan->action : nullptr;
  if (step && step == chase_action()) {
    if (const human* t = drive_chase_target(d)) {
      c.keep[c.keep_count++] = t->handle;
      if (t->vehicle_handle != OBJECT_HANDLE_NONE) c.keep[c.keep_count++] = t->vehicle_handle;
    }
  }
  // A squad on the orders of an overriding patrol drives on through pedestrians.
  // MINIMAL: the activities subsystem: the vehicle rail's ride; no patrol is the one it tracks.
  if (ai_squad_kind(info) == ORDERS_KIND_PATROL) {
    const object_patrol* p = patrol_from_object(ai_squad_target(info));
    c.ignore_pedestrians = p && (p->patrol_flags & PATROL_OVERRIDE);
  }
  return c;
}

vector3 drive_slot_avoid_correct(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s,
                                 const vector3& previous_target) {
  if (v->subtype != VEHICLE_SUBTYPE_AUTOMOBILE && v->subtype != VEHICLE_SUBTYPE_FLYER) return r->steer_target;
  const drive_context c = drive_driver_context(v);
  return drive_avoid_obstacles(v, previous_target, c.keep_count ? c.keep : nullptr, c.keep_count, c.ignore_pedestrians,
                               s.is_tank);
}
void drive_slot_junction_update(vehicle* v, ai_drive_record*) { road_junction_update_vehicle(v); }
void drive_slot_junction_speed(vehicle* v, ai_drive_record*, float* limit, float* decel) {
  road_junction_speed_rule(v, limit, decel);
}
vector3 drive_slot_lane_offset(const ai_drive_record* r, const vector3& tangent) {
  return drive_lane_offset(r, tangent);
}
