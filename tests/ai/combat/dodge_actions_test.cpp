// The dodges: the animation choice, the angle gates of the animated dodges and the spin, the
// running side step's near limit, the free dodge without a human threat, the shield cover that
// keeps engaging, the hold timers after a dodge and the spin's off-hand dummy.
#include "ai/combat/dodge_actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/planner.h"
#include "base/message.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/anim/anim_controller.h"
#include "characters/character_services.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_equipment.h"
#include "characters/human_movement.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "tests/ai/combat/cover_scene.h"
#include "tests/ai/combat/soldier_fixture.h"
#include "weapons/item_table.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"

namespace dodge_actions_cases {
namespace {

using awareness_testing::advance_ms;

constexpr float DEG = 3.14159265f / 180.0f;

// Fixture for the dodges. It prices single steps against a target placed at a chosen angle and
// distance, on ground made walkable around the soldier.
class dodge_test : public behaviour_bed::soldier_test {
 protected:
  void SetUp() override {
    soldier_test::SetUp();
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
    walkable(30.0f);
    // The spin timer is shared by all characters and outlives a test, so it is cleared here; a
    // spin adopted in an earlier test would otherwise still block this one.
    dodge_spin_time() = timestamp{};
  }
  void TearDown() override {
    // Passing true drops what an earlier lookup of the dummy item found, so the next test does not
    // inherit it.
    dodge_spin_item(true);
    ai_goal_table_release();
    soldier_test::TearDown();
  }
  // The threat `degrees` off the soldier's forward (+z), `distance` away, the danger on its right.
  ai_goal_context threat_at(float degrees, float distance = 20.0f) {
    // Forward is +z, so the sine gives the sideways part and the cosine the forward part. For
    // example, 30 degrees at 20 m puts the target at x = 10, z = 17.3. The target really moves, so
    // each call replaces the scene of the one before.
    target_->position = origin_ + vector3{std::sin(degrees * DEG), 0.0f, std::cos(degrees * DEG)} * distance;
    ai_goal_context goal;
    goal.goal = ai_goal_of_class("dodge_goal");
    goal.target = target_;
    // The danger lies 1 m to the right and 2 m ahead, whatever the angle of the threat.
    goal.destination = soldier_->position + vector3{1.0f, 0.0f, 2.0f};
    return goal;
  }
  // Returns only the price: -1 when the dodge does not apply, 0 when it is free. Planning alone
  // starts no hold timer, so a test can price the same dodge repeatedly.
  int cost(const char* class_name, const ai_goal_context& goal) {
    ai_step_context step;
    ai_world_state needed;
    return row(class_name)->plan_cost(step, needed, soldier_, goal, nullptr);
  }
};

// Side 0 is left, side 1 is right, and another side such as 2 gives -1. Crouching removes the
// choice for a Korid soldier, while a VIZ soldier gets a roll instead.
TEST_F(dodge_test, the_dodge_animation_follows_side_stance_and_alliance) {
  soldier_->team = TEAM_KORID;  // not on the VIZ side
  soldier_->crouch_state = 1;
  EXPECT_EQ(dodge_choose_anim(soldier_, 0), -1) << "a crouched non-ally has no animated dodge";
  soldier_->crouch_state = 0;
  EXPECT_EQ(dodge_choose_anim(soldier_, 0), DODGE_ANIM_STAND_LEFT);
  EXPECT_EQ(dodge_choose_anim(soldier_, 1), DODGE_ANIM_STAND_RIGHT);
  EXPECT_EQ(dodge_choose_anim(soldier_, 2), -1);
  soldier_->team = TEAM_VIZ;
  soldier_->crouch_state = 1;
  EXPECT_EQ(dodge_choose_anim(soldier_, 1), DODGE_ANIM_ROLL_RIGHT) << "a crouched VIZ soldier rolls";
  soldier_->team = TEAM_KORID;
  ai_goal_context goal = threat_at(0.0f);
  // The -1 from the animation choice has to carry through to the planner as a step that does not
  // apply.
  EXPECT_EQ(cost("dodge_sideways_anim_action", goal), -1) << "crouched: no animation, no dodge";
  soldier_->crouch_state = 0;
}

// Each gate is tested a tenth of a degree on either side of 30. The spin's limit of 45 is tested
// at 44 and 46 degrees in the hold timer test, where the soldier has the weapon for it.
TEST_F(dodge_test, the_angle_gates_allow_30_degrees_for_the_dodges_and_45_for_the_spin) {
  soldier_->team = TEAM_KORID;
  EXPECT_EQ(cost("dodge_sideways_anim_action", threat_at(29.9f)), DODGE_SIDEWAYS_ANIM_COST) << thread_scratch_text();
  EXPECT_EQ(cost("dodge_sideways_anim_action", threat_at(30.1f)), -1);
  soldier_->team = TEAM_VURUREDO;
  // The running dodges need the run sub-state, so it is set before their angles are tried. Without
  // it their -1 would say nothing about the angle.
  soldier_->action_sub_state = HUMAN_SUB_RUN;
  EXPECT_EQ(cost("dodge_run_noanim_action", threat_at(29.9f)), DODGE_RUN_NOANIM_COST) << thread_scratch_text();
  EXPECT_EQ(cost("dodge_run_noanim_action", threat_at(30.1f)), -1);
  EXPECT_EQ(cost("dodge_run_anim_action", threat_at(29.9f)), DODGE_RUN_ANIM_COST) << thread_scratch_text();
  EXPECT_EQ(cost("dodge_run_anim_action", threat_at(30.1f)), -1);
}

TEST_F(dodge_test, a_character_whose_animations_lack_the_dodge_plans_the_step_without_animation) {
  soldier_->team = TEAM_KORID;
  anim_controller* c = human_anim_controller(soldier_);
  ASSERT_TRUE(c && c->current_set) << "the bed's soldier has the demo set";
  const ai_goal_context goal = threat_at(0.0f);
  // Priced first with the normal group, which shows that the -1 after the switch comes from the
  // missing clips.
  EXPECT_EQ(cost("dodge_sideways_anim_action", goal), DODGE_SIDEWAYS_ANIM_COST) << thread_scratch_text();
  const int32_t group = c->anim_group;
  c->anim_group = 1;  // a group of the set without the dodge clips
  EXPECT_EQ(cost("dodge_sideways_anim_action", goal), -1) << "nothing to play: no dodge that ends where it began";
  EXPECT_EQ(cost("dodge_sideways_noanim_action", goal), DODGE_SIDEWAYS_NOANIM_COST) << "the step is planned instead";
  soldier_->team = TEAM_VURUREDO;
  soldier_->action_sub_state = HUMAN_SUB_RUN;
  EXPECT_EQ(cost("dodge_run_anim_action", goal), -1);
  // With the old group back, the running dodge applies again although nothing else has changed, so
  // the refusal above was due to the clips too.
  c->anim_group = group;
  EXPECT_EQ(cost("dodge_run_anim_action", goal), DODGE_RUN_ANIM_COST);
}

// The two distances enclose the limit of 4.33 m: 4.3 is refused and 4.4 accepted. The last check
// uses 10 m, well past the limit, so walking is the only reason left for its refusal.
TEST_F(dodge_test, the_running_side_step_keeps_off_a_threat_nearer_than_4_33_m) {
  soldier_->action_sub_state = HUMAN_SUB_RUN;
  EXPECT_EQ(cost("dodge_run_noanim_action", threat_at(0.0f, 4.3f)), -1);
  EXPECT_EQ(cost("dodge_run_noanim_action", threat_at(0.0f, 4.4f)), DODGE_RUN_NOANIM_COST);
  soldier_->action_sub_state = HUMAN_SUB_WALK;
  EXPECT_EQ(cost("dodge_run_noanim_action", threat_at(0.0f, 10.0f)), -1) << "only while running";
}

TEST_F(dodge_test, a_dodge_without_a_human_threat_is_free_except_the_shield_cover) {
  // The goal's target is left unset, which is what makes these dodges free. Zero differs from -1
  // here: the step applies and adds nothing to the plan's cost.
  ai_goal_context goal;
  goal.goal = ai_goal_of_class("dodge_goal");
  soldier_->team = TEAM_VURUREDO;
  soldier_->action_sub_state = HUMAN_SUB_RUN;
  EXPECT_EQ(cost("dodge_run_anim_action", goal), 0);
  EXPECT_EQ(cost("dodge_run_noanim_action", goal), 0);
  // The sideways dodges are checked with the soldier standing still and on the VIZ side, the
  // running ones above as a running Vururedo.
  soldier_->action_sub_state = HUMAN_SUB_STILL;
  soldier_->team = TEAM_VIZ;
  EXPECT_EQ(cost("dodge_sideways_anim_action", goal), 0);
  EXPECT_EQ(cost("dodge_sideways_noanim_action", goal), 0);
  // The shield flag is set so that the refusal comes from the missing threat and not from a
  // missing shield.
  soldier_->human_flags[0] |= HUMAN_F0_RIOT_SHIELD;
  EXPECT_EQ(cost("shield_cover_action", goal), -1);
  soldier_->human_flags[0] &= ~HUMAN_F0_RIOT_SHIELD;
}

TEST_F(dodge_test, the_shield_cover_keeps_engaging_under_the_dodge_goal) {
  soldier_->human_flags[0] |= HUMAN_F0_RIOT_SHIELD;
  ai_goal_context goal = threat_at(0.0f);
  EXPECT_EQ(cost("shield_cover_action", goal), SHIELD_COVER_COST);
  // The update looks at the goal the planner is working on, so the goal is written there by hand;
  // the context passed to cost does not reach it.
  soldier_->ai_info->planner.current_goal = ai_goal_of_class("dodge_goal");
  ai_action* a = row("shield_cover_action");
  ASSERT_EQ(a->enter(soldier_, nullptr), AI_STATUS_DONE);
  // Twenty updates of 100 ms cover two seconds, and under the dodge goal the step does not end by
  // itself in that time.
  for (int i = 0; i < 20; ++i) {
    advance_ms(100);
    EXPECT_EQ(a->update(soldier_), AI_STATUS_RUNNING);
  }
  EXPECT_EQ(a->exit(soldier_, nullptr), AI_STATUS_DONE);
  // Leaving the step starts the soldier's dodge hold, which has at least 2 s to go.
  EXPECT_GE(timestamp_time_left(soldier_->ai_info->combat.dodge_time), 2000);
  // The same step behaves differently under the projectile goal: with no projectile danger left to
  // cover from, the update finishes.
  soldier_->ai_info->planner.current_goal = ai_goal_of_class("dodge_projectile_goal");
  EXPECT_EQ(a->update(soldier_), AI_STATUS_DONE) << "no projectile danger is listed";
  soldier_->human_flags[0] &= ~HUMAN_F0_RIOT_SHIELD;
}

// Timers start when a plan is adopted, not when a step is priced. An ordinary dodge sets only the
// soldier's own hold of 2 to 4 s; a spin sets his own to 4 to 6 s and also a global one of 1 to 2
// s.
TEST_F(dodge_test, a_dodge_holds_the_next_one_and_a_spin_holds_every_spin) {
  soldier_->team = TEAM_VIZ;
  ai_goal_context goal = threat_at(0.0f);
  ai_step_context step;
  ai_world_state needed;
  ai_action* side = row("dodge_sideways_noanim_action");
  ASSERT_EQ(side->plan_cost(step, needed, soldier_, goal, nullptr), DODGE_SIDEWAYS_NOANIM_COST)
      << thread_scratch_text();
  side->on_plan_adopted(soldier_, step);
  const int32_t left = timestamp_time_left(soldier_->ai_info->combat.dodge_time);
  EXPECT_GE(left, 2000);
  EXPECT_LE(left, 4000);
  EXPECT_EQ(cost("dodge_sideways_noanim_action", goal), -1) << "no new dodge before the hold ends";
  // The planned position lies one side step away from where the soldier stands, with a centimetre
  // allowed for rounding.
  EXPECT_NEAR(vector3_distance(step.position, soldier_->position), DODGE_SIDE_STEP, 0.01f);

  // The spin: a Vururedo with a gutter weapon; the global timer keeps every other NPC from spinning.
  soldier_->ai_info->combat.dodge_time = timestamp{};
  soldier_->team = TEAM_VURUREDO;
  weapon* held = weapon_from_object(human_get_weapon(soldier_));
  ASSERT_TRUE(held && held->winfo);
  const int32_t rifle_class = held->winfo->weapon_class;
  // The weapon refers to a const row, so its class is changed through a cast. The rifle's class is
  // saved above and written back at the end.
  const_cast<weapon_info*>(held->winfo)->weapon_class = WEAPON_CLASS_MELEE_GUTTER;
  ai_step_context spin_step;
  ai_action* spin = row("spin_deflect_action");
  ASSERT_EQ(spin->plan_cost(spin_step, needed, soldier_, threat_at(44.0f), nullptr), SPIN_DEFLECT_COST)
      << thread_scratch_text();
  EXPECT_EQ(cost("spin_deflect_action", threat_at(46.0f)), -1);
  spin->on_plan_adopted(soldier_, spin_step);
  EXPECT_GE(timestamp_time_left(soldier_->ai_info->combat.dodge_time), 4000);
  EXPECT_LE(timestamp_time_left(soldier_->ai_info->combat.dodge_time), 6000);
  EXPECT_GE(timestamp_time_left(dodge_spin_time()), 1000);
  EXPECT_LE(timestamp_time_left(dodge_spin_time()), 2000);
  // The soldier's own hold is cleared once more, so the global timer is all that can refuse the
  // next spin.
  soldier_->ai_info->combat.dodge_time = timestamp{};
  EXPECT_EQ(cost("spin_deflect_action", threat_at(0.0f)), -1) << "another spin waits for the global timer";
  // One millisecond more than the longest global hold of 2000 ms, so the timer has run out
  // whichever length was drawn.
  advance_ms(2001);
  EXPECT_EQ(cost("spin_deflect_action", threat_at(0.0f)), SPIN_DEFLECT_COST);

  // Without a "gutter_col_dummy" row the spin fails at once, with a message.
  know(soldier_, target_, AI_AW_FIRST_CONTACT);
  // Entering the spin needs a current target in the awareness; with one set, the missing item row
  // is what makes it fail.
  ai_awareness_set_target(&soldier_->ai_info->awareness, target_->handle, AI_AW_FIRST_CONTACT, -1, -1, -1);
  dodge_spin_item(true);
  EXPECT_EQ(spin->enter(soldier_, nullptr), AI_STATUS_FAILED);
  EXPECT_NE(std::string(thread_scratch_text()).find("gutter_col_dummy"), std::string::npos);
  // The failed enter must leave the off hand empty.
  EXPECT_EQ(soldier_->off_hand_item_handle, OBJECT_HANDLE_NONE);
  const_cast<weapon_info*>(held->winfo)->weapon_class = rifle_class;
}

// Kept at namespace scope because the replaced services are lambdas without captures and could not
// read a local variable.
object_handle g_made_item = OBJECT_HANDLE_NONE;
// Only the address of this row matters: the create service compares it to recognise the row that
// the find service returned.
const item_info G_DUMMY_ROW{};

TEST_F(dodge_test, the_spin_holds_its_dummy_in_the_off_hand_until_the_next_step_is_another) {
  soldier_->team = TEAM_VURUREDO;
  // The spin needs some existing object to hold, and a cover node without firing flags serves as
  // the item that gets created.
  cover_node* prop = cover_scene_place(w_, zone_, origin_ + vector3{0.0f, 0.0f, 3.0f}, 0.0f, 0, 0);
  ASSERT_NE(prop, nullptr) << thread_scratch_text();
  g_made_item = prop->handle;
  character_services& characters = character_services_get();
  const auto saved_find = characters.item_info_find;
  const auto saved_create = equipment_services_get().item_create;
  characters.item_info_find = [](const char* name) -> const item_info* {
    return std::string(name) == "gutter_col_dummy" ? &G_DUMMY_ROW : nullptr;
  };
  equipment_services_get().item_create = [](const item_info* row, const vector3&, const matrix33&) {
    return row == &G_DUMMY_ROW ? g_made_item : OBJECT_HANDLE_NONE;
  };
  // Called after both services are replaced, so that the next lookup goes through the new ones and
  // does not reuse a failed result.
  dodge_spin_item(true);
  know(soldier_, target_, AI_AW_FIRST_CONTACT);
  ai_awareness_set_target(&soldier_->ai_info->awareness, target_->handle, AI_AW_FIRST_CONTACT, -1, -1, -1);
  // No plan is adopted in this test, so the animation choice is written directly before entering
  // the step.
  soldier_->ai_info->combat.dodge_anim = DODGE_ANIM_SPIN;
  ai_action* spin = row("spin_deflect_action");
  EXPECT_EQ(spin->enter(soldier_, nullptr), AI_STATUS_DONE) << thread_scratch_text();
  EXPECT_EQ(soldier_->off_hand_item_handle, g_made_item);
  // The second argument of exit is the step that follows. Given the spin itself, the item stays in
  // the hand; given none, it is removed.
  EXPECT_EQ(spin->exit(soldier_, spin), AI_STATUS_DONE);
  EXPECT_EQ(soldier_->off_hand_item_handle, g_made_item) << "kept while the spin goes on";
  EXPECT_EQ(spin->exit(soldier_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(soldier_->off_hand_item_handle, OBJECT_HANDLE_NONE) << "removed after the spin";
  characters.item_info_find = saved_find;
  equipment_services_get().item_create = saved_create;
  // Has to come after the services are restored, so that the row of this test is not remembered
  // past its end.
  dodge_spin_item(true);
}

}  // namespace
}  // namespace dodge_actions_cases
