#pragma once
// The look record of a human (characters/human_look.h): the look bones, the glances, the pose's
// aim and the body's turning, with the look controller the pose job runs. One record inside every
// human.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "characters/anim/anim_look.h"

constexpr int HUMAN_LOOK_BONES = 9;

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
