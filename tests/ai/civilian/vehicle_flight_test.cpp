// Fleeing by vehicle and leaving demolition areas: the off-road escape walk over navigation cells,
// the choice between the road and the off-road point, the blocked car's wait, the driver-panic
// console switch and the walk out of a demolition area.
#include "ai/civilian/vehicle_flight.h"
#include "ai/action_registry_build.h"
#include "ai/civilian/vehicle_flight_console.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ai/behaviour_hooks.h"
#include "ai/civilian/safe_buildings.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "base/console.h"
#include "characters/npc.h"
#include "characters/player_squads.h"
#include "characters/teams.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "tests/ai/behaviour_bed.h"
#include "tests/ai/nav_fixture.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/safehouse.h"
#include "world/nav_mesh_records.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"

namespace vehicle_flight_cases {
namespace {

// A bare vehicle: its position, orientation and driving record are all the flights read here.
class bare_vehicle : public vehicle {
 public:
  const char* get_class_name() override { return "bare_vehicle"; }
  // Empty because the cases build these vehicles with make_unique, so the unique_ptr alone ends
  // their life.
  void release() override {}
};

// A 40 m square of 2 m cells about the origin.
struct escape_grid : testing::Test {
  // Cell edges fall on even coordinates, from -20 to 20 on both axes, at 20 squares a side. The
  // grid is a fixture member, so each case gets a fresh one and the blocked flags one case sets
  // don't reach the next.
  nav_test_zone zone{nav_grid{-20.0f, -20.0f, 20.0f, 20.0f, 2.0f, 0.0f}};
};

TEST_F(escape_grid, the_walk_goes_away_from_the_danger_and_not_past_it) {
  // The point lies inside the square from 0 to 2 on both axes, off its edges and off both
  // diagonals, so the cell found doesn't hang on a tie.
  nav_cell* start = zone.cell_at(0.5f, 0.3f);
  ASSERT_NE(start, nullptr);
  vector3 out;
  // The danger to the west: the escape lies east, farther from it than the start.
  ASSERT_TRUE(nav_escape_point_from_cell(start, &out, {-30.0f, 0.0f, 0.0f}));
  EXPECT_GT(out.x, 0.5f);
  EXPECT_LT(out.x, 20.0f);
  // At most 256 cells are visited: a 40 m square of 800 cells is not crossed to its far edge.
  EXPECT_LT(out.x, 19.0f);
}

// A distance band (the default escape's 25 to 60 m from the player) takes only cells within it.
TEST_F(escape_grid, a_distance_band_keeps_the_point_within_it_or_finds_none) {
  nav_cell* start = zone.cell_at(0.5f, 0.3f);
  ASSERT_NE(start, nullptr);
  const vector3 danger{-30.0f, 0.0f, 0.0f};
  vector3 out;
  // The start is about 30.5 m from the danger, just short of the band's lower end of 31, so the
  // walk has to leave its own cell to find an answer.
  ASSERT_TRUE(nav_escape_point_from_cell(start, &out, danger, 31.0f, 36.0f));
  const float d = vector3_distance(out, danger);
  EXPECT_GE(d, 31.0f);
  EXPECT_LE(d, 36.0f);
  vector3 wide;
  ASSERT_TRUE(nav_escape_point_from_cell(start, &wide, danger));
  EXPECT_GT(vector3_distance(wide, danger), 36.0f) << "unbanded it runs farther";
  // The grid's farthest corners, (20, 20) and (20, -20), are about 53.9 m from the danger at x =
  // -30, so a band that opens at 100 m can't be met.
  EXPECT_FALSE(nav_escape_point_from_cell(start, &out, danger, 100.0f, 200.0f)) << "no cell so far";
}

TEST_F(escape_grid, with_its_neighbours_blocked_the_point_is_the_centre_of_the_own_cell) {
  nav_cell* start = zone.cell_at(0.5f, 0.3f);
  ASSERT_NE(start, nullptr);
  // A cell at the edge of the mesh can have empty neighbour slots, hence the null check. With the
  // neighbours flagged the walk can't get out, and the start is the one cell left to answer with.
  for (nav_cell* n : start->neighbours)
    if (n) n->flags |= NAV_CELL_BLOCKED;
  vector3 out;
  ASSERT_TRUE(nav_escape_point_from_cell(start, &out, {-30.0f, 0.0f, 0.0f}));
  const vector3 centre = nav_cell_center(start);
  EXPECT_FLOAT_EQ(out.x, centre.x);
  EXPECT_FLOAT_EQ(out.z, centre.z);
  // A blocked start, or none: no point.
  start->flags |= NAV_CELL_BLOCKED;
  EXPECT_FALSE(nav_escape_point_from_cell(start, &out, {-30.0f, 0.0f, 0.0f}));
  EXPECT_FALSE(nav_escape_point_from_cell(nullptr, &out, {-30.0f, 0.0f, 0.0f}));
}

TEST_F(escape_grid, a_danger_vehicle_or_no_road_takes_the_off_road_point_and_clears_the_road_flag) {
  auto v = std::make_unique<bare_vehicle>();
  v->position = {0.5f, 0.0f, 0.3f};
  vector3 out;
  // Starts at 1 so that the 0 expected below proves the call wrote the flag and didn't merely
  // leave it alone.
  int32_t road_point = 1;
  ASSERT_TRUE(flee_vehicle_pick_destination(nullptr, v.get(), &out, &road_point, {-30.0f, 0.0f, 0.0f}, false));
  EXPECT_EQ(road_point, 0);
  EXPECT_GT(out.x, 0.5f);
  // Off the mesh there is no vehicle cell: no escape.
  v->position = {100.0f, 0.0f, 100.0f};
  // (100, 100) is 80 m past the grid's edge on both axes. The last argument is now true, and that
  // doesn't rescue the call: without a cell under the vehicle it fails.
  EXPECT_FALSE(flee_vehicle_pick_destination(nullptr, v.get(), &out, &road_point, {-30.0f, 0.0f, 0.0f}, true));
  EXPECT_FALSE(flee_vehicle_pick_destination(nullptr, nullptr, &out, &road_point, {}, true));
}

class flight_clock : public behaviour_bed::armed_test {};

TEST_F(flight_clock, a_blocked_car_waits_under_a_cap_of_0_until_its_timer_runs_out) {
  auto v = std::make_unique<bare_vehicle>();
  ai_drive_record& r = v->ai_drive;
  // No object is created for this handle. The step needs a slot that differs from
  // OBJECT_HANDLE_NONE to take the car as blocked.
  r.blockers[0] = 0x01000042;
  timestamp_set(r.blocked_timer, 1000);
  flight_blocked_car_step(v.get());
  EXPECT_TRUE(r.drive_flags & AI_DRIVE_CAP_ON);
  EXPECT_EQ(r.speed_cap, 0.0f);
  // One millisecond past the 1000 ms set above, so the timer has surely run out at the next step.
  awareness_testing::advance_ms(1001);
  // Release takes two steps. This one finds the timer run out, unsets it and empties the blocker
  // slot; the cap is looked at after the following step, which finds no blocker left.
  flight_blocked_car_step(v.get());
  EXPECT_FALSE(timestamp_valid(r.blocked_timer));
  EXPECT_EQ(r.blockers[0], OBJECT_HANDLE_NONE);
  flight_blocked_car_step(v.get());
  EXPECT_FALSE(r.drive_flags & AI_DRIVE_CAP_ON) << "no longer blocked: the cap is removed";
  // A blocker with an unset timer changes nothing.
  r.blockers[1] = 0x01000043;
  r.drive_flags |= AI_DRIVE_CAP_ON;
  // 7 is a marker value: had the step treated the car as waiting, the cap would read 0 afterwards.
  r.speed_cap = 7.0f;
  flight_blocked_car_step(v.get());
  EXPECT_EQ(r.speed_cap, 7.0f);
}

TEST(driver_panic, the_console_switch_takes_0_or_1) {
  // The command may already be registered in this process, so it is created only when the lookup
  // finds nothing.
  ASSERT_TRUE(console_find("set_global_vehicle_driver_panic") ||
              console_command_create("set_global_vehicle_driver_panic", "", 0, driver_panic_command));
  EXPECT_TRUE(console_execute("set_global_vehicle_driver_panic 1"));
  EXPECT_TRUE(vehicle_driver_panic());
  // Sent while the switch is on, so a bad value that was read as off would show.
  console_execute("set_global_vehicle_driver_panic 2");
  EXPECT_TRUE(vehicle_driver_panic()) << "a bad value changes nothing";
  EXPECT_NE(std::string(thread_scratch_text()).find("Usage"), std::string::npos);
  // Besides checking the off value, this leaves the switch off for the cases that run later in the
  // same process.
  console_execute("set_global_vehicle_driver_panic 0");
  EXPECT_FALSE(vehicle_driver_panic());
}

class demolition_test : public behaviour_bed::armed_test {
 protected:
  // The base set-up comes first because the NPCs and origin_ belong to its bed. The action
  // registry must be built before a case looks up an action row by name.
  void SetUp() override {
    armed_test::SetUp();
    ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
    walkable();
    runner_ = thinker({}, "civilian");
    target_ = make_npc({0.0f, 0.0f, 4.0f}, "guard");  // stands for the building and the centre
    ASSERT_TRUE(runner_ && target_);
    // The service stubs below capture nothing, so they reach the target and the exit through
    // static members.
    g_target = target_;
    g_exit = origin_ + vector3{0.0f, 0.0f, -16.0f};
    activity_services_get().demolition_activity_target = [] { return g_target; };
    activity_services_get().demolition_area_centre = [] { return g_target; };
    activity_services_get().demolition_area_radius = [] { return 10.0f; };
    activity_services_get().demolition_area_exit_point = [](vector3* out, const vector3&) {
      *out = g_exit;
      return true;
    };
  }
  // Puts back the service entries that SetUp replaced. g_target keeps its pointer after the case,
  // so a stub left in place would hand a later case an NPC of this one. The base tear-down runs
  // last, after the registry is released.
  void TearDown() override {
    behaviour_hooks_reset();
    activity_services_get().demolition_activity_target = activity_services_defaults().demolition_activity_target;
    activity_services_get().demolition_area_radius = activity_services_defaults().demolition_area_radius;
    activity_services_get().demolition_area_centre = activity_services_defaults().demolition_area_centre;
    activity_services_get().demolition_area_exit_point = activity_services_defaults().demolition_area_exit_point;
    ai_action_registry_release();
    armed_test::TearDown();
  }
  static inline object* g_target = nullptr;
  static inline vector3 g_exit{};
  npc* runner_ = nullptr;
  object* target_ = nullptr;
};

TEST_F(demolition_test, on_foot_the_step_runs_until_the_npc_is_outside_the_radius) {
  ai_action* leave = ai_actions().actions[ai_action_row_find("leave_demolition_area_action")];
  const ai_goal_context goal;
  EXPECT_EQ(leave->base_cost(runner_, goal), VEHICLE_FLIGHT_COST);
  // Entering does the set-up for the walk: it makes the demolition target the NPC's current target
  // and stores the exit point as its flee destination.
  ASSERT_EQ(leave->enter(runner_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(ai_awareness_current_target(aw(runner_)), target_);
  EXPECT_FLOAT_EQ(runner_->ai_info->flee.destination.z, g_exit.z);
  // The walk's path request waits for its retry meanwhile (the bed plans no paths): the answer
  // comes from the distance alone.
  timestamp_set(runner_->ai_info->move_retry_timer, 60000);
  runner_->position = target_->position + vector3{0.0f, 0.0f, -10.0f};
  EXPECT_EQ(leave->update(runner_), AI_STATUS_RUNNING) << "on the radius";
  // The comparison is strict: at exactly 10 m the NPC still counts as inside, at 10.01 m it is
  // out.
  runner_->position = target_->position + vector3{0.0f, 0.0f, -10.01f};
  EXPECT_EQ(leave->update(runner_), AI_STATUS_DONE);
  // No demolition running: the entry fails.
  behaviour_hooks_reset();
  activity_services_get().demolition_activity_target = activity_services_defaults().demolition_activity_target;
  activity_services_get().demolition_area_radius = activity_services_defaults().demolition_area_radius;
  activity_services_get().demolition_area_centre = activity_services_defaults().demolition_area_centre;
  activity_services_get().demolition_area_exit_point = activity_services_defaults().demolition_area_exit_point;
  EXPECT_EQ(leave->enter(runner_, nullptr), AI_STATUS_FAILED);
}

TEST_F(demolition_test, the_safehouse_thanks_once_never_from_a_vururedo_and_arrives_at_3_m) {
  prop_block block;
  ASSERT_TRUE(prop_block_make_transform(origin_ + vector3{0.0f, 0.0f, -15.0f}, &block, matrix33{}, nullptr));
  object_safehouse* house =
      safehouse_from_object(object_create(w_, object_type_id("object_safehouse"), &block, zone_, OBJECT_HANDLE_NONE));
  // Freed before the null check, because a failing ASSERT_NE leaves the case at once and would
  // skip it.
  prop_block_free(&block);
  ASSERT_NE(house, nullptr) << thread_scratch_text();
  house->visible = true;
  static int thanks = 0;
  // The initialiser of a static runs once per process, so the count is set to 0 again in case the
  // test is repeated.
  thanks = 0;
  audio_services_get().radio_line_from_character = [](const char* line, object_handle, int priority) {
    // Adds 1 for this exact line at priority 2 and 0 for other lines, so unrelated radio calls
    // don't disturb the count.
    thanks += std::string(line) == "act_ha_00A_thanks" && priority == 2;
  };
  static int left_squad = 0;
  left_squad = 0;
  behaviour_hooks_get().npc_leave_player_squad = [](npc*) { ++left_squad; };
  ai_action* walk = ai_actions().actions[ai_action_row_find("go_into_safehouse_action")];
  ai_step_context step;
  ai_world_state candidate{};
  const ai_goal_context goal;
  // Outside a safehouse only a seeker finds one; the nearest usable one.
  EXPECT_EQ(walk->plan_cost(step, candidate, runner_, goal, nullptr), -1);
  ai_npc_flag_set(runner_, AI_NF_SAFEHOUSE_SEEKER, true);
  // Planning writes its choice into step, which on_plan_adopted then hands to the NPC; update
  // relies on both having run, in this order.
  ASSERT_EQ(walk->plan_cost(step, candidate, runner_, goal, nullptr), SAFEHOUSE_COST);
  walk->on_plan_adopted(runner_, step);
  runner_->npc_flags[0] |= NPC_F0_IN_PLAYER_SQUAD;
  timestamp_set(runner_->ai_info->move_retry_timer, 60000);  // the walk's request waits meanwhile
  EXPECT_EQ(walk->update(runner_), AI_STATUS_RUNNING) << "it walks there";
  runner_->position = house->position + vector3{3.01f, 0.0f, 0.0f};
  EXPECT_EQ(walk->update(runner_), AI_STATUS_RUNNING) << "3.01 m: it keeps walking";
  EXPECT_EQ(thanks, 1);
  // At least 1 rather than exactly 1: the stub merely counts and leaves the squad flag set, so a
  // later update may ask again.
  EXPECT_GE(left_squad, 1) << "it leaves the player's squad";
  // Here the limit is inclusive, unlike the demolition radius: 3.0 m counts as arrived, 3.01 m
  // does not.
  runner_->position = house->position + vector3{3.0f, 0.0f, 0.0f};
  EXPECT_EQ(walk->update(runner_), AI_STATUS_DONE);
  EXPECT_EQ(thanks, 1) << "once per NPC";
  EXPECT_FALSE(ai_npc_flag_get(runner_, AI_NF_SAFEHOUSE_SEEKER));
  EXPECT_TRUE(npc_refuge_flag(runner_, AI_REFUGE_AMBIENT_PEDESTRIAN));
  // The NPC still stands at the door, but arriving cleared its seeker flag, and the walk refuses
  // an NPC without it.
  EXPECT_EQ(walk->update(runner_), AI_STATUS_FAILED) << "no longer a seeker";

  // A Vururedo seeker never thanks.
  npc* other = thinker({2.0f, 0.0f, 0.0f}, "civilian");
  ASSERT_NE(other, nullptr);
  // The team is set before the first update, the call in which the other NPC gave its thanks.
  other->team = TEAM_VURUREDO;
  ai_npc_flag_set(other, AI_NF_SAFEHOUSE_SEEKER, true);
  ASSERT_EQ(walk->plan_cost(step, candidate, other, goal, nullptr), SAFEHOUSE_COST);
  timestamp_set(other->ai_info->move_retry_timer, 60000);
  walk->on_plan_adopted(other, step);
  walk->update(other);
  // The 1 is the first NPC's thanks; a line from this one would make it 2.
  EXPECT_EQ(thanks, 1);
  // A disabled safehouse ends the walk.
  house->disable_reasons = 1;
  // This NPC is still a seeker with an adopted plan and is far from the door, so the failure comes
  // from the safehouse's non-zero disable_reasons.
  EXPECT_EQ(walk->update(other), AI_STATUS_FAILED);
}

}  // namespace
}  // namespace vehicle_flight_cases
