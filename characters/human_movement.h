#pragma once
// Movement and action states of a human: the one rule that changes the move mode, the player's
// stick, the per-frame move dispatch, the jump take-off, the airborne steps with air drag, the
// landing with its animation and fall damage, and crouching and standing up again.
//
// The action state is the world part's `movement_state` (world/human_actor.h); the move mode and
// kind, the sub-state and the movement fields are the human's (characters/human.h).

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;

// Action states.
constexpr int HUMAN_ACTION_ON_FOOT = 0;
constexpr int HUMAN_ACTION_JUMP_START = 1;
constexpr int HUMAN_ACTION_AIRBORNE = 2;
constexpr int HUMAN_ACTION_TURRET = 3;
constexpr int HUMAN_ACTION_LADDER = 5;
constexpr int HUMAN_ACTION_COVER = 12;
constexpr int HUMAN_ACTION_CAMERA = 16;

// Sub-states on foot.
constexpr int HUMAN_SUB_STILL = 0;
constexpr int HUMAN_SUB_WALK = 1;
constexpr int HUMAN_SUB_RUN = 2;
constexpr int HUMAN_SUB_SPRINT = 3;

// Move modes.
constexpr int HUMAN_MODE_STOPPED = 0;
constexpr int HUMAN_MODE_DIRECT = 1;
constexpr int HUMAN_MODE_PATH = 2;
constexpr int HUMAN_MODE_PATH_2 = 3;
constexpr int HUMAN_MODE_TAKE_OFF = 4;
constexpr int HUMAN_MODE_AIRBORNE = 5;
constexpr int HUMAN_MODE_RAGDOLL = 7;
constexpr int HUMAN_MODE_CAMERA = 8;

// Move kinds (one number space for every mode).
constexpr int HUMAN_KIND_PLAIN = 0;
constexpr int HUMAN_KIND_TAKE_OFF_1 = 1;
constexpr int HUMAN_KIND_TAKE_OFF_2 = 2;
constexpr int HUMAN_KIND_TAKE_OFF_3 = 3;
constexpr int HUMAN_KIND_LAUNCH = 4;
constexpr int HUMAN_KIND_RISING = 5;
constexpr int HUMAN_KIND_PAST_SAFE = 6;
constexpr int HUMAN_KIND_PAST_FATAL = 7;
constexpr int HUMAN_KIND_LONG_FALL = 8;
constexpr int HUMAN_KIND_LANDING = 9;
constexpr int HUMAN_KIND_RAGDOLLED = 10;
constexpr int HUMAN_KIND_GETTING_UP = 11;
constexpr int HUMAN_KIND_COVER_FIRST = 16;
constexpr int HUMAN_KIND_PLAYER_LAST = 27;

// Action groups of the movement's actions.
constexpr int HUMAN_GROUP_AIR_MELEE = 990;
constexpr int HUMAN_GROUP_LANDING = 991;
constexpr int HUMAN_GROUP_TAKE_OFF_2 = 992;
constexpr int HUMAN_GROUP_TAKE_OFF = 993;
constexpr int HUMAN_GROUP_NO_LANDING = 995;
// The hit reactions' group (characters/human_impacts.h), which the base state waits for.
constexpr int HUMAN_GROUP_HIT_REACTION = 996;
constexpr int HUMAN_GROUP_SHUFFLE_LEFT = 1002;
constexpr int HUMAN_GROUP_SHUFFLE_RIGHT = 1003;
constexpr int HUMAN_GROUP_FACE = 1021;

// Bits of `human_state_flags` kept by the movement.
constexpr uint32_t HUMAN_STATE_AIRBORNE = 0x1000000;
constexpr uint32_t HUMAN_STATE_LONG_FALL = 0x2000000;
constexpr uint32_t HUMAN_STATE_LONG_FALL_2 = 0x4000000;
constexpr uint32_t HUMAN_STATE_SCRIPTED_JUMP = 0x8000000;
constexpr uint32_t HUMAN_STATE_MELEE_STANCE = 0x10000000;
constexpr uint32_t HUMAN_STATE_WAIT_FOR_TAKE_OFF = 0x20000000;
// `human_flags` word 2: crouched in cover.
constexpr uint32_t HUMAN_F2_COVER_CROUCH = 0x200;

constexpr float HUMAN_WALK_RUN_THRESHOLD = 0.4225f;  // squared stick deflection 0.65
constexpr int32_t HUMAN_SPRINT_HOLD_MS = 300;
constexpr int32_t HUMAN_UNCROUCH_RETRY_MS = 600;
constexpr float HUMAN_HEAD_ROOM_RADIUS = 0.36f;
constexpr float HUMAN_LAND_LIGHT_SPEED = 2.0f;
constexpr float HUMAN_LAND_HARD_SPEED = 12.0f;
constexpr float HUMAN_LAND_BLEND = 0.5f;
constexpr int HUMAN_CAMERA_MODE_CROUCHED = 4;
constexpr int HUMAN_CAMERA_MODE_STANDING = 5;
constexpr float HUMAN_CAMERA_CROUCH_BLEND = 0.3f;
constexpr int HUMAN_SELF_DAMAGE_FALL = 2;

// What the movement asks of the camera, the player, weapons and the later character modules
// (paths, cover, ragdolls, instances). The game installs them; each default is the neutral answer.
// The vehicles, the multiplayer game and the audio answer through their services tables.
struct human_movement_hooks {
  // ---- the camera ----
  // The object the camera follows.
  object_handle (*camera_target)();
  void (*camera_shake)(const char* name, float strength);
  int (*camera_mode)();
  // While the camera is overridden the characters do not switch its modes.
  bool (*camera_overridden)();
  void (*camera_set_mode)(int mode, float blend_seconds);
  void (*camera_previous_mode)(float blend_seconds);
  // The local player's camera view "normal".
  void (*camera_view_normal)();
  // ---- the player ----
  int (*player_zoom_mode)(const human* h);
  void (*player_set_zoom_mode)(human* h, int mode);
  // Whether the player operates a turret that keeps its zoom.
  bool (*turret_keeps_zoom)(const human* h);
  // The player's world-space move vector of this frame.
  vector3 (*player_move_vector)(const human* h);
  // Re-selects the player's pending (or previous) weapon after a landing.
  void (*select_pending_weapon)(human* h);
  // ---- paths, cover, ragdolls and the character instance ----
  bool (*path_exists)(const human* h);
  // Advances the path; true once it is finished.
  bool (*path_advance)(human* h);
  bool (*path_has_jump_link)(const human* h);
  void (*path_release)(human* h);
  void (*start_path_move)(human* h);
  void (*leave_cover)(human* h);
  void (*enter_ragdoll)(human* h, bool forced);
  void (*request_ragdoll)(human* h, float min_seconds, float speed_limit, bool flag);
  void (*ragdoll_step)(human* h);
  // Blends the body's up axis towards `up` over the time.
  void (*blend_up)(human* h, const vector3& up, float seconds);
  bool (*render_instance_ready)(const human* h);
  // ---- effects ----
  // The landing effect of a row at a point.
  void (*effect_create)(int32_t row, const vector3& position);
};
human_movement_hooks& human_movement_hooks_get();
void human_movement_hooks_reset();

// An action of the group, or the named action, is in the human's controller slots.
bool human_group_plays(const human* h, int group);
bool human_action_plays(const human* h, const char* name);

// The one rule that changes the move mode (refusals are silent: callers do not retry).
void human_set_move_mode(human* h, int mode, int kind);
// Stores the three values; -1 for the state or the sub-state keeps the current one.
void human_set_action_state(human* h, int state, int sub_state, float desired_speed);
// The player's stick for one frame.
void human_apply_move_input(human* h, float x, float z, bool sprint, bool hold);
// The per-frame dispatch on the move mode.
void human_update_move(human* h);
void human_launch_jump(human* h);
void human_update_airborne(human* h);
void human_apply_air_drag(human* h);
float human_get_safe_fall_speed(const human* h, bool jumping);
float human_get_fatal_fall_speed(const human* h, bool jumping);
void human_crouch(human* h);
void human_try_uncrouch(human* h);

// Frames in which an airborne human stepped, since the count was cleared (the frame's airborne mark).
int human_airborne_frames();
void human_airborne_frames_clear();
