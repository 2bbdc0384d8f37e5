// The vehicle's default stages: driver input, steering, engine, transmission, brakes, suspension,
// aerodynamics and velocity damper. The formulas are written down in kit_vehicle.h.

#include <algorithm>
#include <cmath>

#include "platform/physics/kit_body.h"
#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_vehicle.h"

namespace {

// Turns a driver's raw input into forces on a vehicle, one stage at a time. The driver input stage
// fills a filtered input that steering, engine, transmission and brakes then read; suspension
// works from the wheels' collision results, while aerodynamics and the damper work from the
// chassis motion. Engine and transmission feed each other through the vehicle instance: the engine
// reads the transmission's stored rpm, and the transmission reads the engine's stored torque.
// Transmission and brakes also keep timers in their output structs, so the caller must hand back
// the same struct on the next step.
constexpr float PART_PI = 3.14159265358979f;
constexpr float REVERSE_SPEED = 1.0f;  // m/s: below it a pedal below 0 starts reversing

float part_clamp(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

}  // namespace

// ---- driver input ----

float kit_vehicle_default_analog_driver_input::steering_curve(float x) const {
  const float a = std::min(std::fabs(x), 1.0f);
  // Input beyond the dead zone is not rescaled, so the output steps from 0 to about dead_zone *
  // initial_slope at its edge.
  if (a <= dead_zone) return 0.0f;
  const float p = slope_change_point, s = initial_slope;
  // Two straight pieces: slope s up to p, then a line that reaches exactly 1 at full stick. With p
  // = 0.5 and s = 0.6, a stick at 0.75 gives 0.3 + 0.25 * 0.7 / 0.5 = 0.65.
  float y = a <= p ? a * s : p * s + (1.0f - p > 0.0f ? (a - p) * (1.0f - p * s) / (1.0f - p) : 0.0f);
  y = part_clamp(y, 0.0f, 1.0f);
  return x < 0.0f ? -y : y;
}

void kit_vehicle_default_analog_driver_input::compute_filtered_input(kit_vehicle_instance& vehicle, float,
                                                                     kit_vehicle_filtered_input* out) {
  const kit_vehicle_analog_status& status = vehicle.device_status();
  const float y = part_clamp(status.y, -1.0f, 1.0f);
  const float speed = vehicle.forward_speed();
  // Starts from the previous decision, so when no branch below applies (pedal at 0, for instance)
  // the vehicle keeps the direction it had.
  bool reverse = vehicle.trying_to_reverse();
  if (!auto_reverse) {
    reverse = status.reverse_button;
  } else if (status.reverse_button || (y < 0.0f && speed < REVERSE_SPEED)) {
    // At 10 m/s a pedal of -0.5 leaves reverse off and becomes brake 0.5; once the speed falls
    // under the threshold the same pedal becomes accelerator 0.5.
    reverse = true;
  } else if (y > 0.0f && speed > -REVERSE_SPEED) {
    reverse = false;
  }
  out->trying_to_reverse = reverse;
  // One pedal axis feeds both outputs with opposite signs, so accelerator and brake are never
  // above 0 together.
  out->accelerator = std::max(0.0f, reverse ? -y : y);
  out->brake = std::max(0.0f, reverse ? y : -y);
  out->steering = steering_curve(status.x);
  out->handbrake = status.handbrake;
}

// ---- steering ----

float kit_vehicle_default_steering::compute_main_angle(kit_vehicle_instance& vehicle,
                                                       const kit_vehicle_filtered_input& input, float) {
  float angle = part_clamp(input.steering, -1.0f, 1.0f) * max_steering_angle;
  const float speed = std::fabs(vehicle.forward_speed());
  if (speed > full_angle_speed && speed > 0.0f) {
    // The angle falls with the square of speed: at twice full_angle_speed only a quarter of it is
    // left.
    const float share = full_angle_speed / speed;
    angle *= share * share;
  }
  return angle;
}

void kit_vehicle_default_steering::compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input,
                                           float dt, kit_vehicle_steering_output* out) {
  out->main_angle = compute_main_angle(vehicle, input, dt);
  for (int i = 0; i < KIT_VEHICLE_MAX_WHEELS; ++i) out->wheel_angle[i] = wheel_steers[i] ? out->main_angle : 0.0f;
}

// ---- engine ----

float kit_vehicle_default_engine::torque_at(float rpm, float accelerator) const {
  // At the rev limit the accelerator is ignored and only resistance remains. compute() caps rpm at
  // max_rpm, so a racing engine lands exactly on this case.
  if (rpm >= max_rpm) return -resistance_at_max_rpm * max_torque;
  const float d = rpm - opt_rpm;
  const bool low = d < 0.0f;
  const float edge = low ? min_rpm : max_rpm;
  // t is 0 at opt_rpm and 1 at whichever edge applies, on both sides, because numerator and
  // denominator share their sign. An edge equal to opt_rpm would divide by zero, hence the test.
  const float t = edge != opt_rpm ? d / (edge - opt_rpm) : 0.0f;
  const float factor_edge = low ? torque_factor_at_min_rpm : torque_factor_at_max_rpm;
  const float resistance_edge = low ? resistance_at_min_rpm : resistance_at_max_rpm;
  // The torque factor follows a parabola while resistance runs linearly. With max_torque 100, rpm
  // halfway to min_rpm (t = 0.5) and an edge factor of 0.8, this gives 100 * (1 - 0.2 * 0.25) =
  // 95.
  const float factor = max_torque * (1.0f + (factor_edge - 1.0f) * t * t);
  const float resistance = max_torque * (resistance_at_opt_rpm + t * (resistance_edge - resistance_at_opt_rpm));
  return accelerator * factor - resistance;
}

void kit_vehicle_default_engine::compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float,
                                         kit_vehicle_engine_output* out) {
  const float a = part_clamp(input.accelerator, 0.0f, 1.0f);
  float rpm = std::max(min_rpm, vehicle.transmission_output().transmission_rpm);
  // Models a slipping clutch: the pedal raises the lowest rpm, so a standing vehicle can pull away
  // although its wheels report no spin. With min_rpm 1000, clutch_slip_rpm 2000 and half pedal,
  // the floor is 1500.
  if (a > 0.0f) rpm = std::max(rpm, min_rpm + a * (clutch_slip_rpm - min_rpm));
  out->rpm = std::min(rpm, max_rpm);
  out->torque = torque_at(out->rpm, a);
}

// ---- transmission ----

namespace {

float ratio_of(const kit_vehicle_default_transmission& t, const kit_vehicle_transmission_output& out) {
  // The negative sign is what turns the wheel torque round in reverse; the forward gear plays no
  // part here.
  if (out.reversing) return -t.reverse_ratio * t.primary_ratio;
  const int gear = std::min(std::max(out.current_gear, 0), std::max(t.gear_count, 1) - 1);
  return t.gear_ratios[gear] * t.primary_ratio;
}

}  // namespace

float kit_vehicle_default_transmission::compute_transmission_rpm(kit_vehicle_instance& vehicle,
                                                                 const kit_vehicle_transmission_output& out) {
  float sum = 0.0f;
  int driven = 0;
  for (int i = 0; i < vehicle.wheel_count(); ++i) {
    // Wheels without a torque share are left out, so a freely rolling wheel cannot disturb the
    // rpm.
    if (!(wheel_torque_ratio[i] > 0.0f)) continue;
    sum += std::fabs(vehicle.wheel(i).spin_velocity);
    ++driven;
  }
  if (driven == 0) return 0.0f;
  // Converts rad/s to rpm, then applies the gearing: an average of 50 rad/s is about 477 rpm, and
  // a total ratio of 12 makes it about 5730.
  return sum / float(driven) * 60.0f / (2.0f * PART_PI) * std::fabs(ratio_of(*this, out));
}

void kit_vehicle_default_transmission::update_current_gear(kit_vehicle_instance&, const kit_vehicle_filtered_input&,
                                                           float dt, kit_vehicle_transmission_output* out) {
  out->clutch_countdown -= dt;
  // A pending shift finishes before a new one is considered, even if the driver has gone into
  // reverse meanwhile.
  if (out->delayed) {
    if (out->clutch_countdown <= 0.0f) {
      out->delayed = false;
      out->current_gear = out->target_gear;
      out->clutch_countdown = 0.0f;
    }
    return;
  }
  out->clutch_countdown = 0.0f;
  if (out->reversing) return;
  const int gear = out->current_gear;
  // Shifting up lowers the rpm at the same wheel speed: from ratio 3 to 2, 6000 becomes 4000. If
  // down_shift_rpm lies above that result, the gearbox shifts straight back.
  if (gear + 1 < gear_count && out->transmission_rpm > up_shift_rpm) {
    out->target_gear = gear + 1;
  } else if (gear > 0 && out->transmission_rpm < down_shift_rpm) {
    out->target_gear = gear - 1;
  } else {
    out->target_gear = gear;
    return;
  }
  out->delayed = true;
  out->clutch_countdown = clutch_delay_time;
}

void kit_vehicle_default_transmission::compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input,
                                               float dt, kit_vehicle_transmission_output* out) {
  // The order matters: ratio_of() reads the reverse flag for the rpm, the gear change compares
  // that rpm, and the ratio is taken last so that a shift finished in this call already counts.
  out->reversing = input.trying_to_reverse;
  out->transmission_rpm = compute_transmission_rpm(vehicle, *out);
  update_current_gear(vehicle, input, dt, out);
  out->main_ratio = ratio_of(*this, *out);
  const float torque = vehicle.engine_output().torque;
  for (int i = 0; i < KIT_VEHICLE_MAX_WHEELS; ++i) {
    out->wheel_torque_ratio[i] = wheel_torque_ratio[i];
    // No torque reaches the wheels while the clutch is open for a shift.
    out->wheel_torque[i] = out->delayed ? 0.0f : torque * out->main_ratio * wheel_torque_ratio[i];
  }
}

// ---- brakes ----

void kit_vehicle_default_brakes::compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input,
                                         float dt, kit_vehicle_brake_output* out) {
  const float pedal = part_clamp(input.brake, 0.0f, 1.0f);
  // Starts above the pedal's range of 0 to 1, so a vehicle without wheels never runs the timer.
  float lowest = 2.0f;
  for (int i = 0; i < vehicle.wheel_count(); ++i) lowest = std::min(lowest, wheels[i].min_pedal_to_block);
  // One timer serves the whole vehicle and runs from the lowest threshold. With thresholds 0.5 and
  // 0.9, time spent at pedal 0.6 also counts for the second wheel once the pedal passes 0.9.
  // Easing off below the lowest threshold clears it.
  out->time_since_max_pedal = pedal > 0.0f && pedal >= lowest ? out->time_since_max_pedal + dt : 0.0f;
  for (int i = 0; i < KIT_VEHICLE_MAX_WHEELS; ++i) {
    const wheel& w = wheels[i];
    out->torque[i] = pedal * w.max_torque;
    out->blocked[i] = pedal > 0.0f && pedal >= w.min_pedal_to_block && out->time_since_max_pedal >= min_time_to_block;
    // The handbrake overrides both pedal and timer: full torque and an immediate block.
    if (input.handbrake && w.handbrake) {
      out->torque[i] = w.max_torque;
      out->blocked[i] = true;
    }
  }
}

// ---- suspension ----

float kit_vehicle_default_suspension::spring_force(int wheel, float length, float closing_speed, float mass,
                                                   float gravity, int wheel_count) const {
  const spring& s = springs[wheel];
  // The extra compression at which the springs carry the weight, so the vehicle rests at
  // static_length. With gravity 10, 4 wheels and strength 50 it is 0.05; a mass of 1000 then gets
  // 1000 * 50 * 0.05 = 2500 per wheel, a quarter of its weight.
  const float static_compression =
      s.strength > 0.0f && wheel_count > 0 ? gravity / (float(wheel_count) * s.strength) : 0.0f;
  // A negative closing speed means the suspension is being compressed, and the damping term then
  // adds to the force.
  const float damping = closing_speed < 0.0f ? s.damping_compression : s.damping_relaxation;
  const float force = mass * (s.strength * (s.static_length + static_compression - length) - damping * closing_speed);
  // The spring can push the chassis but never pull it towards the ground.
  return std::max(0.0f, force);
}

void kit_vehicle_default_suspension::compute(kit_vehicle_instance& vehicle,
                                             const kit_vehicle_collision_output* collision, float,
                                             kit_vehicle_suspension_output* out) {
  const float mass = kit_body_mass(vehicle.chassis());
  const float gravity = float(bt_vec(vehicle.data().gravity).length());
  const int n = vehicle.wheel_count();
  for (int i = 0; i < n; ++i) {
    const kit_vehicle_collision_output& c = collision[i];
    out->force[i] = c.contact_body == KIT_NO_OBJECT
                        ? 0.0f
                        : c.clipping * spring_force(i, c.suspension_length, c.closing_speed, mass, gravity, n);
  }
}

// ---- aerodynamics ----

void kit_vehicle_default_aerodynamics::compute(kit_vehicle_instance& vehicle, float,
                                               kit_vehicle_aerodynamics_output* out) {
  const btVector3 v = bt_vec(kit_body_linear_velocity(vehicle.chassis()));
  const btVector3 forward = bt_vec(vehicle.world_forward()), up = bt_vec(vehicle.world_up());
  const float half_rho_area = 0.5f * air_density * frontal_area;
  const float along = float(v.dot(forward));
  btVector3 force = -v * (half_rho_area * drag_coefficient * float(v.length()));
  // Lift uses the squared forward speed, so driving backwards gives the same sign; a negative
  // coefficient presses the vehicle down.
  force += up * (half_rho_area * lift_coefficient * along * along);
  // An acceleration, hence the multiplication by mass.
  force += bt_vec(extra_gravity) * kit_body_mass(vehicle.chassis());
  out->force = kit_from_bt(force);
  out->torque = {};
}

// ---- velocity damper ----

void kit_vehicle_default_velocity_damper::apply(kit_vehicle_instance&, float dt, kit_vec3* angular_velocity) {
  const btVector3 w = bt_vec(*angular_velocity);
  // Spin above the threshold gets the collision damping. The scale below stops at 0, so a large
  // damping * dt halts the spin instead of reversing it.
  const float damping = float(w.length()) > collision_threshold ? collision_spin_damping : normal_spin_damping;
  *angular_velocity = kit_from_bt(w * std::max(0.0f, 1.0f - damping * dt));
}
