#pragma once
// The pool of player objects: 16 records for the whole run, taken through the object class
// registry's "player" callbacks and given back when the object is released. Used records form a
// ring in the order they were taken; the pool's own lock guards the rings.

#include <cstdint>

#include "world/object_classes.h"

class player;

constexpr int PLAYER_POOL_CAPACITY = 16;

// A record from the free ring, constructed (the player's construction values), now last in the
// used ring; null when all 16 are in use.
player* player_pool_alloc();
// Gives an in-use record back and answers the record that preceded it in the used ring (null when
// it was the first). A record already free, or anything not of the pool, is left alone (null).
player* player_pool_free(player* p);
// The record before `p` in the used ring; null for the first record or anything not of the pool.
player* player_pool_prev(player* p);
// The used records in ring order.
player* player_pool_first();
player* player_pool_next(player* p);
int player_pool_used();

// The object class registry's callbacks of "player": `player_pool_take` makes a record an object
// among the humans in play; releasing the object (`player_release`) gives it back.
world_class_pool player_pool_class();
void player_pool_release(player* p);
