#pragma once
// The console's stand-in for the mission scripts' squad spawns, which take a node of the zone:
// "squad_place DEFINITION X Y Z HEADING defend|patrol TARGET" makes a squad of the definition at
// the point with orders on the target object's handle (or "player").

// Registers the command (a second call does nothing).
bool squad_console_register();
