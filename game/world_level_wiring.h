#pragma once
// What the executable wires into the level: the physics layer's shapes, terrain bodies and ground
// height and destruction's chunks behind the level's physics hooks, destruction's mover overrides
// behind its impact effects (the local player's part of the level is game/player_wiring.h).

// The level's physics hooks and the impact effects' mover override alone (tests install them as
// the game does).
void world_level_wiring_install_hooks();
// Installs the hooks. False with a reason.
bool world_level_wiring_install();
