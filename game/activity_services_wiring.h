#pragma once

// The one installer of the activities' answers: the framework's queries into the services table
// the folders below ask the activities through (activity_services) and the allied help's refusal.
// The types' own answers join it as they land.
bool activity_services_wiring_install();
// The manager's calls at table loading, world load, level start and level end, and the saved
// world's section 5 (a start-up step of the game's).
bool activity_manager_wiring_install();
