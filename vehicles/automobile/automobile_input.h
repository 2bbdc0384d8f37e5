#pragma once
// The automobile's driving input: the raw setters of its physics vehicle (throttle, brake,
// handbrake), the drive input with automatic reverse and its delays, the steering input, the
// default inputs of a car nobody drives, the queries of speed, steering and wheels, the horn, and
// the automobile's steps before and after the physics step (speed cap, launch push, overturn fire,
// brake lights, landing and tilt friction, powerslide, wheel friction, contact bits, run-over).
// Every operation does nothing without the physics vehicle; queries then give 0 or false.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class automobile;
class object;

// `veh_flags` bits of the automobile's driving (the others are in vehicles/vehicle_state.h).
constexpr uint64_t VEH_F_ROLLING_FAST = 1ull << 12;       // the car moves at 6 mph or more
constexpr uint64_t VEH_F_STUCK_THROTTLE = 1ull << 20;     // full throttle and the horn
constexpr uint64_t VEH_F_HORN_PLAYING = 1ull << 40;       // with VEH_F_HORN
constexpr uint64_t VEH_F_PLAYER_REVERSING = 1ull << 36;   // the player's car tries to reverse
constexpr uint64_t VEH_F_MOST_WHEELS_TOUCH = 1ull << 42;  // at least 60 % of the wheels touch
constexpr uint64_t VEH_F_EVERY_WHEEL_TOUCHES = 1ull << 43;
constexpr uint64_t VEH_F_THROTTLE_OFF = 1ull << 51;  // forces the throttle to 0
constexpr uint64_t VEH_F_NO_OVERTURN_FIRE = 1ull << 3;

// Speeds and times of the driving.
constexpr float AUTOMOBILE_SPEED_CAP = 40.2336f;  // m/s: 90 mph
constexpr int AUTOMOBILE_DOOR_COLLIDE_MPH = 6;
constexpr int32_t AUTOMOBILE_HORN_MS = 5000;
constexpr int32_t AUTOMOBILE_HORN_RELEASE_MS = 100;
constexpr int32_t AUTOMOBILE_OVERTURN_FIRE_MS = 5000;
constexpr float AUTOMOBILE_POWERSLIDE_FADE = 1.2f;       // level per second
constexpr float AUTOMOBILE_POWERSLIDE_MIN_SLIDE = 3.5f;  // m/s sideways
constexpr float AUTOMOBILE_CHASSIS_FRICTION = 0.03f;
constexpr float AUTOMOBILE_MPS_PER_MPH_DIVISOR = 1609.3f;
constexpr uint32_t AUTOMOBILE_DOOR_LAYER_BELOW = 53;  // the doors' collision layer below 6 mph

// ---- raw setters (ignored while the input lock runs) ----
void automobile_raw_set_throttle(automobile* car, float value);
void automobile_raw_set_brake(automobile* car, float value);
void automobile_raw_set_handbrake(automobile* car, bool on);
// quick: the brakes block after 1 s from a pedal of 0.1; normal: the row's values.
void automobile_set_brake_blocking(automobile* car, bool quick);

// ---- inputs ----
// x in [-1, 1]: positive accelerates, negative brakes and then reverses after the delays.
void automobile_set_drive_input(automobile* car, float x);
// x in [-1, 1]; steering while reversing fast is softened.
void automobile_set_steering_input(automobile* car, float x);
void automobile_set_throttle(object_handle handle, float value);
void automobile_release_throttle(automobile* car);
void automobile_full_brake(automobile* car);
void automobile_set_handbrake(automobile* car, bool on);
void automobile_set_handbrake(object_handle handle, bool on);
void automobile_steer(object_handle handle, float value);
// The player's steering: steer x |steer|, then air control with steer and pitch.
void automobile_steer_signed_square(automobile* car, float steer, float pitch);
void automobile_set_brake(object_handle handle, float value);
void automobile_set_speed_limits(automobile* car, float max_mph, float max_reverse_mph);

// ---- queries ----
float automobile_throttle_input(object_handle handle);
float automobile_brake_input(object_handle handle);
bool automobile_handbrake_on(object_handle handle);
bool automobile_has_handbrake_wheels(const automobile* car);
// The row's maximum steering angle and full-angle speed; false for no automobile.
bool automobile_steering_limits(object_handle handle, float* max_angle, float* max_speed);
int automobile_get_speed_mph(automobile* car);
float automobile_speed_mps(object_handle handle);
float automobile_chassis_speed_squared(automobile* car);
// The kit's main steering angle mapped to [-1, 1] (+max to -1).
float automobile_steering_position(automobile* car);
bool automobile_reverse_engaged(automobile* car);
float automobile_engine_rpm(automobile* car);
bool automobile_any_wheel_on_ground(const automobile* car);

// ---- default input, horn, voice ----
void automobile_update_default_input(automobile* car);
void automobile_honk_horn(object_handle handle);
void automobile_stop_horn(object_handle handle);
void automobile_voice_line(object_handle handle, int line);

// ---- the per-frame steps ----
// Before the physics step: remote drivers, the speed cap, the doors' collision, the launch push,
// the AI's driving, the horn.
void automobile_pre_physics(automobile* car, float dt);
// The driver input step: a console drive through the setters, else the default inputs of a car
// no player drives.
void automobile_driver_input(automobile* car, float dt);
// After the physics step: impulses, the player's camera, the overturn fire, brake light, wheels,
// tank crushing and the contact bits, landing and tilt friction, powerslide, wheel friction.
void automobile_post_physics(automobile* car, float dt);
// The player's car: humans under its wheels are pushed aside or run over.
void automobile_run_over_check(automobile* car);

// ---- pieces of the steps (exposed for the tests) ----
// The chassis friction factor g of the landing after `ms` since the damping ended (ramp time 0
// ends the ramp at once).
float automobile_landing_ramp(float full_damp_ratio, int32_t ms_since, float ramp_ms);
// The tilt friction factor q for the up axis's y.
float automobile_tilt_friction(float up_y);

// The wheel friction's factor for wheels without handbrake during a powerslide; program-wide, 0 at
// start.
extern float g_automobile_no_handbrake_friction_factor;

// What the automobile's driving asks of the subsystems above it.
struct automobile_input_hooks {
  // The AI's driving step of a vehicle without a player driver.
  void (*ai_drive_step)(automobile* car, float dt);
  // The door bodies collide with the world (their own filter) or not (the layer below 6 mph).
  void (*set_door_bodies_collide)(automobile* car, bool on);
  // The camera's vehicle value for the player's car outside the camera modes that set their own.
  void (*camera_vehicle_value)(float value);
};
automobile_input_hooks& automobile_input_hooks_get();
void automobile_input_hooks_reset();
