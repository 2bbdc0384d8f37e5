/*
 * Turns civilians against one soldier, either a single civilian behind a global cool-down or a
 * crowd gathered around a point. Both paths filter through eligible and commit through join, which
 * sets the joined_fight mark that eligible tests, so a civilian who has joined is not picked again
 * while the mark stands. The single path also checks the game mode, the alert level and the
 * soldier's side; the crowd path does not read them.
 */
#include "ai/civilian/civilian_fight_join.h"

#include "ai/civilian/threat_state.h"
#include "ai/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/target_acquisition.h"
#include "app/gameflow.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "world/alert_notes.h"
#include "world/district_control.h"

namespace {

constexpr float MORALE_HALF = 0.5f;
constexpr float ENEMY_STRENGTH = 1.0f;

timestamp g_cooldown;

bool eligible(const npc* civilian) {
  return civilian && civilian->ai_info && civilian->team == TEAM_CIVILIAN && !civilian->is_player &&
         !const_cast<npc*>(civilian)->is_dead() && civilian->vehicle_handle == OBJECT_HANDLE_NONE &&
         !ai_threat_state_of(civilian).joined_fight;
}

// The civilian and the soldier hold each other as enemies.
void join(npc* civilian, npc* soldier) {
  ai_threat_state_of(civilian).joined_fight = true;
  civilian->ai_marks.flags |= HUMAN_AI_JOINS_COMBAT;
  ai_see_enemy(&civilian->ai_info->awareness, soldier, ENEMY_STRENGTH, true);
  if (soldier->ai_info) ai_see_enemy(&soldier->ai_info->awareness, civilian, ENEMY_STRENGTH, true);
}

struct near_walk {
  npc* soldier;
  vector3 point;
  float radius_squared;
  float chance;
  npc* candidates[CIVILIANS_JOIN_FIGHT_MAX];
  int count = 0;
};

void collect(npc* n, void* user) {
  near_walk& w = *static_cast<near_walk*>(user);
  // Once 20 are held, later civilians are dropped in the order npcs_for_each visits them, not by
  // distance.
  if (w.count >= CIVILIANS_JOIN_FIGHT_MAX || !eligible(n)) return;
  if (vector3_distance_squared(n->position, w.point) <= w.radius_squared) w.candidates[w.count++] = n;
}

int joined_near(const near_walk& w, const npc* n) {
  int joined = 0;
  for (int i = 0; i < w.count; ++i) {
    const npc* other = w.candidates[i];
    // Candidates passed eligible, so none had joined before this pass; the count covers those who
    // joined earlier in the same loop.
    if (other != n && ai_threat_state_of(other).joined_fight &&
        vector3_distance_squared(other->position, n->position) <= JOINED_NEAR_RADIUS * JOINED_NEAR_RADIUS)
      ++joined;
  }
  return joined;
}

}  // namespace

bool civilian_try_join_fight(npc* civilian, npc* soldier, float chance) {
  if (!eligible(civilian) || !soldier || game_is_multiplayer() || world_alert_level_get() != 0) return false;
  if (timestamp_valid(g_cooldown) && !timestamp_elapsed(g_cooldown)) return false;
  if (!ai_npc_is_viz_side(soldier)) return false;
  // The cool-down starts before the morale test and the draw, so a refusal also blocks further
  // tries for 30 seconds.
  timestamp_set(g_cooldown, CIVILIAN_JOIN_FIGHT_COOLDOWN_MS);
  // A negative chance skips both the morale test and the draw.
  if (chance >= 0.0f) {
    if (morale_get_fraction() < MORALE_HALF || random_unit_float() >= chance) return false;
  }
  join(civilian, soldier);
  return true;
}

int civilians_join_fight_near(npc* soldier, const vector3& point, float radius, float chance) {
  if (!soldier) return 0;
  near_walk w{soldier, point, radius * radius, chance, {}, 0};
  npcs_for_each(collect, &w);
  const float base = morale_get_fraction() * chance;
  int joined = 0;
  for (int i = 0; i < w.count; ++i) {
    npc* n = w.candidates[i];
    if (ai_threat_state_of(n).joined_fight) continue;
    // With morale 0.5 and chance 0.4 the base is 0.2; two joined neighbours raise it to 0.7.
    // Earlier joins thus sway later candidates.
    if (random_unit_float() < base + JOINED_NEAR_BONUS * static_cast<float>(joined_near(w, n))) {
      join(n, soldier);
      ++joined;
    }
  }
  return joined;
}

void civilian_join_fight_reset() { g_cooldown = timestamp{}; }
