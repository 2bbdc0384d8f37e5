#pragma once
// What the executable wires into the destruction subsystem at start-up: the request handlers
// and the fracture pass behind the queue, the building render model and its effects records,
// the frame passes in the gameplay frame's order, the level-unload clears and the debug console
// commands.

bool destruction_wiring_register();
