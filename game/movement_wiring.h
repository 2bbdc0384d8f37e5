#pragma once
// Installs what the humans' movement and base-state choice ask of the camera, weapons, vehicles,
// effects and the multiplayer modes.

bool movement_wiring_install();
