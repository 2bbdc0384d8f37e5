#pragma once
// Body turning and the look pose of a human: the per-frame set-up of the look controller (which
// bones take part, how fast the aim blends, whether the character is close enough to the camera to
// bother), the idle glances of a character with nothing to look at, the choice of the aiming bone
// chains, the turning of the body with its rate limits, the turn-in-place shuffles and the take-over
// of heading requests. The bone rotations themselves are the look controller's
// (characters/anim/anim_look.h), run in the human's pose job.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "characters/anim/anim_look.h"

class human;

constexpr int HUMAN_LOOK_BONES = 9;
// Screen sizes above these limits: no glances; the far flag.
constexpr float HUMAN_LOOK_GLANCE_SCREEN_LIMIT = 30.0f;
constexpr float HUMAN_LOOK_FAR_SCREEN_LIMIT = 20.0f;
constexpr float HUMAN_LOOK_YAW_RATE_LIMIT = 6.0f * 3.14159265f;
constexpr float HUMAN_LOOK_TURN_RATE = 56.548668f;  // radians per second at turn speed 1
constexpr float HUMAN_LOOK_GLANCE_YAW_LIMIT = 0.6f;

// Look flags.
constexpr uint32_t HUMAN_LOOK_ACTIVE = 0x1;
constexpr uint32_t HUMAN_LOOK_POSE_SET_UP = 0x2;
constexpr uint32_t HUMAN_LOOK_FAR = 0x4;
constexpr uint32_t HUMAN_LOOK_AIM_WEIGHT = 0x8;
constexpr uint32_t HUMAN_LOOK_VEHICLE_AIM = 0x10;
constexpr uint32_t HUMAN_LOOK_FINE_AIM = 0x20;
constexpr uint32_t HUMAN_LOOK_GLANCE_SIDE = 0x40;  // set: the glances sweep to the right
constexpr uint32_t HUMAN_LOOK_TURNING = 0x80;
constexpr uint32_t HUMAN_LOOK_PLAYER = 0x100;
constexpr uint32_t HUMAN_LOOK_HEAD_BITS = 0x1E00;  // the four head bits of a held look target
constexpr uint32_t HUMAN_LOOK_FREE_LOOK = 0x2000;
constexpr uint32_t HUMAN_LOOK_AIMING = 0x4000;
constexpr uint32_t HUMAN_LOOK_HEAVY_AIM = 0x8000;
constexpr uint32_t HUMAN_LOOK_BLINK = 0x10000;

// `human_flags` word 1: aiming (copied into the look flags) and the throw's turn.
constexpr uint32_t HUMAN_F1_AIMING = 0x10000000;
constexpr uint32_t HUMAN_F1_THROW_TURN = 0x20000000;  // a moving throw turns the human
constexpr uint32_t HUMAN_F1_NO_SHUFFLE = 0x1000000;
// `human_flags` word 2: holds the human still (no shuffles).
constexpr uint32_t HUMAN_F2_HELD_STILL = 0x20;

// Glance states.
enum human_glance_body : int32_t { GLANCE_BODY_RESTART, GLANCE_BODY_CHOOSE, GLANCE_BODY_LOOK, GLANCE_BODY_WANDER };

struct human_look_bone {
  int32_t bone = -1;
  int32_t parent = -1;
  float yaw = 0.0f;
};

struct human_look_record {
  uint32_t flags = 0;
  human_look_bone bones[HUMAN_LOOK_BONES];
  int32_t spinebend = -1;
  // Glances.
  int32_t body_state = 0;
  int32_t head_state = 1;
  int32_t last_head_state = 0;
  int32_t direction_mode = 11;
  vector3 glance_target{0.0f, 0.0f, 1.0f};     // T, human-local
  vector3 glance_direction{0.0f, 0.0f, 1.0f};  // G, human-local
  float glance_rate = 0.0f;
  float glance_rate_limit = 0.0f;
  float glance_yaw = 0.0f;
  float step_factor = 1.0f;
  vector3 last_look_direction{0.0f, 0.0f, 1.0f};
  timestamp hold_timer;
  timestamp body_timer;
  timestamp head_timer;
  timestamp step_timer;
  timestamp sweep_timer;
  int32_t glance_runs = 0;  // glance updates run (for the tools)
  // The pose.
  vector3 look_direction{0.0f, 0.0f, 1.0f};
  float aim_blend_speed = 1.1f;
  uint32_t aim_mask = 0;
  float body_yaw_change = 0.0f;
  float body_yaw_rate = 0.0f;
  uint8_t turned = 0;  // the body turn step turned the body in this frame
  float turn_speed = 1.0f;
  // Turning.
  int32_t turn_mode = 0;
  float turn_limit_min = 0.0f;
  float turn_limit_max = 0.0f;
  float last_turn_angle = 0.0f;
  vector3 last_aim_direction;
  // The heading request taken over (group -1: none).
  int32_t active_request_group = -1;
  int32_t active_request_kind = 0;
  vector3 active_request_direction;
  // The screen size and the frame it was measured in.
  float screen_size = 0.0f;
  uint32_t screen_size_frame = 0xffffffffu;
  float eye_follow[2] = {};
  anim_look_controller controller;
};

// What the look asks of the camera and the rig. The game installs them; each default is the
// neutral answer.
struct human_look_services {
  // The character's screen size (larger: farther; the default is the camera's level-of-detail
  // distance).
  float (*screen_size)(human* h);
  // Whether the human has a render instance (one with a rig by default).
  bool (*has_render_instance)(const human* h);
  // MINIMAL: the camera installs its yaw speed (radians per second); a still camera (0) until then.
  float (*camera_yaw_speed)();
};
human_look_services& human_look_services_get();
void human_look_services_reset();

// ---- the interfaces ----
void human_look_init(human* h);
void human_clear_look_target(human* h);
// The per-frame look set-up, before the human's pose job is added.
void human_update_look(human* h);
uint32_t human_choose_aim_mask(human* h);
// `look` is the look direction in the human's local frame.
void human_update_glances(human* h, const vector3& look);
void human_update_body_turn(human* h);
void human_apply_body_yaw(human* h, float yaw);
void human_update_turn_in_place(human* h);
// The controller the human's pose job runs (null: none this frame).
anim_look_controller* human_look_controller_for_job(human* h);
// Finds the look bones in the rig of the animation player and binds the controller to them.
void human_look_bind_player(human* h, int player);
float human_aim_blend_speed(human* h);
