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
#include "characters/human_look_state.h"

class human;

// Screen sizes above these limits: no glances; the far flag.
constexpr float HUMAN_LOOK_GLANCE_SCREEN_LIMIT = 30.0f;
constexpr float HUMAN_LOOK_FAR_SCREEN_LIMIT = 20.0f;
constexpr float HUMAN_LOOK_YAW_RATE_LIMIT = 6.0f * 3.14159265f;
constexpr float HUMAN_LOOK_TURN_RATE = 56.548668f;  // radians per second at turn speed 1
constexpr float HUMAN_LOOK_GLANCE_YAW_LIMIT = 0.6f;

// `human_flags` word 1: aiming (copied into the look flags) and the throw's turn.
constexpr uint32_t HUMAN_F1_AIMING = 0x10000000;
constexpr uint32_t HUMAN_F1_THROW_TURN = 0x20000000;  // a moving throw turns the human
constexpr uint32_t HUMAN_F1_NO_SHUFFLE = 0x1000000;
// `human_flags` word 2: holds the human still (no shuffles).
constexpr uint32_t HUMAN_F2_HELD_STILL = 0x20;

// What the look asks of the camera and the rig. The game installs them; each default is the
// neutral answer.
struct human_look_services {
  // The character's screen size (larger: farther; the default is the camera's level-of-detail
  // distance).
  float (*screen_size)(human* h);
  // Whether the human has a render instance (one with a rig by default).
  bool (*has_render_instance)(const human* h);
  // The turning speed per second of the on-foot view (the camera's); a still camera (0) by default.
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
