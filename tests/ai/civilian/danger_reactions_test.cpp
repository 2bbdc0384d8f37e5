// The danger reactions: their registry rows, the costs over approach records, the sideways escape,
// the cowering exit, and the phases of the dive, the burning, the shake-off and the fetal position.
#include "ai/civilian/danger_reactions.h"
#include "ai/action_registry_build.h"

#include <gtest/gtest.h>

#include "ai/behaviour_rows.h"
#include "ai/goals/danger_goals.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "base/random.h"
#include "characters/human.h"
#include "tests/ai/behaviour_bed.h"

namespace danger_reaction_cases {
namespace {

// The names are looked up as strings in the action registry, so they must match its class names
// exactly. A name without a row fails the index check in the test below.
const char* const REACTION_CLASSES[] = {"dive_action",
                                        "evade_action",
                                        "stay_down_action",
                                        "duck_into_building_action",
                                        "run_around_panicked_action",
                                        "on_fire_roll_action",
                                        "on_fire_panic_action",
                                        "cower_action",
                                        "cower_incoming_action",
                                        "surrender_action",
                                        "fetal_position_action",
                                        "flee_action",
                                        "flee_building_action",
                                        "flee_to_defensive_cover_action",
                                        "take_defensive_cover_action",
                                        "fall_back_to_human_action"};

TEST(civilian_rows, each_reaction_and_flight_takes_its_row_with_the_rows_name_phases_and_states) {
  // The rows must be enabled before the registry is built, since the build decides which object
  // fills each slot. The end of the test undoes this in reverse order.
  ai_behaviour_rows_enable(true);
  ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
  for (const char* name : REACTION_CLASSES) {
    const int index = ai_action_row_find(name);
    ASSERT_GE(index, 0) << name;
    const ai_action_row& row = *ai_action_row_at(index);
    const ai_action* action = ai_actions().actions[index];
    EXPECT_TRUE(ai_behaviour_row_owned(name));
    // Compares pointers, not contents: asking for the row's action must give the very object that
    // the registry holds.
    EXPECT_EQ(action, ai_behaviour_row_construct(name)) << name << ": the class holds the row's slot";
    EXPECT_STREQ(action->display_name, row.display_name);
    // The mask leaves just the enter and exit bits, so other flags on the action do not disturb
    // the comparison with the row's phases.
    EXPECT_EQ(action->flags & (AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT), row.phases) << name;
    EXPECT_TRUE(ai_world_state_equal(action->preconditions, ai_action_row_preconditions(row))) << name;
    EXPECT_TRUE(ai_world_state_equal(action->effects, ai_action_row_effects(row))) << name;
  }
  // Counts the whole registry, so the reactions must have replaced entries in their own slots
  // without adding or dropping any.
  EXPECT_EQ(ai_actions().count, AI_ACTION_ROWS);
  ai_action_registry_release();
  ai_behaviour_rows_enable(false);
}

TEST(reaction_costs, dive_and_evade_costs_over_approach_records) {
  struct cases {
    bool will_hit;
    float time;
    bool civilian, heavy, cowers;
    int dive, evade;
  };
  // The last two numbers are the dive and evade costs, and -1 means that the action is refused. A
  // near hit costs 2000 against 2500, which favours the dive; a late hit on a civilian costs 10000
  // against 2500, which favours evading. A miss still leaves both possible, at 10000 and 8000.
  const cases rows[] = {
      {false, 0.5f, false, false, false, 10000, 8000},  // no hit: still a dive, and an evade
      {false, 3.0f, true, true, false, 10000, 8000},
      {true, 0.5f, false, false, false, 2000, 2500},
      {true, 1.5f, false, false, false, 2000, 2500},  // a soldier dives from a late projectile
      {true, 1.5f, true, false, false, 10000, 2500},  // a civilian does not for one after 1.0 s
      {true, 1.0f, true, false, false, 2000, 2500},   // ... but does at 1.0 s
      {true, 1.5f, false, true, false, 10000, 2500},  // a late heavy vehicle
      {true, 0.5f, false, true, false, 2000, 2500},
      {true, 0.5f, false, true, true, -1, -1},     // the always-cowering never dives or evades
      {false, 0.5f, false, true, true, -1, 8000},  // ... it evades a heavy vehicle that misses
  };
  for (const cases& c : rows) {
    // A new record for each case, so fields that a row does not name keep their defaults and
    // nothing carries over from the row before.
    danger_approach a;
    a.will_hit = c.will_hit;
    a.time = c.time;
    a.civilian = c.civilian;
    a.heavy_vehicle = c.heavy;
    a.cowers_from_heavy = c.cowers;
    EXPECT_EQ(dive_cost_rule(a), c.dive) << c.will_hit << " " << c.time << " " << c.civilian << " " << c.heavy;
    EXPECT_EQ(evade_cost_rule(a), c.evade) << c.will_hit << " " << c.time << " " << c.civilian << " " << c.heavy;
  }
}

TEST(reaction_costs, staying_down_needs_a_hit_passing_1_5_m_overhead_and_no_thrown_explosive) {
  const vector3 at{10.0f, 0.0f, 10.0f};
  struct cases {
    bool will_hit, thrown;
    vector3 reference;
    int cost;
  };
  // The NPC is at (10, 0, 10). The height must be at least 1.5 m, so 1.49 fails, and the
  // horizontal distance at most 1.5 m, so 1.51 fails. The diagonal rows show that the limit is a
  // circle and not a box: offsets of 1.06 and 1.06 give 1.499 m and pass, while 1.1 and 1.1 give
  // 1.556 m and fail. The last two rows have a good position and are refused for the miss and for
  // the thrown explosive.
  const cases rows[] = {
      {true, false, {10.0f, 1.5f, 10.0f}, STAY_DOWN_COST},
      {true, false, {10.0f, 1.49f, 10.0f}, -1},
      {true, false, {11.5f, 2.0f, 10.0f}, STAY_DOWN_COST},
      {true, false, {11.51f, 2.0f, 10.0f}, -1},
      {true, false, {11.06f, 2.0f, 11.06f}, STAY_DOWN_COST},
      {true, false, {11.1f, 2.0f, 11.1f}, -1},
      {false, false, {10.0f, 2.0f, 10.0f}, -1},
      {true, true, {10.0f, 2.0f, 10.0f}, -1},
  };
  for (const cases& c : rows)
    EXPECT_EQ(stay_down_cost_rule(c.will_hit, c.thrown, c.reference, at), c.cost)
        << c.reference.x << " " << c.reference.y << " " << c.reference.z << " " << c.thrown;
}

TEST(reaction_costs, a_burning_npc_rolls_unless_its_personality_panics) {
  // The second argument is the panicking personality. Being prone already outweighs it and gives
  // the fixed cost of 100.
  EXPECT_EQ(on_fire_roll_cost(true, true), 100) << "already prone";
  // Only the order of the two costs matters here, as the cheaper action is the one preferred;
  // their exact values may change.
  EXPECT_LT(on_fire_roll_cost(false, false), on_fire_panic_cost(false));
  EXPECT_GT(on_fire_roll_cost(false, true), on_fire_panic_cost(true));
}

TEST(sideways_escape, the_escape_leaves_the_path_on_the_npcs_side_or_runs_straight_from_a_flyer) {
  vector3 out;
  // Danger moving along +z at the origin, NPC on the +x side.
  ASSERT_TRUE(evade_sideways_direction({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 6.0f}, false, &out));
  EXPECT_NEAR(out.x, 1.0f, 1e-5f);
  EXPECT_NEAR(out.z, 0.0f, 1e-5f);
  ASSERT_TRUE(evade_sideways_direction({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, {-2.0f, 0.0f, 6.0f}, false, &out));
  EXPECT_NEAR(out.x, -1.0f, 1e-5f);
  // The NPC is exactly on the path and so has no side to escape to. In the flyer case the
  // direction runs from the danger to the NPC, which is +z here.
  ASSERT_TRUE(evade_sideways_direction({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 6.0f}, true, &out));
  EXPECT_NEAR(out.z, 1.0f, 1e-5f) << "straight away from a flying flyer";
  // The danger is falling straight down, so there is no horizontal path to step away from.
  EXPECT_FALSE(evade_sideways_direction({0.0f, -5.0f, 0.0f}, {}, {1.0f, 0.0f, 0.0f}, false, &out))
      << "no horizontal motion";
  // The NPC is 3 m above the danger, but horizontally they share one point, so neither side is the
  // nearer one. Height does not help.
  EXPECT_FALSE(evade_sideways_direction({0.0f, 0.0f, 5.0f}, {1.0f, 0.0f, 1.0f}, {1.0f, 3.0f, 1.0f}, false, &out))
      << "the danger stands on the NPC";
}

// Runs the registered actions directly on one civilian, without a planner choosing them. Tests
// therefore set the timers, flags and directions that a phase reads before they call it. The
// registry is built for each test and released again, so action pointers must not be kept beyond
// it.
class reaction_test : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    ai_behaviour_rows_enable(true);
    ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
    civilian_ = thinker({}, "civilian");
    ASSERT_NE(civilian_, nullptr);
    // A fixed seed makes the random durations the same on every run.
    random_seed(11);
  }
  void TearDown() override {
    ai_action_registry_release();
    ai_behaviour_rows_enable(false);
    armed_test::TearDown();
  }
  // The index is used unchecked, and the lookup gives a negative one for an unknown name, so pass
  // only names that have a row.
  static ai_action* action(const char* class_name) { return ai_actions().actions[ai_action_row_find(class_name)]; }
  npc_ai_info& info() { return *civilian_->ai_info; }
  npc* civilian_ = nullptr;
};

TEST_F(reaction_test, a_cowering_npc_stays_down_when_its_next_action_goes_on_with_the_flight) {
  struct cases {
    const char* next;
    bool skipped;
  };
  // The three actions that go on with the flight or move to cover keep the NPC down. Any other
  // action in the table, or none at all, lets it get up.
  const cases rows[] = {{"flee_action", true},          {"take_defensive_cover_action", true},
                        {"flee_building_action", true}, {"cower_action", false},
                        {"dive_action", false},         {nullptr, false}};
  for (const cases& c : rows)
    EXPECT_EQ(npc_end_cowering_skipped(civilian_, c.next ? action(c.next) : nullptr), c.skipped)
        << (c.next ? c.next : "none");
  // Set only after the table has been checked, because the flag overrides the next action and
  // would make every row come out as skipped.
  info().flee.flags |= AI_FLEE_KEEP_COWERING;
  EXPECT_TRUE(npc_end_cowering_skipped(civilian_, action("cower_action"))) << "the keep-cowering flag";
}

TEST_F(reaction_test, cowering_sets_the_flag_the_ragdoll_asks_and_its_exit_clears_it) {
  ai_action* cower = action("cower_action");
  ASSERT_EQ(cower->enter(civilian_, nullptr), AI_STATUS_DONE);
  EXPECT_TRUE(civilian_->cowering);
  EXPECT_TRUE(ai_npc_cowering(civilian_)) << "the ragdoll's question";
  EXPECT_EQ(cower->update(civilian_), AI_STATUS_RUNNING);
  // By the test above, flee_action is a case where ending the cower is skipped. The cowering flag
  // must still fall here, or the ragdoll would go on treating the NPC as cowering.
  ASSERT_EQ(cower->exit(civilian_, action("flee_action")), AI_STATUS_DONE);
  EXPECT_FALSE(civilian_->cowering);
}

TEST_F(reaction_test, the_fetal_position_holds_10000_ms_after_the_last_knock_down) {
  ai_action* fetal = action("fetal_position_action");
  ai_npc_flag_set(civilian_, AI_NF_FETAL, true);
  // A delay of 0 sets the time to the present moment, so the hold is counted from here.
  timestamp_set(civilian_->knock_down_time, 0);
  EXPECT_EQ(fetal->update(civilian_), AI_STATUS_RUNNING);
  awareness_testing::advance_ms(6000);
  timestamp_set(civilian_->knock_down_time, 0);  // knocked down again
  awareness_testing::advance_ms(9000);
  // 15000 ms have passed since the first knock-down but only 9000 since the second, so the hold
  // goes on. The next 1001 ms bring it to 10001, just past the limit.
  EXPECT_EQ(fetal->update(civilian_), AI_STATUS_RUNNING) << "10 s from the last knock-down";
  awareness_testing::advance_ms(1001);
  EXPECT_EQ(fetal->update(civilian_), AI_STATUS_DONE);
  // The update that ends the hold also clears the flag; no exit call was needed.
  EXPECT_FALSE(ai_npc_flag_get(civilian_, AI_NF_FETAL));
}

TEST_F(reaction_test, shaking_off_a_charge_ends_once_the_step_ran_longer_than_the_tweak) {
  ai_action* shake = action("run_around_panicked_action");
  // A tweak of 0 s is the edge case: the action still runs on its first update and ends 1 ms
  // later. With 2 s it runs at 2000 ms and ends at 2001, so the comparison is strictly longer
  // than.
  for (int32_t seconds : {0, 2}) {
    ai_tweaks_get().ai_removes_attached_projectile_time = seconds;
    // The action measures its time from the planner's step timer. No planner runs here, so the
    // test starts that timer itself.
    timestamp_set(info().planner.step_timer, 0);
    ASSERT_EQ(shake->enter(civilian_, nullptr), AI_STATUS_DONE);
    EXPECT_EQ(shake->update(civilian_), AI_STATUS_RUNNING) << seconds << " s: no time has passed";
    awareness_testing::advance_ms(seconds * 1000);
    EXPECT_EQ(shake->update(civilian_), AI_STATUS_RUNNING) << seconds << " s: exactly the time";
    awareness_testing::advance_ms(1);
    EXPECT_EQ(shake->update(civilian_), AI_STATUS_DONE) << seconds << " s";
    shake->exit(civilian_, nullptr);
    EXPECT_FALSE(civilian_->cowering);
  }
}

TEST_F(reaction_test, a_burning_npc_reacts_until_3_to_5_s_after_the_fire_then_gets_up_and_keeps_running) {
  // Both actions run on the same civilian. The second pass expects a step counter of 1 again after
  // the first ended at 2, so entering or leaving the action has to reset what the last one left
  // behind.
  for (const char* name : {"on_fire_roll_action", "on_fire_panic_action"}) {
    ai_action* a = action(name);
    ai_npc_flag_set(civilian_, AI_NF_ON_FIRE, true);
    ASSERT_EQ(a->enter(civilian_, nullptr), AI_STATUS_DONE);
    // Longer than the 5 s upper limit, which shows that the countdown does not begin while the NPC
    // is still on fire.
    awareness_testing::advance_ms(6000);
    EXPECT_EQ(a->update(civilian_), AI_STATUS_RUNNING) << name;
    ai_npc_flag_set(civilian_, AI_NF_ON_FIRE, false);
    // This first update without the flag starts the countdown. Its length is random, so the test
    // reads the time left instead of assuming one.
    EXPECT_EQ(a->update(civilian_), AI_STATUS_RUNNING) << name << ": the fire went out";
    const int32_t left = timestamp_time_left(info().combat.action_time);
    EXPECT_GE(left, 3000) << name;
    EXPECT_LE(left, 5000) << name;
    // Stops 1 ms before the end to pin down the change: the step counter is still 1 here and
    // becomes 2 on the next millisecond, together with standing up.
    awareness_testing::advance_ms(left - 1);
    EXPECT_EQ(a->update(civilian_), AI_STATUS_RUNNING);
    EXPECT_EQ(info().flee.step_counter, 1) << name << ": still burning on";
    awareness_testing::advance_ms(1);
    EXPECT_EQ(a->update(civilian_), AI_STATUS_RUNNING) << name << ": up, and the step keeps running";
    EXPECT_EQ(info().flee.step_counter, 2) << name;
    EXPECT_EQ(civilian_->crouch_state, 0) << name;
    // One more update after getting up still reports running, so the reaction does not finish by
    // itself at that point.
    EXPECT_EQ(a->update(civilian_), AI_STATUS_RUNNING);
    a->exit(civilian_, nullptr);
  }
}

TEST_F(reaction_test, the_dive_waits_until_the_npc_faces_within_15_degrees_of_its_escape) {
  ai_action* dive = action("dive_action");
  // A valid time here means that the dive has not started yet. The update is called without enter,
  // so the test sets it by hand.
  timestamp_set(info().combat.action_time, 0);
  civilian_->orientation = matrix33();
  // Cosines and sines of 20 and 10 degrees. The default orientation faces +z, so (sin, 0, cos) is
  // a unit direction turned by that angle. The limit of 15 degrees has a cosine of about 0.966:
  // 0.940 falls short of it and 0.985 passes.
  const float c20 = 0.9396926f, s20 = 0.3420201f, c10 = 0.9848078f, s10 = 0.1736482f;
  civilian_->move_direction = vector3{s20, 0.0f, c20};
  EXPECT_EQ(dive->update(civilian_), AI_STATUS_RUNNING);
  EXPECT_TRUE(timestamp_valid(info().combat.action_time)) << "20 degrees off: the dive waits";
  civilian_->move_direction = vector3{s10, 0.0f, c10};
  dive->update(civilian_);
  EXPECT_FALSE(timestamp_valid(info().combat.action_time)) << "10 degrees off: the dive starts";
  EXPECT_EQ(civilian_->crouch_state, 2) << "prone";
  dive->exit(civilian_, nullptr);
}

TEST_F(reaction_test, the_sideways_escape_fails_and_forgets_a_hazard_whose_object_is_gone) {
  npc* other = make_npc({5.0f, 0.0f, 5.0f}, "guard");
  ASSERT_NE(other, nullptr);
  ai_awareness* a = aw(civilian_);
  ai_awareness_entry* e =
      ai_awareness_new_entry(a, other->handle, AI_AW_HAZARD, OBJECT_TYPE_HUMAN, other->position, 1.0f, 0);
  ASSERT_NE(e, nullptr);
  // The hazard must be the current target as well as a known entry before the escape has something
  // to judge.
  ai_awareness_set_target(a, other->handle, AI_AW_HAZARD, -1, -1, -1);
  EXPECT_FALSE(ai_evade_hazard_sideways(civilian_)) << "a standing danger cannot be judged";
  // Failing to judge a danger is no reason to forget it: while the object exists, the entry stays.
  EXPECT_NE(ai_awareness_find_entry(a, other->handle, AI_AW_HAZARD), nullptr);
  ASSERT_TRUE(object_destroy(other, w_, false));
  // Destroying only queues the removal. The pending deletions must run before the object is really
  // gone and its handle leads nowhere.
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_FALSE(ai_evade_hazard_sideways(civilian_));
  EXPECT_EQ(ai_awareness_head(a, AI_AW_HAZARD), nullptr) << "the entry of the vanished danger is forgotten";
  // With no hazard left, the two actions that wait for an incoming danger must finish at once, or
  // the NPC would stay down for nothing.
  EXPECT_EQ(action("stay_down_action")->update(civilian_), AI_STATUS_DONE);
  EXPECT_EQ(action("cower_incoming_action")->update(civilian_), AI_STATUS_DONE);
}

TEST(thrown_explosives, nothing_but_a_projectile_is_a_thrown_explosive) {
  // Null must be accepted and answered with false, so callers may pass the result of a failed
  // lookup straight in.
  EXPECT_FALSE(projectile_is_thrown_explosive(nullptr));
}

}  // namespace
}  // namespace danger_reaction_cases
