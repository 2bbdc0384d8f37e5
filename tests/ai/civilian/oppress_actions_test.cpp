// Oppressing civilians: the points beside the civilian, the snap into position after 2 s, the
// execution that needs a kneeling civilian, kills an obeying one with its shot and picks the death
// animation by the side of the shot, the shared unclean chance, the ID check's costs by distance
// and its failure without the ID card's item row, and the beat-down move by posture.
#include "ai/civilian/oppress_actions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "characters/character_services.h"
#include "characters/human_anim.h"
#include "characters/human_base_state.h"
#include "characters/melee.h"
#include "tests/ai/civilian/threat_bed.h"

namespace oppress_actions_cases {
namespace {

using awareness_testing::advance_ms;
using threat_bed::threat_test;

class oppress_test : public threat_test {
 protected:
  void TearDown() override {
    character_services_get().item_info_find = saved_find_;
    threat_test::TearDown();
  }
  // A soldier with its way chosen against the civilian (the goal's plan found).
  npc* oppressor(npc* c, int32_t kind, vector3 at = {0.0f, 0.0f, -3.0f}) {
    npc* s = soldier(at, c);
    if (!s) return nullptr;
    oppression_state(s) = kind;
    oppressed_civilian(s) = c->handle;
    return s;
  }
  int plan_cost(const char* class_name, npc* s, human* c, ai_world_state* candidate) {
    ai_goal_context goal = ai_goal_context_init(nullptr);
    goal.target = c;
    goal.level = oppression_state(s);
    ai_step_context step;
    return const_cast<ai_action*>(action_named(class_name))->plan_cost(step, *candidate, s, goal, nullptr);
  }
  const item_info* (*saved_find_)(const char*) = character_services_get().item_info_find;
};

TEST_F(oppress_test, the_points_beside_the_civilian_follow_its_axes) {
  npc* c = civilian({});
  ASSERT_NE(c, nullptr);
  // Facing +x: forward (1, 0, 0), right (0, 0, -1).
  matrix33 o;
  o.forward = {1.0f, 0.0f, 0.0f};
  o.right = {0.0f, 0.0f, -1.0f};
  c->orientation = o;
  const vector3 e = execution_point(c) - c->position;
  EXPECT_NEAR(e.x, -1.1958f, 1e-4f);
  EXPECT_NEAR(e.z, 0.0704f, 1e-4f) << "to its left";
  const vector3 i = id_check_point(c) - c->position;
  EXPECT_NEAR(i.x, 1.09f, 1e-4f);
  EXPECT_NEAR(i.z, 0.0f, 1e-4f);
}

TEST_F(oppress_test, a_soldier_short_of_its_point_after_two_seconds_is_placed_there_facing_the_civilian) {
  npc* c = civilian({});
  npc* s = oppressor(c, OPPRESS_ID_CHECK, {0.0f, 0.0f, 1.5f});
  ASSERT_TRUE(c && s);
  const vector3 point = id_check_point(c);  // 1.09 m ahead: 0.41 m from the soldier
  EXPECT_EQ(step_into_position(s, c, point), AI_STATUS_RUNNING);
  EXPECT_EQ(s->desired_speed, 1.0f) << "the slow last steps";
  advance_ms(1999);
  EXPECT_EQ(step_into_position(s, c, point), AI_STATUS_RUNNING);
  advance_ms(2);
  EXPECT_EQ(step_into_position(s, c, point), AI_STATUS_DONE);
  EXPECT_LT(vector3_distance_squared(s->position, point), 1e-4f);
  EXPECT_NEAR(s->orientation.forward.z, -1.0f, 1e-4f) << "facing the civilian";
}

TEST_F(oppress_test, the_unclean_chance_falls_by_thirty_and_rises_by_ten_within_bounds) {
  int32_t chance = id_unclean_chance();
  EXPECT_EQ(chance, 50);
  chance = id_unclean_chance_after(chance, true);
  EXPECT_EQ(chance, 20);
  chance = id_unclean_chance_after(chance, true);
  EXPECT_EQ(chance, 0);
  for (int i = 0; i < 12; ++i) chance = id_unclean_chance_after(chance, false);
  EXPECT_EQ(chance, 100);
}

TEST_F(oppress_test, the_check_id_step_costs_nothing_ten_metres_away_and_needs_the_position_near) {
  npc* c = civilian({});
  npc* s = oppressor(c, OPPRESS_ID_CHECK, {0.0f, 0.0f, -10.0f});
  ASSERT_TRUE(c && s);
  ai_world_state candidate;
  EXPECT_EQ(plan_cost("check_civilian_id_action", s, c, &candidate), 0);
  EXPECT_FALSE(ai_world_state_any(candidate)) << "no need added";
  s->position = c->position + vector3{0.0f, 0.0f, -3.0f};
  EXPECT_EQ(plan_cost("check_civilian_id_action", s, c, &candidate), 50);
  EXPECT_TRUE(ai_world_state_has(candidate, WS_AT_CIVILIAN_CHECK_POSITION));
  ai_world_state fresh;
  EXPECT_EQ(plan_cost("move_to_check_civilian_id_action", s, c, &fresh), 100);
  EXPECT_TRUE(ai_world_state_has(fresh, WS_CIVILIAN_ORDERED)) << "not yet asked for its ID";
  oppression_state(s) = OPPRESS_EXECUTE;
  EXPECT_LT(plan_cost("check_civilian_id_action", s, c, &candidate), 0) << "another way";
}

TEST_F(oppress_test, without_the_id_card_row_the_check_fails_at_its_first_stage_with_a_message) {
  npc* c = civilian({});
  npc* s = oppressor(c, OPPRESS_ID_CHECK, {0.0f, 0.0f, 1.09f});
  ASSERT_TRUE(c && s);
  character_services_get().item_info_find = [](const char*) -> const item_info* { return nullptr; };
  oppression_state(c) = OPPRESS_ORDERED_ID;
  ASSERT_TRUE(adopt(s, {action_named("check_civilian_id_action")}));
  run(s, 2);
  EXPECT_EQ(last_status(s, "check civ ID"), AI_STATUS_FAILED);
  EXPECT_NE(std::string(thread_scratch_text()).find("amb_idcard"), std::string::npos) << thread_scratch_text();
  EXPECT_EQ(oppression_state(s), OPPRESS_NONE) << "the exit resets the soldier";
}

TEST_F(oppress_test, a_denied_civilian_is_left_in_state_six_and_one_who_moves_fails_the_check) {
  npc* c = civilian({});
  npc* s = oppressor(c, OPPRESS_ID_CHECK, {0.0f, 0.0f, 1.09f});
  ASSERT_TRUE(c && s);
  oppression_state(c) = OPPRESS_REFUSED;
  ASSERT_TRUE(adopt(s, {action_named("check_civilian_id_action")}));
  run(s, 1);         // the enter stops both
  c->move_mode = 1;  // the refusing civilian walks off
  run(s, 1);
  EXPECT_EQ(last_status(s, "check civ ID"), AI_STATUS_FAILED);
  EXPECT_EQ(oppression_state(c), OPPRESS_REFUSED) << "denied: the exit keeps 6";
}

TEST_F(oppress_test, the_execution_needs_a_kneeling_civilian) {
  npc* c = civilian({});
  npc* s = oppressor(c, OPPRESS_EXECUTE, execution_point(c) - origin_);
  ASSERT_TRUE(c && s);
  ASSERT_TRUE(adopt(s, {action_named("execute_civilian_action")}));
  run(s, 3);
  EXPECT_EQ(last_status(s, "execute civilian action"), AI_STATUS_FAILED) << "standing";
  EXPECT_FALSE(c->is_dead());
}

// The civilian kneels on the order through its own step, its character choosing its base state
// every think as the game's think tail does (the kneel's crouch request keeps the pose); the
// soldier at the execution point shoots it dead
// with one shot of 100000 of kind 3 (a civilian of 99000 hit points dies of it).
TEST_F(oppress_test, an_obeying_civilian_kneels_and_the_execution_shot_kills_it) {
  npc* c = civilian({});
  npc* s = oppressor(c, OPPRESS_EXECUTE, execution_point(c) - origin_);
  ASSERT_TRUE(c && s);
  civilian_refusal_chances_get().knee = 0;       // it obeys
  c->hit_points = c->max_hit_points = 99000.0f;  // only a hit of about 100000 kills it
  oppression_state(c) = OPPRESS_ORDERED_KNEEL;
  ASSERT_TRUE(adopt(c, {action_named("get_on_knees_action")}));
  const auto both = [&](int thinks) {
    for (int i = 0; i < thinks; ++i) {
      run(c, 1);
      human_update_base_state(c);
      if (s->ai_info->planner.plan) run(s, 1);
    }
  };
  both(20);  // past the reaction delay of 1000..1500 ms
  ASSERT_TRUE(human_anim_base_state_is(c, "ambient cower crouch")) << "it kneels and stays down";
  ASSERT_TRUE(adopt(s, {action_named("execute_civilian_action")}));
  both(40);
  EXPECT_TRUE(c->is_dead()) << "executed";
  EXPECT_EQ(c->damage_records.last_attacker, s->handle);
  EXPECT_EQ(c->damage_records.last_kind, HUMAN_HIT_BULLET) << "the execution's hit kind 3";
  EXPECT_EQ(c->damage_records.killer, s->handle);
}

TEST_F(oppress_test, the_death_animation_follows_the_side_the_shot_comes_from) {
  npc* c = civilian({});  // facing +z
  npc* s = thinker({});
  ASSERT_TRUE(c && s);
  const struct {
    const char* name;
    vector3 offset;
    const char* animation;
  } rows[] = {
      {"from behind", {0.0f, 0.0f, -1.2f}, "ambient cower death"},
      {"from the execution point", execution_point(c) - c->position, "ambient cower death"},
      {"from beside", {1.2f, 0.0f, 0.0f}, "ambient cower death"},
      {"from the front", {0.0f, 0.0f, 1.2f}, "crouch death head front"},
  };
  for (const auto& r : rows) {
    s->position = c->position + r.offset;
    EXPECT_STREQ(execution_death_animation(s, c), r.animation) << r.name;
  }
}

TEST_F(oppress_test, a_soldier_without_a_weapon_has_no_beat_down_move) {
  npc* c = civilian({});
  npc* s = thinker({0.0f, 0.0f, -1.0f});
  ASSERT_TRUE(c && s);
  EXPECT_EQ(beat_choose_melee_attack(s, c), nullptr);
}

}  // namespace
}  // namespace oppress_actions_cases
