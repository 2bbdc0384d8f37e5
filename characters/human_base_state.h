#pragma once
// The base animation state of a human: each frame the think tail chooses the looping pose its
// animation controller plays (standing, walking, running, crouching, jumping, falling, cover, the
// turret), with a blend time, a layer group and the locomotion flags (posture, strafing band,
// alertness) that choose directional variants; an armed human's pose comes from a fixed decision
// table over those flags.

#include <cstdint>

#include "base/vector.h"

class human;
struct anim_controller;

// Layer groups of the base states.
constexpr int BASE_GROUP_FALL_JUMP = 1025;
constexpr int BASE_GROUP_RUN = 1026;
constexpr int BASE_GROUP_WALK = 1027;

// Strafing bands (the previous band of a non-player character holds 4 degrees longer).
enum strafe_band : int32_t { STRAFE_FORWARD = 0, STRAFE_LEFT = 1, STRAFE_RIGHT = 2, STRAFE_BACK = 3 };
constexpr float STRAFE_SIDE_DEGREES = 47.0f;
constexpr float STRAFE_BACK_DEGREES = 137.0f;
constexpr float STRAFE_BACK_CROUCHED_DEGREES = 110.0f;
constexpr float STRAFE_HOLD_DEGREES = 4.0f;

// `human_flags` word 2 bits of the choice.
constexpr uint32_t HUMAN_F2_NO_BASE_STATE = 0x8;
constexpr uint32_t HUMAN_F2_COVER_SIDE = 0x2000;
constexpr uint32_t HUMAN_F2_KEEP_STRAFE_YAW = 0x80000;
// The cover's fire timers (`human_cover_fire_timers`).
constexpr int COVER_FIRE_BURST = 0x1;
constexpr int COVER_FIRE_SECOND_BURST = 0x2;
// Animation groups (the controller's action layer) the choice reads.
constexpr int ACTION_LAYER_RIFLE = 5;
// Override groups of the weapon sets that keep a non-player character's ready pose off.
constexpr int BASE_GROUP_AIM_OVERRIDE = 1012;
constexpr int BASE_GROUP_AIM_OVERRIDE_2 = 985;
// The jump's strafing directions handed to the jump and fall animations.
enum jump_strafe : int32_t {
  JUMP_STRAFE_FORWARD = 1,
  JUMP_STRAFE_BACK = 2,
  JUMP_STRAFE_RIGHT = 3,
  JUMP_STRAFE_LEFT = 4
};
constexpr float JUMP_STRAFE_END_SECONDS = 0.6f;
// Frames over which a moving human's hit reaction fades out.
constexpr int REACTION_FADE_FRAMES = 3;
// `human_flags` word 0: the controller is not updated by the think tail.
constexpr uint32_t HUMAN_F0_NO_ANIM_UPDATE = 0x2;

// What the choice asks of the weapons and the player. The game installs them. The world state and
// the AI answer through their services tables.
struct human_base_state_hooks {
  // The animation set of the weapon in use (during a switch, the one switched to); -1 bare hands.
  int (*weapon_set)(const human* h);
  // A player in single player with a weapon of set 3 whose target is not visible.
  bool (*no_ammo_pose)(const human* h);
  // The facing the strafing bands compare with: a player's camera or aim direction, a non-player
  // character's aim vector.
  vector3 (*facing_direction)(const human* h);
  // The animation group of the human's weapon (-1 without one).
  int (*weapon_anim_group)(const human* h);
};
human_base_state_hooks& human_base_state_hooks_get();
void human_base_state_hooks_reset();

// The chosen base state (-1 none) with its extra group (1025 for the jump and fall states, else
// -1) and blend time in seconds.
int human_choose_base_state(human* h, int* extra_group, float* blend_seconds);
uint32_t human_compute_locomotion_flags(human* h, int state, int sub_state);
// The strafing band of a move direction against a facing (both on the ground plane).
int human_strafe_band(const vector3& facing, const vector3& move, bool crouched, bool holds, int previous);
// An armed human's base state for the flags: -1 when nothing matches; the blend and the layer
// group are written only where the table gives them. Seat mode 0 ignores the driving bit, 1 the
// driving and both riding bits, other values keep them.
void human_armed_base_state(int seat_mode, uint32_t flags, int* out_state, float* out_blend, int* out_group);
// The think tail's application: the choice, the controller's base state with its blend and layer
// group, the strafe yaw and the controller's update.
void human_update_base_state(human* h);
// While the previous locomotion cycle still blends out under the new base state, the controller
// holds the new cycle at the point matching the old one's: the old play's place in its cycle moved
// by the difference of the two clips' "left-foot" markers, wrapped into [0, 1). False (nothing held)
// without a second synchronised cycle or a marker in either clip.
bool human_hold_matching_base_phase(anim_controller* c);
// The end of a human's think update: the base animation state, then the look pose and the pose
// scheduling.
void human_think_tail(human* h);
void human_update_strafe_yaw(human* h);
// The jump's strafing direction (1 forward, 2 back, 3 right, 4 left) from the angle between the
// body's facing and a player's aim, split at 45 and 135 degrees; non-player characters jump forward.
int human_jump_strafe_direction(const human* h);
// Bits COVER_FIRE_* of the cover's fire timers that run.
int human_cover_fire_timers(const human* h);
// The think tail's hit-reaction step: a moving human's reaction fades out.
void human_fade_hit_reaction(human* h);
