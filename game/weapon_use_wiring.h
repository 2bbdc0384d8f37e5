#pragma once
// What the executable wires into the weapons' rounds from the game flow, the player and the
// effects: the ammunition settings, the player's weapon use, recoil zoom and scope, its last hit,
// the rounds' script event, curved tracers, tool tips and the sounds a weapon prepares.

// The entries (tests install them as the game does).
void weapon_use_wiring_install_hooks();
// The same, as the game's installer. Never fails.
bool weapon_use_wiring_install();
