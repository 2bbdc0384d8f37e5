#pragma once
// The player's death and its respawn: the local player's death sequence (its timer, the death
// camera, the sound and the play time at death) and the reset that places a player with full
// health and its default weapons, at the nearest player start once the death timer has run out.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"

class player;

constexpr int32_t PLAYER_DEATH_MS = 4000;
constexpr int PLAYER_DEATH_HELD_STATE = 2;
constexpr float PLAYER_RESPAWN_SEARCH = 6.0f;

void player_start_death(player* p);
void player_on_death_local(player* p);
// A zero position keeps the player where it is.
void player_respawn_reset(player* p, const vector3& position, const matrix33& orientation);
// MINIMAL: the multiplayer lobby subsystem: the match's participants; index 0 names the local
// player.
void player_spawn_at(int spawn_index);
void player_reset_inventory(player* p);
// missing: the game flow's death sequence (its fade, the choice of the place to come back); once
// the local player's death timer has run out in single player, it is reset at the nearest player
// start (where it lies without one). True when it was.
bool player_respawn_step(player* p);
