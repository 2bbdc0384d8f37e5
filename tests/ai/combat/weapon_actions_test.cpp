// Weapon handling: when "draw firearm" and "draw melee weapon" may be planned, holstering that
// waits for the switch animation, the reload's choice between walking on and stopping, a reload
// whose weapon goes half-way, the joining announcement and the armed animation set.
#include "ai/combat/weapon_actions.h"

#include <gtest/gtest.h>

#include "ai/behaviour_rows.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/plan_search.h"
#include "characters/anim/anim_controller.h"
#include "characters/character_table.h"
#include "characters/human_equipment.h"
#include "characters/human_pending_steps.h"
#include "services/script_services.h"
#include "tests/ai/combat/soldier_fixture.h"
#include "world/inventory_items.h"

namespace weapon_actions_cases {
namespace {

// Calls the weapon actions' plan_cost, enter and update directly on the rifleman of soldier_test
// and checks the cost, the status and the soldier's fields. No game loop runs between the calls,
// so the tests play its part: they set equipped_entry when a switch would have finished and fill
// the animation slots by hand. Plan nodes chained through parent stand for the later steps of a
// plan. This flag is what mission_running() reports through the script services.
bool g_mission = false;
bool mission_running() { return g_mission; }

class weapon_actions_test : public behaviour_bed::soldier_test {
 protected:
  void SetUp() override {
    soldier_test::SetUp();
    // The flag is shared by the whole file, so a test that set it must not decide the next one.
    g_mission = false;
    script_services_get().mission_running = mission_running;
  }
  void TearDown() override {
    // The controller is a local of the holstering test and is gone by now, so the pointer is
    // dropped before the base class takes the soldier down.
    static_cast<human_actor*>(soldier_)->anim.controller = nullptr;
    // Some tests point info at story_info_, a member of this fixture. saved_info_ is null when
    // nothing was swapped, and info then stays as it is.
    soldier_->info = saved_info_ ? saved_info_ : soldier_->info;
    soldier_test::TearDown();
  }
  // A second weapon in the soldier's inventory ring, not in its hands.
  void carry(const char* weapon_row) {
    // arm() puts the new weapon in the rifle's place, so the rifle's entry is kept here and put
    // back below.
    inventory_entry* hand = soldier_->equipped_entry;
    ASSERT_NE(arm(soldier_, weapon_row), nullptr);
    inventory_entry* carried = soldier_->inventory;
    // The new entry is cut loose from its old links before it joins the rifle's ring.
    carried->next = carried->previous = nullptr;
    soldier_->inventory = hand;
    soldier_->equipped_entry = hand;
    inventory_ring_append(&soldier_->inventory, carried);
  }
  // Gives the cost, or -1 when the step may not be planned. The step context is new for each call,
  // so nothing carries over from the one before. `node` is the nearest later step of the plan,
  // null for none.
  int plan_cost(const char* class_name, ai_world_state needed, const ai_plan_node* node = nullptr) {
    ai_step_context step;
    return row(class_name)->plan_cost(step, needed, soldier_, ai_goal_context_init(nullptr), node);
  }
  void mark_story_character() {
    saved_info_ = soldier_->info;
    // The flag goes into a copy, because the original record is const and other characters may
    // share it.
    story_info_ = *soldier_->info;
    story_info_.flags2 |= CHARACTER2_VARUZAD;
    soldier_->info = &story_info_;
  }

  const character_info* saved_info_ = nullptr;
  character_info story_info_;
};

TEST_F(weapon_actions_test, draw_firearm_is_planned_only_where_drawing_can_serve) {
  // A node without an action: the end of the chain, which must not count as a reason against
  // drawing.
  ai_plan_node goal_side;
  ai_plan_node leave_vehicle;
  leave_vehicle.action = row("get_out_of_vehicle_action");
  leave_vehicle.parent = &goal_side;
  ai_plan_node release_turret;
  release_turret.action = row("release_turret_action");
  ai_plan_node later_release;  // the turret is released two steps later
  later_release.action = row("attack_action");
  // Neither this node nor its own action rules drawing out; the release is one parent further up.
  // So the check has to follow the whole chain and not stop at the nearest step.
  later_release.parent = &release_turret;
  EXPECT_EQ(plan_cost("draw_firearm_action", {}), DRAW_FIREARM_COST);
  EXPECT_EQ(plan_cost("draw_firearm_action", {}, &goal_side), DRAW_FIREARM_COST);
  EXPECT_EQ(plan_cost("draw_firearm_action", ai_world_state_of({WS_WEAPON_HAS_AMMO})), -1) << "needs ammo after";
  EXPECT_EQ(plan_cost("draw_firearm_action", ai_world_state_of({WS_WEAPON_LOADED})), -1) << "needs a full clip";
  EXPECT_EQ(plan_cost("draw_firearm_action", {}, &leave_vehicle), -1) << "a later step leaves a vehicle";
  EXPECT_EQ(plan_cost("draw_firearm_action", {}, &later_release), -1) << "a later step releases a turret";
  soldier_->ai_marks.flags |= HUMAN_AI_RESTRAINED;
  EXPECT_EQ(plan_cost("draw_firearm_action", {}), -1) << "restrained";
  // Lifted again, so that the next refusal comes from the story character and not from the
  // restraint.
  soldier_->ai_marks.flags &= ~HUMAN_AI_RESTRAINED;
  mark_story_character();
  EXPECT_EQ(plan_cost("draw_firearm_action", {}), -1) << "the story character without a mission";
  g_mission = true;
  EXPECT_EQ(plan_cost("draw_firearm_action", {}), DRAW_FIREARM_COST) << "the story character during a mission";
  // The mission still runs, so the story rule no longer objects and the missing firearm is the
  // only cause left.
  soldier_->inventory = soldier_->equipped_entry = nullptr;
  EXPECT_EQ(plan_cost("draw_firearm_action", {}), -1) << "no firearm";
}

TEST_F(weapon_actions_test, a_plan_that_still_needs_ammunition_can_draw_the_melee_weapon) {
  const ai_world_state needs_ammo = ai_world_state_of({WS_WEAPON_HAS_AMMO});
  EXPECT_EQ(plan_cost("draw_melee_action", needs_ammo), -1) << "no melee weapon carried";
  carry("club");
  EXPECT_EQ(plan_cost("draw_firearm_action", needs_ammo), -1);
  // The same need that rules out the firearm is accepted here, now that a club is carried.
  EXPECT_EQ(plan_cost("draw_melee_action", needs_ammo), DRAW_MELEE_COST);
  ai_plan_node leave_vehicle;
  // This node has no parent: the nearest later step counts as well as those beyond it.
  leave_vehicle.action = row("get_out_of_vehicle_action");
  EXPECT_EQ(plan_cost("draw_melee_action", needs_ammo, &leave_vehicle), -1);
  // Drawing selects the club, then waits until the switch has equipped it.
  ai_action* draw = row("draw_melee_action");
  ASSERT_EQ(draw->enter(soldier_, nullptr), AI_STATUS_DONE);
  // enter() has only agreed to start; this first update makes the club the next inventory entry.
  EXPECT_EQ(draw->update(soldier_), AI_STATUS_RUNNING);
  inventory_entry* club = human_inventory_find_melee(soldier_);
  EXPECT_EQ(soldier_->next_inventory_entry, club);
  EXPECT_EQ(draw->update(soldier_), AI_STATUS_RUNNING) << "the rifle is still in hand";
  // Stands in for the finished switch. The step ends on what is in hand, not on what is selected.
  soldier_->equipped_entry = club;
  EXPECT_EQ(draw->update(soldier_), AI_STATUS_DONE);
}

TEST_F(weapon_actions_test, holstering_with_nothing_in_hand_ends_at_once_unless_the_switch_animation_plays) {
  ai_action* holster = row("holster_weapon_action");
  ASSERT_EQ(holster->enter(soldier_, nullptr), AI_STATUS_DONE);
  // Selects the rifle on purpose, so the clearing done by the holster request can be seen.
  soldier_->next_inventory_entry = soldier_->equipped_entry;
  EXPECT_EQ(holster->update(soldier_), AI_STATUS_RUNNING);
  EXPECT_EQ(soldier_->next_inventory_entry, nullptr) << "the holster request clears the selection";
  EXPECT_EQ(holster->update(soldier_), AI_STATUS_RUNNING) << "still equipped";
  soldier_->equipped_entry = nullptr;
  anim_slot slots[2];
  // A slot plays something when anim is 0 or more; -1 is an empty slot. Slot 0 therefore plays an
  // equip animation, and with the hands already empty it is all that keeps the step running.
  slots[0].anim = 0;
  slots[0].action_group = HUMAN_GROUP_EQUIP;
  slots[1].anim = -1;
  anim_controller controller;
  controller.slots = slots;
  controller.slot_count = 2;
  static_cast<human_actor*>(soldier_)->anim.controller = &controller;
  EXPECT_EQ(holster->update(soldier_), AI_STATUS_RUNNING) << "the switch animation plays";
  // Only anim changes and the group stays EQUIP, so a leftover group in an empty slot must not
  // hold the step up.
  slots[0].anim = -1;
  EXPECT_EQ(holster->update(soldier_), AI_STATUS_DONE);
}

TEST_F(weapon_actions_test, the_effective_rules_are_free_planning_steps_that_never_run) {
  for (const char* rule : {"firearm_effective_rule", "melee_effective_rule"}) {
    ai_action* r = row(rule);
    EXPECT_TRUE(r->is_production_rule()) << rule;
    EXPECT_EQ(r->base_cost(soldier_, ai_goal_context_init(nullptr)), 0) << rule;
    // The rules serve the plan search alone; if one is run as a step after all, it fails at once
    // instead of blocking the plan.
    EXPECT_EQ(r->update(soldier_), AI_STATUS_FAILED) << rule;
  }
}

// The soldier walks along `heading` when the reload starts after `previous`.
struct reload_case {
  const char* what;
  int team;
  const char* previous;
  vector3 heading;
  bool keeps_walking;
};

TEST_F(weapon_actions_test, a_reload_stops_and_turns_or_keeps_walking_by_team_and_previous_step) {
  ai_awareness* a = aw(soldier_);
  know(soldier_, target_, AI_AW_FIRST_CONTACT);
  // Gives the reload something to turn to: the target stands straight ahead on +z, so turning to
  // him makes move_direction.z equal 1.
  a->look.target_handle = target_->handle;
  a->look.target_kind = AI_AW_FIRST_CONTACT;
  // For VIZ the step before decides: with the same heading he walks on after an advance and stops
  // after an attack. For VURUREDO the heading decides: (0.342, 0.940) is the sine and cosine of 20
  // degrees off the target and he walks on, even after an attack; at 40 degrees he stops, even
  // after an advance.
  const reload_case cases[] = {
      {"after advance", TEAM_VIZ, "advance_action", {1.0f, 0.0f, 0.0f}, true},
      {"after partial advance", TEAM_VIZ, "partial_advance_action", {1.0f, 0.0f, 0.0f}, true},
      {"after attack", TEAM_VIZ, "attack_action", {1.0f, 0.0f, 0.0f}, false},
      {"vururedo 20 degrees off", TEAM_VURUREDO, "attack_action", {0.3420201f, 0.0f, 0.9396926f}, true},
      {"vururedo 40 degrees off", TEAM_VURUREDO, "advance_action", {0.6427876f, 0.0f, 0.7660444f}, false},
  };
  reload_weapon_action* reload = static_cast<reload_weapon_action*>(row("reload_weapon_action"));
  for (const reload_case& c : cases) {
    soldier_->team = c.team;
    // Set anew in each round, since a case that stops him leaves the sub state at 0 and the
    // direction turned to the target.
    soldier_->action_sub_state = 1;
    soldier_->move_direction = c.heading;
    ASSERT_EQ(reload->enter(soldier_, row(c.previous)), AI_STATUS_DONE) << c.what;
    if (c.keeps_walking) {
      EXPECT_EQ(soldier_->action_sub_state, 1) << c.what;
      EXPECT_FLOAT_EQ(soldier_->move_direction.x, c.heading.x) << c.what;
    } else {
      EXPECT_EQ(soldier_->action_sub_state, 0) << c.what;
      EXPECT_NEAR(soldier_->move_direction.z, 1.0f, 1e-5f) << c.what << ": turned to the target";
    }
  }
}

TEST_F(weapon_actions_test, a_reload_whose_weapon_goes_half_way_fails_instead_of_finishing) {
  ai_action* reload = row("reload_weapon_action");
  ASSERT_EQ(reload->enter(soldier_, nullptr), AI_STATUS_DONE);
  // The rifle is still in the inventory; losing it from the hand is enough to fail the reload.
  soldier_->equipped_entry = nullptr;  // dropped
  EXPECT_EQ(reload->update(soldier_), AI_STATUS_FAILED);
  // Now the inventory is empty too, so enter() refuses at the start instead of update() failing
  // later.
  soldier_->inventory = nullptr;
  EXPECT_EQ(reload->enter(soldier_, nullptr), AI_STATUS_FAILED) << "no weapon to reload";
  arm(soldier_, "club");
  EXPECT_EQ(reload->enter(soldier_, nullptr), AI_STATUS_FAILED) << "a melee weapon";
}

TEST_F(weapon_actions_test, the_combat_join_line_needs_the_flag_and_an_allied_player_within_20_m) {
  EXPECT_FALSE(ai_announce_joining_combat(soldier_)) << "no player";
  // 19 m is inside the limit, so the next refusal can only be due to the missing flag.
  player* p = local_player({0.0f, 0.0f, 19.0f});
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(ai_announce_joining_combat(soldier_)) << "no flag";
  soldier_->ai_marks.flags |= HUMAN_AI_JOINS_COMBAT;
  EXPECT_TRUE(ai_announce_joining_combat(soldier_));
  // Exactly 20 m is already refused: the limit is exclusive.
  p->position = soldier_->position + vector3{0.0f, 0.0f, 20.0f};
  EXPECT_FALSE(ai_announce_joining_combat(soldier_)) << "20 m is too far";
  // Distance and flag are both good again, which leaves the team as the only cause.
  p->position = soldier_->position;
  soldier_->team = TEAM_KORID;
  EXPECT_FALSE(ai_announce_joining_combat(soldier_)) << "not allied";
}

TEST_F(weapon_actions_test, only_a_male_korid_or_civilian_takes_the_armed_animation_set) {
  soldier_->team = TEAM_KORID;
  EXPECT_TRUE(human_use_armed_animation_set(soldier_));
  soldier_->team = TEAM_VIZ;
  EXPECT_FALSE(human_use_armed_animation_set(soldier_));
  soldier_->team = TEAM_CIVILIAN;
  saved_info_ = soldier_->info;
  // The same swap as in mark_story_character, with the original saved first so that TearDown can
  // put it back.
  story_info_ = *soldier_->info;
  story_info_.flags |= CHARACTER_FEMALE;
  soldier_->info = &story_info_;
  EXPECT_FALSE(human_use_armed_animation_set(soldier_));
}

}  // namespace
}  // namespace weapon_actions_cases
