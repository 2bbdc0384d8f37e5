#pragma once
// What the camera asks of the folders above it: the interface's modal screens, the cinematic
// player's flag and camera track, the match layer's camera lock and team flag, the onlooker's
// target, the shake foley and the turret the local player operates. The game installs them; each
// default answers as if that subsystem had nothing running.

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

// One frame of the cinematic camera track: the field of view in radians, the position and the
// orientation, in the track's own frame.
struct camera_track_frame {
  float fov_radians = 0.785398f;
  vector3 position;
  matrix33 orientation;
};

// What the turret mode needs of the turret the local player operates.
struct camera_turret_view {
  vector3 turret_position;
  vector3 turret_up{0.0f, 1.0f, 0.0f};
  vector3 muzzle_position;
  vector3 weapon_forward{0.0f, 0.0f, 1.0f};
  vector3 aim_point;  // the player's aim point (the test shot's hit or the end of the range)
  vector3 offset;     // "Default_Offset", or "Fine_Aim_Offset" while fine-aiming
  bool on_vehicle = false;
  bool extra_smooth = false;  // the vehicle's row has "Extra Smooth Camera"
};

struct camera_context_hooks {
  // MINIMAL: the user-interface subsystem installs its modal-screen count; none open.
  int (*modal_screen_count)();
  // MINIMAL: the front end's cinematic player installs its flag and track; no cinematic plays.
  bool (*cinematic_playing)();
  bool (*cinematic_frame)(camera_track_frame* out);
  // MINIMAL: the multiplayer subsystem installs the camera lock and the local team flag; neither.
  bool (*multi_camera_locked)();
  bool (*multi_local_team3)();
  // MINIMAL: the characters and the onlooker control context install the local player's
  // watching state and the target chooser; not watching, the local player.
  bool (*local_player_watching)();
  object_handle (*onlooker_target)(bool flag);
  // MINIMAL: the audio subsystem installs the shake foley; plays are only counted (instance -1).
  int (*shake_foley_play)(const char* foley, float intensity);
  bool (*foley_playing)(int instance);
  // MINIMAL: the weapons subsystem installs the operated turret's view; the player operates none.
  bool (*turret_view)(camera_turret_view* out);
};
camera_context_hooks& camera_context_hooks_get();
void camera_context_hooks_reset();
// Shake foley plays asked of the default (for tests).
int camera_foley_plays();
