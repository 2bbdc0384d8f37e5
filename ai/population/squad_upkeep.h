#pragma once
// The care of every squad of the world: its per-frame update, and on their own timers the
// regulation of which squads count as near the player (two radii kept so that the near squads
// hold about 40 to 50 members; near squads get flag bit 1, far ones bit 2), the clean-up of dead
// and stray squads, the spawning of one waiting squad's members at a time and the relocation.
// Runs from the world-state update (single player only).

#include <cstdint>

constexpr float SQUAD_UPKEEP_INNER_SQ = 62500.0f;  // 250 m
constexpr float SQUAD_UPKEEP_OUTER_SQ = 90000.0f;  // 300 m, also the most it grows to
constexpr int SQUAD_UPKEEP_LIST_MAX = 100;
constexpr int SQUAD_UPKEEP_SHRINK_ABOVE = 50;
constexpr int SQUAD_UPKEEP_GROW_AT_MOST = 40;
constexpr int SQUAD_UPKEEP_REGULATE_ABOVE = 49;
constexpr float SQUAD_UPKEEP_INNER_SHARE = 0.8333333f;
constexpr int32_t SQUAD_UPKEEP_REGULATION_MS = 2000;
constexpr int32_t SQUAD_UPKEEP_SPAWN_MIN_MS = 60;
constexpr int32_t SQUAD_UPKEEP_SPAWN_MAX_MS = 100;
constexpr int32_t SQUAD_UPKEEP_CLEANUP_MIN_MS = 500;
constexpr int32_t SQUAD_UPKEEP_CLEANUP_MAX_MS = 1500;
constexpr int32_t SQUAD_UPKEEP_RELOCATION_MIN_MS = 500;
constexpr int32_t SQUAD_UPKEEP_RELOCATION_MAX_MS = 1500;

// The four passes in the order regulation, clean-up, member spawning, relocation, with the hub's
// frame time (0 while paused); true when any of them did work.
bool squad_upkeep_update();
bool squad_upkeep_update_with(float frame_seconds);
// World load: every timer now, the radii at their defaults.
void squad_upkeep_reset();

struct squad_upkeep_state {
  float inner_sq = SQUAD_UPKEEP_INNER_SQ;
  float outer_sq = SQUAD_UPKEEP_OUTER_SQ;
  int near_members = 0;  // members of the near squads at the last regulation
};
const squad_upkeep_state& squad_upkeep_state_get();
// Squads flagged near (bit 1) and far (bit 2) now.
void squad_upkeep_flag_counts(int* near_count, int* far_count);
