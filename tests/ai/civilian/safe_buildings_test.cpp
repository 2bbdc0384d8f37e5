// Safe buildings and safehouses: the choice of the building from list 12, the hiding-spot search
// over a building's navpoints on the shared heap (its weighted pick, its reach, its refusals and a
// building larger than the heap), the danger test of a spot and the walk into a safehouse.
#include "ai/civilian/safe_buildings.h"
#include "ai/action_registry_build.h"

#include <gtest/gtest.h>

#include <string>

#include "ai/behaviour_hooks.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/ai_building_hosts.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/navigation/navpoint_graph.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "base/random.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/player_squads.h"
#include "characters/teams.h"
#include "destruction/zvk_mover.h"
#include "tests/ai/behaviour_bed.h"
#include "tests/ai/safehouse_scene.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/safehouse.h"
#include "world/object_attach.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace safe_building_cases {
namespace {

TEST(hide_spot_pick, three_candidates_are_weighted_three_two_one) {
  // Weights fall with the index: three candidates weigh 3, 2 and 1, so the draws that hit
  // something run from 1 to 3 + 2 + 1 = 6. Draws 1 to 3 give index 0, draws 4 and 5 index 1, draw
  // 6 index 2. Draws 0 and 7 lie outside that range and give -1.
  const int expected[] = {-1, 0, 0, 0, 1, 1, 2, -1};  // draws 0..7
  for (int draw = 0; draw <= 7; ++draw) EXPECT_EQ(hide_spot_weighted_pick(3, draw), expected[draw]) << draw;
  // Without candidates the weights add up to 0, so even the smallest draw, 1, is out of range.
  // With one candidate the total is 1 and draw 1 takes it.
  EXPECT_EQ(hide_spot_weighted_pick(0, 1), -1);
  EXPECT_EQ(hide_spot_weighted_pick(1, 1), 0);
}

TEST(refuge_rows, the_refuge_and_vehicle_flight_classes_hold_their_rows) {
  const char* const classes[] = {"flee_to_safe_building_action",   "hide_in_safe_building_action",
                                 "go_into_safehouse_action",       "flee_in_vehicle_action",
                                 "flee_in_vehicle_xtreme_action",  "leave_demolition_area_action",
                                 "leave_demolition_vehicle_action"};
  // The switch comes before the build and is turned off again after the release, so the registry
  // exists only while the behaviour rows are enabled.
  ai_behaviour_rows_enable(true);
  ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
  for (const char* name : classes) {
    // One index serves both tables: the row at this index describes the action in the same slot of
    // the registry. It must not be negative, as it is used as an array subscript below.
    const int index = ai_action_row_find(name);
    ASSERT_GE(index, 0) << name;
    const ai_action_row& row = *ai_action_row_at(index);
    const ai_action* action = ai_actions().actions[index];
    // The pointers are compared, not the contents: asking for the class by name must give the very
    // object that stands in the slot, not a second instance of it.
    EXPECT_EQ(action, ai_behaviour_row_construct(name)) << name << ": the class holds the row's slot";
    EXPECT_STREQ(action->display_name, row.display_name);
    // The mask leaves just the enter and exit bits, so other flags an action carries do not
    // disturb the comparison with the phases of its row.
    EXPECT_EQ(action->flags & (AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT), row.phases) << name;
    EXPECT_TRUE(ai_world_state_equal(action->effects, ai_action_row_effects(row))) << name;
  }
  ai_action_registry_release();
  ai_behaviour_rows_enable(false);
}

// Bed of the building tests: a built action registry, walkable ground and one civilian, the
// runner, who stands at the origin and does the fleeing. Buildings and navpoints are placed by
// each test, and a building counts for the runner once know_building has entered it in its
// awareness.
class safe_building_test : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
    walkable();
    runner_ = thinker({}, "civilian");
    ASSERT_NE(runner_, nullptr);
    // The fixed seed makes the weighted draws and the random hide offset repeat from run to run,
    // so the statistical test below cannot pass one time and fail the next.
    random_seed(11);
  }
  void TearDown() override {
    behaviour_hooks_reset();
    ai_action_registry_release();
    armed_test::TearDown();
  }
  zvk_mover* building(vector3 at) { return static_cast<zvk_mover*>(place("zvk_mover", at)); }
  // The position is an offset from the bed's origin, not from the building, which is why a caller
  // wanting a point at its building passes the building's position minus origin_. Points share
  // group 7 unless told otherwise, so by default those of a building belong to one network.
  navpoint* point(object* b, int kind, vector3 at, uint16_t group = 7) {
    navpoint* p = navpoint_from_object(place("navpoint", at, b));
    EXPECT_NE(p, nullptr) << thread_scratch_text();
    if (!p) return nullptr;
    p->navpoint_type = static_cast<uint8_t>(kind);
    p->network_id = group;
    return p;
  }
  // The building becomes known in list 12 (and enterable once it has more than four navpoints);
  // the list keeps its entries in ascending order of value.
  void know_building(zvk_mover* b, float value = 1.0f) {
    // Call this after the building's navpoints are placed: the host update is what makes it
    // enterable, and it needs more than four of them by then.
    mover_update_navigation_host(b, true);
    ai_awareness_new_entry(aw(runner_), b->handle, AI_AW_BUILDING, b->type, b->position, value, 0);
  }
  // The name must have a row in the built registry, since the index found is used unchecked.
  static ai_action* action(const char* class_name) { return ai_actions().actions[ai_action_row_find(class_name)]; }

  npc* runner_ = nullptr;
};

TEST_F(safe_building_test, the_first_qualifying_building_of_list_12_is_taken_and_one_toward_the_danger_skipped) {
  npc* danger = make_npc({0.0f, 0.0f, -10.0f}, "guard");
  ASSERT_NE(danger, nullptr);
  // Three buildings: toward the danger (first in the list), far away along +z (second) and near
  // along +z but later in the list.
  zvk_mover* toward = building({0.0f, 0.0f, -5.0f});
  zvk_mover* far_away = building({5.0f, 0.0f, 40.0f});
  zvk_mover* near_away = building({0.0f, 0.0f, 8.0f});
  navpoint* entrances[3] = {};
  zvk_mover* all[3] = {toward, far_away, near_away};
  for (int b = 0; b < 3; ++b) {
    ASSERT_NE(all[b], nullptr) << thread_scratch_text();
    entrances[b] = point(all[b], NAVPOINT_TRANSITION, all[b]->position - origin_);
    // Four path points and the entrance make five navpoints, just over the four that are not
    // enough for an enterable building.
    for (int i = 0; i < 4; ++i) point(all[b], NAVPOINT_PATH, all[b]->position - origin_ + vector3{1.0f * i, 0, 1});
    // Values 1, 2 and 3 fix the list order as toward, far away, near, whatever the distances are.
    know_building(all[b], 1.0f + b);
  }
  // Straight away from the danger is +z here. The first building lies at -z, 180 degrees off, and
  // is skipped; the second is about 7 degrees off (5 m aside at 40 m) and wins over the third,
  // which is dead ahead and nearer.
  EXPECT_EQ(find_safe_building(runner_, danger), entrances[1]) << "the first qualifying, not the nearest";
  // 61 degrees off straight away is skipped; 59 degrees qualifies.
  const float rad61 = 61.0f * 3.14159265f / 180.0f;
  const float rad59 = 59.0f * 3.14159265f / 180.0f;
  // Sine on x and cosine on z turn the building by the given angle from +z at a constant 40 m. Its
  // entrance and its list entry stay where they were, about 7 degrees off, so the skip shows that
  // the angle is measured to the building's current position.
  far_away->position = runner_->position + vector3{40.0f * std::sin(rad61), 0.0f, 40.0f * std::cos(rad61)};
  EXPECT_EQ(find_safe_building(runner_, danger), entrances[2]);
  far_away->position = runner_->position + vector3{40.0f * std::sin(rad59), 0.0f, 40.0f * std::cos(rad59)};
  EXPECT_EQ(find_safe_building(runner_, danger), entrances[1]);
  EXPECT_EQ(find_safe_building(runner_, nullptr), entrances[0]) << "without a danger every direction qualifies";
}

TEST_F(safe_building_test, three_hiding_spots_are_drawn_three_two_one_and_the_reach_is_20_m) {
  zvk_mover* b = building({0.0f, 0.0f, 20.0f});
  ASSERT_NE(b, nullptr);
  navpoint* entrance = point(b, NAVPOINT_TRANSITION, {0.0f, 0.0f, 0.0f});
  // Scores (path cost + 3 radii) 15, 10 and 5: the order of the candidates.
  navpoint* spots[3] = {point(b, NAVPOINT_PATH, {0.0f, 0.0f, 15.0f}), point(b, NAVPOINT_PATH, {10.0f, 0.0f, 0.0f}),
                        point(b, NAVPOINT_PATH, {-5.0f, 0.0f, 0.0f})};
  for (navpoint* s : spots) {
    ASSERT_NE(s, nullptr);
    // A zero radius removes the radius term from the score, which leaves the path cost from the
    // entrance alone: 15, 10 and 5.
    s->outer_radius = 0.0f;
    ASSERT_TRUE(navpoint_link(entrance, s, false));
  }
  int counts[3] = {};
  constexpr int DRAWS = 6000;
  for (int i = 0; i < DRAWS; ++i) {
    navpoint* got = safe_building_find_hide_spot(entrance);
    // A draw that returned null or some other navpoint adds to no counter, so the sum checked
    // after the loop also proves that each search found one of the three spots.
    for (int k = 0; k < 3; ++k) counts[k] += got == spots[k];
  }
  // Tolerance: 0.02 of the draws (over four standard deviations at 6000 draws).
  EXPECT_NEAR(counts[0] / static_cast<double>(DRAWS), 3.0 / 6.0, 0.02);
  EXPECT_NEAR(counts[1] / static_cast<double>(DRAWS), 2.0 / 6.0, 0.02);
  EXPECT_NEAR(counts[2] / static_cast<double>(DRAWS), 1.0 / 6.0, 0.02);
  EXPECT_EQ(counts[0] + counts[1] + counts[2], DRAWS);

  // Exactly 20 m from the entrance qualifies; 20.01 m does not.
  spots[1]->navpoint_type = spots[2]->navpoint_type = NAVPOINT_GROUND;
  // The other two spots were just retyped as ground points, which are no hiding places. With a
  // single candidate left the pick is no longer random and an exact result can be expected.
  spots[0]->position = entrance->position + vector3{0.0f, 0.0f, 20.0f};
  EXPECT_EQ(safe_building_find_hide_spot(entrance), spots[0]);
  spots[0]->position = entrance->position + vector3{0.0f, 0.0f, 20.01f};
  EXPECT_EQ(safe_building_find_hide_spot(entrance), nullptr);
  // A door whose partner the foot mesh made is still an entrance.
  entrance->navpoint_type = NAVPOINT_TRANSITION_PLACED;
  spots[0]->position = entrance->position + vector3{0.0f, 0.0f, 5.0f};
  EXPECT_EQ(safe_building_find_hide_spot(entrance), spots[0]);
  EXPECT_EQ(building_nearest_entrance_navpoint(b, entrance->position), entrance);
  entrance->navpoint_type = NAVPOINT_TRANSITION;
  // A start that is not an entrance gives none.
  spots[0]->position = entrance->position + vector3{0.0f, 0.0f, 5.0f};
  // This point is linked to the entrance and a spot is within reach again, so the refusal comes
  // from its own type.
  EXPECT_EQ(safe_building_find_hide_spot(spots[1]), nullptr);
  // A closed link is not followed (the spot no longer a seed of the entrance's group).
  spots[0]->network_id = 8;
  // Link 0 of the entrance leads to spots[0], because the loop above linked that spot first.
  // Blocking the link would not be enough by itself: a spot in the entrance's group starts the
  // search as a seed without any link, hence the move to group 8.
  entrance->link_flags[0] = NAV_LINK_DETOUR_BLOCKED;
  EXPECT_EQ(safe_building_find_hide_spot(entrance), nullptr);
}

TEST_F(safe_building_test, the_hide_spot_search_is_refused_while_another_search_holds_the_heap) {
  zvk_mover* b = building({0.0f, 0.0f, 20.0f});
  navpoint* entrance = point(b, NAVPOINT_TRANSITION, {0.0f, 0.0f, 0.0f});
  navpoint* spot = point(b, NAVPOINT_PATH, {0.0f, 0.0f, 4.0f});
  ASSERT_TRUE(entrance && spot && navpoint_link(entrance, spot, false));
  // The claim stands in for a different search in progress. The heap is shared, so whoever claims
  // it has to release it before another search can run.
  ASSERT_TRUE(node_heap_claim("stairwell search"));
  EXPECT_EQ(safe_building_find_hide_spot(entrance), nullptr);
  // A null result also means that no spot was found; the message is what tells a refusal from an
  // empty search.
  EXPECT_NE(std::string(thread_scratch_text()).find("held by another search"), std::string::npos);
  node_heap_release();
  // The same call on the same graph now succeeds, so the earlier null was due to the held heap and
  // not to the navpoints.
  EXPECT_EQ(safe_building_find_hide_spot(entrance), spot);
  // And the other way round: the heap is free again after the hide-spot search.
  EXPECT_TRUE(node_heap_claim("stairwell search"));
  node_heap_release();
}

TEST_F(safe_building_test, a_building_of_600_navpoints_overflows_the_heap_without_harm) {
  zvk_mover* b = building({0.0f, 0.0f, 20.0f});
  ASSERT_NE(b, nullptr);
  // The entrance and 49 more seeds of its group, 500 children (ten a seed) and 50 grandchildren
  // hanging from the first children: popping a few children opens more than 512 navpoints.
  navpoint* entrance = point(b, NAVPOINT_TRANSITION, {0.0f, 0.0f, 0.0f});
  navpoint* seeds[50] = {entrance};
  for (int i = 1; i < 50; ++i) seeds[i] = point(b, NAVPOINT_PATH, {0.1f * i, 0.0f, 0.0f});
  navpoint* children[500] = {};
  for (int i = 0; i < 500; ++i) {
    // The children lie at z 1.00 to 5.99 and x 0 to 4.9, and the grandchildren at z 8, less than
    // 10 m from the entrance in a straight line. The 20 m reach therefore does not thin out the
    // graph before the heap fills.
    children[i] = point(b, NAVPOINT_PATH, {0.1f * (i % 50), 0.0f, 1.0f + 0.01f * i});
    ASSERT_NE(children[i], nullptr) << i;
    ASSERT_TRUE(navpoint_link(seeds[i / 10], children[i], false));
  }
  for (int i = 0; i < 50; ++i) {
    navpoint* g = point(b, NAVPOINT_PATH, {0.1f * i, 0.0f, 8.0f});
    ASSERT_NE(g, nullptr) << i;
    // Dividing by 9 hangs nine grandchildren on each of children 0 to 4 and the last five on child
    // 5. All six of these children belong to the entrance itself.
    ASSERT_TRUE(navpoint_link(children[i / 9], g, false));
  }
  // The scratch text is overwritten right before the search, so the message looked for below can
  // only come from that search.
  msg_set("%s", "");
  navpoint* got = safe_building_find_hide_spot(entrance);
  // Copied at once, because later calls may write to the same scratch text.
  const std::string text = thread_scratch_text();
  EXPECT_NE(text.find("heap is full"), std::string::npos) << text;
  // The first and the last occurrence coincide, so the message appears a single time although many
  // navpoints fail to fit.
  EXPECT_EQ(text.find("heap is full"), text.rfind("heap is full")) << "said once";
  // An overflowing search may return a spot or none; what matters is that a returned one is a
  // proper hiding place.
  if (got) {
    EXPECT_EQ(got->navpoint_type, NAVPOINT_PATH);
  }
  EXPECT_TRUE(node_heap_claim("stairwell search")) << "the heap is released";
  node_heap_release();
}

TEST_F(safe_building_test, a_spot_near_an_explosion_is_not_clear_and_suspends_the_flight_30_s) {
  npc* danger = make_npc({0.0f, 0.0f, -30.0f}, "guard");
  zvk_mover* b = building({0.0f, 0.0f, 10.0f});
  ASSERT_TRUE(danger && b);
  navpoint* entrance = point(b, NAVPOINT_TRANSITION, {0.0f, 0.0f, 6.0f});
  navpoint* spot = point(b, NAVPOINT_PATH, {0.0f, 0.0f, 12.0f});
  // The four ground points lift the building to six navpoints, enough to be enterable, without
  // adding candidates. The single path point stays the one possible spot, so the plan step below
  // must judge exactly this one.
  for (int i = 0; i < 4; ++i) point(b, NAVPOINT_GROUND, {3.0f, 0.0f, 6.0f + i});
  ASSERT_TRUE(entrance && spot && navpoint_link(entrance, spot, false));
  know_building(b);
  EXPECT_TRUE(safe_spot_clear_of_danger(runner_, danger, spot));
  // The strict distances: the danger at 10 m is clear, closer is not.
  const vector3 was = danger->position;
  danger->position = spot->position + vector3{10.0f, 0.0f, 0.0f};
  EXPECT_TRUE(safe_spot_clear_of_danger(runner_, danger, spot));
  danger->position = spot->position + vector3{9.99f, 0.0f, 0.0f};
  EXPECT_FALSE(safe_spot_clear_of_danger(runner_, danger, spot));
  // The danger goes back to its far place, so that the explosion is the one reason left for the
  // next refusal.
  danger->position = was;
  // The explosion has no object, just a remembered position, 19.9 m from the spot. That is well
  // beyond the 10 m that is enough for the danger, so explosions are given a wider berth.
  ai_awareness_new_entry(aw(runner_), OBJECT_HANDLE_NONE, AI_AW_EXPLOSION, -1,
                         spot->position + vector3{19.9f, 0.0f, 0.0f}, 1.0f, 0);
  EXPECT_FALSE(safe_spot_clear_of_danger(runner_, danger, spot));

  // The plan step: the danger is the goal's target, known in list 8.
  ai_awareness_new_entry(aw(runner_), danger->handle, AI_AW_UNFRIENDLY, OBJECT_TYPE_HUMAN, danger->position, 1.0f, 0);
  ai_goal_context goal;
  goal.target = danger;
  goal.awareness_kind = AI_AW_UNFRIENDLY;
  ai_step_context step;
  ai_world_state candidate{};
  ai_action* flight = action("flee_to_safe_building_action");
  // Planning has a side effect here: besides refusing with -1 it suspends the action in the
  // runner's planner, which spares the planner from searching the same building again at once.
  EXPECT_EQ(flight->plan_cost(step, candidate, runner_, goal, nullptr), -1);
  EXPECT_TRUE(ai_planner_action_suspended(&runner_->ai_info->planner, flight));
  // The clock is checked on both sides of the limit: 29900 ms after the refusal the suspension
  // still holds, and 200 ms later, at 30100 ms, it has ended.
  awareness_testing::advance_ms(SAFE_SPOT_SUSPEND_MS - 100);
  EXPECT_TRUE(ai_planner_action_suspended(&runner_->ai_info->planner, flight));
  awareness_testing::advance_ms(200);
  EXPECT_FALSE(ai_planner_action_suspended(&runner_->ai_info->planner, flight)) << "for 30000 ms";
}

TEST_F(safe_building_test, a_clear_spot_costs_21000_or_1000_with_the_trait_and_is_kept_with_its_offset) {
  npc* danger = make_npc({0.0f, 0.0f, -30.0f}, "guard");
  zvk_mover* b = building({0.0f, 0.0f, 40.0f});  // still ahead of the runner at its spot
  ASSERT_TRUE(danger && b);
  navpoint* entrance = point(b, NAVPOINT_TRANSITION, {0.0f, 0.0f, 6.0f});
  navpoint* spot = point(b, NAVPOINT_PATH, {0.0f, 0.0f, 12.0f});
  for (int i = 0; i < 4; ++i) point(b, NAVPOINT_GROUND, {3.0f, 0.0f, 6.0f + i});
  ASSERT_TRUE(entrance && spot && navpoint_link(entrance, spot, false));
  know_building(b);
  ai_awareness_new_entry(aw(runner_), danger->handle, AI_AW_UNFRIENDLY, OBJECT_TYPE_HUMAN, danger->position, 1.0f, 0);
  ai_goal_context goal;
  goal.target = danger;
  goal.awareness_kind = AI_AW_UNFRIENDLY;
  ai_step_context step;
  ai_world_state candidate{};
  ai_action* flight = action("flee_to_safe_building_action");
  // The trait is cleared explicitly, so the higher cost does not depend on the personality the
  // runner was created with.
  runner_->ai_info->personality &= static_cast<uint16_t>(~AI_TRAIT_FLEES_TO_BUILDING);
  EXPECT_EQ(flight->plan_cost(step, candidate, runner_, goal, nullptr), SAFE_BUILDING_COST);
  runner_->ai_info->personality |= AI_TRAIT_FLEES_TO_BUILDING;
  EXPECT_EQ(flight->plan_cost(step, candidate, runner_, goal, nullptr), SAFE_BUILDING_COST_PREFERRED);
  // The step carries the handle of the chosen spot; adoption receives this same step.
  EXPECT_EQ(step.objects[0], spot->handle);
  // Adoption stores the offset in the runner's flee state. The hide point is built from the spot
  // and this offset, so the position test further down has to come after this call.
  flight->on_plan_adopted(runner_, step);
  const float* offset = runner_->ai_info->flee.hide_offset;
  EXPECT_LT(offset[0] * offset[0] + offset[1] * offset[1], 1.0f) << "a point of the unit disc";
  // Standing at the hide point the step is free.
  runner_->position = hide_point(spot, offset);
  // The preference trait is still set, so a runner away from the point would pay 1000; the 0 comes
  // from its position alone.
  EXPECT_EQ(flight->plan_cost(step, candidate, runner_, goal, nullptr), 0);
  // Without the danger's entry (outside the curfew) the flight does not apply.
  ai_goal_context no_danger;
  // The building is still known and the runner still stands at its spot; the missing target in the
  // goal is enough to refuse.
  EXPECT_EQ(flight->plan_cost(step, candidate, runner_, no_danger, nullptr), -1);
}

TEST_F(safe_building_test, while_the_player_is_in_a_safehouse_everybody_plans_it_but_only_a_seeker_walks_in) {
  safehouses_world_load();
  player* p = local_player({0.0f, 0.0f, -20.0f});
  ASSERT_NE(p, nullptr);
  const vector3 house_at = origin_ + vector3{0.0f, 0.0f, -30.0f};
  object* house = safehouse_with_region(w_, zone_, house_at);
  ASSERT_NE(house, nullptr);
  safehouse_from_object(house)->visible = true;
  npc* seeker = thinker({3.0f, 0.0f, 0.0f}, "civilian");
  ASSERT_NE(seeker, nullptr);
  // The flag is what sets the two civilians apart in the checks below.
  ai_npc_flag_set(seeker, AI_NF_SAFEHOUSE_SEEKER, true);
  ai_action* walk = action("go_into_safehouse_action");
  ai_world_state candidate{};
  const ai_goal_context goal;
  p->position = house_at + vector3{2.0f, 0.0f, 2.0f};
  // Moving the player is not enough: the current safehouse is worked out by the update pass, so a
  // pass has to follow each move before anything is planned.
  safehouses_update_pass();
  ASSERT_EQ(safehouse_current(), house->handle);
  for (npc* n : {runner_, seeker}) {
    ai_step_context step;
    // The runner is no seeker and still gets the normal cost, because the current safehouse is
    // open to anyone's plan. The difference shows later, in update.
    ASSERT_EQ(walk->plan_cost(step, candidate, n, goal, nullptr), SAFEHOUSE_COST) << "the player's safehouse";
    EXPECT_EQ(step.objects[0], house->handle);
    walk->on_plan_adopted(n, step);
    timestamp_set(n->ai_info->move_retry_timer, 60000);  // the walk's request waits meanwhile
  }
  // The refusal falls in the update and not in the planning: the same step was accepted and
  // adopted a moment ago.
  EXPECT_EQ(walk->update(runner_), AI_STATUS_FAILED) << "not a seeker: it does not walk in";
  EXPECT_EQ(walk->update(seeker), AI_STATUS_RUNNING);
  // The player outside again: only the seeker finds the nearest one.
  p->position = origin_ + vector3{0.0f, 0.0f, 40.0f};
  safehouses_update_pass();
  ai_step_context step;
  // With no current safehouse the plan depends on the flag: the runner has nowhere to go, while
  // the seeker looks for a safehouse by itself and pays the same cost as before.
  EXPECT_EQ(walk->plan_cost(step, candidate, runner_, goal, nullptr), -1);
  EXPECT_EQ(walk->plan_cost(step, candidate, seeker, goal, nullptr), SAFEHOUSE_COST);
  safehouses_world_load();
}

}  // namespace
}  // namespace safe_building_cases
