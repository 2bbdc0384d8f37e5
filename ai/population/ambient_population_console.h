#pragma once
// Console commands over the ambient population: "ambient_stats" reports the district's targets and
// what lives and spawned; "ambient_vehicles_disabled 0|1" switches the traffic off or on;
// "mission_lock_ped_level ALERT DENSITY" and "mission_lock_veh_level ALERT DENSITY" lock a
// mission's pedestrian and vehicle targets (-1 -1 unlocks); "ambient_prop_give NPC KIND" and
// "ambient_prop_drop NPC" hand an ambient prop to a character and take it away.

// Registers the commands (a second call does nothing).
bool ambient_population_console_register();
