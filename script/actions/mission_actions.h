#pragma once
// The mission flow's actions: a mission's end, failure and checkpoint, its unique data and end warp
// object, the user event, the mission's rules for the ambient density, the critical area, the clock,
// the player and the spawn nodes, the hostage's release and the scripted kills and node uses, and the
// satellite camera. Most act only while a mission runs; the requests they leave are the mission
// flow's to consume (app/missions.h).

// Registers them on the action list; false with a reason.
bool script_register_mission_actions();
