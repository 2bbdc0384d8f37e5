#pragma once
// The multiplayer destruction score: mass destroyed in a match, reported to the other players.

#include "world/object_handle.h"

// MINIMAL: the multiplayer modes subsystem: the game modes; the mass is summed and the credited
// buildings counted.
void multi_destruction_score_add(object_handle building, float delta_mass);
void multi_mode_destruction_credit(object_handle building);
float multi_destruction_score();
int multi_destruction_credits();
void multi_destruction_score_clear();
