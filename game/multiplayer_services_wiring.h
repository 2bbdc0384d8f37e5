#pragma once

// Fills every services table the folders below declare for multiplayer matches (networking, lobby, modes and shell):
// one installer for all their questions, so that when multiplayer matches land this is the one place that changes.
//
// Installs what the characters and the camera ask of the multiplayer game
// (multiplayer_services): what exists of it today, the match's state
// and stalls, the modes' team and weapon rules, the weapon table's mirror, the backpacks' jump,
// the reliable messages and the onlooker's round robin over the teammates.

bool multiplayer_services_wiring_install();
