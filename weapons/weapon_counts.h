#pragma once
// The run's counts of what the weapons did, for the game's exit line and its tests: rounds fired
// (a shotgun's round of pellets is one), those of them non-player characters fired, projectiles
// created, and projectiles that detonated, with the thrown grenades among both.

#include <cstdint>

struct weapon_counts {
  int32_t rounds_fired = 0;
  int32_t projectiles_created = 0;
  int32_t projectiles_detonated = 0;
  int32_t npc_rounds_fired = 0;
  int32_t grenades_thrown = 0;
  int32_t grenades_detonated = 0;
};

weapon_counts& weapon_counts_get();
void weapon_counts_reset();
