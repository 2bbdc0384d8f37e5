#pragma once
// The look controller: turns a chain of up to nine bones of an animated character towards a
// target direction after the pose is built. Trunk joints 0-4 share the turn, side joints 5 and 6
// hang off joint 2, and the end joints 7 and 8 follow a second target. Each joint's yaw and pitch
// chase their targets with a speed-limited spring inside per-joint limits and make up for the
// body's turning; the result goes to the player as kind-1 bone modifiers in the slots numbered
// like the joints.
//
// Angles: a joint's measured yaw and pitch are the angles of its bone's forward row in the frame
// of its parent joint's bone (joint 0: its second bone, else model space), less the controller's
// own turn of the last frame; yaw = atan2(x, z), pitch = -asin(y). The applied rotation turns the
// bone's model orientation by its pitch about the model's sideways axis, then by its yaw about the
// vertical (anim_pose.h, kind 1).
//
// The owner keeps the record, fills bones, targets and switches on the game thread, and puts it
// into its player's animation job with flag 0x4, which runs it on a worker thread.

#include <cstdint>

#include "base/matrix.h"

constexpr int ANIM_LOOK_JOINTS = 9;

// Controller flags.
constexpr uint32_t ANIM_LOOK_DISABLED = 0x1;
constexpr uint32_t ANIM_LOOK_AT_REST = 0x4;
constexpr uint32_t ANIM_LOOK_TARGET_AHEAD = 0x8;
constexpr uint32_t ANIM_LOOK_RESET = 0x10;
constexpr uint32_t ANIM_LOOK_ZERO_PITCH1 = 0x40;
constexpr uint32_t ANIM_LOOK_ZERO_YAW1 = 0x80;
constexpr uint32_t ANIM_LOOK_ZERO_PITCH2 = 0x100;
constexpr uint32_t ANIM_LOOK_ZERO_YAW2 = 0x200;
constexpr uint32_t ANIM_LOOK_WIDE_PITCH = 0x800;
constexpr uint32_t ANIM_LOOK_BODY_TURN = 0x2000;
constexpr uint32_t ANIM_LOOK_SNAP = 0x4000;
constexpr uint32_t ANIM_LOOK_FIXED_RATE_YAW = 0x8000;
constexpr uint32_t ANIM_LOOK_REFERENCE_FRAME = 0x10000;
// Joint flags.
constexpr uint32_t ANIM_LOOK_JOINT_JUMPED = 0x1;

constexpr float ANIM_LOOK_AHEAD_EPSILON = 0.0001f;
constexpr uint32_t ANIM_LOOK_END_MASK = 0x40;

struct anim_look_joint {
  float yaw = 0.0f;  // current
  float pitch = 0.0f;
  float target_yaw = 0.0f;
  float target_pitch = 0.0f;
  float previous_target_yaw = 0.0f;
  float previous_target_pitch = 0.0f;
  float measured_yaw = 0.0f;  // absolute, down the parent chain
  float measured_pitch = 0.0f;
  float yaw_change = 0.0f;  // since the last frame
  float pitch_change = 0.0f;
  // Upper and lower yaw reach, upper and lower pitch reach, share of the subtree.
  float range[5] = {};
  float pitch_room_above = 0.0f;
  float pitch_room_below = 0.0f;
  float yaw_room_above = 0.0f;
  float yaw_room_below = 0.0f;
  float yaw_velocity = 0.0f;
  float pitch_velocity = 0.0f;
  int32_t bone = -1;         // -1: the joint takes no part
  int32_t second_bone = -1;  // joint 0's reference
  uint32_t flags = 0;
};

struct anim_look_controller {
  uint32_t flags = 0;
  vector3 target{0.0f, 0.0f, 1.0f};  // model space
  vector3 second_target{0.0f, 0.0f, 1.0f};
  float speed = 1.0f;
  float second_speed = 1.0f;
  float residual_yaw = 0.0f;  // written: the yaw the chain did not take
  float turn_input = 0.0f;
  float reference_heading_change = 0.0f;
  float last_reference_heading = 0.0f;
  float base_heading_change = 0.0f;
  float last_base_heading = 0.0f;
  int32_t reference_bone = -1;
  float yaw_offset = 0.0f;
  float pitch_offset = 0.0f;
  uint32_t joint_mask = 0x3F;
  float range_scale = 1.0f;
  int player = -1;
  anim_look_joint joints[ANIM_LOOK_JOINTS];
};

// The fixed table of one joint.
struct anim_look_joint_info {
  int parent;
  int children[3];  // -1 ends the list
  float yaw_max, yaw_min, pitch_max, pitch_min;
  float share;
  uint16_t yaw_mask, pitch_mask;
};
const anim_look_joint_info& anim_look_joint_table(int joint);

// The job step: nothing when disabled; `model` may be null (targets and flags only). Uses the
// frame time of the frame timer.
void anim_look_controller_run(anim_look_controller* c, const matrix43* model);
// The same with the frame time given.
void anim_look_controller_run_dt(anim_look_controller* c, const matrix43* model, float dt);
// The spring: `current` towards `target` at most `max_speed`, keeping `velocity`; the approach
// mode moves linearly. Uses the frame time; the _dt form takes it.
float anim_look_approach(float current, float target, float max_speed, float* velocity, bool approach_mode);
float anim_look_approach_dt(float current, float target, float max_speed, float* velocity, bool approach_mode,
                            float dt);
