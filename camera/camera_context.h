#pragma once
// What the camera asks of the folders above it: the local player's watching state, the onlooker's
// target and the turret the local player operates. The game installs them; each default answers
// as if that subsystem had nothing running. The interface's modal screens and cinematics, the
// match's camera lock and team flag and the shake foley answer through the camera's services
// tables (interface_services, multiplayer_services, audio_services).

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
  // The local player's watching state and the target chooser (the characters' and the onlooker
  // control context's); by default not watching, the local player.
  bool (*local_player_watching)();
  object_handle (*onlooker_target)(bool flag);
  // The operated turret's view (the weapons'); by default the player operates none.
  bool (*turret_view)(camera_turret_view* out);
};
camera_context_hooks& camera_context_hooks_get();
void camera_context_hooks_reset();
