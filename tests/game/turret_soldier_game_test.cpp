// A VIZ soldier next to the demo's stationary machine gun, the player 25 m away as its target:
// its plan walks to the gun, holsters its rifle, mounts the gun and attacks from it; it mounts
// within the stated frames and the gun fires bursts no larger than its firing pattern allows; once the player is only
// known, not seen, the gunner's plan is to hold the gun on the player.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/combat/turret_actions.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "base/console.h"
#include "base/matrix.h"
#include "characters/human_ai_marks.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "weapons/firing_patterns.h"
#include "weapons/turret.h"
#include "weapons/turret_aim.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/inventory_items.h"
#include "world/object.h"

namespace turret_soldier_game {
namespace {

// The player stands 25 m north of the gun, within the rifle's engagement distance.
constexpr char STAND[] = "teleport_player 30 11.2 -25";
constexpr uint32_t STAND_AT = 5;
constexpr uint32_t PLACE_AT = 30;
constexpr uint32_t MOUNT_WITHIN = 240;  // frames after the placement
constexpr uint32_t HIDE_AT = PLACE_AT + 400;
constexpr uint32_t FRAMES = HIDE_AT + 60;
constexpr float SOLDIER_DISTANCE = 5.0f;
const vector3 DEMO_TURRET_PLACE{30.0f, 10.0f, -50.0f};

enum note : int {
  NOTE_TURRET_FOUND,
  NOTE_SOLDIER_PLACED,
  NOTE_PLAN_TURRET,    // the plan holds go to turret, get on turret and attack turret in that order
  NOTE_HOLSTER_FIRST,  // ... with the holster step before the mount
  NOTE_MOUNT_FRAME,    // frames after the placement
  NOTE_ROUNDS_SPENT,   // shots fired by the gun
  NOTE_BURSTS,
  NOTE_BURST_MAX,
  NOTE_PATTERN_HIGH,  // the pattern's largest burst at any range, rounded up
  NOTE_HOLDS,         // after the player hid, the plan is [hold position turret]
  NOTE_LAST_PLAN,     // the registry index of the first step of the last plan seen
  NOTE_ROWS_BUILT,    // the turret rows hold their built classes
  NOTE_PLAN_LENGTH,   // just after the placement's replan
  NOTE_GOAL,          // the goal registry index then
  NOTE_HAS_FIREARM,
  NOTE_FINDS,    // the soldier's turret search finds the gun for the player's eye
  NOTE_CAN_AIM,  // the gun can aim at the player's eye
  NOTE_USABLE,
  NOTE_STEPS_SEEN,  // the first steps of the plans seen after the placement, up to four (then 0s)
  NOTE_STEPS_SEEN_END = NOTE_STEPS_SEEN + 4,
};

uint32_t g_frame = 0;
object_handle g_soldier = OBJECT_HANDLE_NONE;
object_handle g_turret = OBJECT_HANDLE_NONE;
int32_t g_last_shots = -1;
int32_t g_burst = 0;
int g_quiet = 0;

int index_of(const ai_action* a) {
  const ai_action_registry& r = ai_actions();
  for (int i = 0; i < r.count; ++i)
    if (r.actions[i] == a) return i;
  return -1;
}

int step_of(const ai_planner_state& p, const char* name) {
  for (int i = 0; i < ai_plan_length(&p); ++i) {
    const ai_action* a = ai_plan_action_at(&p, i);
    if (a && a->display_name && std::strcmp(a->display_name, name) == 0) return i;
  }
  return -1;
}

turret* demo_turret() {
  turret* const* live = turrets_live();
  for (int i = 0; i < TURRET_POOL_SIZE; ++i)
    if (live[i] && vector3_distance_squared(live[i]->position, DEMO_TURRET_PLACE) < 4.0f) return live[i];
  return nullptr;
}

// The gun's shots in its current burst: a turret's primary gun uses no rounds for a non-player
// gunner, so its bursts show in the shot count the trigger keeps.
int32_t shots_of(turret* t) {
  const weapon* w = weapon_from_handle(t->primary_weapon);
  return w ? w->shots_fired : -1;
}

void place(player* p) {
  turret* t = demo_turret();
  if (!t) return;
  g_demo.notes[NOTE_TURRET_FOUND] = 1;
  g_turret = t->handle;
  // The gun faces the player; the soldier stands 5 m behind it, away from the player.
  vector3 toward = p->position - t->position;
  toward.y = 0.0f;
  toward = vector3_normalized_safe(toward);
  matrix33 facing;
  matrix33_from_forward(facing, toward);
  turret_teleport(t, t->position, facing);
  g_soldier = demo_guard_place(t->position - toward * SOLDIER_DISTANCE);
  npc* n = npc_from_handle(g_soldier);
  if (!n || !n->ai_info) return;
  g_demo.notes[NOTE_SOLDIER_PLACED] = 1;
  n->status.target = p->handle;
  if (!human_get_weapon(n)) human_set_equipped_entry(n, human_inventory_find_firearm(n));
  ai_awareness* a = &n->ai_info->awareness;
  for (int kind : {AI_AW_ENEMY_EXISTS, AI_AW_ENEMY_LOCATION, AI_AW_FIRST_CONTACT})
    ai_awareness_new_entry(a, p->handle, kind, OBJECT_TYPE_HUMAN, p->position, 1.0f, 0);
  ai_awareness_new_entry(a, t->handle, AI_AW_TURRET, OBJECT_TYPE_TURRET, t->position, 1.0f, 0);
  ai_planner_set_lock(&n->ai_info->planner, false);
  n->ai_info->planner.flags |= AI_PLANNER_REEVALUATE;
  ai_replan(&n->ai_info->planner);
  g_demo.notes[NOTE_ROWS_BUILT] =
      dynamic_cast<const go_to_turret_action*>(ai_row_action("go_to_turret_action")) != nullptr;
  g_demo.notes[NOTE_PLAN_LENGTH] = ai_plan_length(&n->ai_info->planner);
  g_demo.notes[NOTE_GOAL] = -1;
  for (int i = 0; i < ai_goals().count; ++i)
    if (ai_goals().goals[i] == n->ai_info->planner.current_goal) g_demo.notes[NOTE_GOAL] = i;
  g_demo.notes[NOTE_HAS_FIREARM] = human_get_weapon(n) != nullptr;
  vector3 eye;
  human_get_eye_point(p, &eye);
  g_demo.notes[NOTE_FINDS] = ai_find_usable_turret(n, eye) == t;
  g_demo.notes[NOTE_CAN_AIM] = turret_can_aim_at(t, eye);
  g_demo.notes[NOTE_USABLE] =
      turret_is_usable(t, true) * 10 + (timestamp_valid(t->npc_avoid_timer) && !timestamp_elapsed(t->npc_avoid_timer));
  g_last_shots = shots_of(t);
  float low = 0.0f, high = 0.0f;
  const weapon* w = weapon_from_handle(t->primary_weapon);
  const firing_pattern* pattern = w && w->winfo ? w->winfo->npc_firing_pattern : nullptr;
  for (float range = 0.0f; range <= 100.0f; range += 5.0f) {
    firing_pattern_burst_bounds(pattern, range, &low, &high);
    g_demo.notes[NOTE_PATTERN_HIGH] = std::max(g_demo.notes[NOTE_PATTERN_HIGH], static_cast<int32_t>(std::ceil(high)));
  }
}

void observe(float) {
  ++g_frame;
  player* p = local_player_get();
  if (!p) return;
  demo_guard_hold_fire(demo_guard());
  if (g_frame == STAND_AT) console_execute(STAND);
  if (g_frame == PLACE_AT) place(p);
  npc* n = npc_from_handle(g_soldier);
  turret* t = turret_from_handle(g_turret);
  if (!n || !n->ai_info || !t || g_frame < PLACE_AT) return;
  // The turret fact stays known (the vehicle scan that fills it runs on its own timer).
  ai_awareness* known = &n->ai_info->awareness;
  if (!ai_awareness_find_entry(known, t->handle, AI_AW_TURRET))
    ai_awareness_new_entry(known, t->handle, AI_AW_TURRET, OBJECT_TYPE_TURRET, t->position, 1.0f, 0);
  if (g_frame == PLACE_AT + 5) {
    ai_planner_set_lock(&n->ai_info->planner, false);
    n->ai_info->planner.flags |= AI_PLANNER_REEVALUATE;
    ai_replan(&n->ai_info->planner);
  }
  const ai_planner_state& plan = n->ai_info->planner;
  if (const ai_action* first_step = ai_plan_action_at(&plan, 0)) {
    const int index = index_of(first_step) + 1;
    for (int i = NOTE_STEPS_SEEN; i < NOTE_STEPS_SEEN_END; ++i) {
      if (g_demo.notes[i] == index) break;
      if (g_demo.notes[i] == 0) {
        g_demo.notes[i] = index;
        break;
      }
    }
  }
  const int go = step_of(plan, "go to turret"), mount = step_of(plan, "get on turret");
  const int attack = step_of(plan, "attack turret"), holster = step_of(plan, "holster weapon");
  if (go >= 0 && mount > go && attack > mount) {
    g_demo.notes[NOTE_PLAN_TURRET] = 1;
    if (holster > go && holster < mount) g_demo.notes[NOTE_HOLSTER_FIRST] = 1;
  }
  if (!g_demo.notes[NOTE_MOUNT_FRAME] && human_get_operated_turret(n) == t)
    g_demo.notes[NOTE_MOUNT_FRAME] = static_cast<int32_t>(g_frame - PLACE_AT);
  // Bursts: the shot count climbs while the trigger is held and starts again from 0 with the next
  // burst; a burst ends when the count drops or stays still for a few frames.
  const int32_t shots = shots_of(t);
  if (shots >= 0 && g_last_shots >= 0 && shots > g_last_shots) {
    g_demo.notes[NOTE_ROUNDS_SPENT] += shots - g_last_shots;
    g_burst += shots - g_last_shots;
    g_quiet = 0;
  } else if (g_burst > 0 && (shots < g_last_shots || ++g_quiet > 3)) {
    ++g_demo.notes[NOTE_BURSTS];
    g_demo.notes[NOTE_BURST_MAX] = std::max(g_demo.notes[NOTE_BURST_MAX], g_burst);
    g_burst = 0;
    g_quiet = 0;
  }
  g_last_shots = shots;
  // The player hides: the soldier knows where it is, but no longer sees it.
  if (g_frame >= HIDE_AT) {
    p->ai_marks.flags |= HUMAN_AI_UNSEEN;
    ai_awareness* a = &n->ai_info->awareness;
    if (ai_awareness_entry* seen = ai_awareness_find_entry(a, p->handle, AI_AW_FIRST_CONTACT))
      ai_awareness_remove_entry(a, seen);
    // The re-plan is asked for as the game asks it: a goal that refuses to plan (flush out, while
    // the gunner already looks at him) leaves the request standing for the next one to take.
    if (g_frame == HIDE_AT) {
      ai_planner_set_lock(&n->ai_info->planner, false);
      n->ai_info->planner.flags |= AI_PLANNER_REEVALUATE;
      ai_planner_request_replan(&n->ai_info->planner);
    }
    const ai_action* first = ai_plan_action_at(&plan, 0);
    g_demo.notes[NOTE_LAST_PLAN] = index_of(first);
    if (ai_plan_length(&plan) == 1 && first && std::strcmp(first->display_name, "hold position turret") == 0)
      g_demo.notes[NOTE_HOLDS] = 1;
  }
}

TEST_F(demo_game, a_viz_soldier_next_to_the_demo_gun_mounts_it_and_fires_it_in_pattern_bursts) {
  frame_time_us_ = 33333;  // game time for the walk, the mount and several bursts
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_TURRET_FOUND], 1);
  ASSERT_EQ(r.notes[NOTE_SOLDIER_PLACED], 1);
  EXPECT_EQ(r.notes[NOTE_PLAN_TURRET], 1)
      << "go to turret, get on turret, attack turret; rows built " << r.notes[NOTE_ROWS_BUILT] << ", plan length "
      << r.notes[NOTE_PLAN_LENGTH] << ", goal " << r.notes[NOTE_GOAL] << ", weapon " << r.notes[NOTE_HAS_FIREARM]
      << ", finds " << r.notes[NOTE_FINDS] << ", can aim " << r.notes[NOTE_CAN_AIM] << ", usable "
      << r.notes[NOTE_USABLE] << ", first steps seen " << r.notes[NOTE_STEPS_SEEN] - 1 << " "
      << r.notes[NOTE_STEPS_SEEN + 1] - 1 << " " << r.notes[NOTE_STEPS_SEEN + 2] - 1 << " "
      << r.notes[NOTE_STEPS_SEEN + 3] - 1;
  EXPECT_EQ(r.notes[NOTE_HOLSTER_FIRST], 1) << "the rifle is put away before mounting";
  EXPECT_GT(r.notes[NOTE_MOUNT_FRAME], 0);
  EXPECT_LE(r.notes[NOTE_MOUNT_FRAME], static_cast<int32_t>(MOUNT_WITHIN));
  EXPECT_GT(r.notes[NOTE_ROUNDS_SPENT], 0);
  EXPECT_GE(r.notes[NOTE_BURSTS], 1);
  EXPECT_LE(r.notes[NOTE_BURST_MAX], r.notes[NOTE_PATTERN_HIGH]) << "a burst within the pattern's bounds";
}

// Once the player hides, the gunner holds the gun toward where it was last seen.
TEST_F(demo_game, the_soldier_on_the_demo_gun_holds_it_once_the_player_hides) {
  frame_time_us_ = 33333;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_SOLDIER_PLACED], 1);
  EXPECT_EQ(r.notes[NOTE_HOLDS], 1) << "the last plan began with registry row " << r.notes[NOTE_LAST_PLAN];
}

}  // namespace
}  // namespace turret_soldier_game
