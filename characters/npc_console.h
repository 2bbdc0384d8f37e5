#pragma once
// "npc_place TYPE X Y Z [HEADING [NAME]]": one character of the type placed at the point as a zone
// file's "npc" object is (no spawn request, so nobody despawns it), facing the heading in degrees,
// under the object name NAME when given.

// Registers the command (a second call does nothing).
bool npc_console_register();
