#pragma once
// What the executable wires into the level's flow: the local player's creation, its start
// position and release, and what saves read of it.

// Installs the hooks (the level flow's player entry keeps the other entries). False with a reason.
bool world_level_wiring_install();
