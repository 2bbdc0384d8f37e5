// Grenades and bombs: the world's throw pacing after a throw, the retry of a failed first solve,
// who and where a grenade may be thrown at, the bomb's friendly-building refusal and its walk
// cost, the two rules, and the registry rows the classes hold.

#include <gtest/gtest.h>

#include "ai/combat/grenade_actions.h"
#include "ai/combat/grenade_solver.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/target_acquisition.h"
#include "ai/planner/world_state.h"
#include "base/timestamp.h"
#include "tests/ai/combat/grenade_scene.h"

namespace grenade_action_cases {
namespace {

using behaviour_bed::grenade_scene;
using awareness_testing::advance_ms;

// Fixture for grenades and bombs on top of the shared grenade scene, which supplies the soldier,
// the target and the carried explosive.
class grenade_actions_test : public grenade_scene {
 protected:
  ai_goal_context fight() {
    ai_goal_context g = ai_goal_context_init(ai_goal_of_class("kill_enemy_goal"));
    g.target = target_;
    return g;
  }
  // A timer that was never set is not valid and one that ran out has elapsed, so both checks are
  // needed to tell a running timer from either.
  bool running(const timestamp& t) { return timestamp_valid(t) && !timestamp_elapsed(t); }
};

// Two timers follow a throw: a shared one of 10 s that stops everybody, and a personal one of 15 s
// for the thrower alone.
TEST_F(grenade_actions_test, after_a_grenade_nobody_throws_for_10_s_and_the_thrower_not_for_15_s) {
  npc* comrade = make_npc({3.0f, 0.0f, 0.0f}, "guard");
  ASSERT_NE(comrade, nullptr);
  comrade->team = TEAM_VIZ;
  ASSERT_TRUE(can_throw_grenade_at(soldier_, fight()));
  vector3 thrown;
  ASSERT_EQ(throw_grenade(soldier_, true, &thrown), AI_STATUS_DONE);
  EXPECT_GT(vector3_length(thrown), 0.0f);
  // Just 10 ms before the shared timer ends, the comrade is still refused although he has thrown
  // nothing himself.
  advance_ms(9990);
  EXPECT_TRUE(running(throw_pacing_get().grenade_timer));
  EXPECT_EQ(usable_explosive(comrade, target_, WEAPON_CLASS_THROWN_GRENADE), nullptr);
  EXPECT_EQ(throw_grenade(comrade, true, nullptr), AI_STATUS_FAILED);
  // Now 14.99 s after the throw. The shared 10 s are over, so what still holds the soldier back is
  // his own timer.
  advance_ms(5000);
  EXPECT_TRUE(running(soldier_->ai_info->throw_state.personal_throw_timer)) << "15 s for the thrower";
  EXPECT_EQ(usable_explosive(soldier_, target_, WEAPON_CLASS_THROWN_GRENADE), nullptr);
  // Brings the total to 30.09 s, past both timers, and the same grenade is usable again.
  advance_ms(15100);
  EXPECT_NE(usable_explosive(soldier_, target_, WEAPON_CLASS_THROWN_GRENADE), nullptr) << "30 s later";
}

TEST_F(grenade_actions_test, a_failed_first_solve_retries_once_on_the_next_enter_then_sets_the_grenade_timer) {
  start_planner();
  // The solver's limit is 0.9 x 45 = 40.5 m. At 42 m the step can be planned but no throw can be
  // solved, which produces the failure this test needs.
  place_target(42.0f);  // within the fuse range of 45 but beyond the solver's 0.9 x 45
  const ai_action* direct = action_named("attack_grenade_direct_action");
  ASSERT_NE(direct, nullptr);
  ASSERT_TRUE(adopt(soldier_, {direct}));
  run(soldier_, 1);
  // The timer must still be unset here, because a single failed solve leaves the step running and
  // holds nobody back.
  EXPECT_FALSE(timestamp_valid(throw_pacing_get().grenade_timer)) << "the first failure waits for a retry";
  run(soldier_, 1);
  const auto phases = phases_of(soldier_, "attack grenade direct");
  // One entry per enter: the first stays running to be tried again, the second fails and ends the
  // step.
  ASSERT_EQ(phases.size(), 2u);
  EXPECT_EQ(phases[0].status, AI_STATUS_RUNNING);
  EXPECT_EQ(phases[1].status, AI_STATUS_FAILED);
  EXPECT_TRUE(running(throw_pacing_get().grenade_timer)) << "the second failure backs everyone off";
}

TEST_F(grenade_actions_test, who_and_where_a_grenade_may_be_thrown_at) {
  struct row {
    // Each row places the target relative to the soldier, ahead and up in metres, so a negative
    // value for ahead is behind him. Pairs such as 4.5 and 4.4 show that the limits themselves are
    // still allowed.
    const char* what;
    float ahead, up;
    int team;
    bool valid;
  };
  const row rows[] = {
      {"exactly at the knock-down radius", 4.5f, 0.0f, TEAM_KORID, true},
      {"inside the knock-down radius", 4.4f, 0.0f, TEAM_KORID, false},
      {"exactly at the fuse range", 45.0f, 0.0f, TEAM_KORID, true},
      {"beyond the fuse range", 45.1f, 0.0f, TEAM_KORID, false},
      {"5 m above", 20.0f, 5.0f, TEAM_KORID, true},
      {"5.01 m above", 20.0f, 5.01f, TEAM_KORID, false},
      {"behind him", -20.0f, 0.0f, TEAM_KORID, false},
      {"a civilian", 20.0f, 0.0f, TEAM_CIVILIAN, false},
      {"a civilian close by", 6.0f, 0.0f, TEAM_CIVILIAN, false},
  };
  for (const row& r : rows) {
    place_target(r.ahead, r.up);
    target_->team = r.team;
    EXPECT_EQ(can_throw_grenade_at(soldier_, fight()), r.valid) << r.what;
  }
  // The loop ends with a civilian close by, so a valid enemy is set up again before the flag and
  // the row are tested.
  place_target(20.0f);
  target_->team = TEAM_KORID;
  soldier_->ai_marks.flags |= HUMAN_AI_NO_EXPLOSIVES;
  EXPECT_FALSE(can_throw_grenade_at(soldier_, fight())) << "the no-explosives flag";
  // Cleared again so that the next refusal can come only from the missing explosion.
  soldier_->ai_marks.flags &= ~HUMAN_AI_NO_EXPLOSIVES;
  grenade_row_.explosion = nullptr;
  EXPECT_FALSE(can_throw_grenade_at(soldier_, fight())) << "a row without explosion";
  vector3 v;
  // The solver refuses such a row too, not just the check that comes before it.
  EXPECT_FALSE(grenade_throw_solve(soldier_, grenade_, target_, THROW_MODE_TARGET, false, &v, nullptr));
}

TEST_F(grenade_actions_test, grenade_kills_enemy_when_the_target_runs_away_or_stands_in_company) {
  const ai_action* rule = action_named("grenade_kills_enemy_rule");
  start_planner();
  rule = action_named("grenade_kills_enemy_rule");
  ASSERT_NE(rule, nullptr);
  ai_action* r = const_cast<ai_action*>(rule);
  EXPECT_EQ(r->base_cost(soldier_, fight()), -1) << "alone and standing";
  // The track: 2 s ago 16 m ahead, now 20 m (2 m/s away), then 26 m (10 m in 3 s).
  ai_awareness* a = aw(soldier_);
  // The track belongs to one target, so its handle has to be set before positions are recorded for
  // it.
  a->track_handle = target_->handle;
  place_target(16.0f);
  ai_track_record(a, target_, false);
  advance_ms(2000);
  place_target(20.0f);
  ai_track_record(a, target_, false);
  // The first two samples give (20 - 16) / 2 = 2 m/s, below the limit of 3.
  EXPECT_EQ(r->base_cost(soldier_, fight()), -1) << "2 m/s away is not running";
  advance_ms(1000);
  place_target(26.0f);
  ai_track_record(a, target_, false);
  // Over the whole track it is (26 - 16) / 3 = 3.3 m/s, which passes the limit.
  EXPECT_EQ(r->base_cost(soldier_, fight()), EXPLOSIVE_RULE_COST) << "running away at more than 3 m/s";
  // Emptying the track takes away the running reason while the target stays where it is, so the
  // later positive cost can come only from the company.
  a->track_count = 0;
  EXPECT_EQ(r->base_cost(soldier_, fight()), -1);
  npc* companion = make_npc({0.0f, 0.0f, 28.0f}, "guard");
  ASSERT_NE(companion, nullptr);
  ASSERT_NE(know(soldier_, companion, AI_AW_ENEMY_LOCATION), nullptr);
  EXPECT_EQ(r->base_cost(soldier_, fight()), EXPLOSIVE_RULE_COST) << "another human 4 m from it";
  soldier_->ai_marks.flags |= HUMAN_AI_NO_EXPLOSIVES;
  EXPECT_EQ(r->base_cost(soldier_, fight()), -1);
}

// The thrower who claimed last may go on throwing, while another has to wait until the turn timer
// ends after 20 s.
TEST_F(grenade_actions_test, pacing_claims_follow_the_last_thrower_and_the_turn_timer) {
  npc* comrade = make_npc({3.0f, 0.0f, 0.0f}, "guard");
  ASSERT_NE(comrade, nullptr);
  ASSERT_TRUE(may_throw_now(soldier_));
  // With false the claim takes the turn but leaves the shared grenade timer unset; with true, as
  // further down, it starts that timer too.
  ASSERT_TRUE(claim_throw(soldier_, false));
  EXPECT_TRUE(may_throw_now(soldier_)) << "the last thrower keeps the turn";
  EXPECT_FALSE(may_throw_now(comrade));
  EXPECT_FALSE(claim_throw(comrade, true));
  EXPECT_FALSE(timestamp_valid(throw_pacing_get().grenade_timer)) << "a refused claim changes nothing";
  // One millisecond past the 20 s turn, so the claim refused before is now granted to the comrade.
  advance_ms(20001);
  EXPECT_TRUE(claim_throw(comrade, true));
  EXPECT_TRUE(running(throw_pacing_get().grenade_timer));
  EXPECT_FALSE(may_throw_now(comrade)) << "its own timer now runs";
}

TEST_F(grenade_actions_test, a_bomb_is_not_planned_near_a_friendly_building_and_its_walk_costs_by_distance) {
  start_planner();
  carry(&bomb_row_);
  ai_action* place = const_cast<ai_action*>(action_named("place_bomb_action"));
  ai_action* walk = const_cast<ai_action*>(action_named("goto_enemy_to_place_bomb_action"));
  ASSERT_TRUE(place && walk);
  ai_step_context step;
  ai_world_state needed;
  const ai_goal_context goal = fight();
  // Priced before there is any building, to show that the bomb can be planned here and that the
  // later -1 is due to the house.
  ASSERT_EQ(place->plan_cost(step, needed, soldier_, goal, nullptr), BOMB_PLACE_COST);
  EXPECT_EQ(step.objects[0], grenade_->handle);
  // A VIZ building whose box reaches within 8 m (the crumble radius) of the last known position.
  npc* house = make_npc({0.0f, 0.0f, 27.5f}, "guard");
  ASSERT_NE(house, nullptr);
  house->team = TEAM_VIZ;
  // The body is an ordinary character; it is this awareness entry of the building kind that makes
  // the planner treat it as one.
  ASSERT_NE(ai_awareness_new_entry(aw(soldier_), house->handle, AI_AW_BUILDING, house->type, house->position, 1.0f, 0),
            nullptr);
  EXPECT_EQ(place->plan_cost(step, needed, soldier_, goal, nullptr), -1) << "a friendly building 7.5 m away";
  // Only the team changes, so the cost returning shows that the side of the building decides and
  // not its distance.
  house->team = TEAM_KORID;
  EXPECT_EQ(place->plan_cost(step, needed, soldier_, goal, nullptr), BOMB_PLACE_COST) << "an enemy building";
  ai_plan_node next;
  // The walk is priced with the step that follows it, and that step carries the bomb's handle in
  // its first object slot.
  next.step.objects[0] = grenade_->handle;
  // 0.8 x 4.5 = 3.6 m: in position; up to 20 m: a walk; farther: not applicable.
  const struct {
    float ahead;
    int cost;
  } walks[] = {{3.5f, 0}, {20.0f, BOMB_WALK_COST}, {20.5f, -1}};
  for (const auto& w : walks) {
    place_target(w.ahead);
    EXPECT_EQ(walk->plan_cost(step, needed, soldier_, goal, &next), w.cost) << w.ahead;
  }
}

}  // namespace
}  // namespace grenade_action_cases
