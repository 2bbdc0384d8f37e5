#pragma once
// What the executable wires into the weapons subsystem: the item class's pool on its row of the
// world's classes, the services items and weapon rows ask of the subsystems above them, the item
// and weapon tables' loads at start-up and for each content package, the weapons' multiplayer
// overrides, and the flush of held high-resolution rows every frame.

// The pool and the services (tests call it alone, before the world's classes register).
bool weapons_wiring_install_hooks();
// The start-up step and the gameplay hooks.
bool weapons_wiring_install();
