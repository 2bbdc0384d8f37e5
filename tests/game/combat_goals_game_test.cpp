// The demo's VIZ guard made to target the player (a Korid), its rifle in hand half loaded, standing
// in the open: while it still reacts to its first sight of the player, "react" (50000) leads its
// goal candidates with "kill enemy" (2500) right behind; once the reaction is over (within its
// longest 1.6 s) it rates "kill enemy" first, reloading behind it, and plans the attack against the
// player; the "ai_goals" command names the goal and its plan.
// Then, frame by frame at the fixed frame time, it fires in bursts: each new burst's size lies
// within the bounds the rifle's firing pattern gives at the guard's distance to the player (with
// the pattern's modifiers, as the firing decision computes the fraction), and the rifle's rounds
// go down by those bursts.
#include <cmath>
#include <cstring>

#include "ai/combat/combat_fire.h"
#include "ai/goals/combat_goals.h"
#include "ai/goals/goal_console.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "ai/reactions/reactions.h"
#include "characters/human_equipment.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "weapons/firing_patterns.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/inventory_items.h"
#include "world/object_names.h"

namespace combat_goals_game {
namespace {

constexpr uint32_t FRAMES = 240;
constexpr uint32_t TARGET_FRAME = 30;
constexpr int32_t REACTION_FRAMES = 48;  // the reaction to an enemy lasts at most 1600 ms
constexpr int BURSTS_MAX = 16;

enum note : int {
  NOTE_GUARD_FOUND,
  NOTE_GUARD_TEAM,
  NOTE_REACTING,  // the replan at the target frame kept the reaction to the first sight
  NOTE_SECOND_IS_KILL_ENEMY,
  NOTE_SECOND_PRIORITY,
  NOTE_FIRST_IS_KILL_ENEMY,  // once kill enemy's plan was adopted
  NOTE_FIRST_PRIORITY,
  NOTE_ADOPTED,        // the frame kill enemy's plan was adopted (0: never)
  NOTE_PLAN_ATTACKS,   // a step of that plan is the attack
  NOTE_DESCRIBED,      // the command's text names kill enemy, its priority and the attack
  NOTE_HALF_LOADED,    // the guard's weapon in hand was left half loaded
  NOTE_HAS_PATTERN,    // the rifle fires by a firing pattern
  NOTE_BURSTS,         // new bursts seen
  NOTE_OUT_OF_BOUNDS,  // bursts whose size lay outside the pattern's bounds
  NOTE_SIZES_TOTAL,    // the rounds those bursts asked for
  NOTE_ROUNDS_FIRED,   // rounds the magazine lost after the plan was made
  NOTE_FIRST_BURST,    // the first burst's size
  NOTE_FIRST_LOW,      // its bounds, rounded as the draw rounds
  NOTE_FIRST_HIGH,
  NOTE_HELD_FRAMES,    // frames the guard's trigger was held after the plan was made
  NOTE_END_BURST,      // burst_rounds at the last frame
  NOTE_END_SHOTS,      // the rifle's shots in its burst at the last frame
  NOTE_ATTACK_FRAMES,  // frames the plan's running step was the attack
  NOTE_NO_PLAN_FRAMES,
  NOTE_TARGET_FRAMES,  // frames the guard's target was the player
};

uint32_t g_frame = 0;
int32_t g_magazine = -1;   // the rifle's rounds at the end of the last frame
int32_t g_last_burst = 0;  // burst_rounds at the end of the last frame

// Whether the new burst's size lies within the pattern's bounds at the guard's distance.
void check_burst(npc* n, const player* p, object* weapon_object, int32_t size) {
  const weapon* w = weapon_from_object(weapon_object);
  const firing_pattern* pattern = w ? combat_weapon_pattern(w->winfo) : nullptr;
  if (!pattern) return;
  const float distance = std::max(0.1f, vector3_distance(n->position, p->position));
  const float fraction =
      combat_firing_range_fraction(weapon_object, n, distance, const_cast<player*>(p), pattern, true);
  float low = 1.0f, high = 1.0f;
  firing_pattern_burst_bounds(pattern, fraction, &low, &high);
  const int32_t lo = static_cast<int32_t>(std::lround(low)), hi = static_cast<int32_t>(std::ceil(high));
  if (size < lo || size > hi) ++g_demo.notes[NOTE_OUT_OF_BOUNDS];
  if (g_demo.notes[NOTE_BURSTS] == 0) {
    g_demo.notes[NOTE_FIRST_BURST] = size;
    g_demo.notes[NOTE_FIRST_LOW] = lo;
    g_demo.notes[NOTE_FIRST_HIGH] = hi;
  }
  ++g_demo.notes[NOTE_BURSTS];
  g_demo.notes[NOTE_SIZES_TOTAL] += size;
}

void plan_the_fight(npc* n, player* p) {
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
    g_demo.notes[NOTE_HAS_PATTERN] = combat_weapon_pattern(w->winfo) != nullptr;
  }
  ai_planner_state& planner = n->ai_info->planner;
  ai_planner_set_lock(&planner, false);
  planner.flags |= AI_PLANNER_REEVALUATE;
  const bool planned = ai_replan(&planner);
  g_demo.notes[NOTE_REACTING] = planned && planner.current_goal == ai_goal_of_class("react_goal") &&
                                planner.candidates[0].priority == REACT_PRIORITY;
  const ai_goal_candidate& second = planner.candidates[1];
  g_demo.notes[NOTE_SECOND_IS_KILL_ENEMY] = second.goal && second.goal == ai_goal_of_class("kill_enemy_goal");
  g_demo.notes[NOTE_SECOND_PRIORITY] = second.priority;
}

// The first frame the guard's current goal is kill enemy: its candidates, plan and description.
void note_the_attack(npc* n) {
  ai_planner_state& planner = n->ai_info->planner;
  if (g_demo.notes[NOTE_ADOPTED] || planner.current_goal != ai_goal_of_class("kill_enemy_goal")) return;
  g_demo.notes[NOTE_ADOPTED] = static_cast<int32_t>(g_frame);
  const ai_goal_candidate& first = planner.candidates[0];
  g_demo.notes[NOTE_FIRST_IS_KILL_ENEMY] = first.goal && first.goal == ai_goal_of_class("kill_enemy_goal");
  g_demo.notes[NOTE_FIRST_PRIORITY] = first.priority;
  for (int i = 0; i < ai_plan_length(&planner); ++i) {
    const ai_action* step = ai_plan_action_at(&planner, i);
    if (step && step->display_name && std::strcmp(step->display_name, "attack") == 0)
      g_demo.notes[NOTE_PLAN_ATTACKS] = 1;
  }
  char text[1024];
  ai_goals_describe(n, text, sizeof text);
  g_demo.notes[NOTE_DESCRIBED] =
      std::strstr(text, "1. kill enemy 2500") != nullptr && std::strstr(text, "attack") != nullptr;
}

void observe(float) {
  ++g_frame;
  npc* n = demo_guard();
  player* p = local_player_get();
  if (!n || !n->ai_info || !p) return;
  if (g_frame == TARGET_FRAME) plan_the_fight(n, p);
  if (g_frame < TARGET_FRAME) return;
  note_the_attack(n);
  object* weapon_object = human_get_weapon(n);
  const weapon* w = weapon_from_object(weapon_object);
  human_weapon_view v;
  if (!w || !human_weapon_view_of(n, &v)) return;
  if (g_magazine >= 0 && v.magazine_rounds < g_magazine)
    g_demo.notes[NOTE_ROUNDS_FIRED] += g_magazine - v.magazine_rounds;
  g_magazine = v.magazine_rounds;
  // A new burst: rounds asked for where none were the frame before (a burst that ends, or fire that
  // is refused, leaves none asked for until the refire delay has passed).
  const int32_t burst = n->ai_info->combat.burst_rounds;
  if (burst > 0 && g_last_burst == 0) check_burst(n, p, weapon_object, burst);
  g_last_burst = burst;
  g_demo.notes[NOTE_HELD_FRAMES] += v.trigger_held ? 1 : 0;
  g_demo.notes[NOTE_END_BURST] = burst;
  g_demo.notes[NOTE_END_SHOTS] = w->shots_fired;
  const ai_action* step = ai_plan_action_at(&n->ai_info->planner, 0);
  g_demo.notes[NOTE_ATTACK_FRAMES] += step && std::strcmp(step->display_name, "attack") == 0 ? 1 : 0;
  g_demo.notes[NOTE_NO_PLAN_FRAMES] += step ? 0 : 1;
  g_demo.notes[NOTE_TARGET_FRAMES] += n->status.target == p->handle ? 1 : 0;
}

TEST_F(demo_game, a_viz_guard_targeting_the_player_plans_the_attack_and_fires_in_pattern_bursts) {
  frame_time_us_ = 33333;  // 240 frames at 1/30 s: 8 s of fight, several bursts and their pauses
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_GUARD_FOUND], 1);
  EXPECT_EQ(r.notes[NOTE_GUARD_TEAM], TEAM_VIZ) << "the demo guard is a VIZ soldier";
  EXPECT_EQ(r.notes[NOTE_REACTING], 1) << "the guard still reacts to its first sight of the player";
  EXPECT_EQ(r.notes[NOTE_SECOND_IS_KILL_ENEMY], 1);
  EXPECT_EQ(r.notes[NOTE_SECOND_PRIORITY], AI_PRIORITY_KILL_ENEMY);
  ASSERT_EQ(r.notes[NOTE_HALF_LOADED], 1) << "the guard holds its rifle";
  EXPECT_GT(r.notes[NOTE_ADOPTED], static_cast<int32_t>(TARGET_FRAME)) << "kill enemy found a plan";
  EXPECT_LE(r.notes[NOTE_ADOPTED], static_cast<int32_t>(TARGET_FRAME) + REACTION_FRAMES) << "after the reaction";
  EXPECT_EQ(r.notes[NOTE_FIRST_IS_KILL_ENEMY], 1);
  EXPECT_EQ(r.notes[NOTE_FIRST_PRIORITY], AI_PRIORITY_KILL_ENEMY);
  EXPECT_EQ(r.notes[NOTE_PLAN_ATTACKS], 1) << "the plan attacks";
  EXPECT_EQ(r.notes[NOTE_DESCRIBED], 1);
  ASSERT_EQ(r.notes[NOTE_HAS_PATTERN], 1) << "the rifle names a firing pattern";
  ASSERT_GE(r.notes[NOTE_BURSTS], 2) << "the guard fired in bursts; rounds fired " << r.notes[NOTE_ROUNDS_FIRED]
                                     << ", asked for " << r.notes[NOTE_SIZES_TOTAL] << ", trigger held "
                                     << r.notes[NOTE_HELD_FRAMES] << " frames, at the end " << r.notes[NOTE_END_BURST]
                                     << " wanted and " << r.notes[NOTE_END_SHOTS] << " fired; attacking "
                                     << r.notes[NOTE_ATTACK_FRAMES] << " frames, no plan "
                                     << r.notes[NOTE_NO_PLAN_FRAMES] << ", targeting " << r.notes[NOTE_TARGET_FRAMES];
  EXPECT_EQ(r.notes[NOTE_OUT_OF_BOUNDS], 0) << "the first burst " << r.notes[NOTE_FIRST_BURST] << " within "
                                            << r.notes[NOTE_FIRST_LOW] << ".." << r.notes[NOTE_FIRST_HIGH];
  EXPECT_GT(r.notes[NOTE_ROUNDS_FIRED], 0);
  EXPECT_LE(r.notes[NOTE_ROUNDS_FIRED], r.notes[NOTE_SIZES_TOTAL]) << "the rounds went only by the bursts";
}

}  // namespace
}  // namespace combat_goals_game
