// The ambient army event actions in the bed: who gets the drive-by, the harassing car's charge,
// shout and retreat to cruising, and the dumped civilian's ride, dump and death (also when the dump
// is cut short by another action).
#include "ai/civilian/amb_viz_actions.h"
#include "ai/population/navpoint_regions.h"
#include "tests/ai/population/pedestrian_navpoint.h"

#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "tests/ai/civilian/amb_viz_bed.h"

namespace {

using namespace amb_viz_testing;

// Starts a real event through the spawner, then puts hand-made people into its squad and car. The
// action objects are members of the fixture and are called directly, so no planner decides which
// of them runs.
class amb_viz_actions_test : public amb_viz_bed {
 protected:
  amb_viz_drive_by_action drive_by_;
  amb_viz_harass_player_action harass_;
  amb_viz_fly_by_action fly_by_;
  amb_viz_civ_be_dumped_action dumped_action_;
  // An NPC of the squad seated in its car at `key`.
  npc* crew(object_squad* s, int key, int team = 1) {
    // The car's position is in world space while thinker takes an offset from the bed's origin,
    // hence the subtraction.
    npc* n = thinker(vehicle_from_handle(s->vehicle)->position - origin_);
    if (!n) return nullptr;
    n->team = team;
    // Membership is kept on both sides, in the NPC and in the squad's list, and both have to be
    // set.
    n->ai_info->squad = s->handle;
    squad_add_member(s, n->handle);
    seat(vehicle_from_handle(s->vehicle), n, key);
    return n;
  }
  // A failed ASSERT in here leaves only this function, not the case that called it. The road comes
  // first because a ground event does not start without one near the player.
  void start(int32_t kind) {
    ASSERT_NE(road_through_player(), nullptr);
    elapse_cooldowns();
    if (kind == AMB_VIZ_DUMP_CIVILIAN) {
      // The dump alone needs more: a district with flag 0x2 and a pedestrian region near the
      // player.
      const uint32_t district = 0x3210;
      ASSERT_TRUE(district_stand_in_add(district, "square", true));
      district_record(district)->flags |= 0x2;
      ASSERT_NE(pedestrian_network_make(w_, zone_, origin_ + vector3{7, 0, 7}, origin_), nullptr);
    }
    ASSERT_TRUE(amb_viz_try_start(kind)) << thread_scratch_text();
  }
  // Writes the positions directly. The people in the car are moved too, since they would otherwise
  // stay at the old place and a distance taken from them would differ from the car's.
  static void move_car(object_squad* s, const vector3& at) {
    vehicle* v = vehicle_from_handle(s->vehicle);
    v->position = at;
    // A seat whose handle gives no human is passed over.
    for (const vehicle_occupant& o : v->interaction.occupants)
      if (human* h = human_from_handle(o.human)) h->position = at;
  }
  ai_goal_context goal_{};
};

TEST_F(amb_viz_actions_test, only_the_driver_of_a_drive_by_car_gets_the_drive_by) {
  start(AMB_VIZ_DRIVE_BY);
  object_squad* s = squad_a();
  npc* driver = crew(s, 0);
  npc* rider = crew(s, 1);
  npc* outsider = thinker({5, 0, 0});
  ASSERT_TRUE(driver && rider && outsider);
  ai_action* drive_by = &drive_by_;
  struct who {
    const char* name;
    npc* n;
    int cost;
  } cases[] = {{"driver", driver, 100}, {"passenger", rider, -1}, {"no member", outsider, -1}};
  for (const who& c : cases) EXPECT_EQ(drive_by->base_cost(c.n, goal_), c.cost) << c.name;
  // The driver is the right man, but the running event is a drive-by, so the actions of the other
  // kinds must refuse him.
  EXPECT_EQ(harass_.base_cost(driver, goal_), -1) << "another kind's action";
  EXPECT_EQ(fly_by_.base_cost(driver, goal_), -1);
}

TEST_F(amb_viz_actions_test, a_harass_car_within_15_m_shouts_once_and_its_squad_notices_the_player) {
  start(AMB_VIZ_HARASS_PLAYER);
  object_squad* s = squad_a();
  npc* driver = crew(s, 0);
  npc* rider = crew(s, 1);
  ASSERT_TRUE(driver && rider);
  ai_action* harass = &harass_;
  EXPECT_EQ(harass->base_cost(driver, goal_), 100);
  // 14 m is just inside the 15 m. One update is enough to shout and finish.
  move_car(s, player_->position + vector3{0.0f, 0.0f, 14.0f});
  EXPECT_EQ(harass->update(driver), AI_STATUS_DONE);
  // Only the driver was updated, yet the rider must know the player as an enemy as well.
  for (npc* n : {driver, rider})
    EXPECT_NE(ai_awareness_find_object(&n->ai_info->awareness, player_, AI_AW_ENEMY_EXISTS), nullptr);
  EXPECT_EQ(driver->ai_info->amb_viz.brake_distance, AMB_VIZ_BRAKE_DISTANCE);
}

TEST_F(amb_viz_actions_test, a_harass_car_that_fails_while_charging_goes_back_to_cruising) {
  start(AMB_VIZ_HARASS_PLAYER);
  object_squad* s = squad_a();
  npc* driver = crew(s, 0);
  ASSERT_NE(driver, nullptr);
  ai_action* harass = &harass_;
  move_car(s, player_->position + vector3{0.0f, 0.0f, 30.0f});
  // The charge is set by hand, at 30 m, where the car is too far away to shout and finish.
  driver->ai_info->amb_viz.state = AMB_VIZ_HARASS_CHARGING;
  // The bed has no navigation mesh: the straight drive at the player fails once its replanning
  // has failed twice.
  int result = AI_STATUS_RUNNING;
  // 40 rounds of 500 ms bound the wait to 20 s. If the drive never fails, the loop still ends and
  // the check below reports it.
  for (int i = 0; i < 40 && result == AI_STATUS_RUNNING; ++i) {
    advance_ms(500);
    result = harass->update(driver);
  }
  EXPECT_EQ(result, AI_STATUS_FAILED);
  EXPECT_EQ(driver->ai_info->amb_viz.state, AMB_VIZ_HARASS_DONE);
  EXPECT_TRUE(timestamp_valid(vehicle_from_handle(s->vehicle)->ai_drive.action_timer));
  harass->update(driver);
  EXPECT_EQ(driver->ai_info->amb_viz.state, AMB_VIZ_HARASS_DONE) << "no second charge: it cruises";
}

// Adds a running dump event with a driver in the army car and a civilian of the second squad, who
// is not seated yet.
class amb_viz_dump_test : public amb_viz_actions_test {
 protected:
  void SetUp() override {
    amb_viz_actions_test::SetUp();
    start(AMB_VIZ_DUMP_CIVILIAN);
    army_ = squad_a();
    // Checked here because a failed start would not have stopped this SetUp.
    ASSERT_NE(army_, nullptr);
    driver_ = crew(army_, 0);
    civilian_ = thinker(vehicle_from_handle(army_->vehicle)->position - origin_);
    ASSERT_TRUE(driver_ && civilian_);
    civilian_->team = 2;
    civilian_->ai_info->squad = amb_viz_event_get().squad_b;
    dumped_ = &dumped_action_;
  }
  object_squad* army_ = nullptr;
  npc* driver_ = nullptr;
  npc* civilian_ = nullptr;
  ai_action* dumped_ = nullptr;
};

TEST_F(amb_viz_dump_test, the_civilian_rides_and_is_thrown_out_near_the_player_and_dies_1000_ms_later) {
  ASSERT_EQ(dumped_->enter(civilian_, nullptr), AI_STATUS_DONE);
  // Entering does not put him in the car at once, so the case seats him beside the driver itself.
  seat(vehicle_from_handle(army_->vehicle), civilian_, 1);
  EXPECT_EQ(dumped_->update(civilian_), AI_STATUS_RUNNING);
  EXPECT_EQ(civilian_->ai_info->amb_viz.state, AMB_VIZ_CIV_RIDING) << "far from the player";
  EXPECT_FALSE(civilian_->ai_info->amb_viz.dump_pending);
  move_car(army_, player_->position + vector3{0.0f, 0.0f, 20.0f});
  EXPECT_EQ(dumped_->update(civilian_), AI_STATUS_RUNNING);
  EXPECT_TRUE(civilian_->ai_info->amb_viz.dump_pending);
  EXPECT_EQ(civilian_->ai_info->amb_viz.state, AMB_VIZ_CIV_THROWN_OUT) << "the standing car lets him out";
  EXPECT_TRUE(civilian_->ai_info->amb_viz.hit_rule_override);
  // This further update after the throw starts the death timer, so the 1000 ms count from here.
  dumped_->update(civilian_);
  EXPECT_TRUE(timestamp_valid(civilian_->ai_info->amb_viz.timer));
  // One millisecond short of the time he lives, and at exactly the full time he dies.
  advance_ms(AMB_VIZ_DUMP_DEATH_MS - 1);
  dumped_->update(civilian_);
  EXPECT_FALSE(civilian_->is_dead());
  advance_ms(1);
  dumped_->update(civilian_);
  EXPECT_TRUE(civilian_->is_dead());
  EXPECT_FALSE(civilian_->ai_info->amb_viz.hit_rule_override);
}

TEST_F(amb_viz_dump_test, a_dump_cut_short_by_another_action_kills_the_civilian_all_the_same) {
  ASSERT_EQ(dumped_->enter(civilian_, nullptr), AI_STATUS_DONE);
  seat(vehicle_from_handle(army_->vehicle), civilian_, 1);
  move_car(army_, player_->position + vector3{0.0f, 0.0f, 20.0f});
  dumped_->update(civilian_);
  ASSERT_EQ(civilian_->ai_info->amb_viz.state, AMB_VIZ_CIV_THROWN_OUT);
  // No time has passed since the throw, so his death must come from the exit itself.
  EXPECT_EQ(dumped_->exit(civilian_, &drive_by_), AI_STATUS_DONE);
  EXPECT_TRUE(civilian_->is_dead());
}

TEST_F(amb_viz_dump_test, a_riding_civilian_is_not_killed_by_leaving_the_action) {
  ASSERT_EQ(dumped_->enter(civilian_, nullptr), AI_STATUS_DONE);
  seat(vehicle_from_handle(army_->vehicle), civilian_, 1);
  dumped_->update(civilian_);
  // The same exit as in the case above, but he has not been thrown out yet, so he lives.
  EXPECT_EQ(dumped_->exit(civilian_, &drive_by_), AI_STATUS_DONE);
  EXPECT_FALSE(civilian_->is_dead());
}

TEST_F(amb_viz_dump_test, a_civilian_who_finds_no_army_car_gives_up_after_2000_ms) {
  // Without a squad he has no army car to find. Entering then reports running and is called again
  // until it fails, at exactly 2000 ms.
  civilian_->ai_info->squad = OBJECT_HANDLE_NONE;
  EXPECT_EQ(dumped_->enter(civilian_, nullptr), AI_STATUS_RUNNING);
  advance_ms(AMB_VIZ_BOARD_WAIT_MS - 1);
  EXPECT_EQ(dumped_->enter(civilian_, nullptr), AI_STATUS_RUNNING);
  advance_ms(1);
  EXPECT_EQ(dumped_->enter(civilian_, nullptr), AI_STATUS_FAILED);
}

}  // namespace
