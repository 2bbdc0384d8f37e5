#pragma once
// What the executable wires into the weapons' shots from the characters: the bone test, the
// materials a struck character shows, its last-shot record, hostility and the player's target.

// The weapon fire services' character entries (tests install them as the game does).
void shot_wiring_install_hooks();
// The same, as the game's installer. Never fails.
bool shot_wiring_install();
