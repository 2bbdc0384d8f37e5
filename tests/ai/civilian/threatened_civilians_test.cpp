// The threatened civilian: the dispositions rolled over many seeds, the order of its answers by
// cost, the flee point search (never the start cell, the border zone counting as inside, threats
// beyond 25 m and past the fifteenth ignored), the two refusal chances, the kneel that holds about
// 20 s, and the ID that can no longer be refused once the paired animation has started.
#include "ai/civilian/threatened_civilians.h"

#include <gtest/gtest.h>

#include "ai/civilian/restricted_confrontation.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_tweaks.h"
#include "base/random.h"
#include "characters/human_anim.h"
#include "tests/ai/civilian/threat_bed.h"
#include "world/level_objects/restricted_area.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace threatened_civilians_cases {
namespace {

using awareness_testing::advance_ms;
using threat_bed::threat_test;

// Fixture helpers for the threat scenes. Offsets passed to them are relative to origin_, and costs
// are asked of the registered actions directly, so the cost checks need no planner run.
class threatened_test : public threat_test {
 protected:
  // Asks one action, found by its class name, for its plan cost with an empty step, an empty
  // candidate state and a goal context built from null, so the result rests on the NPC and the
  // world alone. The tests read a negative cost as "not available now".
  int cost(const char* class_name, npc* n) {
    ai_action* a = const_cast<ai_action*>(action_named(class_name));
    ai_step_context step;
    ai_world_state candidate;
    const ai_goal_context goal = ai_goal_context_init(nullptr);
    return a->plan_cost(step, candidate, n, goal, nullptr);
  }
  // A restricted area 20 m square about `centre` (its warning zone reaching 10 m beyond).
  void restricted_square(vector3 centre) {
    // Returns void because ASSERT_NE below can only be used in a function without a return value.
    restricted_areas_world_load();
    prop_block block;
    const vector3 p = origin_ + centre;
    const float xyz[3] = {p.x, p.y, p.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    // Minimum corner, then maximum corner, relative to the position above: 10 m to each side makes
    // the 20 m square, and the height runs from 5 m below to 5 m above.
    const float bb[6] = {-10, -5, -10, 10, 5, 10};
    prop_block_set_value(&block, pk_bb.hash, bb, sizeof bb);
    ASSERT_NE(restricted_area_from_object(
                  object_create(w_, object_type_id("object_restricted_area"), &block, zone_, OBJECT_HANDLE_NONE)),
              nullptr);
  }
  nav_cell* cell_at(vector3 offset) {
    return nav_find_nearest_cell(origin_ + offset, NAV_MESH_FOOT, nullptr, false, NAV_AVOID_BLOCKED, nullptr);
  }
};

TEST_F(threatened_test, over_ten_thousand_rolls_the_dispositions_follow_their_chances_one_bit_at_most) {
  ai_tweaks& t = ai_tweaks_get();
  t.civilian_stand_up_to_viz_chance = 20;
  t.civilian_freeze_cower_chance = 30;
  t.civilian_always_flee_viz_chance = 25;
  ai_tweaks_apply_personality();
  // A fixed seed makes the 10000 rolls repeatable, so the tolerances below cannot fail by chance
  // from run to run.
  random_seed(1234);
  int counts[3] = {};
  // Masks out the other traits a roll may set, so that the bit count below sees the three
  // dispositions only.
  constexpr uint16_t BITS = AI_TRAIT_STANDS_UP_TO_ARMY | AI_TRAIT_FREEZES_COWERS | AI_TRAIT_FLEES_ARMY;
  for (int i = 0; i < 10000; ++i) {
    const uint16_t d = ai_personality_roll_traits(TEAM_CIVILIAN) & BITS;
    ASSERT_LE(__builtin_popcount(d), 1);
    if (d & AI_TRAIT_STANDS_UP_TO_ARMY) ++counts[0];
    if (d & AI_TRAIT_FREEZES_COWERS) ++counts[1];
    if (d & AI_TRAIT_FLEES_ARMY) ++counts[2];
  }
  // 20 in 100; then 30 of the remaining 80; then 25 of the remaining 50 of those.
  EXPECT_NEAR(counts[0], 2000, 200);
  // The chances are shares of one hundred, not percentages of what is left: 30 in 100 gives 3000,
  // while 30 per cent of the remaining 80 would give 2400 and fall outside the tolerance. About
  // 2500 rolls end with no disposition.
  EXPECT_NEAR(counts[1], 3000, 250);
  EXPECT_NEAR(counts[2], 2500, 250);
  // The tweaks are shared by the whole process. Restoring them takes the same two steps as
  // changing them: write the values, then apply them to the personality rolls.
  ai_tweaks_get() = saved_tweaks_;
  ai_tweaks_apply_personality();
}

TEST_F(threatened_test, the_answers_by_cost_ordered_before_leaving_before_standing_up_before_cowering_before_fleeing) {
  walkable();
  // Centred on the civilian's own position, which puts it inside the area and makes leaving it one
  // of the answers priced below.
  restricted_square({});
  npc* c = civilian({});
  npc* s = soldier({0.0f, 0.0f, 3.0f}, c);
  ASSERT_TRUE(c && s);
  know(c, s, AI_AW_UNFRIENDLY);
  s->ai_info->planner.current_goal = ai_goal_of_class("threaten_civilian_goal");
  c->ai_info->personality = AI_TRAIT_STANDS_UP_TO_ARMY;
  EXPECT_EQ(cost("flee_threatening_npc_action", c), 5000);
  EXPECT_EQ(cost("confront_threatening_npc_action", c), 4000);
  EXPECT_LT(cost("cower_from_threatening_npc_action", c), 0) << "the dispositions exclude each other";
  c->ai_info->personality = AI_TRAIT_FREEZES_COWERS;
  // The full order, cheapest first: 10 for an order, 3000 for leaving the area, 4000 for standing
  // up, 4010 for cowering, 5000 for fleeing.
  EXPECT_EQ(cost("cower_from_threatening_npc_action", c), 4010);
  EXPECT_LT(cost("confront_threatening_npc_action", c), 0);
  EXPECT_EQ(cost("flee_restricted_region_action", c), 3000);
  EXPECT_LT(cost("get_on_knees_action", c), 0);
  // The state is written through the returned reference, standing in for a soldier's order.
  oppression_state(c) = OPPRESS_ORDERED_KNEEL;
  EXPECT_EQ(cost("get_on_knees_action", c), 10);
  EXPECT_LT(cost("cower_from_threatening_npc_action", c), 0) << "ordered: no free choice";
  oppression_state(c) = OPPRESS_ORDERED_ID;
  EXPECT_EQ(cost("civilian_show_id_action", c), 10);
}

TEST_F(threatened_test, the_flee_search_never_answers_the_start_cell_and_counts_the_border_zone_as_inside) {
  walkable();
  restricted_square({-20.0f, 0.0f, 0.0f});  // the area to x -10, its border zone to x 0
  vector3 point;
  // The start is acceptable itself; the answer is another cell.
  nav_cell* start = cell_at({10.0f, 0.0f, 0.0f});
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(nav_search_acceptable_point(start, restricted_area_rating, nullptr, &point));
  // Maps the found point back to its cell with the same query as cell_at, so that equal pointers
  // mean the same cell.
  EXPECT_NE(nav_find_nearest_cell(point, NAV_MESH_FOOT, nullptr, false, NAV_AVOID_BLOCKED, nullptr), start);
  EXPECT_LT(vector3_distance(point, origin_ + vector3{10.0f, 0.0f, 0.0f}), 3.0f) << "a neighbour";
  // From the border zone the answer lies beyond it.
  start = cell_at({-3.0f, 0.0f, 0.0f});
  ASSERT_EQ(restricted_area_rating(origin_ + vector3{-3.0f, 0.0f, 0.0f}, nullptr), 1.0f) << "the border zone";
  ASSERT_TRUE(nav_search_acceptable_point(start, restricted_area_rating, nullptr, &point));
  // The area's centre at -20 plus 10 m of half width plus the 10 m zone puts the outer border at x
  // 0.
  EXPECT_GT(point.x - origin_.x, 0.0f);
  EXPECT_LT(point.x - origin_.x, 3.0f) << "the nearest one out";
  EXPECT_EQ(restricted_area_rating(point, nullptr), 0.0f);
}

TEST_F(threatened_test, threats_beyond_25_m_rate_nothing_and_the_dead_do_not_count) {
  npc* c = civilian({});
  ASSERT_NE(c, nullptr);
  threat_positions threats;
  threats.count = 1;
  threats.points[0] = origin_ + vector3{0.0f, 0.0f, 25.0f};
  // The rating is 25 minus the distance in metres, so exactly 25 m already rates 0 and 20 m rates
  // 5.
  EXPECT_EQ(threat_rating(origin_, &threats), 0.0f);
  threats.points[0] = origin_ + vector3{0.0f, 0.0f, 20.0f};
  EXPECT_NEAR(threat_rating(origin_, &threats), 5.0f, 1e-4f);
  EXPECT_EQ(threat_rating(origin_, nullptr), 0.0f);
  // The nearest of the living unfriendly soldiers counts; a dead one does not.
  npc* far = thinker({0.0f, 0.0f, 22.0f});
  npc* near = thinker({0.0f, 0.0f, 10.0f});
  ASSERT_TRUE(far && near);
  know(c, far, AI_AW_UNFRIENDLY);
  know(c, near, AI_AW_UNFRIENDLY);
  collect_unfriendly_positions(c, &threats);
  // The list is refilled, not appended to: the entry set by hand above is gone, otherwise this
  // would be 3.
  EXPECT_EQ(threats.count, 2);
  // 25 - 10 = 15 from the nearer soldier alone; adding the farther one's 3 would give 18.
  EXPECT_NEAR(threat_rating(c->position, &threats), 15.0f, 1e-3f);
  EXPECT_EQ(cost("flee_threatening_npc_action", c), 5000);
  near->hit_points = 0.0f;
  collect_unfriendly_positions(c, &threats);
  EXPECT_EQ(threats.count, 1);
  EXPECT_NEAR(threat_rating(c->position, &threats), 3.0f, 1e-3f);
  // Only the position changes here; the civilian's knowledge of the soldier is not written again.
  far->position = origin_ + vector3{0.0f, 0.0f, 26.0f};
  EXPECT_LT(cost("flee_threatening_npc_action", c), 0) << "nobody within 25 m: no flight";
}

TEST_F(threatened_test, refusals_lower_the_chances_by_ten_and_obediences_raise_them_to_a_hundred) {
  // A copy, so the steps below leave the shared chance untouched.
  int32_t knee = civilian_refusal_chances_get().knee;
  EXPECT_EQ(knee, 50);
  knee = refusal_chance_after(refusal_chance_after(knee, true), true);
  EXPECT_EQ(knee, 30);
  for (int i = 0; i < 5; ++i) knee = refusal_chance_after(knee, false);
  EXPECT_EQ(knee, 80);
  knee = 50;
  for (int i = 0; i < 6; ++i) knee = refusal_chance_after(knee, false);
  EXPECT_EQ(knee, 100) << "five obediences reach 100, a sixth stays there";
  // 5 - 10 would be -5; the result stops at 0.
  EXPECT_EQ(refusal_chance_after(5, true), 0);
}

TEST_F(threatened_test, a_kneeling_civilian_stays_down_about_twenty_seconds_after_its_delay) {
  npc* c = civilian({});
  ASSERT_NE(c, nullptr);
  // The chance is shared by the civilians and taken by reference here; 0 rules out a refusal.
  civilian_refusal_chances_get().knee = 0;  // it obeys
  oppression_state(c) = OPPRESS_ORDERED_KNEEL;
  ASSERT_TRUE(adopt(c, {action_named("get_on_knees_action")}));
  // A run step is 100 ms, so 16 steps make 1600 ms, past the longest delay.
  run(c, 16);  // the reaction delay of 1000..1500 ms
  EXPECT_EQ(civilian_refusal_chances_get().knee, 10) << "an obedience";
  EXPECT_TRUE(c->ai_info->planner.plan);
  run(c, 190);
  EXPECT_TRUE(c->ai_info->planner.plan) << "still down after 20.6 s from the start";
  // The hold starts 1.0 to 1.5 s in, so 20 s of kneeling end at about 21.0 to 21.5 s: after the
  // check at 20.6 s and before this one at 22.6 s.
  run(c, 20);
  EXPECT_EQ(last_status(c, "get on knees"), AI_STATUS_DONE);
  EXPECT_EQ(oppression_state(c), OPPRESS_NONE) << "the order ends with the step";
}

TEST_F(threatened_test, a_refusal_sets_state_six_and_a_hundred_hit_points_and_survives_the_exit) {
  npc* c = civilian({});
  ASSERT_NE(c, nullptr);
  civilian_refusal_chances_get().knee = 100;  // it refuses
  oppression_state(c) = OPPRESS_ORDERED_KNEEL;
  ASSERT_TRUE(adopt(c, {action_named("get_on_knees_action")}));
  // 2 s, enough for the longest reaction delay of 1500 ms to pass and the refusal to be made.
  run(c, 20);
  EXPECT_EQ(oppression_state(c), OPPRESS_REFUSED);
  EXPECT_EQ(c->hit_points, 100.0f);
  EXPECT_EQ(civilian_refusal_chances_get().knee, 90);
}

TEST_F(threatened_test, once_the_paired_id_animation_has_started_the_civilian_can_no_longer_refuse) {
  npc* c = civilian({});
  ASSERT_NE(c, nullptr);
  civilian_refusal_chances_get().id = 100;  // it would refuse
  oppression_state(c) = OPPRESS_ORDERED_ID;
  ASSERT_TRUE(adopt(c, {action_named("civilian_show_id_action")}));
  run(c, 2);
  // The soldier's check starts the paired animation before the civilian decides.
  ai_confront_state_of(c).line_wait = timestamp{};
  run(c, 40);
  EXPECT_EQ(oppression_state(c), OPPRESS_ORDERED_ID) << "the decision was cancelled";
  // A refusal would have lowered it to 90.
  EXPECT_EQ(civilian_refusal_chances_get().id, 100);
}

}  // namespace
}  // namespace threatened_civilians_cases
