#pragma once
// Small scenes for the confrontation and danger goals: characters with AI records in one zone (the awareness
// fixture), the goal table built with the confrontation and danger goals installed, and helpers
// that rate a goal, run its planning check and adopt it as the character's current goal.

#include <gtest/gtest.h>

#include "ai/civilian_selection.h"
#include "ai/goals/confrontation_goals.h"
#include "ai/goals/danger_goals.h"
#include "ai/goals/goal_rules.h"
#include "ai/planner/goal_table.h"
#include "app/mission_flow.h"
#include "characters/equipment_services.h"
#include "characters/human_weapons.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/squad_scene.h"

namespace goal_scenes {

class goal_scene_test : public awareness_testing::awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
    ai_confrontation_goals_install();
    ai_danger_goals_install();
    ai_taunt_timers_reset();
    mission_flow_reset();
  }
  void TearDown() override {
    for (int32_t id : orders_) orders_free_by_id(id);
    squad_tables_clear();
    squad_object_hooks_reset();
    ai_goal_hooks_clear();
    ai_goal_table_release();
    ai_taunt_timers_reset();
    mission_flow_reset();
    human_weapon_services_reset();
    equipment_services_reset();
    awareness_test::TearDown();
  }
  static ai_goal* goal(const char* class_name) {
    const int i = ai_goal_row_find(class_name);
    return i >= 0 && i < ai_goals().count ? ai_goals().goals[i] : nullptr;
  }
  static int rate(npc* n, const char* class_name) {
    ai_goal* g = goal(class_name);
    return g ? g->evaluate(n, ai_world_state{}) : -100;
  }
  // The planning check into `out`.
  static bool plan(npc* n, const char* class_name, ai_goal_context* out) {
    ai_goal* g = goal(class_name);
    if (!g) return false;
    *out = ai_goal_context_init(g);
    return g->before_planning(*out, n);
  }
  // The goal becomes the character's current goal with the context its check filled.
  static bool adopt(npc* n, const char* class_name) {
    ai_goal_context c;
    if (!plan(n, class_name, &c)) return false;
    n->ai_info->planner.current_goal = goal(class_name);
    goal(class_name)->on_plan_found(n, c);
    return true;
  }
  // The character holds a ranged weapon (a stand-in object behind the weapon services).
  void arm(npc* n) {
    armed_with_ = n;
    n->status.turret = n->handle;
    equipment_services_get().turret_weapon = [](object_handle turret) -> object* { return object_from_handle(turret); };
    human_weapon_services_get().view = [](object*, human_weapon_view* v) {
      v->ammo_type = 0;
      return true;
    };
  }
  static ai_awareness_entry* fact(npc* n, object* about, int kind, uint32_t flags, float value = 1.0f) {
    return ai_awareness_new_entry(aw(n), about->handle, kind, about->type, about->position, value, flags);
  }
  // A squad of the two-member definition with orders of the kind and the target; the members join
  // in order (the first leads).
  object_squad* squad(int kind, std::initializer_list<npc*> members, object* target = nullptr) {
    if (orders_.empty()) {
      squad_scene_definitions_load();
      squad_scene_members_install();
    }
    return squad_scene_create(w_, zone_, origin_, kind, members, target, &orders_);
  }
  npc* armed_with_ = nullptr;
  std::vector<int32_t> orders_;
};

}  // namespace goal_scenes
