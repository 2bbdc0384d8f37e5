#pragma once
// The demo framing: with no local player the camera holds the demo pose in the external mode.

// The pose is the tweak values "Demo_camera_x/y/z", turned by "Demo_camera_yaw" and
// "Demo_camera_pitch" (degrees) with the field of view "Demo_camera_fov", so the demo scene is
// framed. With a local player nothing changes. The pose is published at once.
void game_camera_demo_apply();
