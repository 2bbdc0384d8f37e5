#pragma once
// Installs what the characters and the camera ask of the multiplayer game
// (character_multi_services, camera_multi_services): what exists of it today, the match's state
// and stalls, the modes' team and weapon rules, the weapon table's mirror, the backpacks' jump,
// the reliable messages and the onlooker's round robin over the teammates.

// Always true.
bool multi_services_install();
