#pragma once
// Installs the player control dispatch: the context requests of play's first frame and of the
// level's end, its look values as the cameras' look input, the services the dispatch asks of the
// interface and the weapons (remote charges, the operated turret's secondary weapon), and the
// onlooker context's match answers.

// Always true unless a hook is refused.
bool dispatch_wiring_install();

// The control context's pass, first in the gameplay frame: the first frame of a level hands the
// input to the player controls, then the requested context takes over.
void control_context_frame_pass(float frame_time);
