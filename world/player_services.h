#pragma once
// What the world reads of the local player besides its handle: whether streaming follows the
// player and which vehicle the player is in.

#include "world/object_handle.h"

// MINIMAL: the player is not built. The follow-player switch is a plain flag (set: the stream
// position is the local player's position when a local player exists); the player's vehicle is
// what was last set (none at start).
bool& stream_follow_player();
object_handle local_player_vehicle_handle();
void local_player_set_vehicle(object_handle vehicle);
