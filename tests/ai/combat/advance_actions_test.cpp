// Advancing on and falling back from the target: the Vururedo's walk chance, the partial advance
// point, the distance gate of advancing from cover, the advance that ends once weapon range was
// reached, the fall back that runs out of retreat directions, and the perimeter search window.
#include "ai/combat/advance_actions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/behaviour_rows.h"
#include "ai/navigation/ai_queue.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/human_path_state.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "tests/ai/combat/cover_scene.h"
#include "tests/ai/combat/soldier_fixture.h"
#include "world/level_objects/cover_node.h"

namespace advance_actions_cases {
namespace {

using awareness_testing::advance_ms;

// Fixture with a soldier that already knows its target, both as a first contact and by location.
// Tests place the target, set up ground or cover, and then call an action's cost, enter and update
// directly.
class advance_test : public behaviour_bed::soldier_test {
 protected:
  void SetUp() override {
    soldier_test::SetUp();
    know(soldier_, target_, AI_AW_FIRST_CONTACT);
    know(soldier_, target_, AI_AW_ENEMY_LOCATION);
  }
  void TearDown() override {
    ai_queue_clear(ai_path_request_queue());  // no walk request of these tests outlives them
    soldier_test::TearDown();
  }
  // Puts the target straight ahead along +z. The two awareness entries are moved with it, because
  // the soldier's knowledge holds its own copy of the position and would otherwise still point at
  // the old place.
  void place_target(float distance) {
    target_->position = origin_ + vector3{0.0f, 0.0f, distance};
    for (int kind : {AI_AW_FIRST_CONTACT, AI_AW_ENEMY_LOCATION})
      if (ai_awareness_entry* e = ai_awareness_find_entry(aw(soldier_), target_->handle, kind))
        e->position = target_->position;
  }
  // Refers to the live state, so tests can set counters and timers before an update and read
  // afterwards what the action wrote.
  ai_combat_state& combat() { return soldier_->ai_info->combat; }
};

// Each built class holds its row's slot with the row's name, kind, phases and states.
TEST_F(advance_test, the_advance_and_dodge_classes_keep_their_rows) {
  const char* const classes[] = {"fall_back_action",
                                 "advance_action",
                                 "partial_advance_action",
                                 "advance_using_cover_action",
                                 "fall_back_in_building_action",
                                 "retreat_defensive_perimeter_building_action",
                                 "retreat_defensive_perimeter_default_action",
                                 "follow_to_defensive_perimeter_rule",
                                 "dodge_sideways_anim_action",
                                 "dodge_run_anim_action",
                                 "dodge_sideways_noanim_action",
                                 "dodge_run_noanim_action",
                                 "shield_cover_action",
                                 "spin_deflect_action"};
  for (const char* name : classes) {
    SCOPED_TRACE(name);
    // One index serves both tables: the row found by name and the registered action are read at
    // the same position. The assertion below stops the test before a missing name is used as an
    // index.
    const int index = ai_action_row_find(name);
    ASSERT_GE(index, 0);
    const ai_action_row* r = ai_action_row_at(index);
    const ai_action* a = ai_actions().actions[index];
    EXPECT_TRUE(ai_behaviour_row_owned(name));
    // Compares pointers: constructing by name must give the very object that is registered, not a
    // second one.
    EXPECT_EQ(a, ai_behaviour_row_construct(name));
    EXPECT_STREQ(a->display_name, r->display_name);
    EXPECT_EQ(a->is_production_rule(), r->kind == AI_ROW_RULE);
    // The row's phases use the same bits as the action's flags, so masking out the other flags
    // makes the two directly comparable.
    EXPECT_EQ(a->flags & (AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT), r->phases);
    EXPECT_TRUE(ai_world_state_equal(a->preconditions, ai_action_row_preconditions(*r)));
    EXPECT_TRUE(ai_world_state_equal(a->effects, ai_action_row_effects(*r)));
  }
}

TEST_F(advance_test, a_vururedo_walks_within_the_walk_distance_at_the_tweak_chance) {
  // Defaults: chances 0 and 0.75, both distances 50: the interpolation is 0 up to 50 m, 1 beyond.
  EXPECT_FLOAT_EQ(vururedo_walk_chance(50.0f), 0.75f);
  EXPECT_FLOAT_EQ(vururedo_walk_chance(10.0f), 0.75f);
  EXPECT_FLOAT_EQ(vururedo_walk_chance(50.5f), 0.0f);
  // With both distances at 50, a plain (distance - min) / (max - min) would be 0 / 0 at 50 m, so
  // the equal case needs its own answer.
  EXPECT_FALSE(std::isnan(vururedo_walk_chance(50.0f)));
  // A fixed seed makes the count repeatable. For 1,000 draws at 0.75 the standard deviation is
  // about 0.014, so the tolerance of 0.04 is nearly three of them.
  random_seed(11);
  int walks = 0;
  for (int i = 0; i < 1000; ++i) walks += random_chance(vururedo_walk_chance(50.0f)) ? 1 : 0;
  EXPECT_NEAR(walks / 1000.0, 0.75, 0.04) << "1,000 seeded draws within 0.04 of the chance";
  // A chance of 0 must never succeed, so every single draw is checked instead of an average.
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(random_chance(vururedo_walk_chance(50.5f)));
  // Distinct distances interpolate linearly.
  ai_tweaks_get().vururedo_walk_advance_max_dist = 70.0f;
  // 60 lies halfway between 50 and 70, so the chance is halfway from 0.75 to 0: 0.375.
  EXPECT_FLOAT_EQ(vururedo_walk_chance(60.0f), 0.375f);
}

TEST_F(advance_test, the_partial_advance_point_is_the_farthest_of_up_to_three_steps_in_sight) {
  walkable(30.0f);
  nav_cell* cell = nullptr;
  // The search starts from the navmesh cell under the soldier, so finding that cell is a
  // precondition for the calls below.
  ASSERT_TRUE(ai_object_on_navmesh_ground(soldier_, 1.25f, &cell));
  vector3 point;
  place_target(4.0f);
  // Three quarters of the distance is divided into steps of 5 m: 0.75 x 4 = 3 m holds no whole
  // step, so there is no point to offer.
  EXPECT_FALSE(find_partial_advance_point(soldier_, &point, target_, cell)) << "0.75 x 4 / 5 is below one step";
  place_target(20.0f);
  // 0.75 x 20 = 15 m gives exactly three steps. Nothing blocks the view here, so the farthest one
  // is taken.
  ASSERT_TRUE(find_partial_advance_point(soldier_, &point, target_, cell));
  EXPECT_NEAR(point.z - origin_.z, 15.0f, 0.3f) << "three steps of 5 m";
  EXPECT_NEAR(point.x - origin_.x, 0.0f, 0.3f);
}

TEST_F(advance_test, advancing_from_cover_takes_targets_between_20_and_75_m) {
  walkable(40.0f);
  cover_node* node =
      cover_scene_place(w_, zone_, origin_ + vector3{0.0f, 0.0f, 1.0f}, 0.0f, 0, COVER_FIRE_LEFT | COVER_FIRE_RIGHT);
  ASSERT_NE(node, nullptr) << thread_scratch_text();
  // The action starts from a cover node the NPC already holds, so the node is entered in its
  // status by hand.
  soldier_->status.cover_node = node->handle;
  ai_action* a = row("advance_using_cover_action");
  ASSERT_NE(a, nullptr);
  struct row_case {
    float distance;
    bool taken;
  };
  // The four distances lie on and just outside the limits, which shows that 20 m and 75 m
  // themselves are accepted.
  for (const row_case& r :
       {row_case{19.9f, false}, row_case{20.0f, true}, row_case{75.0f, true}, row_case{75.1f, false}}) {
    SCOPED_TRACE(r.distance);
    place_target(r.distance);
    // Fresh contexts for each distance, so that nothing a previous plan_cost wrote can influence
    // the next one.
    ai_step_context step;
    ai_world_state needed;
    ai_goal_context goal;
    const int cost = a->plan_cost(step, needed, soldier_, goal, nullptr);
    if (r.taken) {
      EXPECT_EQ(cost, ADVANCE_USING_COVER_COST) << thread_scratch_text();
    } else {
      // A cost of -1 means that the planner cannot use the action at all; it is no cheap price.
      EXPECT_EQ(cost, -1);
    }
  }
}

TEST_F(advance_test, an_advance_into_weapon_range_after_reaching_it_once_holds_instead_of_moving) {
  walkable(40.0f);
  place_target(60.0f);  // band 2: beyond the 50 m engagement distance, within the 80 m range
  ai_action* a = row("advance_action");
  ASSERT_EQ(a->enter(soldier_, nullptr), AI_STATUS_DONE);
  // A counter of 1 stands for weapon range having been reached once; the same update with 0
  // further down keeps advancing.
  combat().step_counter = 1;
  // Both timers are cleared, so a valid hold time after the update can only come from that update.
  combat().move_hold_time = timestamp{};
  combat().action_time = timestamp{};
  EXPECT_EQ(a->update(soldier_), AI_STATUS_DONE);
  ASSERT_TRUE(timestamp_valid(combat().move_hold_time));
  // The hold lies between 3 and 5 s, so the test checks the range and no exact value.
  EXPECT_GE(timestamp_time_left(combat().move_hold_time), 3000);
  EXPECT_LE(timestamp_time_left(combat().move_hold_time), 5000);
  EXPECT_FALSE(soldier_->move_mode == 2) << "no new walk";
  // Not reached yet: the advance walks on in the current stance.
  combat().step_counter = 0;
  EXPECT_NE(a->update(soldier_), AI_STATUS_DONE);
}

TEST_F(advance_test, a_fall_back_with_six_failing_directions_ends_the_seventh_update_suspended) {
  walkable(1.0f);  // one cell: no direction reaches a 3 m step
  ai_action* a = row("fall_back_action");
  // The planner has to hold the action before it runs, since the test later asks that planner
  // whether the action is suspended.
  ASSERT_TRUE(adopt(soldier_, {a}));
  ASSERT_EQ(a->enter(soldier_, nullptr), AI_STATUS_DONE);
  // Each update tries a direction, fails and counts it, but reports running so that the next
  // update can try another. After six the counter stands at 6 and the seventh update gives up.
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(a->update(soldier_), AI_STATUS_RUNNING);
    EXPECT_EQ(combat().step_counter, k + 1);
  }
  EXPECT_EQ(a->update(soldier_), AI_STATUS_FAILED);
  EXPECT_TRUE(ai_planner_action_suspended(&soldier_->ai_info->planner, a));
  // Two separate waits start here: the hold of 5 to 8 s on movement, and the planner's suspension,
  // which ends after 5 s.
  EXPECT_GE(timestamp_time_left(combat().move_hold_time), 5000);
  EXPECT_LE(timestamp_time_left(combat().move_hold_time), 8000);
  advance_ms(5001);
  EXPECT_FALSE(ai_planner_action_suspended(&soldier_->ai_info->planner, a)) << "suspended for 5000 ms";
}

TEST_F(advance_test, an_advancing_path_is_cut_where_it_leaves_the_defended_area) {
  npc* comrade = thinker({1.0f, 0.0f, 0.0f}, "ally");
  ASSERT_NE(comrade, nullptr);
  defend(comrade);
  place_target(30.0f);
  human_path_state& path = soldier_->path;
  // Writes a path by hand from distances along +z, so the cut can be tested without navmesh or
  // path planner. Resetting the whole state first drops the waypoints of the case before.
  const auto set_path = [&](std::initializer_list<float> zs) {
    path = human_path_state{};
    for (float z : zs) path.points[path.count++].position = origin_ + vector3{0.0f, 0.0f, z};
  };
  set_path({9.0f, 12.0f});
  // The results used below are -1 for nothing usable left, 0 for an unchanged path, 1 for a
  // shortened one and 2 for a remainder too short to walk.
  EXPECT_EQ(advance_cut_path(soldier_, target_->position), -1) << "the first waypoint leaves the area: stop";
  set_path({2.0f, 4.0f, 9.0f, 12.0f});
  EXPECT_EQ(advance_cut_path(soldier_, target_->position), 1);
  EXPECT_EQ(path.count, 2) << "the waypoints from the one outside are dropped";
  EXPECT_FLOAT_EQ(soldier_->move_target.z, origin_.z + 4.0f) << "the walk ends at the new last waypoint";
  // Cutting off the waypoint at 9 m leaves a walk of only 1 m, below the 2 m minimum.
  set_path({1.0f, 9.0f});
  EXPECT_EQ(advance_cut_path(soldier_, target_->position), 2) << "what is left is shorter than 2 m: stop";
  set_path({2.0f, 4.0f, 6.0f});
  EXPECT_EQ(advance_cut_path(soldier_, target_->position), 0) << "inside the area all the way";
  // An off-mesh waypoint that turns away from the target is a cut point too.
  set_path({2.0f, 4.0f, 1.0f});
  // The target is 30 m ahead, so going from 4 back to 1 leads away from it. That waypoint is well
  // inside the area, so the turn alone causes the cut.
  EXPECT_EQ(advance_cut_path(soldier_, target_->position), 1);
  EXPECT_EQ(path.count, 2);
}

TEST_F(advance_test, a_fall_back_destination_without_sight_of_the_target_is_refused) {
  walkable(30.0f);
  box({0.0f, 1.0f, 2.0f}, {6.0f, 3.0f, 0.25f});  // a wall between the retreat and the target
  ai_action* a = row("fall_back_action");
  ASSERT_TRUE(adopt(soldier_, {a}));
  ASSERT_EQ(a->enter(soldier_, nullptr), AI_STATUS_DONE);
  int status = AI_STATUS_RUNNING;
  // Seven updates are enough for six failing directions and the final failure, as in the test
  // above; the limit keeps a retreat that never ends from hanging the test.
  for (int i = 0; i < 7 && status == AI_STATUS_RUNNING; ++i) status = a->update(soldier_);
  EXPECT_EQ(status, AI_STATUS_FAILED);
  EXPECT_TRUE(ai_planner_action_suspended(&soldier_->ai_info->planner, a));
  // Checks that refused directions did not start a walk on the way: a point without a view of the
  // target is dropped before any movement is requested.
  EXPECT_EQ(soldier_->move_mode, 0) << "no retreat walk";
}

TEST_F(advance_test, a_fall_back_inside_a_building_without_a_way_out_waits_8_s) {
  ai_action* a = row("fall_back_in_building_action");
  // No navpoint is placed anywhere, so the retreat inside a building has nothing to walk to and
  // fails in its first update.
  ASSERT_TRUE(adopt(soldier_, {a}));
  ASSERT_EQ(a->enter(soldier_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(a->update(soldier_), AI_STATUS_FAILED) << "no navpoint to retreat through";
  EXPECT_GE(timestamp_time_left(combat().move_hold_time), 5000);
  advance_ms(7900);
  EXPECT_TRUE(ai_planner_action_suspended(&soldier_->ai_info->planner, a));
  // 7900 + 101 = 8001 ms, just past the 8 s suspension, which is longer than the 5 s of the
  // outdoor fall back.
  advance_ms(101);
  EXPECT_FALSE(ai_planner_action_suspended(&soldier_->ai_info->planner, a));
}

TEST_F(advance_test, the_default_perimeter_walks_to_a_point_waits_and_picks_another) {
  walkable(30.0f);
  npc* comrade = thinker({1.0f, 0.0f, 1.0f}, "ally");  // on a foot cell's centre
  ASSERT_NE(comrade, nullptr);
  defend(comrade);
  ai_action* a = row("retreat_defensive_perimeter_default_action");
  ai_goal_context goal;
  EXPECT_EQ(a->base_cost(soldier_, goal), PERIMETER_DEFAULT_COST);
  ASSERT_EQ(a->enter(soldier_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(a->update(soldier_), AI_STATUS_RUNNING);
  const vector3 first = combat().retreat_point;
  // The zero vector stands for no point picked yet, so the test must see another value before it
  // goes on.
  ASSERT_FALSE(first.x == 0.0f && first.y == 0.0f && first.z == 0.0f) << "a perimeter point was picked";
  EXPECT_LE(vector3_distance_xz(first, comrade->position), 7.0f) << "inside the defended area";
  // Standing at the point: the NPC waits 2 to 4 s there, then picks again.
  ai_stop_moving(soldier_->ai_info);
  // The soldier is put on the point instead of walking there; stopping first keeps the old walk
  // from counting as still under way.
  soldier_->position = first;
  combat().action_time = timestamp{};
  advance_ms(1200);  // the walk request's retry time
  EXPECT_EQ(a->update(soldier_), AI_STATUS_RUNNING);
  ASSERT_TRUE(timestamp_valid(combat().action_time));
  EXPECT_GE(timestamp_time_left(combat().action_time), 2000);
  EXPECT_LE(timestamp_time_left(combat().action_time), 4000);
  advance_ms(2000);
  EXPECT_EQ(a->update(soldier_), AI_STATUS_RUNNING);
  // Together with the 2000 ms before, this is 4001 ms, past the longest possible wait of 4000.
  advance_ms(2001);
  // Cleared by hand, so that a non-zero point after the next update proves a new pick even if it
  // happens to be the same place.
  combat().retreat_point = vector3{};
  EXPECT_EQ(a->update(soldier_), AI_STATUS_RUNNING);
  EXPECT_FALSE(combat().retreat_point.x == 0.0f && combat().retreat_point.z == 0.0f) << "a new point";
}

// The box is cut only where it is too wide: of the 100 m along x a 40 m window remains, from -50
// to -10 or from 10 to 50, while the 10 m along z stay whole.
TEST_F(advance_test, the_perimeter_of_a_wide_object_is_searched_in_a_40_m_window_at_one_end) {
  random_seed(5);
  int low_end = 0;
  for (int i = 0; i < 40; ++i) {
    // Declared inside the loop because the call rewrites both corners; a second call on the result
    // would start from an already narrowed box.
    vector3 lo{-50.0f, -1.0f, -5.0f}, hi{50.0f, 1.0f, 5.0f};
    perimeter_search_box(&lo, &hi);
    EXPECT_FLOAT_EQ(hi.x - lo.x, 40.0f);
    EXPECT_TRUE(lo.x == -50.0f || hi.x == 50.0f) << "a window at one end";
    low_end += lo.x == -50.0f ? 1 : 0;
    EXPECT_FLOAT_EQ(lo.z, -5.0f) << "a narrow side stays";
    EXPECT_FLOAT_EQ(hi.z, 5.0f);
    // The height is widened by 40 m each way, from -1 to -41 and from 1 to 41, so ground well
    // above or below the object is searched too.
    EXPECT_FLOAT_EQ(lo.y, -41.0f);
    EXPECT_FLOAT_EQ(hi.y, 41.0f);
  }
  // Over 40 seeded draws both ends must turn up; a window stuck to one side would give 0 or 40.
  EXPECT_GT(low_end, 0);
  EXPECT_LT(low_end, 40) << "both ends are drawn";
}

// Nothing here calls defend(), so both actions must refuse with -1 when the soldier has neither a
// vehicle nor an object to guard.
TEST_F(advance_test, the_follow_rule_and_the_default_perimeter_need_a_defended_object) {
  ai_goal_context goal;
  EXPECT_EQ(row("follow_to_defensive_perimeter_rule")->base_cost(soldier_, goal), -1) << "on foot";
  EXPECT_EQ(row("retreat_defensive_perimeter_default_action")->base_cost(soldier_, goal), -1) << "no squad object";
}

}  // namespace
}  // namespace advance_actions_cases
