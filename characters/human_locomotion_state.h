#pragma once
// The fields of a human that its locomotion, its character body's pass and its pose's level of
// detail keep from frame to frame (characters/human_locomotion.h, human_controller_pass.h,
// human_pose_schedule.h). One record inside every human.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

struct cloth_instance;

struct human_locomotion_state {
  // ---- the move integration ----
  float blend_a = 0.0f;  // the two locomotion blend weights, 0 to 1
  float blend_b = 0.0f;
  vector3 last_move_direction;  // the zig-zag test's last direction
  timestamp turn_timer;
  int32_t foot_state = 0;    // 2 while no foot is planted
  float body_speed = 0.0f;   // the body's speed after the physics step
  vector3 root_motion_step;  // the frame's root-motion translation of the animation (its own frame)
  float root_motion_turn = 0.0f;
  vector3 pose_bbox_min{-0.5f, 0.0f, -0.5f};  // the pose box in the human's frame
  vector3 pose_bbox_max{0.5f, 1.9f, 0.5f};
  // ---- the post-physics pass ----
  uint8_t hostility_color = 0;
  uint8_t highlight_alpha = 0;
  object_handle contact_object = OBJECT_HANDLE_NONE;  // what the body last touched
  uint32_t contact_body = 0;
  uint32_t contact_shape = 0xffffffffu;
  int32_t nav_cells[3] = {-1, -1, -1};
  cloth_instance* cloth = nullptr;  // null: no cloth worn
  bool cloth_waits = false;
  float ragdoll_speed_limit = 0.0f;
  // ---- the character controller pass ----
  uint8_t jump_flag = 0;
  float jump_delay = 0.0f;
  float jump_speed = 0.0f;
  float fall_speed = 0.0f;  // downward speed when the fall began
  timestamp last_ground_time;
  timestamp supported_timer;
  timestamp edge_timer;
  timestamp cheap_move_timer;
  float surface_up = 1.0f;  // the up component of the surface normal below the body
  vector3 body_velocity;    // the body's velocity after the step
  bool on_ground = false;
  // Falling when the cheap move took over: the fall goes on when the body is simulated again.
  bool fall_set_aside = false;
  // ---- the pose's level of detail ----
  float lod_distance = 0.0f;
  uint32_t lod_frame = 0xffffffffu;  // the frame the distance was measured in
  int32_t anim_lod = 0;
  int32_t skipped_frames = 0;
  float lean[2] = {};  // sideways, forward
  float tilt = 0.0f;
  int32_t poses_asked = 0;  // pose computations asked of the jobs (counted for the tools)
};
