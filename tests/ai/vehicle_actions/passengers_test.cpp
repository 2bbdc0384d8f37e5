// Carrying passengers: the wait until the player is clear of the vehicle's radius, the clear wait
// planned only for the linked driver, the drop-off that runs out of hops, the drop-off that
// finishes 5 s after its passengers are out and the 10 s spacing of drop-offs.
#include "ai/vehicle_actions/passengers.h"

#include <gtest/gtest.h>

#include "ai/civilian/vehicle_use.h"
#include "ai/planner/planner.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "characters/player.h"
#include "tests/ai/vehicle_actions/vehicle_scene.h"

namespace passengers_cases {
namespace {

using vehicle_scene::advance_ms;
using vehicle_scene::vehicle_scene_test;

// Each case starts with driver_ in seat 0 and passenger_ in seat 1 of one car, then calls
// base_cost, enter and update on a catalogue action directly, so the expected status comes from
// that action alone and not from a planner's choice. passengers_reset runs before and after a case
// so that one case cannot influence the next.
class passengers_test : public vehicle_scene_test {
 protected:
  void SetUp() override {
    vehicle_scene_test::SetUp();
    passengers_reset();
    driver_ = planner_owner();
    passenger_ = planner_owner({2.0f, 0.0f, 0.0f});
    v_ = car({0.0f, 0.0f, 0.0f});
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no case runs with a null
    // pointer.
    ASSERT_TRUE(driver_ && passenger_ && v_);
    // A box 2 m across and 4 m long: R = sqrt(1 + 4).
    v_->world_box.min = v_->position + vector3{-1.0f, 0.0f, -2.0f};
    v_->world_box.max = v_->position + vector3{1.0f, 1.5f, 2.0f};
    seat(v_, driver_, 0);
    seat(v_, passenger_, 1);
  }
  void TearDown() override {
    passengers_reset();
    vehicle_scene_test::TearDown();
  }
  // The registry hands out const actions, but enter and update are called on a mutable one, hence
  // the cast. The result is not checked here, and the cases dereference it at once.
  ai_action* row(const char* name) { return const_cast<ai_action*>(ai_row_action(name)); }
  npc* driver_ = nullptr;
  npc* passenger_ = nullptr;
  vehicle* v_ = nullptr;
};

TEST_F(passengers_test, a_driver_waiting_for_players_stays_parked_until_the_player_is_beyond_the_radius) {
  ai_action* clear = row("wait_passenger_clear_action");
  const ai_goal_context goal;
  EXPECT_EQ(clear->base_cost(driver_, goal), -1) << "not flagged";
  npc_vehicle_flag_set(driver_, VCF_WAITS_FOR_PLAYERS_CLEAR, true);
  // The passenger gets the same flag as the driver, so its cost of -1 below can only come from its
  // not being the linked driver.
  npc_vehicle_flag_set(passenger_, VCF_WAITS_FOR_PLAYERS_CLEAR, true);
  EXPECT_EQ(clear->base_cost(driver_, goal), PASSENGER_ACTION_COST);
  EXPECT_EQ(clear->base_cost(passenger_, goal), -1) << "a passenger is never the linked driver";
  const float r = vehicle_passenger_radius(v_);
  ASSERT_NEAR(r, 2.2360680f, 1e-4f);
  // local_player takes an offset from origin_, while the vehicle's position is a world position,
  // so origin_ is subtracted. The player stands 0.9 * 2.236 = 2.01 m away, inside the radius.
  player* p = local_player(v_->position + vector3{0.9f * r, 0.0f, 0.0f} - origin_);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(clear->update(driver_), AI_STATUS_RUNNING);
  // 1.05 * 2.236 = 2.35 m is just outside. This writes the world position directly, so origin_
  // plays no part.
  p->position = v_->position + vector3{0.0f, 0.0f, 1.05f * r};
  EXPECT_EQ(clear->update(driver_), AI_STATUS_DONE);
  EXPECT_FALSE(npc_vehicle_flag(driver_, VCF_WAITS_FOR_PLAYERS_CLEAR)) << "the flags are cleared when it is done";
  v_->driver_handle = OBJECT_HANDLE_NONE;
  // The finished wait cleared the flag, so it is raised again. Otherwise -1 would be returned for
  // the missing flag and the released driver link would go untested.
  npc_vehicle_flag_set(driver_, VCF_WAITS_FOR_PLAYERS_CLEAR, true);
  EXPECT_EQ(clear->base_cost(driver_, goal), -1) << "the driver link released";
}

TEST_F(passengers_test, a_driver_waiting_for_walkers_stays_parked_while_anyone_on_foot_is_within_the_radius) {
  ai_action* clear = row("wait_passenger_clear_action");
  const float r = vehicle_passenger_radius(v_);
  npc* walker = thinker(v_->position + vector3{0.0f, 0.0f, 0.9f * r} - origin_);
  ASSERT_NE(walker, nullptr);
  // x and z of a row are multiples of the radius, while y is in metres. The second row still has
  // to wait although the walker is 5 m up, so height does not count towards the distance.
  struct step {
    const char* name;
    vector3 at;
    bool dead;
    int status;
  } steps[] = {
      {"a walker 0.9 R away", {0.0f, 0.0f, 0.9f}, false, AI_STATUS_RUNNING},
      {"a walker 0.9 R away, 5 m higher", {0.9f, 5.0f, 0.0f}, false, AI_STATUS_RUNNING},
      {"a dead walker 0.9 R away", {0.0f, 0.0f, 0.9f}, true, AI_STATUS_DONE},
      {"a walker 1.1 R away", {0.0f, 0.0f, 1.1f}, false, AI_STATUS_DONE},
  };
  for (const step& s : steps) {
    // Raised for every row because a wait that finishes, as in the third row, takes the flag down.
    npc_vehicle_flag_set(driver_, VCF_WAITS_FOR_WALKERS_CLEAR, true);
    walker->position = v_->position + vector3{s.at.x * r, s.at.y, s.at.z * r};
    // The box is stored apart from the position and has to be moved with it, or the two would
    // disagree about where the walker stands.
    walker->world_box.min = walker->position + vector3{-0.3f, 0.0f, -0.3f};
    walker->world_box.max = walker->position + vector3{0.3f, 1.8f, 0.3f};
    walker->hit_points = s.dead ? 0.0f : 100.0f;
    EXPECT_EQ(clear->update(driver_), s.status) << s.name;
  }
  EXPECT_FALSE(npc_vehicle_flag(driver_, VCF_WAITS_FOR_WALKERS_CLEAR));
}

TEST_F(passengers_test, a_drop_off_that_runs_out_of_its_ten_hops_fails_and_rests_for_5_s) {
  // A passenger that gets out slowly still has to leave; no mesh gives a point to hop to.
  npc_vehicle_flag_set(passenger_, VCF_SLOW_EXIT, true);
  ai_action* drop = row("drop_off_passengers_action");
  ASSERT_EQ(drop->enter(driver_, nullptr), AI_STATUS_DONE);
  // Each update uses up one hop and counts it in step_word_b, so updates 1 to 10 keep running and
  // the next one fails.
  for (int i = 1; i <= DROP_OFF_MAX_HOPS; ++i) {
    EXPECT_EQ(drop->update(driver_), AI_STATUS_RUNNING) << i;
    EXPECT_EQ(driver_->ai_info->vehicle_task.step_word_b, i);
  }
  ai_planner_state& p = driver_->ai_info->planner;
  // Checked before the failing update, to show that the suspension comes from the failure and not
  // from the hops.
  EXPECT_FALSE(ai_planner_action_suspended(&p, drop));
  EXPECT_EQ(drop->update(driver_), AI_STATUS_FAILED) << "the 11th hop";
  EXPECT_TRUE(ai_planner_action_suspended(&p, drop));
  // 4.9 s and then 5.1 s after the failure bracket the 5 s rest.
  advance_ms(4900);
  EXPECT_TRUE(ai_planner_action_suspended(&p, drop));
  advance_ms(200);
  EXPECT_FALSE(ai_planner_action_suspended(&p, drop));
  // A new step starts counting afresh.
  ASSERT_EQ(drop->enter(driver_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(driver_->ai_info->vehicle_task.step_word_b, 0);
}

TEST_F(passengers_test, a_drop_off_finishes_5_s_after_its_passengers_are_out_and_the_next_waits_10_s) {
  ai_action* drop = row("drop_off_passengers_action");
  const ai_goal_context goal;
  EXPECT_EQ(drop->base_cost(driver_, goal), PASSENGER_ACTION_COST);
  EXPECT_EQ(drop->base_cost(passenger_, goal), -1) << "the driver seat is taken";
  ASSERT_EQ(drop->enter(driver_, nullptr), AI_STATUS_DONE);
  // Someone is getting out: the vehicle stands and waits.
  v_->interaction.occupants[1].role = OCCUPANT_LEAVING;
  EXPECT_EQ(drop->update(driver_), AI_STATUS_RUNNING);
  // 6 s is longer than the 5 s wait, so still running here shows that the wait does not elapse
  // while somebody is leaving.
  advance_ms(6000);
  EXPECT_EQ(drop->update(driver_), AI_STATUS_RUNNING);
  // An empty occupant record means the passenger is out. The clock has not moved since the last
  // update, so the 5 s count from this moment: running at 4.9 s, done at 5.1 s.
  v_->interaction.occupants[1] = vehicle_occupant{};
  EXPECT_EQ(drop->update(driver_), AI_STATUS_RUNNING);
  advance_ms(4900);
  EXPECT_EQ(drop->update(driver_), AI_STATUS_RUNNING);
  advance_ms(200);
  EXPECT_EQ(drop->update(driver_), AI_STATUS_DONE);
  // The mark stands 10 s after the last finished moment: another drop-off waits for it.
  EXPECT_EQ(drop->base_cost(driver_, goal), -1);
  advance_ms(9900);
  EXPECT_EQ(drop->base_cost(driver_, goal), -1);
  advance_ms(200);
  EXPECT_EQ(drop->base_cost(driver_, goal), PASSENGER_ACTION_COST);
}

TEST_F(passengers_test, a_waiting_driver_keeps_running_while_seated_and_fails_once_it_is_not) {
  ai_action* wait = row("wait_for_passengers_action");
  EXPECT_EQ(wait->enter(driver_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(wait->update(driver_), AI_STATUS_RUNNING);
  // Only the movement state changes and the seat record stays as it was, so the failure follows
  // from the state.
  driver_->movement_state = HUMAN_ACTION_STATE_BOARDING;
  EXPECT_EQ(wait->update(driver_), AI_STATUS_FAILED);
}

}  // namespace
}  // namespace passengers_cases
