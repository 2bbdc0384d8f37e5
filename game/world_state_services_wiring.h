#pragma once
// Fills every services table the folders below declare for the world state (population, spawning and the world's
// progression): one installer for all their questions, so that when the world state land this is the one place that
// changes.

bool world_state_services_wiring_install();
