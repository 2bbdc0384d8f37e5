#pragma once
// Creating the local player at the start transform, and what saves read of it.

#include "base/vector.h"

struct save_transform;

// MINIMAL: the player object is not built. The player is its start transform, kept here, so that
// saves have a local player; its inventory and upgrade sections (21, 22) are empty, and settling
// its current action does nothing.
bool player_create();
void player_forget();
bool player_exists();
vector3 player_position();
void player_set_start(const vector3& position);
// What saves read of the player: its transform (false without a player) and the settling of its
// current action.
bool player_save_transform(save_transform* out);
void player_settle_action();
