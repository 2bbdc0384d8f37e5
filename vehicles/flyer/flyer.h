#pragma once
// The flyer (vehicle subtype 5): a hovering aircraft flown by non-player characters. Its chassis
// body is steered by a control action that runs the flight model inside every physics step
// (vehicles/flyer/flight_model.h); around it the flyer spools its engine up, shows thrusters,
// contrails and a ground wash, drifts while idle, takes wind gusts, works its landing gear and
// crashes when it flips or loses a wing. Commands (go to a point, move along a direction, face a
// direction, a speed limit, stop) come from the AI's vehicle behaviours or the console.

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "vehicles/flyer/flyer_damage.h"
#include "vehicles/vehicle.h"

class flyer_control_action;

constexpr int FLYER_THRUSTER_EFFECTS = 8;  // seven prop points and a spare slot
constexpr int FLYER_CONSOLE_GOTOS = 4;
constexpr float FLYER_GRAVITY = 9.8f;
constexpr float FLYER_IDLE_RPM = 800.0f;
constexpr float FLYER_MAX_RPM = 5200.0f;
constexpr int32_t FLYER_SPOOL_UP_MS = 2500;
constexpr float FLYER_LANDED_HEIGHT = 6.0f;
// The animation table's "grounded" base state and the "takeoff" and "land" actions.
constexpr int FLYER_GROUNDED_STATE = 252;
constexpr int FLYER_TAKEOFF_ACTION = 850;
constexpr int FLYER_LAND_ACTION = 851;
// `flyer_flags`.
constexpr uint8_t FLYER_GEAR_RETRACTED = 0x01;
constexpr uint8_t FLYER_GEAR_APPLIED = 0x02;
constexpr uint8_t FLYER_AI_FLAG = 0x10;
constexpr uint8_t FLYER_LANDED = 0x20;

// A goto the console asked for later ("flyer_goto ... AFTER").
struct flyer_pending_goto {
  timestamp when;
  vector3 target;
  uint8_t arrive = 0;
  uint8_t used = 0;
};

class flyer : public vehicle {
 public:
  flyer();

  const char* get_class_name() override { return "flyer"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  // In: the vehicle's model, then the flight model's set-up and the landed or flying start. Out:
  // the effects stopped and the control action taken off the body, then the vehicle's version.
  bool stream_in_out(bool in) override;
  void detach_all() override;
  float get_class_factor() override { return 1.0f; }
  void release() override;
  void start_engine(bool restart) override;
  // The flyer's own operation: engine, thrusters and lift off.
  virtual void shut_down_engine(bool immediate);
  void make_wreck() override;
  void class_pre_physics(float dt) override;
  void class_post_physics(float dt) override;

  flyer_control_action* control_action = nullptr;
  float urgency = 0.01f;
  float max_speed = 0.0f;
  vector3 goto_target;
  vector3 move_direction;
  vector3 facing;
  uint8_t goto_active = 0, move_active = 0, facing_active = 0, arrive = 0, stop_requested = 0;
  uint8_t wing_lost = 0;
  float mass = 0.0f;
  vector3 local_centre_of_mass, centre_of_mass;
  matrix33 thrust_frame;
  matrix33 thrust_orientation;
  vector3 desired_thrust_axis{0.0f, 1.0f, 0.0f};
  vector3 hover_offset, hover_offset_next, hover_offset_previous;
  timestamp hover_timer;
  float hover_interval = 0.0f;
  float engine_rpm_target = FLYER_IDLE_RPM, engine_rpm = FLYER_IDLE_RPM;
  float engine_strain = 0.0f;
  object_handle thruster_effects[FLYER_THRUSTER_EFFECTS];
  object_handle jetwash_effect = OBJECT_HANDLE_NONE;
  float lift_factor = 0.0f;
  // The flyer's `engine_start_time`: the thrusters come on when it has passed (the vehicle's own
  // field of that name keeps the engine sound's start).
  timestamp spool_time;
  timestamp player_damage_time;
  timestamp crash_time;
  timestamp shut_down_lock;  // the engine-shut-down lock, unset at creation
  uint8_t flyer_flags = 0;
  // What the flight model saw last step (read by the engine pitch and the tests).
  vector3 last_acceleration;
  float last_yaw_acceleration = 0.0f;
  vector3 last_tilt_acceleration;
  flyer_pending_goto console_gotos[FLYER_CONSOLE_GOTOS];
  float frame_time = 1.0f / 30.0f;  // the last frame's, for a flight model run without a step length

 private:
  void reset_fields();
  bool model_init();
  void stop_all_effects();
};

// The flyer of an object or handle, null otherwise.
flyer* flyer_from_object(object* obj);
flyer* flyer_from_handle(object_handle handle);

// ---- commands ----
void flyer_set_goto(flyer* f, const vector3& target, bool arrive);
void flyer_set_move(flyer* f, const vector3& direction);
void flyer_set_facing(flyer* f, const vector3& direction);
void flyer_set_max_speed(flyer* f, float speed);
// The AI's stop: `stop_requested` set, the other commands cleared.
void flyer_request_stop(flyer* f);
// Clears `facing_active` (the flyer's part of vehicle_reset_driver_input).
void flyer_reset_driver_input(flyer* f);

// ---- per frame and destruction ----
// The flyer's update after the physics step (gear collision, engine start, pitch smoothing, wing
// loss, hover drift, wind, wash and gear, contrails, crash timers, the door).
void flyer_update(flyer* f, float frame_time);
// Creates the thruster, contrail and main-engine effects at their prop points.
void flyer_thrusters_start(flyer* f);
// Stops the eight thruster handles (the spare included) and clears them.
void flyer_thrusters_stop(flyer* f);
// Seeds the flyers' own random generator (gusts, drift, a wingless flyer's tumbling), which keeps
// their draws out of the program-wide sequence.
void flyer_random_seed(uint32_t seed);
// The wreck: actions gone, damping 0.2, the destruction statistic.
void flyer_on_destroyed(flyer* f);

// The height of a point above the ground below it: the terrain's when a terrain answers, else
// the first surface a ray finds below (none: a very large height).
float flyer_height_above_ground(const flyer* f, const vector3& point);

// Console commands (each added once): "flyer_goto NAME X Y Z [arrive] [AFTER]",
// "flyer_move NAME DX DY DZ", "flyer_face NAME DX DZ", "flyer_stop NAME".
bool flyer_console_register();

// What the first flyer of the world did over the run, kept by the pass below for the exit line.
struct flyer_flight_report {
  bool seen = false;
  char name[32] = {};
  vector3 start, last, farthest_point;
  float farthest = 0.0f;   // metres from the start, the most it got
  float top_speed = 0.0f;  // m/s
  float up_y = 1.0f;       // the body's up axis, y, the last frame
  float lowest_up_y = 1.0f;
  bool engine_running = false;
  int32_t gotos = 0;  // gotos the console gave it
};
// Follows the first flyer of the world after the vehicles' pass.
void flyers_report_pass(float frame_time);
const flyer_flight_report& flyer_flight_report_get();
