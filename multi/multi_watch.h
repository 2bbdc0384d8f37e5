#pragma once
// Who a onlooker may follow: the living players (player characters whose is-dead operation
// answers false) of the local player's team, stepped through by one shared round-robin counter.

#include "world/object_handle.h"

class player;

constexpr int MULTI_WATCH_MAX = 16;

// A living player of the local player's team; any living player without a local player.
bool multi_is_watchable_player(object_handle handle);
// The next or previous living teammate (the counter wraps); with none, the player last handed out
// when it still is one, else the local player (null without one).
player* multi_watch_next_teammate();
player* multi_watch_prev_teammate();
// The counter and the remembered player back to the start.
void multi_watch_reset();
