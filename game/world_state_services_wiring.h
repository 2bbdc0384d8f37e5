#pragma once
// Fills every services table the folders below declare for the world state (population, spawning and the world's
// progression): one installer for all their questions, so that when the world state land this is the one place that
// changes.
//
// Installs what the characters ask of the world state (character_world_state_services): the
// districts' faction control, the alert level and the ambient props.

bool world_state_services_wiring_install();
