#pragma once
// The camera modes: a table of 13 mode numbers with up to five callbacks each, and the stack of
// pushed modes whose top runs (the follow mode 0 when it is empty). The small modes live here:
// animated (4), external (5), death (6) and turret (9).

#include <cstdint>

#include "camera/camera_context.h"

enum camera_mode_number : int32_t {
  CAMERA_MODE_FOLLOW = 0,
  CAMERA_MODE_ON_FOOT_ZOOM = 1,
  CAMERA_MODE_ANIMATED = 4,
  CAMERA_MODE_EXTERNAL = 5,
  CAMERA_MODE_DEATH = 6,
  CAMERA_MODE_TURRET = 9,
  CAMERA_MODE_ON_FOOT = 10,
  CAMERA_MODE_SATELLITE = 12,
};

// A mode's row of the camera's constant mode table. Not a hook table: the rows are fixed code of
// the camera, nothing installs into them.
struct camera_mode_desc {
  void (*init)();
  void (*reset)();
  void (*enter)();
  void (*input)();
  void (*update)(float frame_time, bool first_call);
};

// The row of a mode number; null outside 0..12.
const camera_mode_desc* camera_mode_row(int mode);

// Makes the mode the running one (a mode already in the stack moves to the top). False, with a
// message, for a mode number outside the table or a push onto a full stack.
bool camera_mode_push(int mode);
void camera_mode_pop(int mode);
void camera_mode_pop_if_present(int mode);
bool camera_mode_is_active(int mode);
void camera_mode_reset_base();

// Runs the init or reset callback of every mode that has one.
void camera_modes_init();
void camera_modes_reset();
// The running mode's input and update callbacks.
void camera_mode_input();
void camera_mode_run(float frame_time, bool first_call);

void camera_animated_begin();
void camera_animated_end();
void camera_turret_enter(bool force_fine_aim);
void camera_turret_leave(bool blend);
// Moves the turret distance toward the aim distance by at most 5 times itself per second.
float camera_turret_distance_step(float distance, float aim_distance, float frame_time);
// Moves the clearance toward a probe's fraction: down at 5 per second, up at 1 per second.
float camera_turret_clearance_step(float clearance, float fraction, float frame_time);
// The external mode holding a pose (degrees): the demo framing and scripted views.
void camera_external_hold(const vector3& position, float yaw, float pitch, float fov);
