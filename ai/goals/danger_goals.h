#pragma once
// The danger and flight goals: reactions to fire and to projectiles stuck to the character,
// incoming projectiles, thrown weapons and vehicles, falling debris, unsafe buildings, demolition
// areas, enemies too strong to fight and a general call to safety; civilians also cower, curl up,
// go into safehouses and keep clear of restricted areas. Each goal's evaluation, planning check and
// adoption are installed into the goal table's slots. Also the evade-direction search that the
// evade goals share.

#include <cstdint>

#include "ai/perception/awareness.h"
#include "base/vector.h"

class human;
class npc;
class object;
struct ai_awareness_entry;
struct ai_threat_estimate;

// The fixed entry filters the goals match facts with.
extern const ai_awareness_filter AI_FILTER_EMPTY;
extern const ai_awareness_filter AI_FILTER_UNSAFE_BUILDING;
extern const ai_awareness_filter AI_FILTER_ATTACHED_PROJECTILE;
extern const ai_awareness_filter AI_FILTER_CIVILIAN_SAFETY;
extern const ai_awareness_filter AI_FILTER_SOLDIER_SAFETY;
extern const ai_awareness_filter AI_FILTER_ENEMY_PRESENCE;
extern const ai_awareness_filter AI_FILTER_VEHICLE_THREAT;

// Entry flag bit 0: the character has voiced its reaction to the fact.
constexpr uint32_t AI_AW_F_VOICED = 0x1;

// Installs the danger goals' operations into the goal table (ai/planner/goal_table.h).
void ai_danger_goals_install();
// The awareness entry of the danger the NPC should flee from (the flee-to-safety goal's search),
// or null.
ai_awareness_entry* ai_flee_danger_entry(npc* n);

// ---- the evade-direction search ----
constexpr int AI_EVADE_CANDIDATES_MAX = 4;
struct ai_evade_candidates {
  vector3 directions[AI_EVADE_CANDIDATES_MAX];
  int count = 0;
  float length = 0.0f;  // how far the character would move
};
// The candidate directions away from a threat: two to four for a moving one (by its speed and
// radius), three for a static one.
void ai_evade_candidates_build(const ai_threat_estimate& threat, const vector3& npc_position, ai_evade_candidates* out);
// Sorted by the dot product with the character's forward axis, largest first (equal ones keep
// their order).
void ai_evade_candidates_sort(ai_evade_candidates* candidates, const vector3& forward);
// The first candidate that `clear` accepts, with false; the first candidate, with true, when none is
// clear (also for no candidates: the zero vector).
bool ai_evade_candidates_pick(const ai_evade_candidates& candidates, bool (*clear)(const vector3& c, void* user),
                              void* user, vector3* out);
// The whole search for the character against the threat: the direction into `out` and whether none
// was clear (flag bit 0 of the goal context).
bool ai_evade_direction_search(npc* n, object* threat, vector3* out);

// The character cowers (its cowering flag) or runs the cower goal (the ragdolls ask).
bool ai_npc_cowering(const human* h);
// A projectile has stuck to the human: a non-player character takes note of it at once.
void ai_projectile_attached(object* projectile, human* h);
