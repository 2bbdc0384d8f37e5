#pragma once
// What the executable wires into the world model at start-up: the effects subsystem's explosion
// table and effect objects behind the world's effect hooks.

// Call before the level starts. False with a reason.
bool world_wiring_install();
