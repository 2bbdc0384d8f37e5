#pragma once
// What the executable wires into the destruction subsystem at start-up: the request handlers
// and the fracture pass behind the queue, the building render model and its effects records,
// the effects records it starts and follows, the frame passes in the gameplay frame's order (the
// explosions the queue holds among them), the level-unload and level-release clears and the debug
// console commands.

bool destruction_wiring_register();

// The part that needs no start-up step, installed at once by destruction_wiring_register (tests
// call it alone): the HUD's destroyed message and the match's score, the AI's stimulus list, and
// the network layer's destruction frames, round state and sender role. Always true.
bool destruction_wiring_install();
