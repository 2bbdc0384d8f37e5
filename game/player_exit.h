#pragma once
// The local player as the level went, and the ground it covered on the way, for the executable's
// exit line: the gameplay frame's "player distance" pass follows the player once the exit lines
// ask for it.

#include "base/vector.h"

class player;

struct player_exit {
  bool seen = false;
  vector3 position;
  double walked = 0.0;  // metres over the ground, summed frame by frame
  int base_state = -1;
  int sub_state = 0;
  vector3 last;  // where the last frame left it
  bool has_last = false;
};

const player_exit& player_exit_get();
// From now on the pass follows the local player (until then it does nothing).
void player_exit_follow();
// Takes the player's place, base state and sub-state as the level goes.
void player_exit_take(const player* p);
// After the humans' frame: the horizontal distance the local player moved.
void player_distance_pass(float frame_time);
