// The demo's VIZ guard made to target the player, its rifle in hand half loaded: it rates "kill
// enemy" (2500) first among its goal candidates, reloading behind it; with no combat action built
// the goal finds no plan, and the next replans go on to the following candidates without error.
// The "ai_goals" command names the candidates.
#include <cstring>

#include "ai/combat_goals.h"
#include "ai/goal_console.h"
#include "ai/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/plan_search.h"
#include "ai/planner.h"
#include "characters/human_equipment.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "weapons/weapon.h"
#include "world/inventory_items.h"
#include "world/object_names.h"

namespace combat_goals_game {
namespace {

constexpr uint32_t FRAMES = 40;
constexpr uint32_t TARGET_FRAME = 30;
constexpr int REPLANS = 3;

enum note : int {
  NOTE_GUARD_FOUND,
  NOTE_GUARD_TEAM,
  NOTE_FIRST_IS_KILL_ENEMY,
  NOTE_FIRST_PRIORITY,
  NOTE_KILL_ENEMY_STATUS,  // after the first replan
  NOTE_CANDIDATES,
  NOTE_TRIED,        // candidates marked after the replans (satisfied, refused or without plan)
  NOTE_FELL_BACK,    // the next candidate was tried after it (the idle goal when there is none)
  NOTE_ADOPTED,      // a replan adopted a plan (a later candidate or the idle goal)
  NOTE_DESCRIBED,    // the command's text names kill enemy with its priority
  NOTE_HALF_LOADED,  // the guard's weapon in hand was left half loaded
};

uint32_t g_frame = 0;

int tried(const ai_planner_state& p) {
  int count = 0;
  for (const ai_goal_candidate& c : p.candidates) count += c.goal && c.status != AI_CANDIDATE_UNTRIED ? 1 : 0;
  return count;
}

void observe(float) {
  ++g_frame;
  if (g_frame != TARGET_FRAME) return;
  npc* n = demo_guard();
  player* p = local_player_get();
  if (!n || !n->ai_info || !p) return;
  g_demo.notes[NOTE_GUARD_FOUND] = 1;
  g_demo.notes[NOTE_GUARD_TEAM] = n->team;
  // The guard has made the player its target and knows where the player is.
  n->status.target = p->handle;
  ai_awareness* a = ai_npc_awareness(n);
  ai_awareness_new_entry(a, p->handle, AI_AW_FIRST_CONTACT, OBJECT_TYPE_HUMAN, p->position, 1.0f, 0);
  ai_awareness_new_entry(a, p->handle, AI_AW_ENEMY_LOCATION, OBJECT_TYPE_HUMAN, p->position, 1.0f, 0);
  // Its rifle in hand is half empty: reloading (1500) is its next goal.
  if (!human_get_weapon(n)) human_set_equipped_entry(n, human_inventory_find_firearm(n));
  if (weapon* w = weapon_from_object(human_get_weapon(n)); w && weapon_get_magazine_size(w) >= 2) {
    weapon_set_clip_ammo(w, weapon_get_magazine_size(w) / 2);
    g_demo.notes[NOTE_HALF_LOADED] = 1;
  }
  ai_planner_state& planner = n->ai_info->planner;
  ai_planner_set_lock(&planner, false);
  planner.flags |= AI_PLANNER_REEVALUATE;
  const bool adopted_first = ai_replan(&planner);
  const ai_goal_candidate& first = planner.candidates[0];
  g_demo.notes[NOTE_FIRST_IS_KILL_ENEMY] = first.goal && first.goal == ai_goal_of_class("kill_enemy_goal");
  g_demo.notes[NOTE_FIRST_PRIORITY] = first.priority;
  g_demo.notes[NOTE_KILL_ENEMY_STATUS] = first.status;
  for (const ai_goal_candidate& c : planner.candidates) g_demo.notes[NOTE_CANDIDATES] += c.goal ? 1 : 0;
  bool adopted = adopted_first;
  for (int i = 1; i < REPLANS && !adopted; ++i) adopted = ai_replan(&planner);
  g_demo.notes[NOTE_ADOPTED] = adopted;
  g_demo.notes[NOTE_TRIED] = tried(planner);
  const ai_goal_candidate& next = planner.candidates[1];
  g_demo.notes[NOTE_FELL_BACK] = next.goal ? next.status != AI_CANDIDATE_UNTRIED || planner.current_goal == next.goal
                                           : planner.current_goal == ai_idle_goal() || adopted;
  char text[1024];
  ai_goals_describe(n, text, sizeof text);
  g_demo.notes[NOTE_DESCRIBED] = std::strstr(text, "1. kill enemy 2500 no plan") != nullptr;
}

TEST_F(demo_game, a_viz_guard_targeting_the_player_rates_kill_enemy_first_and_falls_back_to_the_next_goal) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_GUARD_FOUND], 1);
  EXPECT_EQ(r.notes[NOTE_GUARD_TEAM], TEAM_VIZ) << "the demo guard is a VIZ soldier";
  EXPECT_EQ(r.notes[NOTE_FIRST_IS_KILL_ENEMY], 1);
  EXPECT_EQ(r.notes[NOTE_FIRST_PRIORITY], AI_PRIORITY_KILL_ENEMY);
  EXPECT_EQ(r.notes[NOTE_KILL_ENEMY_STATUS], AI_CANDIDATE_NO_PLAN) << "no combat action is built yet";
  ASSERT_EQ(r.notes[NOTE_HALF_LOADED], 1) << "the guard holds its rifle";
  EXPECT_GE(r.notes[NOTE_CANDIDATES], 2);
  EXPECT_EQ(r.notes[NOTE_FELL_BACK], 1) << "the next replan went on past kill enemy; candidates "
                                        << r.notes[NOTE_CANDIDATES] << ", tried " << r.notes[NOTE_TRIED] << ", adopted "
                                        << r.notes[NOTE_ADOPTED];
  EXPECT_EQ(r.notes[NOTE_DESCRIBED], 1);
}

}  // namespace
}  // namespace combat_goals_game
