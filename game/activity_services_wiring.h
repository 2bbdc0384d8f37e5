#pragma once

// The one installer of the activities' answers: the framework's queries into the services table
// the folders below ask the activities through (activity_services), the allied help's refusal,
// the manager's calls at table loading, world load, level start and level end, and the saved
// world's section 5. The types' own answers join it as they land.

bool activity_services_wiring_install();
