#pragma once
// The run's counts of what the weapons did, for the game's exit line and its tests: rounds fired
// (a shotgun's round of pellets is one), projectiles created, and projectiles that detonated.

#include <cstdint>

struct weapon_counts {
  int32_t rounds_fired = 0;
  int32_t projectiles_created = 0;
  int32_t projectiles_detonated = 0;
};

weapon_counts& weapon_counts_get();
void weapon_counts_reset();
