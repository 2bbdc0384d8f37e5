#pragma once
// Fills every services table the folders below declare for the AI and its navigation mesh: one installer for
// all their questions, so that when the AI and its navigation mesh land this is the one place that changes.
//
// Installs what the characters and the camera ask of the AI (character_ai_services,
// camera_ai_services): what exists of it today, the planner's records, the awareness that hears
// the stimuli, the idle and busy tests, and the straight-line navigation.

bool ai_services_wiring_install();
// The AI's world-load reset (its queues, searches, squads' pools, follow groups and attack slots),
// after the world state's and the population's resets and before the route nodes are freed.
bool ai_world_reset_wiring_install();
