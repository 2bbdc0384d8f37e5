/*
 * Moves a turret's gun by choosing target angles and stepping the rig's yaw and pitch toward them.
 * Each step takes its target from autofire, from the return to rest or from the aim point, in that
 * order, then limits the speed, clamps to the turret's limits and updates the turning sound.
 * Player input takes another path and drives the rig with rates. Attaching an operator cancels a
 * pending return and detaching one may start it, and both pass the change on to weapons, motors
 * and chained turrets.
 */
#include "weapons/turret_aim.h"

#include <algorithm>
#include <cmath>

#include "base/frame_timer.h"
#include "base/math_scalar.h"
#include "camera/controls/control_actions.h"
#include "camera/controls/control_presets.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_names.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_movement.h"
#include "characters/human_services.h"
#include "characters/player.h"
#include "physics/rigid_body.h"
#include "services/audio_services.h"
#include "weapons/turret.h"
#include "weapons/turret_rig.h"
#include "weapons/turret_state.h"
#include "weapons/turret_table.h"
#include "weapons/vehicle_services.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "weapons/weapon_tweaks.h"
#include "world/world.h"

namespace {

constexpr float TWO_PI_F = 6.2831853f;
constexpr float FAST_THRESHOLD_TURNING = 0.2f;
constexpr float FAST_THRESHOLD = 0.5f;
constexpr float FAST_FACTOR = 1.5f;
constexpr float FASTER_FACTOR = 1.3f;
constexpr float MIN_JETTER_RETURN = 2.2f;
constexpr float EASE_LOW = 0.1f;
constexpr float RESYNC = 0.2f;
constexpr float STICK_FULL = 0.97f;
// Mouse movement arrives per frame, so it is scaled by this time over the real frame time to
// become a rate. A frame of 0.0165 s doubles the rate for half the time, and the same movement
// turns the gun equally far at either frame rate.
constexpr float MOUSE_FRAME = 0.033f;
constexpr float MOUSE_YAW = 0.7f * 0.09f;
constexpr float MOUSE_PITCH = 0.09f * 0.8f * 0.688889f;
// Keeps the division by the frame time finite when a step takes no time.
constexpr float MIN_FRAME = 0.001f;
constexpr float DEGREES = 0.017453f;
constexpr float SOUND_STOP_SHARE = 0.75f;
// These are positions along the ring of pitch pairs: pair 1 faces front and pair 3 rear, and pair
// 5 closes the ring on the left side.
constexpr float SPLINE_FRONT = 1.0f;
constexpr float SPLINE_LEFT = 5.0f;
constexpr float SPLINE_REAR = 3.0f;

float wrap(float angle) { return angle_wrap(angle, -PI); }

human* operator_of(const turret* t) {
  return t->operator_handle == OBJECT_HANDLE_NONE ? nullptr : human_from_handle(t->operator_handle);
}

bool is_player(const object* obj) { return obj && obj->subtype == OBJECT_SUBTYPE_PLAYER; }

// A player operator stands in the turret's ready pose.
constexpr const char* OPERATOR_BASE_STATE = "turret ready";
constexpr float OPERATOR_BASE_BLEND = 0.3f;

// Yaw and pitch of a direction in the turret's frame; pitch positive upward.
void angles_of(const turret* t, const vector3& direction, float* yaw, float* pitch) {
  // In the turret's own frame yaw 0 is straight ahead and a direction along local +x gives about
  // 1.571. The clamp below guards asin against a component that rounding pushed just past 1, which
  // would give NaN.
  const vector3 local = vector3_unrotated(vector3_normalized_safe(direction), t->orientation);
  *yaw = std::atan2(local.x, local.z);
  *pitch = std::asin(std::clamp(local.y, -1.0f, 1.0f));
}

// The angle between the base's and the middle's forward axes, signed by the side.
float middle_yaw(turret* t) {
  vector3 p;
  matrix33 base, middle;
  turret_rig_get_tag_transform(t, TURRET_TAG_BASE, &p, &base);
  turret_rig_part_transform(t, 1, &p, &middle);
  // acos yields only 0 to pi and cannot tell left from right, so the sign comes from the base's
  // right axis: a middle turned 30 degrees to the left gives minus 30 degrees, in radians.
  const float angle = std::acos(std::clamp(vector3_dot(base.forward, middle.forward), -1.0f, 1.0f));
  return vector3_dot(middle.forward, base.right) < 0.0f ? -angle : angle;
}

// One axis of the return to rest: the target moves toward 0 by at most the step.
float return_axis(float value, float step, bool ease) {
  // Returning the value unchanged is the signal that this axis is done; return_targets compares
  // for equality to see it.
  if (std::fabs(value) < TURRET_RETURN_STOP) return value;
  if (ease) {
    // The step shrinks linearly from full size at TURRET_RETURN_EASE to a tenth at
    // TURRET_RETURN_STOP. Halfway between them it is 0.1 + 0.9 * 0.5 = 0.55 of the full step.
    const float f = (std::fabs(value) - TURRET_RETURN_STOP) / (TURRET_RETURN_EASE - TURRET_RETURN_STOP);
    step *= EASE_LOW + (1.0f - EASE_LOW) * std::clamp(f, 0.0f, 1.0f);
  }
  // The clamp prevents overshoot: with a step of 0.1, a value of 0.5 becomes 0.4, while one of
  // 0.05 becomes exactly 0.
  return value - std::clamp(value, -step, step);
}

// The return to rest's targets; false when it has ended (the timer cleared).
void return_targets(turret* t, float frame_time, float* yaw, float* pitch) {
  turret_rig* rig = turret_rig_of(t);
  *yaw = rig->yaw;
  *pitch = rig->pitch;
  // When time runs out, the yaw target becomes the direction the middle part really points in, so
  // the gun stops turning home.
  if (timestamp_elapsed(t->return_timer)) {
    t->return_timer = timestamp{};
    *yaw = middle_yaw(t);
    *pitch = 0.0f;
    return;
  }
  object* vehicle = turret_get_vehicle(t);
  const bool jetter = vehicle && weapons_vehicle_services_get().is_min_jetter(vehicle);
  const float step = frame_time * (jetter ? MIN_JETTER_RETURN : TURRET_RETURN_SPEED);
  // An axis whose flag forbids the return keeps its present angle as the target and so counts as
  // finished in the comparison below.
  if (!(t->info->flags & TURRET_DONT_AUTO_RETURN_HORIZONTAL)) {
    *yaw = return_axis(rig->yaw, step, !jetter);
    t->operator_angle = 0.0f;
  }
  if (!(t->info->flags & TURRET_DONT_AUTO_RETURN_VERTICAL)) *pitch = return_axis(rig->pitch, step, !jetter);
  if (*yaw == rig->yaw && *pitch == rig->pitch) t->return_timer = timestamp{};
}

void aim_point_targets(turret* t, float* yaw, float* pitch) {
  vector3 from;
  matrix33 frame;
  weapon* primary = weapon_from_handle(t->primary_weapon);
  // A player's gun is aimed from its muzzle; for other operators, or when no muzzle transform is
  // available, the base tag is the origin.
  if (!(is_player(operator_of(t)) && primary && weapon_get_muzzle_transform(primary, &from, &frame)))
    turret_rig_get_tag_transform(t, TURRET_TAG_BASE, &from, &frame);
  vector3 direction = t->aim_point - from;
  if (t->info->flags & TURRET_GRIP_OFFSET_KNOWN) {
    // The grip offset is expressed relative to the aiming direction, so it is first rotated to
    // face the target and then subtracted.
    matrix33 facing;
    matrix33_from_direction(facing, vector3_normalized_safe(direction));
    direction = direction - vector3_rotated(t->info->grip_offset, facing);
  }
  angles_of(t, direction, yaw, pitch);
}

// The step's speed after the fast-turning rule (flags bit 7 remembers a fast turn).
float fast_turning(turret* t, float yaw_delta, float speed) {
  const bool player = is_player(operator_of(t));
  // Two thresholds stop the speed from flickering: a fast turn starts above 0.5 rad and, once
  // flagged, lasts until the remaining yaw is 0.2 or less. Players use the lower threshold from
  // the start.
  const float threshold = ((t->flags & TURRET_F_FAST_TURNING) || player) ? FAST_THRESHOLD_TURNING : FAST_THRESHOLD;
  if (std::fabs(yaw_delta) <= threshold) {
    t->flags &= static_cast<uint8_t>(~TURRET_F_FAST_TURNING);
    return speed;
  }
  // The factors stack: 0.3 rad left during a fast turn gives 1.5 times the speed, 0.6 rad gives
  // 1.5 * 1.3 = 1.95 times.
  speed *= FAST_FACTOR;
  if (std::fabs(yaw_delta) > FAST_THRESHOLD) speed *= FASTER_FACTOR;
  t->flags |= TURRET_F_FAST_TURNING;
  return speed;
}

void clamp_to_limits(turret* t, turret_rig* rig) {
  const bool full = (t->flags & TURRET_F_FULL_CIRCLE) != 0;
  const float f = full ? 1.0f : TURRET_YAW_LIMIT_FACTOR;
  // On a full circle the yaw wraps while yaw_unwrapped keeps counting: going from 3.1 to 3.2
  // stores about -3.083 in yaw and 3.2 in yaw_unwrapped. With limited yaw the two are kept equal.
  rig->yaw = std::clamp(wrap(rig->yaw), t->yaw_min * f, t->yaw_max * f);
  if (!full) rig->yaw_unwrapped = rig->yaw;
  rig->pitch =
      std::clamp(wrap(rig->pitch), t->pitch_min * TURRET_YAW_LIMIT_FACTOR, t->pitch_max * TURRET_YAW_LIMIT_FACTOR);
}

// Catmull-Rom through four points at u in 0..1.
float catmull_rom(float p0, float p1, float p2, float p3, float u) {
  // The curve passes through p1 at u = 0 and p2 at u = 1; p0 and p3 only shape the slopes. Evenly
  // spaced points 0, 10, 20, 30 give 15 at u = 0.5.
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u * u +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * u * u * u);
}

void set_chain_operator(turret* t, object_handle op, bool chained) {
  turret* link = turret_from_handle(t->next_chained);
  // The chain may be a ring, so the walk ends on returning to t, which its caller has already
  // handled. The guard bounds a ring that does not lead back to t.
  for (int guard = 0; link && link != t && guard < TURRET_POOL_SIZE; ++guard) {
    link->operator_handle = op;
    if (weapon* w = weapon_from_handle(link->primary_weapon)) {
      item_set_owner(w, op, false);
      if (chained)
        w->state_flags |= WEAPON_CHAINED;
      else
        w->state_flags &= static_cast<uint8_t>(~WEAPON_CHAINED);
    }
    link = turret_from_handle(link->next_chained);
  }
}

}  // namespace

bool turret_is_driver_operated(turret* t) {
  if (!t || !t->info) return false;
  weapon* primary = weapon_from_handle(t->primary_weapon);
  if (!primary) return false;
  object* vehicle = turret_get_vehicle(t);
  object* owner = primary->owner == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(primary->owner);
  // For a player's gun on a vehicle other than a tank, the seat alone decides and TURRET_AUTOMATED
  // is not consulted. The player is found through the primary weapon's owner, so item_set_owner
  // must have run for this to hold.
  if (vehicle && !weapons_vehicle_services_get().is_tank(vehicle) && is_player(owner))
    return weapons_vehicle_services_get().rider_seat(vehicle, owner) == 0;
  return (t->info->flags & TURRET_AUTOMATED) != 0;
}

bool local_player_on_own_turret() {
  const human* p = human_from_handle(local_player_handle());
  turret* t = p ? turret_from_object(human_get_operated_turret(p)) : nullptr;
  return t && !turret_is_driver_operated(t);
}

bool turret_operator_own_seat(turret* t, object* op) {
  if (!t || !is_player(op)) return false;
  object* vehicle = turret_get_vehicle(t);
  if (!vehicle) return true;
  const weapons_vehicle_services& v = weapons_vehicle_services_get();
  const int seat = v.rider_seat(vehicle, op);
  // The seat must belong to this very turret. Seat 0 counts only in a tank, since elsewhere its
  // rider is treated as the driver by turret_is_driver_operated.
  return seat >= 0 && v.seat_turret(vehicle, seat) == t->handle && (seat != 0 || v.is_tank(vehicle));
}

void turret_update_aim(turret* t) { turret_update_aim_over(t, frame_time_step()); }

void turret_update_aim_over(turret* t, float frame_time) {
  turret_rig* rig = turret_rig_of(t);
  if (!rig || !weapon_from_handle(t->primary_weapon)) return;
  // The gun holds still while the operator plays its mounting move.
  if (human* op = operator_of(t)) {
    const anim_controller* c = human_anim_controller(op);
    if (c && anim_controller_find_slot(HUMAN_GROUP_TURRET_ENTRY, c) >= 0) return;
  }
  float target_yaw = rig->yaw, target_pitch = rig->pitch;
  // Noted before return_targets runs, because that call can clear the timer and the sound rule at
  // the end still needs the answer.
  const bool returning = !t->autofire_on && timestamp_valid(t->return_timer);
  if (t->autofire_on) {
    // Until the autofire timer elapses, the targets stay at the present angles and the gun waits.
    if (timestamp_elapsed(t->autofire_timer)) {
      target_yaw = t->autofire_yaw;
      target_pitch = t->autofire_pitch;
    }
  } else if (returning) {
    return_targets(t, frame_time, &target_yaw, &target_pitch);
  } else {
    aim_point_targets(t, &target_yaw, &target_pitch);
  }
  human* op = operator_of(t);
  // The operator's own aim error (a character's aim drift) swings the gun off the target.
  if (op) {
    target_yaw += op->aim_error_yaw;
    target_pitch += op->aim_error_pitch;
  }
  // This is the largest angle allowed in this step, not a rate; the yaw speed governs pitch as
  // well.
  float speed = t->info->yaw_speed * frame_time;
  float yaw_delta = target_yaw - rig->yaw;
  const float pitch_delta_raw = target_pitch - rig->pitch;
  const body_handle base = rig->parts[0].body;
  if (base != BODY_NONE && !rig->parts[0].is_vehicle_part) {
    // With nothing to turn and the middle body at rest, leaving here lets the body stay asleep.
    // Any remaining difference must wake it, or it would not follow the new angles.
    if (yaw_delta == 0.0f && pitch_delta_raw == 0.0f && !physkit_body_is_active(rig->parts[1].body)) return;
    physkit_body_activate(rig->parts[1].body);
  }
  // On a mount that is not on a vehicle, the gun holds still until the operator has reached the
  // turret state. A zero speed scales both deltas to zero further down.
  if (op && op->movement_state != HUMAN_ACTION_TURRET && !(t->flags & TURRET_F_ON_VEHICLE)) speed = 0.0f;
  // Wrapping takes the short way round: from 3.0 to -3.0 the raw difference is -6.0, the wrapped
  // one about 0.283.
  yaw_delta = wrap(yaw_delta);
  speed = fast_turning(t, yaw_delta, speed);
  float pitch_delta = pitch_delta_raw;
  const float length = std::sqrt(yaw_delta * yaw_delta + pitch_delta * pitch_delta);
  // Both axes shrink by one factor, so the gun moves in a straight line toward the target. Deltas
  // of 0.3 and 0.4 with 0.1 allowed give k = 0.2 and moves of 0.06 and 0.08.
  if (length > speed) {
    const float k = length > 0.0f ? speed / length : 0.0f;
    yaw_delta *= k;
    pitch_delta *= k;
  }
  const float before = rig->yaw;
  rig->yaw += yaw_delta;
  rig->pitch += pitch_delta;
  rig->yaw_unwrapped += yaw_delta;
  clamp_to_limits(t, rig);
  // Measured after the clamp, so a gun pressed against its limit counts as not turning, and
  // wrapped so that crossing pi does not look like a full turn.
  float change = wrap(rig->yaw - before);
  // The last five steps' worth of a return are reported as no movement, which lets the turning
  // sound end before the gun settles.
  if (returning && std::fabs(target_yaw) < 5.0f * speed) change = 0.0f;
  turret_update_turning_sound(t, change, frame_time);
}

bool turret_set_aim_target(turret* t, const vector3& point) {
  if (!t) return false;
  human* op = operator_of(t);
  // A driver-operated turret with no operator or a player operator keeps its stored aim point. The
  // result below is tested against that stored point, not necessarily the one passed in.
  if (!turret_is_driver_operated(t) || (op && !is_player(op))) t->aim_point = point;
  return turret_is_aimed_at(t, t->aim_point);
}

bool turret_is_aimed_at(turret* t, const vector3& point) {
  weapon* primary = t ? weapon_from_handle(t->primary_weapon) : nullptr;
  vector3 muzzle;
  matrix33 frame;
  if (!primary || !weapon_get_muzzle_transform(primary, &muzzle, &frame)) return false;
  // Both vectors are directions, so the product is the cosine of the angle between them, and a
  // higher TURRET_AIMED_DOT means a narrower cone.
  return vector3_dot(frame.forward, vector3_normalized_safe(point - muzzle)) >= TURRET_AIMED_DOT;
}

bool turret_can_aim_at(turret* t, const vector3& point) {
  vector3 top;
  if (!turret_get_top_position(t, &top)) return false;
  const vector3 direction = vector3_normalized_safe(point - top);
  const bool full = (t->flags & TURRET_F_FULL_CIRCLE) != 0;
  const float m = full ? TURRET_CAN_AIM_FULL_CIRCLE_FACTOR : TURRET_CAN_AIM_FACTOR;
  // The difference of two headings can leave the range of the limits: 3.0 minus -3.0 is 6.0, which
  // wraps to about -0.283.
  const float yaw = wrap(std::atan2(direction.x, direction.z) - matrix33_get_heading(t->orientation));
  if (yaw < t->yaw_min * m || yaw > t->yaw_max * m) return false;
  // Pitch counted upward, as the aim step counts it, so that an accepted point is reachable.
  const float pitch = wrap(std::asin(std::clamp(direction.y, -1.0f, 1.0f)) -
                           std::asin(std::clamp(t->orientation.forward.y, -1.0f, 1.0f)));
  return pitch >= t->pitch_min * TURRET_CAN_AIM_FACTOR && pitch <= t->pitch_max * TURRET_CAN_AIM_FACTOR;
}

void turret_set_yaw_limits(turret* t, float yaw_max, float yaw_min) {
  if (!t) return;
  t->yaw_max = yaw_max;
  t->yaw_min = yaw_min;
  // The comparison is exact: only PI and -PI themselves switch on the full circle and lift the
  // hinge's limits.
  const bool full = yaw_max == PI && yaw_min == -PI;
  if (full)
    t->flags |= TURRET_F_FULL_CIRCLE;
  else
    t->flags &= static_cast<uint8_t>(~TURRET_F_FULL_CIRCLE);
  // The yaw hinge counts its angle the other way round from the turret's yaw.
  turret_rig* rig = turret_rig_of(t);
  // Negating also swaps the ends: a yaw range of -0.5 to 1.0 becomes -1.0 to 0.5 on the hinge.
  if (rig && rig->parts[1].hinge != PHYSKIT_NO_CONSTRAINT)
    kit_constraint_set_hinge_limits(rig->parts[1].hinge, full ? -TURRET_HINGE_UNLIMITED : -yaw_max,
                                    full ? TURRET_HINGE_UNLIMITED : -yaw_min);
}

void turret_set_pitch_limits(turret* t, float pitch_max, float pitch_min) {
  if (!t) return;
  t->pitch_max = pitch_max;
  t->pitch_min = pitch_min;
  turret_rig* rig = turret_rig_of(t);
  // Unlike yaw, pitch reaches its hinge without a change of sign. The hinge is left untouched when
  // the limits are inverted.
  if (rig && rig->parts[2].hinge != PHYSKIT_NO_CONSTRAINT && pitch_min <= pitch_max)
    kit_constraint_set_hinge_limits(rig->parts[2].hinge, pitch_min, pitch_max);
}

void turret_pitch_limits_for_direction(const turret* t, float x, float y, float* pitch_max, float* pitch_min) {
  x = std::clamp(x, -1.0f, 1.0f);
  const turret_pitch_pair* pairs = t->info->pitch;
  if (t->has_side_limits) {
    // t runs from the front (1) or the far end of the ring (5) at x = 1 to the rear (3) at x = -1.
    const float start = y > 0.0f ? SPLINE_LEFT : SPLINE_FRONT;
    // At x = 0 the position is 4 for y above 0 and 2 otherwise, so each side of the turret reads
    // its own pairs.
    const float s = start + (SPLINE_REAR - start) * (1.0f - x) * 0.5f;
    // The spline reads pairs i - 1 to i + 2, and this clamp keeps all four inside the table.
    const int i = std::clamp(static_cast<int>(std::floor(s)), 1, TURRET_PITCH_PAIRS - 3);
    const float u = s - static_cast<float>(i);
    *pitch_max = catmull_rom(pairs[i - 1].max, pairs[i].max, pairs[i + 1].max, pairs[i + 2].max, u);
    *pitch_min = catmull_rom(pairs[i - 1].min, pairs[i].min, pairs[i + 1].min, pairs[i + 2].min, u);
    return;
  }
  // Without side limits, front and rear are blended by the cosine, not by the angle: maxima of 0.6
  // and 0.2 give 0.4 at x = 0.
  const float k = (1.0f - x) * 0.5f;
  *pitch_max = pairs[1].max + (pairs[3].max - pairs[1].max) * k;
  *pitch_min = pairs[1].min + (pairs[3].min - pairs[1].min) * k;
}

void turret_update_pitch_limits(turret* t) {
  if (!t || !t->has_direction_limits) return;
  vector3 p;
  matrix33 base, middle;
  turret_rig_get_tag_transform(t, TURRET_TAG_BASE, &p, &base);
  turret_rig_get_tag_transform(t, TURRET_TAG_MIDDLE, &p, &middle);
  float high = 0.0f, low = 0.0f;
  // The first product is 1 when the gun faces the base's front and -1 at the rear. The second is
  // positive when the gun is turned left, which selects the left half of the ring.
  turret_pitch_limits_for_direction(t, vector3_dot(middle.forward, base.forward),
                                    vector3_dot(middle.right, base.forward), &high, &low);
  turret_set_pitch_limits(t, high, low);
}

void turret_apply_player_input(turret* t, float stick_x, float stick_y) {
  turret_apply_player_input_over(t, stick_x, stick_y, frame_time_step());
}

void turret_apply_player_input_over(turret* t, float stick_x, float stick_y, float frame_time) {
  turret_rig* rig = turret_rig_of(t);
  if (!rig || !t->info) return;
  float yaw_rate, pitch_rate;
  if (control_camera_pitch_uses_mouse()) {
    // The look input passes the mouse's movement in place of the stick.
    const float k = MOUSE_FRAME / std::max(frame_time, MIN_FRAME);
    const float sensitivity = control_mouse_sensitivity();
    yaw_rate = sensitivity * k * stick_x * MOUSE_YAW;
    pitch_rate = k * stick_y * MOUSE_PITCH * sensitivity;
  } else {
    // A stick held past 0.97 builds up speed, and easing off drops the multiplier to 1 at once.
    // With a rate of 0.5 and a maximum of 2, the multiplier climbs from 1 to 2 in one second. Each
    // axis ramps by itself.
    const auto ramp = [frame_time](float stick, float* mul, float rate, float max_mul) {
      if (std::fabs(stick) <= STICK_FULL)
        *mul = 1.0f;
      else
        *mul = std::min(*mul + rate * frame_time * max_mul, max_mul);
    };
    ramp(stick_x, &t->yaw_speed_mul, t->info->yaw_ramp_rate, t->info->yaw_speed_mul);
    ramp(stick_y, &t->pitch_speed_mul, t->info->pitch_ramp_rate, t->info->pitch_speed_mul);
    yaw_rate = t->info->yaw_speed * t->yaw_speed_mul * stick_x;
    pitch_rate = t->info->pitch_speed * t->pitch_speed_mul * stick_y;
  }
  turret_rig_drive(rig, yaw_rate, pitch_rate);
}

void turret_update_turning_sound(turret* t, float yaw_change, float frame_time) {
  if (!t || !t->info || t->info->turning_sound < 0) return;
  const float degrees = (t->flags & TURRET_F_ON_VEHICLE) ? g_weapon_tweaks.turret_vehicle_turning_sound_min_delta
                                                         : g_weapon_tweaks.turret_turning_sound_min_delta;
  // The tweak is in degrees per second, so 10 with a frame of 0.02 s gives about 0.0035 rad for
  // this frame.
  const float threshold = degrees * DEGREES * frame_time;
  // The loop starts at the threshold but stops only at three quarters of it, so a speed hovering
  // near the threshold does not restart the sound repeatedly. In between, the sound just follows
  // the turret.
  if (t->turning_sound < 0 && std::fabs(yaw_change) >= threshold) {
    t->turning_sound = audio_services_get().loop_play(t->info->turning_sound, t->position);
  } else if (t->turning_sound >= 0 && std::fabs(yaw_change) <= SOUND_STOP_SHARE * threshold) {
    turret_release_turning_sound(t);
  } else if (t->turning_sound >= 0) {
    audio_services_get().sound_set_position(t->turning_sound, t->position);
  }
}

void turret_release_turning_sound(turret* t) {
  if (!t || t->turning_sound < 0) return;
  audio_services_get().loop_release(t->turning_sound);
  // Clearing the handle makes a second release do nothing and lets turret_update_turning_sound
  // start a new loop.
  t->turning_sound = -1;
}

void turret_rig_sync_yaw(turret* t) {
  turret_rig* rig = turret_rig_of(t);
  if (!rig || rig->parts[1].body == BODY_NONE) return;
  vector3 p;
  matrix33 middle;
  physkit_body_get_transform(rig->parts[1].body, &p, &middle);
  const vector3 local = vector3_unrotated(middle.forward, t->orientation);
  const float measured = std::atan2(local.x, local.z);
  // Small gaps between the physics body and the commanded yaw are tolerated; from 0.2 rad on, the
  // rig takes over the measured angle.
  if (std::fabs(angle_difference(measured, rig->yaw)) < RESYNC) return;
  rig->yaw = measured;
  // The unwrapped yaw must keep its count of turns, so the equivalent of the measured angle
  // nearest to the old value is chosen. With 6.5 unwrapped and 0.5 measured, the candidates are
  // 0.5 and about 6.783, and the latter wins.
  const float k = (rig->yaw_unwrapped - measured) / TWO_PI_F;
  const float low = measured + TWO_PI_F * std::floor(k);
  const float high = measured + TWO_PI_F * std::ceil(k);
  rig->yaw_unwrapped = std::fabs(low - rig->yaw_unwrapped) <= std::fabs(high - rig->yaw_unwrapped) ? low : high;
}

void turret_attach_operator(turret* t, object* op) {
  if (!t || !op) return;
  t->operator_handle = op->handle;
  // Clearing the timer stops a return begun by an earlier detach, which would otherwise pull the
  // gun away from the new operator's target.
  t->return_timer = timestamp{};
  for (object_handle h : {t->primary_weapon, t->secondary_weapon})
    if (weapon* w = weapon_from_handle(h)) {
      item_set_owner(w, op->handle, false);
      if (w->state_flags & WEAPON_SHEEN_APPLIED) {
        weapon_stop_effects(w);
        w->state_flags &= static_cast<uint8_t>(~WEAPON_SHEEN_APPLIED);
      }
    }
  if (is_player(op))
    if (anim_controller* c = human_anim_controller(static_cast<human*>(op)))
      anim_controller_set_base_state(c, OPERATOR_BASE_BLEND, anim_state_from_name(OPERATOR_BASE_STATE), 0, -1, -1);
  if (turret_rig* rig = turret_rig_of(t)) {
    // operator_handle and the weapon owners are already set at this point;
    // turret_operator_own_seat then picks the motor setting from the operator's seat.
    turret_rig_select_motors(rig, is_player(op), turret_operator_own_seat(t, op));
    turret_rig_set_operator(rig, op->handle);
  }
  set_chain_operator(t, op->handle, true);
}

void turret_detach_operator(turret* t) {
  if (!t) return;
  t->operator_handle = OBJECT_HANDLE_NONE;
  for (object_handle h : {t->primary_weapon, t->secondary_weapon})
    if (weapon* w = weapon_from_handle(h)) item_set_owner(w, OBJECT_HANDLE_NONE, false);
  if (turret_rig* rig = turret_rig_of(t)) {
    turret_rig_select_motors(rig, false, false);
    turret_rig_set_operator(rig, OBJECT_HANDLE_NONE);
  }
  // Passing false also removes WEAPON_CHAINED from the linked primaries, undoing what the attach
  // set.
  set_chain_operator(t, OBJECT_HANDLE_NONE, false);
  const uint32_t both = TURRET_DONT_AUTO_RETURN_VERTICAL | TURRET_DONT_AUTO_RETURN_HORIZONTAL;
  // The return starts when at least one axis may move home; with both flags set, no timer is
  // started and the gun stays under the aim point's control.
  if (t->info && (t->info->flags & both) != both) timestamp_set(t->return_timer, TURRET_RETURN_MS);
}
