#pragma once
// The control laws the drive step and the housekeeping call: the steer target, steering, the speed
// plan, the pedals, stuck recovery, the turning-round legs, obstacle avoidance and the junction
// rules.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class vehicle;
struct ai_drive_record;
struct vehicle_drive_state;

constexpr float DRIVE_CRUISE_SPEED = 10.0f;
constexpr float DRIVE_STEER_LOOKAHEAD = 8.0f;

void drive_slot_steer_target(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s);
void drive_slot_steering(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s);
// The corner speed limit and the braking deceleration of this frame.
void drive_slot_speed_plan(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s, float* limit, float* decel);
// Accelerator and brake toward the steer target at `speed` with braking deceleration `decel`.
void drive_slot_pedals(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s, float speed, float decel);
bool drive_slot_stuck_update(vehicle* v, ai_drive_record* r);
void drive_slot_turn_leg_check(vehicle* v, ai_drive_record* r);
void drive_slot_avoid_probe(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s);
// What the driver's action and orders tell avoidance: objects it does not avoid (a chaser's target
// and the target's vehicle) and whether it keeps clear of pedestrians.
struct drive_context {
  object_handle keep[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  int keep_count = 0;
  bool ignore_pedestrians = false;
};
drive_context drive_driver_context(const vehicle* v);
// The chase target of a chasing driver (the chase actions answer: ai/vehicle_actions/chase.cpp).
human* drive_chase_target(const npc* n);
// The steer target after avoidance, with the driver's context.
vector3 drive_slot_avoid_correct(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s,
                                 const vector3& previous_target);
void drive_slot_junction_update(vehicle* v, ai_drive_record* r);
// The junction rule may lower the speed limit and raise the braking deceleration.
void drive_slot_junction_speed(vehicle* v, ai_drive_record* r, float* limit, float* decel);
// The route's sideways lane offset at a point ahead, along its tangent.
vector3 drive_slot_lane_offset(const ai_drive_record* r, const vector3& tangent);
