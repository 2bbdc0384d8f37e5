#pragma once
// What the executable wires into the destruction subsystem at start-up: the request handlers
// and the fracture pass behind the queue, the building render model and its effects records,
// the effects records it starts and follows, the frame passes in the gameplay frame's order (the
// explosions the queue holds among them), the level-unload and level-release clears and the debug
// console commands.

bool destruction_wiring_register();
