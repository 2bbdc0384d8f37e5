#pragma once
// What the world reads of the local player besides its handle: whether streaming follows the
// player and which vehicle the player is in.

#include "world/object_handle.h"

// The follow-player switch: set, the stream position is the local player's position while a local
// player exists (the game starts with it set). MINIMAL: the vehicles are not built; the player's
// vehicle is what was last set (none at start).
bool& stream_follow_player();
object_handle local_player_vehicle_handle();
void local_player_set_vehicle(object_handle vehicle);
