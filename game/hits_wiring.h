#pragma once
// What the executable wires into humans' impacts, hits and burning: the weapon rows, camera shakes,
// the explosions' and hit processing's calls that reach humans, and the fire table at level start.

// The hook tables alone (tests install them as the game does).
void hits_wiring_install_hooks();
// The hook tables, then the level start. False with a reason.
bool hits_wiring_install();
