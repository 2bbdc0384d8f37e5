#pragma once
// Installs the player's aim, hold action, inventory rules and life (jetpack, zoom, death and
// respawn): their hook tables over the camera, the weapons and the physics layer.

bool aim_wiring_install();
