#pragma once
// The kit's raycast vehicle: a chassis body carried by up to 16 suspension lines (wheels that are
// not bodies), stepped by one action on the chassis. Every step the action runs its stages in this
// order: driver input, steering, engine, transmission, brakes, wheel collide, suspension,
// aerodynamics, velocity damper; then its friction solver and the chassis's velocity change for
// the step; then it updates the wheels' contact-body listeners and calls its own after-step
// listeners. Each stage is a class with virtual operations and a default below that the game's
// parts derive from.
//
// Chassis space and signs. The data's chassis orientation holds three columns in the chassis
// body's frame: up, forward and right, where right must be forward x up. With up (0, 1, 0) and
// forward (0, 0, 1) that is (-1, 0, 0): the opposite of the game's right row (up x forward,
// +x). The kit's "right" is therefore the game's left. A positive steering angle turns a wheel's
// forward towards the data's right column; the side slip velocity is positive along the steered
// right column. A wheel's spin axis (chassis space, written by the game) only turns the reported
// wheel rotation; the friction solver rolls each wheel along the steered forward column.
//
// Inside the step Bullet clears forces at its end, so every stage's force reaches the chassis as an
// impulse (force x step) or a velocity change before the solver runs; the kit's per-body velocity
// limits hold for the chassis afterwards as for any body.
//
// Default formulas (all SI; M chassis mass, n wheel count, g = |data gravity|, dt step):
// - Analog driver input: the steering x maps through a curve of two slopes: |x| below the dead
//   zone gives 0; |x| <= p gives |x| s; above, p s + (|x| - p)(1 - p s)/(1 - p); sign kept. The pedal
//   y > 0 accelerates, y < 0 brakes; with automatic reverse, a car slower than 1 m/s whose pedal
//   is below 0 (or whose reverse button is down) starts trying to reverse, and then y < 0 is the
//   accelerator and y > 0 the brake until the pedal goes positive again.
// - Steering: main angle = steering x maximum angle, times (full-angle speed / v)^2 when the forward
//   speed v exceeds the full-angle speed; wheels that steer take the main angle, others 0.
// - Engine: rpm = max(minimum rpm, transmission rpm), raised to minimum + a (clutch slip rpm -
//   minimum) while the accelerator a is pressed, at most the maximum rpm. With d = rpm - optimum
//   and the edge e the minimum (d < 0) or maximum rpm: t = d / (e - optimum); factor = maximum
//   torque (1 + (torque factor at e - 1) t^2); resistance = maximum torque (resistance at optimum +
//   t (resistance at e - resistance at optimum)); at the maximum rpm the factor is 0. Torque =
//   a factor - resistance. Negative torque only brakes the driven wheels, never drives them back.
// - Transmission: transmission rpm = mean |spin velocity| of the driven wheels (torque ratio > 0)
//   x 60 / 2 pi x |gear ratio x primary ratio|. Main ratio = gear ratio x primary ratio, or -reverse
//   ratio x primary ratio while reversing. Wheel torque = engine torque x main ratio x the wheel's
//   torque ratio, 0 while a shift is in progress (the clutch is open). Gear update: the countdown
//   falls by dt; a shift in progress ends when it reaches 0, and the current gear becomes the target
//   then. Otherwise (never while reversing) above the up-shift rpm the target is the next gear, below
//   the down-shift rpm the one before, with the countdown set to the clutch delay.
// - Brakes: the pedal b gives each wheel b x its maximum braking torque. A timer (time since
//   maximum pedal) runs while b is at or above the lowest minimum pedal to block of any wheel and
//   is 0 otherwise; a wheel blocks when b reaches its own minimum pedal and the timer has reached the
//   minimum time to block. The handbrake gives its wheels their maximum torque and blocks them.
// - Ray wheel collide: a ray from the hardpoint along the suspension direction of length + radius;
//   suspension length = fraction (length + radius) - radius, within [0, length]. Sphere casts (when
//   asked) sweep the wheel's phantom sphere from the hardpoint over the suspension length; the
//   fraction of the full ray follows from the swept distance (the phantom is not moved: phantoms
//   change only between steps, and the sweep needs its sphere alone). No hit: full length, no body, the
//   normal opposite to the suspension direction, the contact point at the ray's end.
// - Suspension (per wheel, spring and damper): with c = static compression = g / (n strength),
//   F = M (strength (static length + c - length) - damping v_c), v_c the closing speed (the hardpoint's
//   velocity against the suspension direction: below 0 while the spring compresses), the damping
//   the compression value while v_c < 0 and the relaxation value otherwise; F >= 0, 0 without
//   contact. A car of equal wheel loads rests with every suspension at its static length.
// - Aerodynamics: with v the chassis velocity and f the forward column in world space: drag
//   -0.5 rho A Cd |v| v, lift 0.5 rho A Cl (v . f)^2 along the up column (below 0 presses down), and
//   M x extra gravity.
// - Velocity damper: the angular velocity is scaled by max(0, 1 - d dt), d = the normal spin
//   damping below the collision threshold (rad/s) and the collision spin damping above.
// - Friction solver (wheels in contact): the suspension force is the wheel's load N; the friction
//   equalizer e (0..1) moves every load towards the mean: N' = N + e (mean - N). The contact frame
//   is the steered forward and right columns laid into the contact plane. The solver's own chassis
//   inertia is diagonal in (up, forward, right) with the unit inertias x M (its inverse about up is
//   the yaw friction value read back after every initialisation; a part may write it). For each
//   wheel: side impulse = -(side velocity) / (1/M + r_s . I^-1 r_s), r_s = arm x side; forward
//   impulse = drive (wheel torque / radius x dt), or for a braking wheel the impulse that stops the
//   rolling up to brake torque / radius x dt, for a blocked wheel the impulse that stops the contact
//   point; a rolling drag of viscosity friction x |v| / 100 x N' x dt. The pair is limited to
//   mu N' dt (mu = wheel friction x contact friction, at most the maximum friction), scaled down
//   together. The chassis then gets the linear impulses and the angular impulses, whose roll, pitch
//   and yaw parts (about forward, right, up) are scaled by the torque factors and turned into
//   velocity by the solver's inertia; plus an extra yaw torque of extra torque factor x main steering
//   angle while some wheel touches and the car rolls forwards (backwards turns it the other way).
//   The contact body gets the reaction x force feedback, limited to a velocity change of its maximum
//   contact body acceleration x dt. A rolling wheel spins at forward velocity / radius; drive beyond
//   the grip spins it up through its inertia: mass radius^2 / 2 plus the drivetrain's share,
//   0.1 kg m^2 x main ratio^2 x the wheel's torque ratio; a blocked wheel does not spin; a wheel in
//   the air spins up by its drive torque and down by its brake through the same inertia.

#include <cstdint>

#include "platform/physics/kit_action.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world.h"

struct kit_world;
class kit_vehicle_instance;

constexpr int KIT_VEHICLE_MAX_WHEELS = 16;
constexpr int KIT_VEHICLE_MAX_AXLES = 4;
constexpr int KIT_VEHICLE_MAX_GEARS = 8;
constexpr int KIT_VEHICLE_LISTENER_CAPACITY = 4;
constexpr float KIT_VEHICLE_MPH_PER_MPS = 2.2369363f;
constexpr float KIT_VEHICLE_DRIVETRAIN_INERTIA = 0.1f;  // kg m^2 on the engine's side of the gears

// ---- the vehicle data ----
struct kit_vehicle_wheel_data {
  float radius = 0.4f;
  float mass = 10.0f;
  float width = 0.2f;
  float friction = 1.5f;
  float viscosity_friction = 0.25f;
  float max_friction = 5.0f;
  float slip_angle = 0.0f;  // kept for the game's parts; the default friction solver does not read it
  float force_feedback_multiplier = 1.0f;
  float max_contact_body_acceleration = 9.8f;
  int axle = 0;
};

struct kit_vehicle_data {
  kit_vec3 gravity{0.0f, -9.8f, 0.0f};
  int wheel_count = 0;
  kit_vec3 chassis_up{0.0f, 1.0f, 0.0f};
  kit_vec3 chassis_forward{0.0f, 0.0f, 1.0f};
  kit_vec3 chassis_right{-1.0f, 0.0f, 0.0f};  // forward x up
  float torque_roll_factor = 0.3f;
  float torque_pitch_factor = 0.5f;
  float torque_yaw_factor = 1.0f;
  float extra_torque_factor = 0.0f;
  float chassis_unit_inertia_yaw = 1.0f;
  float chassis_unit_inertia_roll = 1.0f;
  float chassis_unit_inertia_pitch = 1.0f;
  float friction_equalizer = 0.5f;
  kit_vehicle_wheel_data wheels[KIT_VEHICLE_MAX_WHEELS];
  int axle_count = 2;
  int wheels_per_axle[KIT_VEHICLE_MAX_AXLES] = {};

  // Set by the initialisation (kit_vehicle_instance::init and reinit_data): the solver's inverse
  // friction inertia about up (the yaw friction value), forward (roll) and right (pitch). The yaw
  // value may be written between steps; the next initialisation sets it again.
  float yaw_friction_value = 0.0f;
  float roll_friction_value = 0.0f;
  float pitch_friction_value = 0.0f;
  bool initialised = false;
};

// ---- what the stages hand on ----
// The raw controls of the default analog driver input: x steering (-1..1), y pedal (-1..1).
struct kit_vehicle_analog_status {
  float x = 0.0f;
  float y = 0.0f;
  bool handbrake = false;
  bool reverse_button = false;
};

struct kit_vehicle_filtered_input {
  float accelerator = 0.0f;  // 0..1
  float brake = 0.0f;        // 0..1
  float steering = 0.0f;     // -1..1
  bool handbrake = false;
  bool trying_to_reverse = false;
};

struct kit_vehicle_steering_output {
  float main_angle = 0.0f;
  float wheel_angle[KIT_VEHICLE_MAX_WHEELS] = {};
};

struct kit_vehicle_engine_output {
  float torque = 0.0f;
  float rpm = 0.0f;
};

struct kit_vehicle_transmission_output {
  float transmission_rpm = 0.0f;
  float main_ratio = 0.0f;
  float wheel_torque[KIT_VEHICLE_MAX_WHEELS] = {};
  float wheel_torque_ratio[KIT_VEHICLE_MAX_WHEELS] = {};  // each wheel's share of the engine torque
  bool reversing = false;
  int current_gear = 0;
  int target_gear = 0;
  bool delayed = false;  // a shift is in progress
  float clutch_countdown = 0.0f;
};

struct kit_vehicle_brake_output {
  float torque[KIT_VEHICLE_MAX_WHEELS] = {};
  bool blocked[KIT_VEHICLE_MAX_WHEELS] = {};
  float time_since_max_pedal = 0.0f;
};

// One wheel's cast and what the suspension reads of it.
struct kit_vehicle_collision_output {
  float fraction = 1.0f;
  kit_object_id contact_body = KIT_NO_OBJECT;
  uint32_t contact_shape_key = KIT_KEY_NONE;
  kit_vec3 contact_point;
  kit_vec3 contact_normal;
  float contact_friction = 1.0f;
  float suspension_length = 0.0f;
  float closing_speed = 0.0f;  // below 0 while the suspension compresses
  float clipping = 1.0f;       // the suspension force's share (1 for a plain contact)
};

struct kit_vehicle_suspension_output {
  float force[KIT_VEHICLE_MAX_WHEELS] = {};
  // Set by a suspension that moved the chassis velocities itself: the kit then uses the forces only
  // as the friction solver's loads and applies nothing of them.
  bool chassis_integrated = false;
};

struct kit_vehicle_aerodynamics_output {
  kit_vec3 force;
  kit_vec3 torque;
};

// The per-axle friction state of the last step (means over the axle's wheels in contact).
struct kit_vehicle_axle_status {
  float forward_slip_velocity = 0.0f;  // signed as the wheels' own
  float side_slip_velocity = 0.0f;
  float skid_energy = 0.0f;  // lost friction work of the step, J
};
struct kit_vehicle_friction_status {
  kit_vehicle_axle_status axle[KIT_VEHICLE_MAX_AXLES];
};

// ---- the stages ----
class kit_vehicle_driver_input {
 public:
  virtual ~kit_vehicle_driver_input() = default;
  virtual void compute_filtered_input(kit_vehicle_instance& vehicle, float dt, kit_vehicle_filtered_input* out) = 0;
};

class kit_vehicle_default_analog_driver_input : public kit_vehicle_driver_input {
 public:
  float slope_change_point = 0.7f;
  float initial_slope = 0.7f;
  float dead_zone = 0.0f;
  bool auto_reverse = true;

  float steering_curve(float x) const;
  void compute_filtered_input(kit_vehicle_instance& vehicle, float dt, kit_vehicle_filtered_input* out) override;
};

class kit_vehicle_steering {
 public:
  virtual ~kit_vehicle_steering() = default;
  virtual void compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt,
                       kit_vehicle_steering_output* out) = 0;
};

class kit_vehicle_default_steering : public kit_vehicle_steering {
 public:
  float max_steering_angle = 0.6f;
  float full_angle_speed = 10.0f;  // m/s
  bool wheel_steers[KIT_VEHICLE_MAX_WHEELS] = {};

  virtual float compute_main_angle(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt);
  void compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt,
               kit_vehicle_steering_output* out) override;
};

class kit_vehicle_engine {
 public:
  virtual ~kit_vehicle_engine() = default;
  virtual void compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt,
                       kit_vehicle_engine_output* out) = 0;
};

class kit_vehicle_default_engine : public kit_vehicle_engine {
 public:
  float min_rpm = 1000.0f;
  float opt_rpm = 4000.0f;
  float max_rpm = 6500.0f;
  float max_torque = 500.0f;
  float torque_factor_at_min_rpm = 0.8f;
  float torque_factor_at_max_rpm = 0.8f;
  float resistance_at_min_rpm = 0.05f;
  float resistance_at_opt_rpm = 0.1f;
  float resistance_at_max_rpm = 0.3f;
  float clutch_slip_rpm = 2000.0f;

  // The torque the curve gives at an rpm with the accelerator a.
  float torque_at(float rpm, float accelerator) const;
  void compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt,
               kit_vehicle_engine_output* out) override;
};

class kit_vehicle_transmission {
 public:
  virtual ~kit_vehicle_transmission() = default;
  // `out` holds the last step's output on entry.
  virtual void compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt,
                       kit_vehicle_transmission_output* out) = 0;
};

class kit_vehicle_default_transmission : public kit_vehicle_transmission {
 public:
  float down_shift_rpm = 1500.0f;
  float up_shift_rpm = 5500.0f;
  float primary_ratio = 3.5f;
  float clutch_delay_time = 0.25f;
  float reverse_ratio = 3.0f;
  int gear_count = 4;
  float gear_ratios[KIT_VEHICLE_MAX_GEARS] = {3.0f, 2.0f, 1.4f, 1.0f};
  float wheel_torque_ratio[KIT_VEHICLE_MAX_WHEELS] = {};

  virtual float compute_transmission_rpm(kit_vehicle_instance& vehicle, const kit_vehicle_transmission_output& out);
  virtual void update_current_gear(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt,
                                   kit_vehicle_transmission_output* out);
  void compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt,
               kit_vehicle_transmission_output* out) override;
};

class kit_vehicle_brakes {
 public:
  virtual ~kit_vehicle_brakes() = default;
  // `out` holds the last step's output on entry.
  virtual void compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt,
                       kit_vehicle_brake_output* out) = 0;
};

class kit_vehicle_default_brakes : public kit_vehicle_brakes {
 public:
  struct wheel {
    float max_torque = 1500.0f;
    float min_pedal_to_block = 0.9f;
    bool handbrake = false;
  };
  wheel wheels[KIT_VEHICLE_MAX_WHEELS];
  float min_time_to_block = 1.0f;

  void compute(kit_vehicle_instance& vehicle, const kit_vehicle_filtered_input& input, float dt,
               kit_vehicle_brake_output* out) override;
};

// The suspension lines of every wheel live here, where the collide and the game's dents read and
// write them: hardpoint and direction in chassis space, length the suspension's travel.
class kit_vehicle_suspension {
 public:
  struct wheel_line {
    kit_vec3 hardpoint;
    kit_vec3 direction{0.0f, -1.0f, 0.0f};
    float length = 0.3f;
  };
  wheel_line lines[KIT_VEHICLE_MAX_WHEELS];

  virtual ~kit_vehicle_suspension() = default;
  virtual void compute(kit_vehicle_instance& vehicle, const kit_vehicle_collision_output* collision, float dt,
                       kit_vehicle_suspension_output* out) = 0;
};

class kit_vehicle_default_suspension : public kit_vehicle_suspension {
 public:
  struct spring {
    float strength = 50.0f;  // per unit of chassis mass: N / m / kg
    float damping_compression = 3.0f;
    float damping_relaxation = 3.0f;
    float static_length = 0.2f;
  };
  spring springs[KIT_VEHICLE_MAX_WHEELS];

  // The force of one wheel at a length and closing speed (chassis mass M, n wheels).
  float spring_force(int wheel, float length, float closing_speed, float mass, float gravity, int wheel_count) const;
  void compute(kit_vehicle_instance& vehicle, const kit_vehicle_collision_output* collision, float dt,
               kit_vehicle_suspension_output* out) override;
};

class kit_vehicle_wheel_collide {
 public:
  virtual ~kit_vehicle_wheel_collide() = default;
  // Called by the instance's init once the data holds; false with a reason refuses the vehicle.
  virtual bool init(kit_vehicle_instance& vehicle) { return true; }
  virtual void collide(kit_vehicle_instance& vehicle, kit_world* world, float dt,
                       kit_vehicle_collision_output* out) = 0;
  // Forget every kept cast result (the vehicle was moved).
  virtual void reset_results() {}
  // One phantom per wheel, for the game to add to the world (KIT_NO_OBJECT when none).
  virtual kit_object_id phantom(int wheel) const { return KIT_NO_OBJECT; }
  // The wheel hears that a body it touched left: drop it from the kept results.
  virtual void forget_body(kit_object_id body) {}
};

// One wheel cast: what the ray or sphere found.
struct kit_vehicle_cast_result {
  float fraction = 1.0f;
  kit_object_id body = KIT_NO_OBJECT;
  uint32_t shape_key = KIT_KEY_NONE;
  kit_vec3 normal;
  kit_vec3 point;
};

class kit_vehicle_ray_wheel_collide : public kit_vehicle_wheel_collide {
 public:
  uint32_t filter_info = 0;
  bool use_sphere_casts = false;
  kit_vehicle_cast_result results[KIT_VEHICLE_MAX_WHEELS];

  ~kit_vehicle_ray_wheel_collide() override;
  // Makes one sphere phantom per wheel (radius of the wheel), once.
  bool init(kit_vehicle_instance& vehicle) override;
  void collide(kit_vehicle_instance& vehicle, kit_world* world, float dt, kit_vehicle_collision_output* out) override;
  void reset_results() override;
  kit_object_id phantom(int wheel) const override;
  void forget_body(kit_object_id body) override;

  // One wheel's cast into `result` (fraction of length + radius); false when nothing was hit.
  virtual bool cast_wheel(kit_vehicle_instance& vehicle, kit_world* world, int wheel, kit_vehicle_cast_result* result);
  // The friction a hit lends the wheel (the contact body's friction by default).
  virtual float contact_friction(kit_vehicle_instance& vehicle, int wheel, const kit_vehicle_cast_result& hit,
                                 float friction);

 protected:
  bool cast_ray(kit_vehicle_instance& vehicle, kit_world* world, int wheel, kit_vehicle_cast_result* result);
  bool cast_sphere(kit_vehicle_instance& vehicle, kit_world* world, int wheel, kit_vehicle_cast_result* result);
  // The casts a derived collide makes from inside the step with collectors of its own (the world
  // casts refuse a caller inside the step): a ray that never hits `ignore`, a linear cast.
  static bool step_ray_cast(kit_world* world, const kit_ray_input& ray, kit_ray_collector* collector,
                            kit_object_id ignore);
  static bool step_linear_cast(kit_world* world, const kit_linear_cast_input& cast, kit_cast_collector* collector);
  // The sphere of a wheel's phantom (null when it has none).
  const kit_shape* phantom_shape(int wheel) const;

 private:
  kit_object_id phantoms_[KIT_VEHICLE_MAX_WHEELS] = {};
  int phantom_count_ = 0;
};

class kit_vehicle_aerodynamics {
 public:
  virtual ~kit_vehicle_aerodynamics() = default;
  virtual void compute(kit_vehicle_instance& vehicle, float dt, kit_vehicle_aerodynamics_output* out) = 0;
};

class kit_vehicle_default_aerodynamics : public kit_vehicle_aerodynamics {
 public:
  float air_density = 1.3f;
  float frontal_area = 1.0f;
  float drag_coefficient = 0.7f;
  float lift_coefficient = -0.3f;
  kit_vec3 extra_gravity;

  void compute(kit_vehicle_instance& vehicle, float dt, kit_vehicle_aerodynamics_output* out) override;
};

class kit_vehicle_velocity_damper {
 public:
  virtual ~kit_vehicle_velocity_damper() = default;
  virtual void apply(kit_vehicle_instance& vehicle, float dt, kit_vec3* angular_velocity) = 0;
};

class kit_vehicle_default_velocity_damper : public kit_vehicle_velocity_damper {
 public:
  float normal_spin_damping = 0.0f;
  float collision_spin_damping = 4.0f;
  float collision_threshold = 1.0f;  // rad/s

  void apply(kit_vehicle_instance& vehicle, float dt, kit_vec3* angular_velocity) override;
};

// Hears the vehicle after each of its steps.
class kit_vehicle_listener {
 public:
  virtual ~kit_vehicle_listener() = default;
  virtual void vehicle_stepped(kit_vehicle_instance& vehicle, float dt) = 0;
};

// ---- per-wheel state, read back after each step ----
struct kit_vehicle_wheel_info {
  kit_object_id contact_body = KIT_NO_OBJECT;
  kit_vec3 contact_point;
  kit_vec3 contact_normal;
  uint32_t contact_shape_key = KIT_KEY_NONE;
  float contact_friction = 1.0f;
  float suspension_length = 0.0f;
  float spin_velocity = 0.0f;  // rad/s, positive rolling forwards
  float spin_angle = 0.0f;     // radians, in [0, 2 pi)
  // m/s: the tread's speed over the ground's along the wheel, positive while it spins faster
  // (pulling away under power), negative while it lags (braking, a blocked wheel).
  float forward_slip_velocity = 0.0f;
  float side_slip_velocity = 0.0f;
  float skid_energy = 0.0f;
  kit_vec3 spin_axis{-1.0f, 0.0f, 0.0f};  // chassis space; set to the right column by init
  // World space: the wheel's centre, its rotation (steering then spin), the steering alone.
  kit_vec3 position;
  kit_quat rotation;
  kit_quat steering_rotation;
  kit_vec3 hardpoint;                // world space
  kit_vec3 ray_end;                  // world space: hardpoint + direction x (length + radius)
  float engine_torque_share = 0.0f;  // the transmission's torque ratio of the wheel
};

// ---- the instance ----
class kit_vehicle_instance : public kit_action {
 public:
  // Default stages for every role; the data is empty until the caller fills it.
  explicit kit_vehicle_instance(kit_object_id chassis);
  // Stops listening to the bodies the wheels touch, releases the phantoms and the stages, and
  // takes itself out of its chassis's world when still there.
  ~kit_vehicle_instance() override;
  kit_vehicle_instance(const kit_vehicle_instance&) = delete;
  kit_vehicle_instance& operator=(const kit_vehicle_instance&) = delete;

  kit_vehicle_data& data() { return data_; }
  const kit_vehicle_data& data() const { return data_; }
  kit_object_id chassis() const { return body_; }

  // The stages: the instance takes what it is given and deletes the one before; null puts the
  // kit's default back. Typed getters of the defaults return null when replaced by another class.
  void set_driver_input(kit_vehicle_driver_input* stage);
  void set_steering(kit_vehicle_steering* stage);
  void set_engine(kit_vehicle_engine* stage);
  void set_transmission(kit_vehicle_transmission* stage);
  void set_brakes(kit_vehicle_brakes* stage);
  void set_wheel_collide(kit_vehicle_wheel_collide* stage);
  void set_suspension(kit_vehicle_suspension* stage);
  void set_aerodynamics(kit_vehicle_aerodynamics* stage);
  void set_velocity_damper(kit_vehicle_velocity_damper* stage);
  kit_vehicle_driver_input* driver_input() const { return driver_input_; }
  kit_vehicle_steering* steering() const { return steering_; }
  kit_vehicle_engine* engine() const { return engine_; }
  kit_vehicle_transmission* transmission() const { return transmission_; }
  kit_vehicle_brakes* brakes() const { return brakes_; }
  kit_vehicle_wheel_collide* wheel_collide() const { return wheel_collide_; }
  kit_vehicle_suspension* suspension() const { return suspension_; }
  kit_vehicle_aerodynamics* aerodynamics() const { return aerodynamics_; }
  kit_vehicle_velocity_damper* velocity_damper() const { return velocity_damper_; }

  // Checks the data against the chassis body and the suspension, derives the solver's values, and
  // sets up the wheels (spin axes along the right column), the wheel collide and the contact
  // listeners. False with a reason: no chassis, an empty or oversized wheel list, a bad axle, a
  // wheel radius at or below 0, unit inertias at or below 0, or columns that are not unit,
  // perpendicular and right = forward x up. Call before adding the instance to the world.
  bool init();
  // The data again from the chassis and suspension at run time (after the game changed unit
  // inertias or wheel values); the wheels' state stays.
  bool reinit_data();

  // ---- inputs ----
  kit_vehicle_analog_status& device_status() { return device_status_; }
  bool trying_to_reverse() const { return trying_to_reverse_; }
  void set_trying_to_reverse(bool on) { trying_to_reverse_ = on; }

  // ---- after-step listeners (borrowed) ----
  bool add_listener(kit_vehicle_listener* listener);
  bool remove_listener(kit_vehicle_listener* listener);

  // ---- read back ----
  const kit_vehicle_wheel_info& wheel(int i) const { return wheels_[clamp_wheel(i)]; }
  kit_vehicle_wheel_info& wheel(int i) { return wheels_[clamp_wheel(i)]; }
  const kit_vehicle_filtered_input& filtered_input() const { return filtered_; }
  const kit_vehicle_steering_output& steering_output() const { return steering_out_; }
  const kit_vehicle_engine_output& engine_output() const { return engine_out_; }
  const kit_vehicle_transmission_output& transmission_output() const { return transmission_out_; }
  kit_vehicle_transmission_output& transmission_output() { return transmission_out_; }
  const kit_vehicle_brake_output& brake_output() const { return brake_out_; }
  const kit_vehicle_suspension_output& suspension_output() const { return suspension_out_; }
  const kit_vehicle_collision_output& collision_output(int i) const { return collision_out_[clamp_wheel(i)]; }
  kit_vehicle_friction_status& friction_status() { return friction_status_; }
  float main_steering_angle() const { return steering_out_.main_angle; }
  float rpm() const { return engine_out_.rpm; }
  // The chassis's speed, m/s along the forward column (signed) and mph (unsigned length).
  float forward_speed() const;
  float mph() const;
  // The chassis frame and the data's columns in world space.
  bool chassis_transform(kit_transform* out) const;
  kit_vec3 world_up() const;
  kit_vec3 world_forward() const;
  kit_vec3 world_right() const;
  int wheel_count() const { return data_.wheel_count; }
  bool initialised() const { return data_.initialised; }

  // ---- the action ----
  void apply(kit_world* world, float step_length) override;
  // A vehicle is not copied onto another body: null with a reason.
  kit_action* clone(kit_object_id body) const override;
  void body_removed(kit_world* world) override;

  // The wheel's contact body left the world or was deleted (the contact listeners call this).
  void forget_contact_body(int wheel, kit_object_id body);

 private:
  struct contact_listener : kit_body_listener {
    kit_vehicle_instance* vehicle = nullptr;
    int wheel = 0;
    kit_object_id body = KIT_NO_OBJECT;
    void listen(kit_object_id next);
    void body_removed(kit_world* world, kit_object_id gone) override;
    void body_deleted(kit_object_id gone) override;
  };

  static int clamp_wheel(int i) { return i < 0 ? 0 : (i >= KIT_VEHICLE_MAX_WHEELS ? KIT_VEHICLE_MAX_WHEELS - 1 : i); }
  bool derive_data();
  void place_wheels(const kit_transform& chassis);
  void solve_friction(float dt, const kit_vehicle_suspension_output& suspension);
  void integrate_spin(float dt);
  void update_listeners();
  void stop_listening();

  kit_vehicle_data data_;
  kit_vehicle_driver_input* driver_input_ = nullptr;
  kit_vehicle_steering* steering_ = nullptr;
  kit_vehicle_engine* engine_ = nullptr;
  kit_vehicle_transmission* transmission_ = nullptr;
  kit_vehicle_brakes* brakes_ = nullptr;
  kit_vehicle_wheel_collide* wheel_collide_ = nullptr;
  kit_vehicle_suspension* suspension_ = nullptr;
  kit_vehicle_aerodynamics* aerodynamics_ = nullptr;
  kit_vehicle_velocity_damper* velocity_damper_ = nullptr;

  kit_vehicle_analog_status device_status_;
  bool trying_to_reverse_ = false;
  kit_vehicle_filtered_input filtered_;
  kit_vehicle_steering_output steering_out_;
  kit_vehicle_engine_output engine_out_;
  kit_vehicle_transmission_output transmission_out_;
  kit_vehicle_brake_output brake_out_;
  kit_vehicle_collision_output collision_out_[KIT_VEHICLE_MAX_WHEELS];
  kit_vehicle_suspension_output suspension_out_;
  kit_vehicle_aerodynamics_output aero_out_;
  kit_vehicle_friction_status friction_status_;
  kit_vehicle_wheel_info wheels_[KIT_VEHICLE_MAX_WHEELS];
  contact_listener contact_listeners_[KIT_VEHICLE_MAX_WHEELS];
  kit_vehicle_listener* listeners_[KIT_VEHICLE_LISTENER_CAPACITY] = {};
  int listener_count_ = 0;
  float wheel_drive_[KIT_VEHICLE_MAX_WHEELS] = {};  // drive impulse lost to wheel spin this step
};
