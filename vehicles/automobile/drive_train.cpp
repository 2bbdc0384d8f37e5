/*
 * Computes how the automobile drives within the kit's vehicle step: filtered input, wheel angles,
 * engine torque, gears, brake torque and an extra pull on the chassis. The setters and the
 * scripted inputs leave pedals and steering on the shared instance; the driver input copies them
 * out, and the other parts turn that copy into their outputs. The transmission stores its RPM on
 * the instance, where the engine reads it. Main steering angle, engine RPM and gear countdown live
 * on in the output structs from step to step, so they must not be cleared between steps. The
 * instance has to be initialised first, since that sets the wheels' spin axes and the base yaw
 * friction.
 */
#include "vehicles/automobile/drive_train.h"

#include <algorithm>
#include <cmath>

#include "base/math_scalar.h"
#include "platform/physics/kit_body.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/vehicle_tweaks.h"

namespace {

constexpr float REVERSE_SLOW_SPEED = 5.0f;  // m/s backwards before the steering wheel slows
constexpr float REVERSE_SLOW_SPAN = 10.0f;  // m/s over which it slows to 30 %
constexpr float STEERING_EPSILON = 1e-6f;
constexpr float ENGINE_BRAKE_SHARE = 0.35f;  // coasting: chassis mass x this x RPM share
constexpr float LIMITER_FADE_BELOW = 2.0f;   // mph under the limit where the fade starts
constexpr float LIMITER_FADE_SPAN = 6.0f;    // mph over which the drive fades to nothing
constexpr float BRAKE_MIN_VELOCITY = 0.001f;

float clamp01(float x) { return std::min(std::max(x, 0.0f), 1.0f); }

// The parts serve the automobile's own instance only: the kit hands that instance back in.
hk_custom_vehicle_instance& custom(kit_vehicle_instance& vehicle) {
  return static_cast<hk_custom_vehicle_instance&>(vehicle);
}

kit_vec3 cross(const kit_vec3& a, const kit_vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const kit_vec3& a, const kit_vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

// ---- the instance ----

hk_custom_vehicle_instance::hk_custom_vehicle_instance(kit_object_id chassis, automobile* owner_automobile)
    : kit_vehicle_instance(chassis), owner(owner_automobile) {
  std::fill(std::begin(wheel_surface_a), std::end(wheel_surface_a), uint8_t{255});
  std::fill(std::begin(wheel_surface_b), std::end(wheel_surface_b), uint8_t{255});
}

hk_custom_vehicle_instance::~hk_custom_vehicle_instance() = default;

bool hk_custom_vehicle_instance::initialise() {
  if (!init()) return false;
  // While the input lock runs, the reverse state stays as it was, as the pedals do under the raw
  // setters.
  if (!input_locked()) set_trying_to_reverse(false);
  // Keeps the unscaled yaw friction, because compute_filtered_input overwrites the value in the
  // data on each call and needs a fixed base to start from.
  yaw_friction_inertia = data().yaw_friction_value;
  std::fill(std::begin(wheel_surface_a), std::end(wheel_surface_a), uint8_t{255});
  std::fill(std::begin(wheel_surface_b), std::end(wheel_surface_b), uint8_t{255});
  for (int i = 0; i < wheel_count(); ++i) wheel(i).spin_axis = kit_vec3{1.0f, 0.0f, 0.0f};
  // The contact-body listeners of the wheels are the kit's: they follow each wheel's contact body
  // after every step and forget a body that leaves the world or is deleted.
  return true;
}

bool hk_custom_vehicle_instance::reinitialise_data() {
  if (!reinit_data()) return false;
  // Must follow the reinit: with the old base kept, the next compute_filtered_input would write it
  // over the new data.
  yaw_friction_inertia = data().yaw_friction_value;
  return true;
}

bool hk_custom_vehicle_instance::any_wheel_touches() const {
  for (int i = 0; i < wheel_count(); ++i)
    if (wheel(i).contact_body != KIT_NO_OBJECT) return true;
  return false;
}

bool hk_custom_vehicle_instance::every_wheel_touches() const {
  for (int i = 0; i < wheel_count(); ++i)
    if (wheel(i).contact_body == KIT_NO_OBJECT) return false;
  // A vehicle without wheels gives false, so the extra downforce, which asks this, never acts on
  // it.
  return wheel_count() > 0;
}

// Drives the car from the timed slots and returns whether one is running. A slot is ignored before
// its start and switched off once its end has passed. When several run at once they are applied in
// array order, so the last one's throttle and steering stand.
bool hk_custom_vehicle_instance::apply_scripted_inputs() {
  bool ended = false, running = false;
  for (automobile_scripted_input& s : scripted) {
    if (!s.active || !timestamp_elapsed(s.start)) continue;
    if (timestamp_elapsed(s.end)) {
      s.active = false;
      ended = true;
      continue;
    }
    running = true;
    // Without an owner the slot still counts as running and still expires; there is just no car to
    // drive.
    if (!owner) continue;
    owner->start_engine(false);
    automobile_set_drive_input(owner, s.throttle);
    // Comes after the drive input, which sets the pedals itself, so that a scripted brake wins. A
    // brake of 0 leaves the drive input's own braking alone.
    if (s.brake > 0.0f) automobile_raw_set_brake(owner, s.brake);
    automobile_set_steering_input(owner, s.steering);
    automobile_raw_set_handbrake(owner, false);
  }
  // The car is released only when a slot ended in this call and no other is running. If one of two
  // overlapping slots ends, the driving goes on and the release waits for the second.
  if (ended && !running && owner) automobile_release_driving(owner);
  return running;
}

// Lets the kit finish its step, then clears the forward slip of the axles with undriven wheels.
// The slip is kept per axle, so a single wheel under the share limit clears it for its whole axle.
void hk_custom_vehicle_instance::apply(kit_world* world, float step_length) {
  kit_vehicle_instance::apply(world, step_length);
  for (int i = 0; i < wheel_count(); ++i) {
    if (wheel(i).engine_torque_share >= DRIVE_TRAIN_UNDRIVEN_SHARE) continue;
    const int axle = data().wheels[i].axle;
    if (axle >= 0 && axle < KIT_VEHICLE_MAX_AXLES) friction_status().axle[axle].forward_slip_velocity = 0.0f;
  }
}

// ---- driver input ----

hk_custom_vehicle_driver_input::hk_custom_vehicle_driver_input() {
  slope_change_point = 1.0f;
  initial_slope = 1.0f;
  dead_zone = 0.0f;
  auto_reverse = true;
}

void hk_custom_vehicle_driver_input::compute_filtered_input(kit_vehicle_instance& vehicle, float,
                                                            kit_vehicle_filtered_input* out) {
  hk_custom_vehicle_instance& v = custom(vehicle);
  out->accelerator = v.throttle;
  out->brake = v.brake;
  out->steering = v.steering;
  out->handbrake = v.handbrake != 0;
  out->trying_to_reverse = v.trying_to_reverse();
  // Scales from the saved base and not from the current value, so holding the handbrake doesn't
  // compound: base 2 and scalar 0.5 give 1 on every step, and 2 again once it is released.
  v.data().yaw_friction_value = v.handbrake ? v.yaw_friction_inertia * v.yaw_torque_scalar : v.yaw_friction_inertia;
}

// ---- steering ----

float hk_custom_vehicle_steering::compute_main_angle(kit_vehicle_instance& vehicle,
                                                     const kit_vehicle_filtered_input& input, float) {
  float angle = input.steering * max_steering_angle;
  const float speed = std::fabs(vehicle.forward_speed());
  // Above the full-angle speed the angle falls with the square of the speed share: at twice that
  // speed a quarter is left. The absolute speed is used, so reversing narrows the angle too. The
  // test against 0 protects the division.
  if (speed > full_angle_speed && speed > 0.0f) {
    const float share = full_angle_speed / speed;
    angle *= share * share;
  }
  return angle;
}

// Moves the steering wheel one step towards the target. Targets under half the maximum angle use
// the slower or faster return values as given; larger ones blend in the turning values. The
// velocity belongs to the caller and has to persist between steps.
float hk_custom_vehicle_steering::turn_wheel(float previous, float target, float backward_speed, bool tank, float dt,
                                             float* velocity) const {
  const float half = max_steering_angle * 0.5f;
  const float d = target - previous;
  float limit = wheel_max_return_speed;
  float damping = wheel_return_damp_angle;
  if (std::fabs(target) >= half) {
    // h is the part of the remaining way that lies beyond half the maximum. With maximum 40,
    // previous 10 and target 30 it is (30 - 20) / 20 = 0.5, an even blend; from 25 the quotient is
    // 2 and is clamped to 1. No remaining way counts as 1, which avoids dividing by 0.
    const float h = std::fabs(d) > 0.0f ? clamp01((std::fabs(target) - half) / std::fabs(d)) : 1.0f;
    limit = h * wheel_max_speed + (1.0f - h) * wheel_max_return_speed;
    damping = h * wheel_damp_angle + (1.0f - h) * wheel_return_damp_angle;
  }
  if (!tank && backward_speed > REVERSE_SLOW_SPEED) {
    // The turning speed drops evenly from full at 5 m/s backwards to 30 % at 15 m/s; at 10 m/s, m
    // is 0.5 and 65 % remains.
    const float m = clamp01((backward_speed - REVERSE_SLOW_SPEED) / REVERSE_SLOW_SPAN);
    limit *= 1.0f - m + 0.3f * m;
  }
  // A steering wheel still turning away from the target first brakes as it does when it returns.
  float initial = 0.0f;
  if (d * *velocity < 0.0f && wheel_return_damp_angle > 0.0f)
    initial = wheel_max_return_speed * wheel_max_return_speed / (2.0f * wheel_return_damp_angle);
  float angle = previous;
  float_approach_damped(angle, *velocity, target, limit, damping, dt, STEERING_EPSILON, initial);
  return angle;
}

// Gives 1 at countersteer_min_speed and 0 at countersteer_max_speed, linear between: with 10 and
// 30, a speed of 20 gives -10 / -20 = 0.5. Equal speeds would divide by 0, so they make a hard
// step instead.
float hk_custom_vehicle_steering::countersteer_factor(float speed) const {
  const float span = countersteer_min_speed - countersteer_max_speed;
  if (span == 0.0f) return speed <= countersteer_min_speed ? 1.0f : 0.0f;
  return clamp01((speed - countersteer_max_speed) / span);
}

void hk_custom_vehicle_steering::compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input,
                                         float dt, kit_vehicle_steering_output* out) {
  hk_custom_vehicle_instance& v = custom(vehicle);
  const float target = compute_main_angle(vehicle, input, dt);
  const float forward = vehicle.forward_speed();
  const bool tank = (v.control_flags & AUTOMOBILE_TANK) != 0;
  // The output's main angle is still the previous step's here and serves as the starting point.
  const float angle = turn_wheel(out->main_angle, target, -forward, tank, dt, &v.steering_wheel_velocity);
  out->main_angle = angle;
  const float k = countersteer_factor(std::fabs(forward));
  for (int i = 0; i < KIT_VEHICLE_MAX_WHEELS; ++i) {
    if (i >= vehicle.wheel_count() || !wheel_steers[i]) {
      out->wheel_angle[i] = 0.0f;
      continue;
    }
    const bool front = vehicle.data().wheels[i].axle == 0;
    // The axle leading in the direction of travel takes the full angle and the other takes the
    // share k; wheels off axle 0 turn the opposite way. With angle 0.4 and k 0.5, driving forward
    // gives 0.4 in front and -0.2 behind, reversing gives 0.2 and -0.4. Standing still counts as
    // reversing.
    if (forward > 0.0f)
      out->wheel_angle[i] = front ? angle : -(angle * k);
    else
      out->wheel_angle[i] = front ? angle * k : -angle;
  }
}

// ---- engine ----

namespace {

// The speed the engine's RPM and limiter measure against, in miles per hour (0 guarded).
float engine_speed_limit(hk_custom_vehicle_instance& v) {
  return v.trying_to_reverse() ? v.max_reverse_speed : v.max_speed;
}

// Null when the vehicle has no transmission, so the caller has to test it.
const hk_custom_vehicle_transmission* custom_transmission(kit_vehicle_instance& vehicle) {
  return static_cast<const hk_custom_vehicle_transmission*>(vehicle.transmission());
}

}  // namespace

float hk_custom_vehicle_engine::target_rpm(kit_vehicle_instance& vehicle,
                                           const kit_vehicle_filtered_input& input) const {
  hk_custom_vehicle_instance& v = custom(vehicle);
  const float span = clutch_slip_rpm - min_rpm;
  const float a = input.accelerator;
  if (a > ENGINE_IDLE_PEDAL) {
    // The pedal picks an RPM between minimum and clutch slip: 1000, 5000 and a pedal of 0.5 give
    // 3000. Once the transmission turns at least that fast the engine follows it, but not during
    // an upshift, when current and target gear differ.
    const float target = min_rpm + a * span;
    const kit_vehicle_transmission_output& gear = vehicle.transmission_output();
    const hk_custom_vehicle_transmission* t = custom_transmission(vehicle);
    if (target <= v.transmission_rpm && t && gear.current_gear == t->target_gear) return v.transmission_rpm;
    return target;
  }
  const float limit = engine_speed_limit(v);
  // Off the pedal the RPM follows the road speed: 45 mph of a 90 mph limit gives half the span.
  // The share isn't clamped, so it can pass the clutch slip RPM above the limit.
  return limit > 0.0f ? min_rpm + span * (vehicle.mph() / limit) : min_rpm;
}

float hk_custom_vehicle_engine::approach_rpm(float current, float target, float dt) {
  if (!(dt > 0.0f)) return current;
  const float e = target - current;
  // Dividing by dt makes the largest step exactly the remaining difference, so the RPM can't
  // overshoot. Within the slow span the step shrinks in proportion: half the span away, it is
  // halved.
  const float rate = std::min(std::max(e / dt, -ENGINE_RPM_FALL_RATE), ENGINE_RPM_RISE_RATE);
  return current + dt * rate * std::min(std::fabs(e) / ENGINE_RPM_SLOW_SPAN, 1.0f);
}

float hk_custom_vehicle_engine::torque(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input,
                                       float* rpm) const {
  hk_custom_vehicle_instance& v = custom(vehicle);
  if (v.control_flags & AUTOMOBILE_INPUT_DISABLED) return 0.0f;
  float a = input.accelerator;
  const float s = vehicle.mph();
  // With a limit of 90 mph the fade runs from 88 to 94. At 91 the pedal is capped at 0.5, a
  // smaller pedal passes unchanged, and from 94 on it is 0, which leads into the coasting branch.
  const float fade_from = engine_speed_limit(v) - LIMITER_FADE_BELOW;
  if (s >= fade_from + LIMITER_FADE_SPAN)
    a = 0.0f;
  else if (s > fade_from)
    a = std::min(1.0f - clamp01((s - fade_from) / LIMITER_FADE_SPAN), std::max(a, 0.0f));
  if (a == 0.0f) {
    // Coasting: the engine brakes with the share of its RPM.
    const float share = min_rpm > 0.0f ? std::min(std::max(v.transmission_rpm / min_rpm, -1.0f), 1.0f) : 0.0f;
    const float of_max = max_rpm > 0.0f ? *rpm / max_rpm : 0.0f;
    // Returns before the multipliers, so tuning the power doesn't change engine braking. A mass of
    // 1000, a full share and half the maximum RPM give -1000 x 0.35 x 0.5 = -175.
    return -share * kit_body_mass(vehicle.chassis()) * ENGINE_BRAKE_SHARE * of_max;
  }
  // The pedal's RPM is the floor, so a slow engine already pulls with the torque of the RPM it is
  // heading for.
  const float r = std::max(min_rpm + a * (clutch_slip_rpm - min_rpm), *rpm);
  const float d = r - opt_rpm;
  float factor = 0.0f, resistance = 0.0f;
  if (d < 0.0f) {
    // d x m runs from 0 at the optimum to 1 at the minimum RPM; torque follows its square,
    // resistance follows it linearly. With minimum 1000, optimum 3000 and r 2000 it is 0.5, so a
    // torque factor of 0.6 at the minimum gives 1 - 0.4 x 0.25 = 0.9 of the maximum.
    const float m = min_rpm != opt_rpm ? 1.0f / (min_rpm - opt_rpm) : 0.0f;
    factor = max_torque * (1.0f + (torque_factor_at_min_rpm - 1.0f) * d * d * m * m);
    resistance = max_torque * (resistance_at_opt_rpm + d * m * (resistance_at_min_rpm - resistance_at_opt_rpm));
    // Below the minimum RPM the resistance is the plain RPM share, not scaled by the torque.
    if (v.transmission_rpm < min_rpm && min_rpm > 0.0f) resistance = v.transmission_rpm / min_rpm;
  } else if (r < max_rpm) {
    // The same curve on the upper side, with d x m reaching 1 at the maximum RPM.
    const float m = max_rpm != opt_rpm ? 1.0f / (max_rpm - opt_rpm) : 0.0f;
    factor = max_torque * (1.0f + (torque_factor_at_max_rpm - 1.0f) * d * d * m * m);
    resistance = max_torque * (resistance_at_opt_rpm + d * m * (resistance_at_max_rpm - resistance_at_opt_rpm));
  } else {
    *rpm = max_rpm;
    // The factor is still 0 here, so only the resistance is left and the engine holds itself back
    // at its maximum RPM.
    resistance = resistance_at_max_rpm * max_torque;
  }
  float t = (a * factor - resistance) * v.torque_multiplier;
  if (v.trying_to_reverse()) t *= v.reverse_torque_multiplier;
  return t * v.power_multiplier;
}

void hk_custom_vehicle_engine::compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt,
                                       kit_vehicle_engine_output* out) {
  hk_custom_vehicle_instance& v = custom(vehicle);
  if (!(v.control_flags & AUTOMOBILE_ENGINE_RUNNING)) {
    // Zeroing the RPM as well makes a restarted engine climb from 0, as the next approach starts
    // from this output.
    out->rpm = out->torque = 0.0f;
    return;
  }
  float rpm = approach_rpm(out->rpm, target_rpm(vehicle, input), dt);
  // Must come before the RPM is stored, because the torque step may cut it to the maximum.
  out->torque = torque(vehicle, input, &rpm);
  out->rpm = rpm;
}

// ---- transmission ----

void hk_custom_vehicle_transmission::compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input,
                                             float dt, kit_vehicle_transmission_output* out) {
  kit_vehicle_default_transmission::compute(vehicle, input, dt, out);
  custom(vehicle).transmission_rpm = out->transmission_rpm;
}

// Runs the shift timers, then starts at most one downshift and one upshift check. An upshift first
// waits out the pre-shift time in the old gear; a downshift changes gear at once and only then
// waits.
void hk_custom_vehicle_transmission::update_current_gear(kit_vehicle_instance& vehicle,
                                                         const kit_vehicle_filtered_input&, float dt,
                                                         kit_vehicle_transmission_output* out) {
  hk_custom_vehicle_instance& v = custom(vehicle);
  out->clutch_countdown -= dt;
  shift_lockout = std::max(0.0f, shift_lockout - dt);
  if (out->delayed) {
    // With a pre-shift of 0.1 s and a clutch delay of 0.2 s, an upshift counts from 0.3: the gear
    // changes after 0.1 s and the shift ends after 0.3 s.
    if (out->clutch_countdown <= clutch_delay_time) out->current_gear = target_gear;
    if (out->clutch_countdown <= 0.0f) out->delayed = false;
  }
  out->target_gear = target_gear;
  if (out->reversing) return;
  const int g = out->current_gear;
  // Tested before the lockout and the running delay, so a falling RPM can replace an upshift still
  // in progress. Entry g - 1 is the threshold for leaving gear g.
  if (g > 0 && g - 1 < KIT_VEHICLE_MAX_GEARS - 1 && out->transmission_rpm < downshift_rpms[g - 1]) {
    target_gear = static_cast<int8_t>(g - 1);
    out->current_gear = out->target_gear = g - 1;
    out->clutch_countdown = clutch_delay_time;
    out->delayed = true;
  }
  // Renewed on every call in the air, so the full lockout still has to run down after landing
  // before an upshift.
  if (v.owner && !v.any_wheel_touches()) shift_lockout = TRANSMISSION_LANDING_LOCKOUT;
  if (shift_lockout > 0.0f || out->delayed) return;
  const float slip_limit = g_vehicle_tweaks.automobile_max_forward_slip_no_shift;
  for (int i = 0; i < vehicle.wheel_count(); ++i) {
    const kit_vehicle_wheel_info& w = vehicle.wheel(i);
    // One touching wheel that slips too much forbids the upshift, since its RPM doesn't reflect
    // the road speed. Wheels in the air are not asked.
    if (w.contact_body != KIT_NO_OBJECT && std::fabs(w.forward_slip_velocity) >= slip_limit) return;
  }
  const int gear = out->current_gear;
  if (gear + 1 < gear_count && gear < KIT_VEHICLE_MAX_GEARS - 1 && out->transmission_rpm > upshift_rpms[gear]) {
    target_gear = static_cast<int8_t>(gear + 1);
    // The current gear stays behind until the pre-shift time is over; the engine recognises the
    // shift by this difference.
    out->target_gear = gear + 1;
    out->clutch_countdown = clutch_delay_pre_shift + clutch_delay_time;
    out->delayed = true;
    if (v.owner) automobile_note_upshift(v.owner);
  }
}

// ---- brakes ----

float drive_train_brake_torque(float pedal, float v, float radius, float dt, float chassis_mass, int wheel_count,
                               float max_torque) {
  if (pedal == 0.0f || !(dt > 0.0f) || wheel_count <= 0 || std::fabs(v) < BRAKE_MIN_VELOCITY) return 0.0f;
  // Half the torque that would stop the wheel's share of the chassis within this step, so braking
  // eases off as the car slows. Pedal 1, radius 0.4, dt 0.1, mass 1200 on 4 wheels and 10 m/s give
  // -6000; a maximum of 2000 cuts it to -2000.
  const float t = radius * pedal * (1.0f / dt) * -(chassis_mass / float(wheel_count)) * v * 0.5f;
  const float most = std::fabs(pedal * max_torque);
  return std::min(std::max(t, -most), most);
}

void hk_custom_vehicle_brakes::compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt,
                                       kit_vehicle_brake_output* out) {
  // Runs first because the loop below replaces the torque of each wheel slot; whatever else the
  // kit's brakes work out is kept.
  kit_vehicle_default_brakes::compute(vehicle, input, dt, out);
  const kit_rotation chassis = kit_rotation_from_quat(kit_body_rotation(vehicle.chassis()));
  const float mass = kit_body_mass(vehicle.chassis());
  const int n = vehicle.wheel_count();
  for (int i = 0; i < KIT_VEHICLE_MAX_WHEELS; ++i) {
    if (i >= n || input.brake == 0.0f || vehicle.wheel(i).contact_body == KIT_NO_OBJECT) {
      out->torque[i] = 0.0f;
      continue;
    }
    const kit_vehicle_wheel_info& w = vehicle.wheel(i);
    // Spin axis cross contact normal is the rolling direction along the ground: (1, 0, 0) and (0,
    // 1, 0) give (0, 0, 1). It is normalised because a tilted axis shortens it; if the two are
    // parallel, the speed stays 0 and so does the torque.
    kit_vec3 f = cross(kit_rotate(chassis, w.spin_axis), w.contact_normal);
    const float length = std::sqrt(dot(f, f));
    float v = 0.0f;
    if (length > 0.0f) {
      f = {f.x / length, f.y / length, f.z / length};
      v = dot(kit_body_point_velocity(vehicle.chassis(), w.contact_point), f);
    }
    // The kit takes a braking torque as a size and opposes the rolling itself.
    out->torque[i] = std::fabs(
        drive_train_brake_torque(input.brake, v, vehicle.data().wheels[i].radius, dt, mass, n, wheels[i].max_torque));
  }
}

// ---- extra downforce ----

hk_custom_vehicle_extra_downforce::hk_custom_vehicle_extra_downforce(kit_object_id chassis, float gravity,
                                                                     hk_custom_vehicle_instance* owner_instance)
    : kit_action(chassis), extra_gravity(gravity), owner(owner_instance) {}

void hk_custom_vehicle_extra_downforce::apply(kit_world*, float step_length) {
  if (!enabled || extra_gravity == 0.0f || !owner || !owner->every_wheel_touches()) return;
  kit_body_activate(body_);
  const float mass = kit_body_mass(body_);
  // Scaled by mass and step length, the impulse changes the speed equally for light and heavy
  // cars: -5 over 0.02 s adds -0.1 m/s. Negative values press the car down.
  kit_body_apply_linear_impulse(body_, kit_vec3{0.0f, mass * extra_gravity * step_length, 0.0f});
}

kit_action* hk_custom_vehicle_extra_downforce::clone(kit_object_id body) const {
  // The copy gets no instance, as the original's wheels say nothing about the new body; its apply
  // does nothing until an owner is set.
  auto* copy = new hk_custom_vehicle_extra_downforce(body, extra_gravity, nullptr);
  copy->enabled = enabled;
  return copy;
}
