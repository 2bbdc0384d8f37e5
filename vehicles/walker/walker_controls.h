#pragma once
// The walker's controls and locomotion as the body and feet call them: the resting pose, the
// per-step motion of the foot body and the ground probe after the physics step.

class walker;

// Puts the walker into the resting pose of the mode and reason.
void walker_reset_controls(walker* w, int mode, int reason);
// The walker's motion for this step, before the chassis and part drive.
void walker_locomotion_step(walker* w, float dt);
// What the foot body stands on, after the physics step.
void walker_ground_probe(walker* w);
