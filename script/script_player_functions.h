#pragma once
// The mission scripts' queries about the local player and the world as it stands: the alert, the
// player's vehicle, turret, building, regions, zone and squad, upgrades, missions, districts,
// activities, timers, ammunition, team attitudes and the nearest character of a team. Without a
// local player each player query gives its nothing value (0 or -1).

#include "base/vector.h"

// The height above the player from which the building test looks down (the ray ends at the
// player's position).
constexpr float SCRIPT_BUILDING_RAY_LENGTH = 100.0f;

// Registers them on the function list; false with a reason.
bool script_register_player_functions();
