#pragma once
// The demo camera: where the game camera stands until the camera subsystem is built.

// MINIMAL: the camera subsystem is not built. The demo camera stands at the tweak values
// "Demo_camera_x/y/z", turned by "Demo_camera_yaw" and "Demo_camera_pitch" (degrees) with the
// field of view "Demo_camera_fov", so the demo scene is framed.
void game_camera_demo_apply();
