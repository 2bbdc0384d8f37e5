#pragma once
// The automobile's physics vehicle and the parts of it that drive and steer: the instance (the
// kit's raycast vehicle with the automobile's inputs and limits), the driver input, steering with
// a steering wheel that has inertia and counter-steer on the other axles, the engine's RPM and
// torque curve with the speed limiter, the transmission with its per-gear shift lists and shift
// lockout, the braking override and the extra downforce action. The kit steps the instance as an
// action of the physics world and calls each part once a step, in that order.

#include <cstdint>

#include "base/timestamp.h"
#include "platform/physics/kit_action.h"
#include "platform/physics/kit_vehicle.h"

class automobile;
class hk_custom_vehicle_extra_downforce;

// `control_flags` of the instance.
constexpr uint8_t AUTOMOBILE_INPUT_DISABLED = 0x01;
constexpr uint8_t AUTOMOBILE_AI_HANDLING = 0x02;
constexpr uint8_t AUTOMOBILE_TANK = 0x04;
constexpr uint8_t AUTOMOBILE_IGNORE_IMPULSES = 0x10;
constexpr uint8_t AUTOMOBILE_ENGINE_RUNNING = 0x40;
constexpr uint8_t AUTOMOBILE_SCALE_IMPULSES = 0x80;

// The engine's RPM moves toward its target at most this fast (RPM per second), and slows
// proportionally within the last stretch before it.
constexpr float ENGINE_RPM_RISE_RATE = 6000.0f;
constexpr float ENGINE_RPM_FALL_RATE = 3000.0f;
constexpr float ENGINE_RPM_SLOW_SPAN = 750.0f;
// Pedals at or below this count as idle: the RPM then follows the speed.
constexpr float ENGINE_IDLE_PEDAL = 0.2f;
// Seconds without up-shifts after the wheels were all in the air.
constexpr float TRANSMISSION_LANDING_LOCKOUT = 0.3f;
// A wheel whose share of the engine torque is below this counts as undriven.
constexpr float DRIVE_TRAIN_UNDRIVEN_SHARE = 0.0001f;

// Inputs written for a while by the "vehicle_drive" console command: from `start` until `end`
// the instance's throttle, brake and steering take these values and the handbrake is off; once the
// last running one ends, driving is released. A few wait their turn on each instance.
constexpr int AUTOMOBILE_SCRIPTED_INPUTS = 4;
struct automobile_scripted_input {
  bool active = false;
  float throttle = 0.0f, brake = 0.0f, steering = 0.0f;
  timestamp start, end;
};

class hk_custom_vehicle_instance : public kit_vehicle_instance {
 public:
  hk_custom_vehicle_instance(kit_object_id chassis, automobile* owner);
  ~hk_custom_vehicle_instance() override;

  // The kit's initialisation, then: the trying-to-reverse state cleared unless an input lock runs,
  // `yaw_friction_inertia` read back, the surface bytes of every wheel 255, every spin axis
  // (1, 0, 0). False with the kit's reason.
  bool initialise();
  // The data again from the suspension and the chassis, and `yaw_friction_inertia` read back.
  bool reinitialise_data();
  // The kit's step, then the axles' forward slip of every undriven wheel cleared.
  void apply(kit_world* world, float step_length) override;

  bool input_locked() const { return timestamp_valid(input_lock_time) && !timestamp_elapsed(input_lock_time); }
  bool any_wheel_touches() const;
  bool every_wheel_touches() const;

  automobile* owner = nullptr;
  hk_custom_vehicle_extra_downforce* extra_downforce = nullptr;
  float steering_wheel_velocity = 0.0f;
  uint8_t wheel_surface_a[KIT_VEHICLE_MAX_WHEELS];
  uint8_t wheel_surface_b[KIT_VEHICLE_MAX_WHEELS];
  float torque_multiplier = 1.0f;
  float speed_cap_bonus = 0.0f;
  float reverse_torque_multiplier = 1.0f;
  float power_multiplier = 1.0f;
  float throttle = 0.0f, brake = 0.0f, steering = 0.0f;
  uint8_t handbrake = 0;
  timestamp input_lock_time;
  float transmission_rpm = 0.0f;
  uint8_t control_flags = 0;
  float impulse_divisor = 1.0f;
  float autobrake_speed = 3.0f;
  float max_speed = 1000.0f, max_reverse_speed = 1000.0f;  // miles per hour
  float yaw_friction_inertia = 1.0f;
  float yaw_torque_scalar = 1.0f;
  uint32_t forward_to_reverse_delay = 0, reverse_to_forward_delay = 0;
  timestamp reverse_allowed_time, forward_allowed_time;
  float tread_box_min[4] = {}, tread_box_max[4] = {};
  automobile_scripted_input scripted[AUTOMOBILE_SCRIPTED_INPUTS];

  // The running console drive's inputs through the driving setters (the throttle as the drive
  // input, the brake on top, the steering, the handbrake off); once the last one ends, driving is
  // released. True while one runs.
  bool apply_scripted_inputs();
};

// Hands the instance's inputs to the kit unprocessed; scales the yaw friction under the handbrake.
class hk_custom_vehicle_driver_input : public kit_vehicle_default_analog_driver_input {
 public:
  hk_custom_vehicle_driver_input();
  void compute_filtered_input(kit_vehicle_instance& vehicle, float dt, kit_vehicle_filtered_input* out) override;
};

class hk_custom_vehicle_steering : public kit_vehicle_default_steering {
 public:
  float wheel_max_speed = 0.0f;
  float wheel_max_return_speed = 0.0f;
  float wheel_damp_angle = 0.0f;
  float wheel_return_damp_angle = 0.0f;
  float countersteer_max_speed = 0.0f;
  float countersteer_min_speed = 0.0f;

  // The target angle: steering x maximum angle, x (full-angle speed / s)^2 above the full-angle speed.
  float compute_main_angle(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt) override;
  void compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt,
               kit_vehicle_steering_output* out) override;
  // The steering wheel's move from `previous` toward `target` over dt (its velocity in and out).
  float turn_wheel(float previous, float target, float backward_speed, bool tank, float dt, float* velocity) const;
  // 1 at or below the minimum counter-steer speed, 0 at or above the maximum.
  float countersteer_factor(float speed) const;
};

class hk_custom_vehicle_engine : public kit_vehicle_default_engine {
 public:
  void compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt,
               kit_vehicle_engine_output* out) override;
  // The RPM the engine heads for this step.
  float target_rpm(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input) const;
  // One step of the RPM from `current` toward `target`.
  static float approach_rpm(float current, float target, float dt);
  // Torque at `rpm` (which the limit at the maximum RPM may lower: *rpm).
  float torque(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float* rpm) const;
};

class hk_custom_vehicle_transmission : public kit_vehicle_default_transmission {
 public:
  int8_t target_gear = 0;
  float shift_lockout = 0.0f;
  float downshift_rpms[KIT_VEHICLE_MAX_GEARS - 1] = {};
  float upshift_rpms[KIT_VEHICLE_MAX_GEARS - 1] = {};
  float clutch_delay_pre_shift = 0.0f;

  void compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt,
               kit_vehicle_transmission_output* out) override;
  void update_current_gear(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt,
                           kit_vehicle_transmission_output* out) override;
};

class hk_custom_vehicle_brakes : public kit_vehicle_default_brakes {
 public:
  float ai_min_time_to_block = 0.0f;
  float row_min_time_to_block = 0.0f;
  float min_pedal_to_block = 0.0f;

  void compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt,
               kit_vehicle_brake_output* out) override;
};

// The braking torque of one wheel with pedal b: the chassis velocity v along the wheel's rolling
// direction stopped over the step, shared by the n wheels, within +- b x the wheel's maximum.
float drive_train_brake_torque(float pedal, float v, float radius, float dt, float chassis_mass, int wheel_count,
                               float max_torque);

// Presses the chassis down by M x extra gravity while every wheel of its owner touches something.
class hk_custom_vehicle_extra_downforce : public kit_action {
 public:
  hk_custom_vehicle_extra_downforce(kit_object_id chassis, float extra_gravity, hk_custom_vehicle_instance* owner);
  void apply(kit_world* world, float step_length) override;
  kit_action* clone(kit_object_id body) const override;
  void set_enabled(bool on) { enabled = on ? 1 : 0; }

  float extra_gravity = 0.0f;
  hk_custom_vehicle_instance* owner = nullptr;
  uint8_t enabled = 1;
};
