#pragma once
// The fields a human keeps for impacts, hits and burning (characters/human_impacts.h,
// human_hits.h, human_burning.h). Every timer starts unset.

#include <cstdint>

#include "base/timestamp.h"

struct human_hit_state {
  // The collision-damage window's strongest hit (its timer is the voice state's collision timer).
  float collision_peak = 0.0f;
  timestamp vehicle_hit_pause;   // 750 ms after a vehicle hurt the human
  timestamp bump_hear_timer;     // the AI hears a bump at most once per 500 ms
  timestamp bump_timer;          // two humans react to a bump at most once per 1000 ms
  timestamp reaction_timer;      // runs while a hit reaction plays
  int32_t reaction_action = -1;  // the last hit reaction played (-1 none)
  timestamp melee_window;        // 1000 ms after a melee strike counted
  float stagger_cooldown = 0.0f;
  float stagger_cooldown_length = 0.0f;
  int32_t death_action = -1;  // the last death animation started (-1 none)
  timestamp burn_timer;       // unset while a fire has no end
};
