#pragma once
// What the executable wires into the camera and what the lower folders ask of it: the camera's
// start-up step, the world's camera hooks and the listener, and the camera's passes of the
// gameplay frame.

bool camera_wiring_register();

// The camera's passes: the update while a cinematic plays (before the physics step), the look
// input, the update otherwise (after the turrets), and the publication with the listener's
// position (in the render glue).
void cinematic_camera_pass(float frame_time);
void camera_look_input_pass(float frame_time);
void gameplay_camera_pass(float frame_time);
void camera_publish_pass(float frame_time);
