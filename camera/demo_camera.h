#pragma once
// The demo framing: with no local player the camera holds the demo pose in the external mode.

// The pose is the tweak values "Demo_camera_x/y/z", turned by "Demo_camera_yaw" and
// "Demo_camera_pitch" (degrees) with the field of view "Demo_camera_fov", so the demo scene is
// framed. With a local player nothing changes unless the hold is on. The pose is published at once.
void game_camera_demo_apply();
// Holds the demo pose even while a local player exists (captures placed through the demo pose); the
// environment's ZVK_DEMO_CAMERA=1 sets it too.
bool& game_camera_demo_hold();
bool game_camera_demo_held();

// Registers the demo camera's stand-in tweaks (camera's registry).
void demo_camera_tweaks_register();
