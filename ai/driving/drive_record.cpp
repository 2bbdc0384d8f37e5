/*
 * Runs the per-vehicle driving record of AI drivers through its life: reset, taking a route, the
 * driving step and release. ai_drive_step moves the route on, picks a steer target, narrows one
 * speed limit through several stages, turns it into pedals or flyer commands, and last corrects
 * the target for obstacles and steers again. The stages share the record, so their order matters:
 * flags set early in a step, such as the held flag, are read by the pedals later in it. Route
 * nodes are owned by the record and must be released before it is overwritten.
 */
#include "ai/driving/drive_record.h"

#include <algorithm>
#include <cmath>

#include "ai/driving/drive_slots.h"
#include "ai/driving/junctions.h"
#include "ai/driving/route_nodes.h"
#include "ai/driving/route_segments.h"
#include "ai/driving/speed_steering.h"
#include "base/matrix.h"
#include "base/profile_zone.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "physics/rigid_body.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/flyer/flyer.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_mover_navpoint.h"

namespace {

// A target closer than this on the horizontal plane gives no dependable direction, so the rail
// step keeps the old heading.
constexpr float RAIL_TURN_MIN = 0.1f;
constexpr float TURN_SPEED_SHARE = 0.5f;
constexpr float REVERSE_ACCELERATOR = -0.75f;

// The driving modes' leave hooks: neither does anything.
void leave_off(ai_drive_record*) {}
void leave_on(ai_drive_record*) {}
using mode_leave = void (*)(ai_drive_record*);
// Indexed by the mode being left; ai_drive_set_mode checks that it is 0 or 1 before looking it up.
constexpr mode_leave MODE_LEAVE[2] = {leave_off, leave_on};

// Unset is not the same as elapsed: the checks here ask timestamp_valid first, so a cleared timer
// reads as nothing under way.
void timers_unset(ai_drive_record* r) {
  for (timestamp* t : {&r->backup_since, &r->stuck_since, &r->stuck_aux_timer, &r->contact_timer, &r->push_boost_timer,
                       &r->shove_timer, &r->swerve_timer, &r->swerve_rebound_timer, &r->action_timer, &r->yield_until})
    *t = timestamp{};
}

bool is_car(const vehicle* v) { return v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE; }
bool is_flyer(const vehicle* v) { return v->subtype == VEHICLE_SUBTYPE_FLYER; }

// An unset time means no change of driver, so validity is tested before expiry.
bool change_timer_runs(const vehicle* v) {
  return timestamp_valid(v->driver_left_time) && !timestamp_elapsed(v->driver_left_time);
}

// The controls are released: an automobile's default input, a flyer's AI control cleared and its
// running engine stopped.
void controls_release(vehicle* v) {
  if (is_car(v)) {
    automobile_update_default_input(automobile_from_handle(v->handle));
  } else if (flyer* f = is_flyer(v) ? flyer_from_handle(v->handle) : nullptr) {
    flyer_reset_driver_input(f);
    if (v->veh_flags & VEH_F_ENGINE_RUNNING) v->stop_engine(false, false);
  }
}

// Ends or rebounds a swerve. A lane shift of 1.0 becomes -0.5 when the rebound timer runs out,
// then 0 when the swerve timer does. Clearing the rebound timer makes the flip happen once;
// without that the shift would halve and change sign on every step.
void swerve_decay(ai_drive_record* r) {
  if (!timestamp_valid(r->swerve_timer)) return;
  if (timestamp_elapsed(r->swerve_timer)) {
    r->drive_flags &= static_cast<uint8_t>(~AI_DRIVE_SWERVE);
    r->lane_shift = 0.0f;
    r->swerve_timer = timestamp{};
    r->swerve_rebound_timer = timestamp{};
  } else if (timestamp_valid(r->swerve_rebound_timer) && timestamp_elapsed(r->swerve_rebound_timer)) {
    r->swerve_rebound_timer = timestamp{};
    r->lane_shift *= -0.5f;
  }
}

// Three exclusive cases set the pedals: a turning manoeuvre, the first part of a swerve, and
// ordinary driving. Stop and hold requests are looked at only in the last one.
void car_pedals(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s, float limit, float decel) {
  const object_handle h = v->handle;
  automobile_set_handbrake(h, false);
  if (r->manoeuvre_flags & AI_MANOEUVRE_TURNING) {
    // A curvature of zero or less is replaced by 1, which keeps the division below defined.
    const float turn = r->turn_curvature > 0.0f ? r->turn_curvature : 1.0f;
    // The speed at which the turn uses half the radial acceleration: with 4 and a curvature of 0.1
    // it is sqrt(4 x 0.5 / 0.1), about 4.5.
    const float manoeuvre = std::sqrt(r->radial_accel * TURN_SPEED_SHARE / turn);
    if (r->manoeuvre_flags & AI_MANOEUVRE_TURN_SLOWING) {
      // Slow enough in either direction: the turn passes to its forward leg, and the test below
      // sees the new flag in this same call, so no step goes by without pedals.
      if (std::fabs(s.speed) <= manoeuvre) {
        r->control_flags &= static_cast<uint8_t>(~AI_CONTROL_TURN_REVERSE);
        r->manoeuvre_flags =
            static_cast<uint8_t>((r->manoeuvre_flags & ~AI_MANOEUVRE_TURN_SLOWING) | AI_MANOEUVRE_TURN_FORWARD);
      } else {
        automobile_set_throttle(h, 0.0f);
        automobile_set_brake(h, AI_DRIVE_HOLD_BRAKE);
      }
    }
    if (r->manoeuvre_flags & AI_MANOEUVRE_TURN_FORWARD) {
      drive_slot_pedals(v, r, s, manoeuvre, 0.0f);
    } else if (r->control_flags & AI_CONTROL_TURN_REVERSE) {
      automobile_set_brake(h, 0.0f);
      automobile_set_throttle(h, REVERSE_ACCELERATOR);
    }
  } else if (timestamp_valid(r->swerve_timer) && timestamp_valid(r->swerve_rebound_timer)) {
    // Lasts until swerve_decay clears the rebound timer; the rest of the swerve drives with the
    // ordinary pedals.
    automobile_set_throttle(h, AI_DRIVE_ROLL_ACCELERATOR);
    automobile_set_brake(h, 0.0f);
  } else {
    // The ordinary pedals are set first and the cases below overwrite them, so a vehicle neither
    // stopping nor held keeps these values.
    drive_slot_pedals(v, r, s, limit, decel);
    // The share of the braking ability that the stop needs. A needed 7 out of 10 gives 0.7 and
    // brakes directly with 0.7; 5 out of 10 gives 0.5 and only drives towards the stop speed. A
    // zero brake_decel counts as 0.
    const float ratio = r->brake_decel > 0.0f ? r->stop_decel / r->brake_decel : 0.0f;
    if (r->drive_flags & AI_DRIVE_STOPPING) {
      if (ratio > 0.6f) {
        automobile_set_throttle(h, AI_DRIVE_ROLL_ACCELERATOR);
        automobile_set_brake(h, ratio);
      } else {
        drive_slot_pedals(v, r, s, r->stop_speed, 0.0f);
      }
    } else if (r->drive_flags & AI_DRIVE_HELD) {
      automobile_set_throttle(h, AI_DRIVE_ROLL_ACCELERATOR);
      automobile_set_brake(h, AI_DRIVE_HOLD_BRAKE);
    }
  }
  // Read back after all cases, so the record holds what was really applied, whichever branch set
  // it.
  r->last_accelerator = automobile_throttle_input(h);
  r->last_steering = automobile_steering_position(automobile_from_handle(h));
  r->last_speed = s.speed;
}

// Sends limit and target together, so it has to be called again whenever the steer target changes.
void flyer_speed(vehicle* v, ai_drive_record* r, float limit) {
  if (flyer* f = flyer_from_handle(v->handle)) {
    flyer_set_max_speed(f, limit);
    flyer_set_goto(f, r->steer_target, false);
  }
  r->desired_speed = limit;
}

}  // namespace

void ai_drive_reset(vehicle* v) {
  if (!v) return;
  ai_drive_record& r = v->ai_drive;
  // Junction, route and boost are undone while the old record still holds their data; the
  // assignment of the fresh record below would lose it.
  road_junction_leave(v);
  ai_drive_clear_route(&r);
  // A boost of the old record leaves the vehicle's push strength as it was before it.
  drive_push_boost_take_back(v);
  // The vehicle classes' values stay; the driving record starts afresh.
  ai_drive_record fresh;
  fresh.initial_speed = r.initial_speed;
  fresh.height = r.height;
  fresh.npc_use_time = r.npc_use_time;
  fresh.npc_use_time2 = r.npc_use_time2;
  fresh.wheelbase = r.wheelbase;
  fresh.max_curvature = r.max_curvature;
  fresh.min_turn_curvature = r.min_turn_curvature;
  fresh.turn_curvature = r.turn_curvature;
  r = fresh;
  r.own_handle = v->handle;
  // Without vehicle info the braking and radial values stay at the fresh record's defaults.
  if (v->info) {
    r.brake_decel = r.default_brake_decel = r.max_braking_decel = v->info->ai_max_braking_decel;
    r.radial_accel = r.default_radial_accel = r.max_radial_accel = v->info->ai_max_radial_accel;
  }
  for (int i = 0; i < AVOID_OBSTACLES; ++i) {
    r.probe.obstacle_handles[i] = OBJECT_HANDLE_NONE;
    r.probe.obstacle_until[i] = timestamp{};
  }
  timestamp_set(r.repath_timer, 0);
  timers_unset(&r);
  r.shove_count = 0;
  // The record is already fresh here, so previous_mode receives the fresh record's mode, not the
  // one driven before the reset.
  ai_drive_set_mode(&r, AI_DRIVE_MODE_OFF);
  timestamp_set(r.reset_delay, AI_DRIVE_RESET_DELAY_MS);
  route_request_init(&r.request);
  r.flyer_height = r.flyer_cruise_height = AI_DRIVE_FLYER_HEIGHT;
  r.plan_failures = 0;
  r.junction_index = -1;
  r.failed_route_count = r.failed_route_newest = 0;
}

// The leave hook runs only on a real change, but the held and swerve flags are dropped even when
// the same mode is set again.
void ai_drive_set_mode(ai_drive_record* record, int32_t mode) {
  if (!record) return;
  if (mode != record->mode && record->mode >= 0 && record->mode < 2) MODE_LEAVE[record->mode](record);
  record->drive_flags &= static_cast<uint8_t>(~(AI_DRIVE_HELD | AI_DRIVE_SWERVE));
  record->previous_mode = record->mode;
  record->mode = mode;
}

// Leaves the segments alone; a caller that wants the vehicle to have no way left clears those too,
// as ai_drive_housekeeping does.
void ai_drive_clear_route(ai_drive_record* record) {
  if (!record) return;
  route_node_list_release(&record->route_nodes);
  route_request_init(&record->request);
}

void ai_drive_release(vehicle* v) {
  if (!v) return;
  route_node_list_release(&v->ai_drive.route_nodes);
  road_junction_leave(v);
}

// Takes over the list. Its first two nodes go to the segments and the rest stay queued: of five
// nodes, three remain in route_nodes. A null list changes nothing, so the old route survives.
void ai_drive_set_route(ai_drive_record* record, route_node* list) {
  if (!record || !list) return;
  route_node_list_release(&record->route_nodes);
  drive_segments_clear(&record->segments);
  for (int i = 0; i < 2 && list; ++i) {
    route_node* node = list;
    // Moves the list head on, so the next pass takes the following node and a one-node list ends
    // the loop.
    route_node_release(node, &list);
    drive_segment_append(&record->segments, node, false, true);
  }
  record->route_nodes = list;
}

// Only ever lowers the speed: 20 under a cap of 12 becomes 12, while 8 stays 8. Outside the
// driving mode it is left untouched.
void ai_drive_apply_speed_cap(const ai_drive_record* record, float* speed, float*) {
  if (!record || record->mode != AI_DRIVE_MODE_ON || !speed) return;
  const float cap = (record->drive_flags & AI_DRIVE_CAP_ON) ? record->speed_cap : AI_DRIVE_NO_CAP;
  *speed = std::min(*speed, cap);
}

bool ai_drive_is_backing_up(const ai_drive_record* record) {
  return record && timestamp_valid(record->backup_since) &&
         timestamp_time_since(record->backup_since) < AI_DRIVE_BACKUP_MS;
}

bool ai_drive_yielding(const ai_drive_record* record) {
  return record && timestamp_valid(record->yield_until) && !timestamp_elapsed(record->yield_until);
}

// Zero or a negative value lifts the cap instead of stopping the vehicle. A locked request keeps
// the cap it has.
void vehicle_ai_set_max_speed(vehicle* v, float value) {
  if (!v || (v->ai_drive.request_flags & AI_REQUEST_LOCKED)) return;
  if (value > 0.0f) {
    v->ai_drive.drive_flags |= AI_DRIVE_CAP_ON;
    v->ai_drive.speed_cap = value;
  } else {
    v->ai_drive.drive_flags &= static_cast<uint8_t>(~AI_DRIVE_CAP_ON);
    v->ai_drive.speed_cap = 0.0f;
  }
}

// A driver change under way counts as having no driver, even if the driver handle still names a
// living human.
bool ai_drive_has_living_driver(const vehicle* v) {
  human* driver = v ? human_from_handle(v->driver_handle) : nullptr;
  return driver && !driver->is_dead() && !change_timer_runs(v);
}

void ai_drive_housekeeping(vehicle* v) {
  const profile_zone zone("ai_drive_housekeeping");
  if (!v || (!is_car(v) && !is_flyer(v))) return;
  ai_drive_record& r = v->ai_drive;
  drive_slot_turn_leg_check(v, &r);
  if (!ai_drive_has_living_driver(v)) {
    // Noted before the clearing below, which would make it false.
    const bool had_route = r.route_nodes || (r.segments.list_flags & DRIVE_SEGMENTS_VALID);
    ai_drive_clear_route(&r);
    drive_segments_clear(&r.segments);
    if (had_route || r.mode != AI_DRIVE_MODE_OFF) controls_release(v);
  }
  // Back to the defaults on every call, so a changed value lasts only until the next housekeeping.
  r.brake_decel = r.default_brake_decel;
  r.radial_accel = r.default_radial_accel;
  // The boost stays while the vehicle keeps to its road's band.
  if (r.push_boost > 0.0f && !drive_push_boost_holds(v)) drive_push_boost_end(v);
  drive_slot_junction_update(v, &r);
}

void vehicle_hit_swerve(vehicle* v) {
  if (!v) return;
  ai_drive_record& r = v->ai_drive;
  // A hit during a swerve does not restart it, so the timers and the shift of the first hit run
  // out undisturbed.
  if (r.mode == AI_DRIVE_MODE_OFF || (r.request_flags & AI_REQUEST_NO_SWERVE) || (r.drive_flags & AI_DRIVE_SWERVE))
    return;
  // A car on a building's lane keeps to it.
  if (vehicle_find_mover_navpoint(v, nullptr)) return;
  r.drive_flags |= AI_DRIVE_SWERVE;
  timestamp_set(r.swerve_timer, AI_DRIVE_SWERVE_MS);
  timestamp_set(r.swerve_rebound_timer, AI_DRIVE_SWERVE_REBOUND_MS);
  // The size is drawn first and the side by a second draw, so the shift never falls below the
  // minimum on either side.
  r.lane_shift = random_float_range(AI_DRIVE_SWERVE_MIN, AI_DRIVE_SWERVE_MAX);
  if (random_unit_float() > 0.5f) r.lane_shift = -r.lane_shift;
}

// Moves the vehicle by placing it, not by forces. Without a current segment or a living driver the
// speed is 0 and it stays put, though it may still turn to the target.
float ai_drive_rail_step(vehicle* v, ai_drive_record* r, float frame_time) {
  int remaining = 0;
  const drive_segment* current = drive_segments_current(&r->segments, &remaining);
  float speed = 0.0f;
  if (current && ai_drive_has_living_driver(v)) {
    speed = (r->drive_flags & AI_DRIVE_CAP_ON) ? r->speed_cap : current->speed_limit;
    speed = std::clamp(speed * AI_DRIVE_RAIL_SHARE, 0.0f, AI_DRIVE_RAIL_MAX_SPEED);
  }
  // The step is speed x frame time (1/30 s frames give the speed x 1/30 of a fixed-rate game).
  const float step = speed * std::max(frame_time, 0.0f);
  const vector3 to = r->steer_target - v->position;
  const float distance = vector3_length(to);
  // Lands exactly on the target when the step would overshoot. At speed 9 and 1/30 s the step is
  // 0.3, so a target 6 away is approached by a twentieth of the offset. The test for a positive
  // distance avoids dividing by zero.
  const vector3 position = distance >= step && distance > 0.0f ? v->position + to * (step / distance) : r->steer_target;
  matrix33 orientation = v->orientation;
  const vector3 flat{to.x, 0.0f, to.z};
  if (vector3_length(flat) >= RAIL_TURN_MIN) matrix33_from_forward(orientation, vector3_normalized_safe(flat));
  v->set_transform(position, orientation, true);
  // The transform already holds the whole movement; leftover velocity would let the physics move
  // the body further.
  if (v->body != BODY_NONE) {
    physkit_body_set_linear_velocity(v->body, {});
    physkit_body_set_angular_velocity(v->body, {});
  }
  return speed;
}

void ai_drive_step(vehicle* v, float frame_time) {
  if (!v) return;
  ai_drive_record& r = v->ai_drive;
  vehicle_drive_state s;
  s.request = 0xffffffffu;
  if (!vehicle_get_drive_state(v->handle, &s)) return;
  // Whether the car stands on a lane of navpoints on a building, asked every step.
  if (vehicle_find_mover_navpoint(v, nullptr))
    r.request.flags |= ROUTE_ON_MOVER_LANE;
  else
    r.request.flags &= static_cast<uint16_t>(~ROUTE_ON_MOVER_LANE);
  r.control_flags &= static_cast<uint8_t>(~AI_CONTROL_PIVOT);
  // Progress is made even with the mode off, and the segment is asked for only afterwards, since
  // progress may have used up the last one.
  const bool valid = ai_drive_route_progress(&r, s) && drive_segments_current(&r.segments, nullptr);
  if (!valid) {
    // The route is used up: a car stops instead of rolling on under its last throttle.
    drive_apply_stop(v);
    ai_drive_set_mode(&r, AI_DRIVE_MODE_OFF);
    return;
  }
  if (r.mode == AI_DRIVE_MODE_OFF) return;
  swerve_decay(&r);
  drive_slot_steer_target(v, &r, s);
  // MINIMAL: the activities subsystem: the vehicle rail's kinematic drive; no vehicle rides it.
  drive_slot_steering(v, &r, s);
  float limit = 0.0f, decel = 0.0f;
  drive_slot_speed_plan(v, &r, s, &limit, &decel);
  // Set or cleared afresh each step, so a hold caused by yielding ends by itself once the yield
  // time has passed.
  if ((r.drive_flags & AI_DRIVE_CAP_ON) && r.speed_cap == 0.0f)
    r.drive_flags |= AI_DRIVE_HELD;
  else
    r.drive_flags &= static_cast<uint8_t>(~AI_DRIVE_HELD);
  ai_drive_apply_speed_cap(&r, &limit, &decel);
  drive_slot_junction_speed(v, &r, &limit, &decel);
  // A driver yielding to someone (a person on its road, a car at a junction) waits for its yield
  // time: it stops and holds the brake.
  if (ai_drive_yielding(&r)) {
    limit = 0.0f;
    r.drive_flags |= AI_DRIVE_HELD;
  }
  // Comes after the yield, so it also raises a yielding vehicle's zero limit. The held flag stays
  // set, and a car in ordinary driving still brakes on it.
  if ((r.request_flags & AI_REQUEST_LOCKED) && limit < AI_DRIVE_LOCKED_MIN_SPEED) limit = AI_DRIVE_LOCKED_MIN_SPEED;
  if (is_car(v)) car_pedals(v, &r, s, limit, decel);
  if (is_flyer(v)) flyer_speed(v, &r, limit);
  const vector3 previous_target = r.steer_target;
  // About 15 degrees in radians; with the margin of 0.3 these are the figures behind
  // AVOID_PROBE_HALF_WIDTH.
  r.probe.half_width_angle = 0.2617950f;
  r.probe.margin = 0.3f;
  drive_slot_avoid_probe(v, &r, s);
  // The flag was cleared at the start of the step, so it was set during this one; the target and
  // steering found above then stand uncorrected.
  if (r.control_flags & AI_CONTROL_PIVOT) return;
  r.steer_target = drive_slot_avoid_correct(v, &r, s, previous_target);
  // The first steering used the uncorrected target, so it is worked out again; the flyer's goto is
  // resent for the same reason.
  drive_slot_steering(v, &r, s);
  if (is_flyer(v)) flyer_speed(v, &r, limit);
  (void)frame_time;
}
