#pragma once
// The automobile (vehicle subtype 4): a vehicle driven through the kit's raycast vehicle. While its
// model is streamed in it owns a physics vehicle built from its row and from the wheels found among
// its model parts (at most 16 on four axles); streaming out tears it down. The class also switches
// between the player's and the AI's handling, turns itself into a wreck and releases its driving.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "vehicles/tire_tracks.h"
#include "vehicles/vehicle.h"

class hk_custom_vehicle_instance;
struct vehicle_part;

constexpr int AUTOMOBILE_MAX_WHEELS = 16;
constexpr int AUTOMOBILE_MAX_AXLES = 4;
constexpr int AUTOMOBILE_WHEEL_EFFECTS = 7;
constexpr int AUTOMOBILE_TRACK_POINTS = 3;
// The replication class of automobiles in a match.
constexpr int AUTOMOBILE_REPLICATION_CLASS = 4;
// Wheels whose forward coordinates differ by at most this share count as level.
constexpr float AUTOMOBILE_WHEEL_LEVEL_TOLERANCE = 0.001f;

// The physics vehicle record: valid while `physics_built` is 1.
struct automobile_physics {
  hk_custom_vehicle_instance* instance = nullptr;  // holds the kit's vehicle data
  uint32_t wheel_count = 0;
  vehicle_part* wheel_parts[AUTOMOBILE_MAX_WHEELS] = {};
  int32_t wheel_axles[AUTOMOBILE_MAX_WHEELS] = {};
  float wheelbase = 1.0f;
  int32_t axle_wheel_counts[AUTOMOBILE_MAX_AXLES] = {};
  float axle_wheel_radius[AUTOMOBILE_MAX_AXLES] = {};
  float axle_wheel_width[AUTOMOBILE_MAX_AXLES] = {};
  uint8_t frontmost[AUTOMOBILE_MAX_WHEELS] = {};
  uint8_t rearmost[AUTOMOBILE_MAX_WHEELS] = {};
};

// A wheel's effect and sound handles (-1 none) and a ring of its last three track segments (the
// newest is the current one).
constexpr int AUTOMOBILE_WHEEL_ROLLING_EFFECT = 0;
constexpr int AUTOMOBILE_WHEEL_SKID_EFFECT = 1;
constexpr int AUTOMOBILE_WHEEL_SKID_SOUND = 2;
constexpr int AUTOMOBILE_WHEEL_PEEL_EFFECT = 3;
constexpr int AUTOMOBILE_WHEEL_PEEL_SOUND = 4;
constexpr int AUTOMOBILE_WHEEL_BRAKE_EFFECT = 5;
constexpr int AUTOMOBILE_WHEEL_BRAKE_SOUND = 6;
struct automobile_wheel_state {
  int32_t handles[AUTOMOBILE_WHEEL_EFFECTS] = {-1, -1, -1, -1, -1, -1, -1};
  tire_track_segment track[AUTOMOBILE_TRACK_POINTS];
  int32_t track_count = 0;
  int32_t track_head = 0;  // the newest segment
};

// The human a wheel last ran over (none: nobody).
struct automobile_wheel_victim {
  object_handle human = OBJECT_HANDLE_NONE;
};

// An impact or scrape sound and effect slot: the contact in the vehicle's frame, the object touched.
struct automobile_contact_slot {
  vector3 position;
  vector3 normal;
  object_handle other = OBJECT_HANDLE_NONE;
  int32_t sound = -1;
  object_handle effect = OBJECT_HANDLE_NONE;
};

class automobile : public vehicle {
 public:
  automobile();

  const char* get_class_name() override { return "automobile"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  // In: the vehicle's model, then the physics vehicle (false when either failed). Out: the
  // physics vehicle torn down, then the vehicle's version.
  bool stream_in_out(bool in) override;
  void detach_all() override;
  void release() override;
  body_handle get_extra_body() override;
  void start_engine(bool restart) override;
  // The wreck's collapsed suspension and mass, and the driving state let go of, when it explodes.
  void make_wreck() override;
  void release_driving() override;
  // The first object of subtype 1 among the bodies the wheels touch; -1 none.
  virtual object_handle standing_on();
  virtual void park_engine();
  // The automobile's steps of the vehicle passes: before the physics step, the driver input, after it.
  void class_pre_physics(float dt) override;
  void class_driver_input(float dt) override;
  void class_post_physics(float dt) override;

  automobile_physics physics;
  uint8_t physics_built = 0;
  automobile_wheel_state wheel_states[AUTOMOBILE_MAX_WHEELS];
  int32_t rolling_sound = -1, treads_sound = -1;
  tire_track_context track_scratch;  // the decal projection cache of the tyre tracks
  timestamp at_rest_time;
  uint8_t effects_stopped = 0;
  int32_t land_sound = -1, peel_sound = -1, gear_sound = -1;  // the horn is the vehicle's `horn_sound`
  float throttle_request = 0.0f;
  timestamp peel_time;
  uint8_t upshift_pending = 0;
  timestamp horn_time;
  automobile_contact_slot impact_slots[AUTOMOBILE_CONTACT_SLOTS];
  automobile_contact_slot scrape_slots[AUTOMOBILE_CONTACT_SLOTS];
  timestamp impact_repeat_time, scrape_repeat_time;
  timestamp landing_sound_time;
  timestamp brake_light_time;
  timestamp overturned_time;
  object_handle linked_vehicle = OBJECT_HANDLE_NONE;
  float land_speed = 0.0f;
  timestamp airborne_time;
  timestamp landing_time;
  float launch_value = 0.0f;
  float powerslide_level = 0.0f;
  // The human each wheel last ran over, so that one victim is hit once (the run-over check).
  automobile_wheel_victim run_over_victims[AUTOMOBILE_MAX_WHEELS];
  float powerslide_friction_factor = 1.0f;
  uint8_t previous_handbrake = 0;
  void* net_input = nullptr;
  timestamp net_step_time;
  vector3 net_step_state[4];

 private:
  void reset_fields();
  bool build_physics();
  void tear_down_physics();
};

// What the automobile asks of the subsystems above it.
struct automobile_hooks {
  // The camera shake of an up-shift of the automobile the camera follows.
  void (*shake_gear_shift)(automobile* car);
};
automobile_hooks& automobile_hooks_get();
void automobile_hooks_reset();

// The automobile of an object or handle, null otherwise.
automobile* automobile_from_object(object* obj);
automobile* automobile_from_handle(object_handle handle);

// ---- building blocks of the physics vehicle (exposed for the tests) ----
// Adds one wheel part on `axle` to the record: the first wheel of an axle sets its radius (half
// the box's height) and width (the box's x extent); frontmost and rearmost are kept over the
// forward coordinate z with the level tolerance. False past 16 wheels or for a bad axle.
bool automobile_physics_add_wheel(automobile_physics* physics, vehicle_part* part, int axle, float z,
                                  const vector3& box_min, const vector3& box_max);
// The distance between the mean positions of the axle 0 and axle 1 wheels; 1.0 when either has none.
float automobile_physics_wheelbase(const automobile_physics& physics, const vector3* wheel_positions);
// The axle of a wheel part kind ("Front Wheel" 0 .. "Axel Wheel 4" 3), -1 for any other part.
int automobile_wheel_axle(const vehicle_part& part);

// Player (ai false, allow_player true) or AI handling of the physics vehicle's values.
void automobile_set_ai_handling(automobile* car, bool ai, bool allow_player);
// The wreck's physics vehicle: collapsed suspension, damped spin, the wreck wheel filter, no
// downforce, 0.6 of the mass.
void automobile_make_wreck(automobile* car);
// No drive input and no brake; the handbrake on unless input is disabled.
void automobile_release_driving(automobile* car);
// The transmission shifted up: the gear sound's flag and the camera shake.
void automobile_note_upshift(automobile* car);
// Stops the effects and sounds of the wheel states.
void automobile_physics_clear_effects(automobile* car);

// The "vehicle_drive NAME THROTTLE BRAKE STEER SECONDS [AFTER]" console command (added once):
// drives the named automobile (its row name or handle) through the driving setters for SECONDS,
// AFTER seconds from now when given: THROTTLE (-1..1) as the drive input with automatic reverse,
// BRAKE on top, STEER as the steering input, the engine started and the handbrake off; then
// releases driving.
bool automobile_drive_console_register();
// The "vehicle_horn NAME" console command (added once): sounds the named automobile's horn.
bool automobile_horn_console_register();
// Starts the scripted drive now (delay_ms 0) or later; false with a reason when the automobile has
// no physics vehicle.
bool automobile_drive_for(automobile* car, float throttle, float brake, float steering, int32_t ms, int32_t delay_ms);

// The driven automobile's report follows it after the vehicles' pass.
void automobiles_drive_report_pass(float frame_time);

// What the last automobile driven by "vehicle_drive" or by a player at its wheel did, kept by the
// pass above for the exit line.
struct automobile_drive_report {
  bool driven = false;
  object_handle car = OBJECT_HANDLE_NONE;  // the one car followed (ambient cars may share its row)
  char name[32] = {};
  vector3 start, last;
  float farthest = 0.0f;   // metres from the start, the most it got
  float distance = 0.0f;   // metres along its path
  float top_speed = 0.0f;  // m/s
  float speed = 0.0f;      // m/s, the last frame
  int32_t wheels_touching = 0, wheel_count = 0;
  float up_y = 1.0f;  // the chassis's up axis, y
  vector3 start_forward;
  float turned = 0.0f;           // degrees: the most its heading turned from the start's
  int32_t fewest_touching = -1;  // the fewest wheels on the ground in a frame while it drove
};
const automobile_drive_report& automobile_drive_report_get();
// A new level follows no car yet.
void automobile_drive_report_reset();
// The exit summary's line of the automobile the console drove, as the level went.
void automobile_drive_exit_line();
