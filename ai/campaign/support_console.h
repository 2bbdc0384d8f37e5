#pragma once
// Console commands standing in for the mission scripts' continuous support and tank attack
// functions: "continuous_support_start NODE... DELAY_SECONDS", "continuous_support_update NODE
// REGION|none DISTANCE", "continuous_support_end NODE" and "attack_buildings N BUILDING...". A
// node, region or building is a handle in C form or a building's name.

// Registers the commands (a second call does nothing).
bool support_console_register();
