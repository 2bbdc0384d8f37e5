#pragma once
// The console command "mission_draft_mode": the civilians' draft mode of the running mission.

// Registers the command (a second call does nothing).
bool mission_console_register();
