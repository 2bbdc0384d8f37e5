#pragma once
// What the executable wires into the weapons subsystem: the item class's pool on its row of the
// world's classes, the services items and weapon rows ask of the subsystems above them, the item
// and weapon tables' loads at start-up and for each content package and the weapons' multiplayer
// overrides (the flush of held high-resolution rows every frame is a row of game/frame_passes.cpp).

// The pool and the services (tests call it alone, before the world's classes register).
bool weapons_wiring_install_hooks();
// The start-up step and the gameplay hooks.
bool weapons_wiring_install();
