#pragma once
// Fills every services table the folders below declare for the world state (the alert level and
// its events, civilian morale and VIZ control; population, spawning and the world's progression
// where they have landed) and adds the world state's calls to the gameplay-table hub (its tables
// at start-up, its reset at world load; its update every frame is the "alert" row of the hub's
// frame hooks, game/frame_passes.cpp).
//
// The characters' questions (character_world_state_services): the districts' control and the
// alert level; the ambient props stay with their stand-ins.

bool world_state_services_wiring_install();
// "zvk: world state:" with the alert at exit, the highest level, the events counted and the
// morale and control of the player's district.
void world_state_exit_line();
