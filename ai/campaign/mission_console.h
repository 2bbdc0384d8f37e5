#pragma once
// Console commands standing in for the mission flow's start and end until the mission scripts
// land: "mission_start NAME" runs the mission (added to the table when it is not there), locks the
// spawn type sets to its spawn resource and keeps the allied fighters away; "mission_end" ends it
// and lets go what the mission held (the types, the traffic switch, the reinforcements, the
// civilians' draft); "mission_draft_mode" starts the civilians' draft mode.

// Registers the commands (a second call does nothing).
bool mission_console_register();
