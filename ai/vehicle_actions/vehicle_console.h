#pragma once
// Console commands for tests and scripts that send a character by vehicle: `npc_drive_to NPC X Y Z`
// (the drive-to-location goal, boarding a nearby vehicle first) and `npc_leave_vehicle NPC`.

constexpr float NPC_DRIVE_TO_VEHICLE_SEARCH = 100.0f;  // metres round the character

bool vehicle_actions_console_register();
// The commands' work, for tests: false with a message when the character or a vehicle is missing.
bool npc_drive_to(const char* name, float x, float y, float z);
bool npc_leave_vehicle(const char* name);
