#pragma once
// What the executable wires into the level: the physics layer's shapes, terrain bodies and ground
// height and destruction's chunks behind the level's physics hooks, destruction's mover overrides
// behind its impact effects, and in the level's flow the local player's creation, its start
// position and release, and what saves read of it.

// The level's physics hooks and the impact effects' mover override alone (tests install them as
// the game does).
void world_level_wiring_install_hooks();
// Installs the hooks (the level flow's player entry keeps the other entries). False with a reason.
bool world_level_wiring_install();
