#pragma once
// The demo framing: with no local player the camera holds the demo pose in the external mode.

#include "base/matrix.h"
#include "base/vector.h"

// The pose is the tweak values "Demo_camera_x/y/z", turned by "Demo_camera_yaw" and
// "Demo_camera_pitch" (degrees) with the field of view "Demo_camera_fov", so the demo scene is
// framed. With a local player nothing changes unless the hold is on. The pose is published at once.
void game_camera_demo_apply();
// Holds the demo pose even while a local player exists (captures placed through the demo pose); the
// environment's ZVK_DEMO_CAMERA=1 sets it too.
bool& game_camera_demo_hold();
bool game_camera_demo_held();
// The drawn view alone at the demo pose (ZVK_DEMO_VIEW=1, picture tests of scripted scenes): the
// camera goes on following the player, so that his aim, his moves and what the population counts
// as seen are those of a run without it, and only the published view record, which the renderer
// draws from, takes the pose. False, the arguments untouched, when the view is not held.
bool game_camera_demo_view(vector3* position, matrix33* orientation, float* fov);

// Registers the demo camera's stand-in tweaks (camera's registry).
void demo_camera_tweaks_register();
