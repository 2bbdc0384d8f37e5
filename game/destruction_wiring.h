#pragma once
// What the executable wires into the destruction subsystem at start-up: the request handlers
// and the fracture pass behind the queue, the building render model and its effects records,
// the effects records it starts and follows and the level-unload and level-release clears; and two
// of destruction's passes of the gameplay frame.

bool destruction_wiring_register();

// The part that needs no start-up step, installed at once by destruction_wiring_register (tests
// call it alone): the HUD's destroyed message and the match's score, the AI's stimulus list, and
// the network layer's destruction frames, round state and sender role. Always true.
bool destruction_wiring_install();

// Before the physics step: every mover's distance fade and anchor check, then the movers' event
// queues.
void mover_frame_pass(float frame_time);
// After the physics step: material effects, the movers' faders and the render work the step's
// breakage asked for.
void destruction_effects_pass(float frame_time);
