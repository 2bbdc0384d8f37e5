#pragma once
// The camera's console commands. "camera_look_at BUILDING" or "camera_look_at X Y Z" turns the
// local player and its on-foot camera toward a building (the centre of its box, by chunk or chunk
// instance name) or a point; the camera takes the turn at its first on-foot placement in a running
// frame, so a script run while the level loads turns the camera that gameplay starts with. "teleport_player X Y Z
// [HEADING]" places the local player (heading in degrees about the up axis, 0 along +z).

#include "base/vector.h"

// Registers the commands once; false when the console refuses one.
bool camera_console_register();

// The on-foot camera's pending turn: when a look was asked for, sets the look angles toward its
// point from the player at `base` (its feet) and forgets it; false when none waits.
bool camera_look_request_take(const vector3& base, float* pitch, float* heading);
