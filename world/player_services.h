#pragma once
// What the world reads of the local player besides its handle: whether streaming follows the
// player and which vehicle the player is in.

#include "world/object_handle.h"

// The follow-player switch: set, the stream position is the local player's position while a local
// player exists (the game starts with it set). The player's vehicle is set when the local player
// takes a seat and cleared when he is back on foot (none at start).
bool& stream_follow_player();
object_handle local_player_vehicle_handle();
void local_player_set_vehicle(object_handle vehicle);
