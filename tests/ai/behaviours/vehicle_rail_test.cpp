// The vehicle rail's rules: who plans to enter the rail vehicle (and from where), the driver's wait
// in it before the rail's drive stage and the drive once it comes, and the two chase rewrites that
// only ever plan.
#include "ai/behaviours/vehicle_rail.h"

#include <gtest/gtest.h>

#include "ai/planner/world_state.h"
#include "services/activity_services.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/goal_scene_fixture.h"
#include "world/level_objects/patrol.h"

namespace {

using goal_scene::advance_ms;

// Plans and runs the rail's actions for one character, with the activity services replaced by
// lambdas that capture nothing and read two globals. A test therefore moves the rail to another
// stage just by writing g_stage. SetUp builds the rail vehicle, a second car, the driver and a
// patrol, and ties them together through the goal and the driver's duty. The tests then change a
// seat, the destination, the player's vehicle or the stage, and ask again what a plan costs and
// which facts it needs first.
object_handle g_rail = OBJECT_HANDLE_NONE;
int g_stage = 0;

class vehicle_rail_test : public goal_scene::goal_scene_test {
 protected:
  void SetUp() override {
    ASSERT_NE(bare_vehicle_testing::bare_car_class(), 0u) << thread_scratch_text();
    goal_scene_test::SetUp();
    seats_.seat_count = 4;
    info_.vehicle_interaction = &seats_;
    info_.default_team = -1;
    info_.max_hitpoints = 1000;
    info_.abandon_hitpoints = -1;
    rail_ = bare_vehicle_testing::bare_car_create(w_, zone_, at({0, 0, 5}), &info_);
    other_ = bare_vehicle_testing::bare_car_create(w_, zone_, at({20, 0, 5}), &info_);
    driver_ = guy();
    ASSERT_TRUE(rail_ && other_ && driver_);
    // Both globals outlive a test, and the wait test leaves the stage at VRAIL_DRIVE_STAGE, so
    // they are set again for each test.
    g_rail = rail_->handle;
    g_stage = 0;
    activity_services_get().vrail_running = [] { return true; };
    activity_services_get().vrail_state = [] { return g_stage; };
    activity_services_get().vrail_vehicle_handle = [](object_handle* out) {
      *out = g_rail;
      return true;
    };
    prop_block block;
    const vector3 p = at({0, 0, 40});
    const float xyz[3] = {p.x, p.y, p.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    const uint32_t start = OBJECT_HANDLE_NONE;
    prop_block_set_value(&block, pk_patrol_start.hash, &start, sizeof start);
    patrol_ = object_create(w_, object_type_id("object_patrol"), &block, zone_, OBJECT_HANDLE_NONE);
    ASSERT_NE(patrol_, nullptr) << thread_scratch_text();
    goal_ = ai_goal_context_init(nullptr);
    goal_.patrol = patrol_;
    goal_.destination = rail_->position;
    driver_->ai_info->duty.patrol = patrol_->handle;
  }
  // Plans for driver_ against goal_ as it stands at the call and returns the cost, -1 for no plan.
  // The needed facts are cleared first, so none from an earlier call can show up in the next
  // check.
  int cost(ai_action& a, ai_world_state* needed) {
    ai_step_context step{};
    *needed = ai_world_state{};
    return a.plan_cost(step, *needed, driver_, goal_, nullptr);
  }

  static void seat(human* h, ::vehicle* v, int seat_key) { bare_vehicle_testing::bare_car_seat(v, h, seat_key); }
  // Nobody sits in the car any more.
  static void empty(::vehicle* v) {
    // The occupants' own vehicle_handle stays as it was; a caller who wants someone on foot has to
    // clear that as well.
    for (vehicle_occupant& o : v->interaction.occupants) o = vehicle_occupant{};
    v->interaction.occupant_count = 0;
    v->driver_handle = OBJECT_HANDLE_NONE;
  }

  vehicle_info info_;
  vehicle_interaction_info seats_{};
  ::vehicle* rail_ = nullptr;
  ::vehicle* other_ = nullptr;
  npc* driver_ = nullptr;
  object* patrol_ = nullptr;
  ai_goal_context goal_;
};

TEST_F(vehicle_rail_test, a_driver_plans_to_enter_the_rail_vehicle_unless_seated_in_it) {
  drive_on_rail_enter_rule enter;
  const struct {
    const char* what;
    ::vehicle* seated_in;
    int expected;
    bool walks_over;
  } rows[] = {{"on foot", nullptr, VRAIL_ENTER_COST, false},
              {"in the rail vehicle", rail_, -1, false},
              {"in another vehicle", other_, VRAIL_ENTER_COST, true}};
  for (const auto& r : rows) {
    // The rows share one driver and two cars. Row two leaves him in seat 0 of the rail vehicle, so
    // both his handle and the cars' seats are undone before the next row seats him elsewhere.
    driver_->vehicle_handle = OBJECT_HANDLE_NONE;
    empty(rail_);
    empty(other_);
    if (r.seated_in) seat(driver_, r.seated_in, 0);
    ai_world_state needed;
    EXPECT_EQ(cost(enter, &needed), r.expected) << r.what;
    EXPECT_EQ(ai_world_state_has(needed, WS_AT_VEHICLE), r.walks_over) << r.what;
  }
}

TEST_F(vehicle_rail_test, before_the_drive_stage_the_seated_driver_waits_then_drives) {
  seat(driver_, rail_, 0);
  drive_on_rail_wait_action wait;
  drive_on_rail_rule drive;
  ai_world_state needed;
  EXPECT_EQ(cost(wait, &needed), VRAIL_WAIT_COST);
  EXPECT_FALSE(ai_world_state_has(needed, WS_AT_VEHICLE_DESTINATION)) << "at the rail's start already";
  // With the goal 11 m from the car the cost stays the same; the distance shows only as one more
  // fact the plan needs.
  goal_.destination = rail_->position + vector3{11, 0, 0};
  EXPECT_EQ(cost(wait, &needed), VRAIL_WAIT_COST);
  EXPECT_TRUE(ai_world_state_has(needed, WS_AT_VEHICLE_DESTINATION)) << "drives to the start first";
  ASSERT_NE(local_player({2, 0, 5}), nullptr);
  // The player is put in the car by his handle alone, with no seat filled. It is set before the
  // stage changes, so the same seating is refused at stage 0 and accepted at the drive stage.
  local_player_get()->vehicle_handle = rail_->handle;
  EXPECT_EQ(cost(drive, &needed), -1) << "no drive before stage 1";
  EXPECT_EQ(wait.enter(driver_, nullptr), AI_STATUS_DONE);
  // Two seconds in steps of 100 ms, during which the wait must not end by itself.
  for (int t = 0; t < 20; ++t) {
    advance_ms(100);
    EXPECT_EQ(wait.update(driver_), AI_STATUS_RUNNING);
  }
  g_stage = VRAIL_DRIVE_STAGE;
  EXPECT_EQ(cost(drive, &needed), VRAIL_DRIVE_COST);
  EXPECT_FALSE(ai_world_state_has(needed, WS_AT_VEHICLE));
  // Driving the player's other vehicle: over to the rail vehicle first.
  empty(rail_);
  seat(driver_, other_, 0);
  local_player_get()->vehicle_handle = other_->handle;
  EXPECT_EQ(cost(drive, &needed), VRAIL_DRIVE_COST);
  EXPECT_TRUE(ai_world_state_has(needed, WS_AT_VEHICLE));
  EXPECT_EQ(cost(wait, &needed), -1) << "it waits only in the rail vehicle";
  EXPECT_EQ(wait.enter(driver_, nullptr), AI_STATUS_FAILED);
}

// Each rule has one duty as its precondition and WS_CHASING_TARGET as its effect, so a plan can
// reach the chase through that duty. For the turret this adds no cost.
TEST_F(vehicle_rail_test, turret_and_passenger_duty_count_as_the_chase_only_in_planning) {
  shoot_rail_rule shoot;
  passenger_rail_rule passenger;
  const struct {
    ai_action* rule;
    int precondition;
    int cost;
  } rows[] = {{&shoot, WS_MANNING_VEHICLE_TURRET, 0},
              {&passenger, WS_FOLLOWING_SQUADMATE_VEHICLE, PASSENGER_RAIL_COST}};
  for (const auto& r : rows) {
    EXPECT_TRUE(r.rule->is_production_rule());
    EXPECT_TRUE(ai_world_state_has(r.rule->preconditions, r.precondition));
    EXPECT_TRUE(ai_world_state_has(r.rule->effects, WS_CHASING_TARGET));
    EXPECT_EQ(r.rule->base_cost(driver_, goal_), r.cost);
    EXPECT_EQ(r.rule->update(driver_), AI_STATUS_FAILED) << "a rule never runs";
  }
}

}  // namespace
