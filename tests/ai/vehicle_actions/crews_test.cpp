// Vehicle crews: the gunner's leave test as a table, the 2 s leave with its suspension and the
// turret's AI lockout, a destroyed turret left without being worked, the crew driver holding still
// until its gunner is gone, the "shoot rail" rule's driver test, and the flyer crews' climb and
// drift points.
#include "ai/vehicle_actions/crews.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/civilian/vehicle_use.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "ai/vehicle_actions/fodder.h"
#include "ai/vehicle_actions/passengers.h"
#include "ai/vehicle_actions/recovery.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "ai/vehicle_use_rules.h"
#include "base/random.h"
#include "physics/collision_filter.h"
#include "platform/physics/kit_system.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/combat/turret_fixture.h"
#include "tests/ai/vehicle_actions/vehicle_scene.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "vehicles/vehicle.h"
#include "weapons/weapon.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"

namespace crews_cases {
namespace {

using awareness_testing::advance_ms;

// The soldier seated at seat 1 of a bare car whose turret hangs at that seat, mounted on it; the
// guard 20 m ahead is its target.
class crew_test : public behaviour_bed::turret_bed {
 protected:
  // Order matters here: the turret is made first because the car is built around it, the soldier
  // takes seat 1 before mounting, and status.turret already names the gun when human_mount_turret
  // runs. Each ASSERT stops the setup before a null turret or car could be used by the next step.
  void SetUp() override {
    turret_bed::SetUp();
    ai_vehicle_status_clear();
    t_ = gun({0.0f, 0.0f, 1.0f}, false);
    ASSERT_NE(t_, nullptr);
    v_ = car_.make(w_, zone_, origin_ + vector3{0.0f, 0.0f, 1.0f}, t_, 1);
    ASSERT_NE(v_, nullptr);
    seat(soldier_, 1);
    empty_hands(soldier_);
    soldier_->status.turret = t_->handle;
    ASSERT_TRUE(human_mount_turret(soldier_, t_, false, false));
    // The soldier starts each test with no target in its status. A test that needs one supplies it
    // another way, as the hold position test does through the driver's scripted chase target.
    soldier_->status.target = OBJECT_HANDLE_NONE;
  }
  // The car goes while the world it was made in still exists, so before the base class tears down.
  // The vehicle status is kept outside the fixture, so it is cleared on both sides of a test and
  // no release mark carries over into the next.
  void TearDown() override {
    car_.destroy(w_);
    ai_vehicle_status_clear();
    turret_bed::TearDown();
  }
  void seat(human* h, int key) { vehicle_scene::seat_human(v_, h, key); }
  // Both counts must reach zero, since rounds left in reserve could still refill the magazine.
  void empty_gun() {
    weapon* w = weapon_from_handle(t_->primary_weapon);
    w->magazine_rounds = w->reserve_rounds = 0;
  }
  // Looks the action up anew on each call. The tests compare its result by pointer and query
  // suspension with it, so they rely on the lookup giving the same object each time.
  ai_action* man() { return row("man_turret_in_vehicle_action"); }
  vehicle_scene::turret_car car_;
  turret* t_ = nullptr;
  vehicle* v_ = nullptr;
};

TEST_F(crew_test, the_leave_test_as_a_table_of_turret_states) {
  npc* driver = thinker({-3.0f, 0.0f, 0.0f}, "ally");
  ASSERT_NE(driver, nullptr);
  struct row {
    const char* name;
    bool human_driver;
    bool empty;
    bool destroyed;
    int32_t unused_ms;  // -1: never marked
    // leave says whether the gunner should go, at_once whether it skips the delay. Only the unused
    // turret sets both; an empty or destroyed one sets leave alone.
    bool leave, at_once;
  } rows[] = {
      {"a working turret", false, false, false, -1, false, false},
      {"out of ammunition", false, true, false, -1, true, false},
      {"destroyed", false, false, true, -1, true, false},
      {"unused for 2.9 s", false, false, false, 2900, false, false},
      {"unused for 3 s", false, false, false, 3000, true, true},
      {"a human drives: empty and unused, yet it stays", true, true, false, 3000, false, false},
  };
  // Each row rewrites the ammunition, hit points, driver and release mark, so no row depends on
  // the one before it.
  for (const row& r : rows) {
    weapon* w = weapon_from_handle(t_->primary_weapon);
    // Ten rounds in the magazine with none in reserve still count as a working gun.
    w->magazine_rounds = r.empty ? 0 : 10;
    w->reserve_rounds = 0;
    t_->hit_points = r.destroyed ? 0 : 100;
    // Only the handle is written; the driver is not seated. That is enough for the leave test to
    // see a human at the wheel.
    v_->driver_handle = r.human_driver ? driver->handle : OBJECT_HANDLE_NONE;
    ai_vehicle_status_clear();
    // The mark is made first and the clock moved afterwards, so unused_ms is the age of the
    // release when the test runs. The 2900 and 3000 rows pin the limit: at exactly 3000 ms the
    // gunner already leaves.
    if (r.unused_ms >= 0) {
      vehicle_turret_note_release(t_);
      advance_ms(r.unused_ms);
    }
    const man_turret_leave leave = man_turret_leave_test(soldier_, v_);
    EXPECT_EQ(leave.leave, r.leave) << r.name;
    EXPECT_EQ(leave.at_once, r.at_once) << r.name;
  }
}

TEST_F(crew_test, an_empty_gun_is_left_2_s_later_suspended_for_10_s_and_kept_from_ai_gunners_for_the_tweak) {
  // The tweak is in seconds: 7 here shows up as an avoid timer of at most 7000 ms once the gunner
  // has left.
  ai_tweaks_get().ai_reuse_turret_after_ineffective_time = 7;
  ASSERT_EQ(man()->enter(soldier_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(man()->update(soldier_), AI_STATUS_RUNNING);
  empty_gun();
  // This update is the first to see the empty gun and starts the 2 s delay. The clock then stands
  // at 1900 ms, still running, and at 1900 + 200 = 2100 ms, when the step fails.
  EXPECT_EQ(man()->update(soldier_), AI_STATUS_RUNNING);
  advance_ms(1900);
  EXPECT_EQ(man()->update(soldier_), AI_STATUS_RUNNING);
  advance_ms(200);
  EXPECT_EQ(man()->update(soldier_), AI_STATUS_FAILED);
  ai_planner_state& p = soldier_->ai_info->planner;
  EXPECT_TRUE(ai_planner_action_suspended(&p, man()));
  // No time passes between the failing update and this check, so nearly all of the 7000 ms must be
  // left.
  EXPECT_GT(timestamp_time_left(t_->npc_avoid_timer), 6900);
  EXPECT_LE(timestamp_time_left(t_->npc_avoid_timer), 7000);
  // Counted from the failure, 9900 ms is still inside the 10 s suspension and 9900 + 200 = 10100
  // ms is past it.
  advance_ms(9900);
  EXPECT_TRUE(ai_planner_action_suspended(&p, man()));
  advance_ms(200);
  EXPECT_FALSE(ai_planner_action_suspended(&p, man()));
  // The tweaks are shared with other tests, so the value is set back to 0.
  ai_tweaks_get().ai_reuse_turret_after_ineffective_time = 0;
}

TEST_F(crew_test, a_gunner_whose_turret_is_destroyed_stops_working_it_and_leaves) {
  ASSERT_EQ(man()->enter(soldier_, nullptr), AI_STATUS_DONE);
  // Zeroed so that any aiming during the next update would show as a non-zero length.
  t_->aim_point = vector3{};
  t_->hit_points = 0;
  EXPECT_EQ(man()->update(soldier_), AI_STATUS_RUNNING);
  EXPECT_TRUE(timestamp_valid(soldier_->ai_info->vehicle_task.step_timer)) << "the leave is armed at once";
  EXPECT_FLOAT_EQ(vector3_length(t_->aim_point), 0.0f) << "the dead turret is not aimed";
  advance_ms(2100);
  EXPECT_EQ(man()->update(soldier_), AI_STATUS_FAILED);
  // Entering on the dead turret fails at once.
  EXPECT_EQ(man()->enter(soldier_, nullptr), AI_STATUS_FAILED);
}

TEST_F(crew_test, the_crew_driver_holds_still_while_its_gunner_works_and_fails_once_the_gunner_is_gone) {
  npc* driver = thinker({-3.0f, 0.0f, 0.0f}, "ally");
  ASSERT_NE(driver, nullptr);
  ASSERT_NE(driver->ai_info, nullptr);
  seat(driver, 0);
  ai_action* hold = row("drive_for_manned_turret_action");
  EXPECT_EQ(hold->enter(driver, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(hold->update(driver), AI_STATUS_RUNNING);
  EXPECT_EQ(hold->enter(soldier_, nullptr), AI_STATUS_FAILED) << "the gunner is no crew driver";
  // The gunner stays in seat 1 but has no hit points left: a dead gunner counts as gone.
  soldier_->hit_points = 0;
  EXPECT_EQ(hold->update(driver), AI_STATUS_FAILED);
}

// The driver holding position for its gunner: the line from the gunner's eye to the target is
// checked when the check timer runs out, and a wall put between them ends the hold.
TEST_F(crew_test, holding_position_fails_once_the_gunner_has_no_line_of_fire) {
  npc* driver = thinker({-3.0f, 0.0f, 0.0f}, "ally");
  ASSERT_NE(driver, nullptr);
  seat(driver, 0);
  // The flag and the scripted target together give the driver something to hold against, as the
  // gunner has no target of its own.
  npc_vehicle_flag_set(driver, VCF_ASSIGNED_TARGET, true);
  driver->ai_info->vehicle_task.scripted_chase_target = target_->handle;
  ai_action* hold = row("chase_target_hold_position_action");
  ASSERT_EQ(hold->enter(driver, nullptr), AI_STATUS_DONE);
  advance_ms(3600);
  EXPECT_EQ(hold->update(driver), AI_STATUS_RUNNING) << "a clear line: it holds";
  // A wall of the world's own (an object owns its body: ownerless hits never block a line).
  prop_block block;
  ASSERT_TRUE(prop_block_make_transform(origin_ + vector3{0.0f, 0.0f, 10.0f}, &block, matrix33{}, nullptr));
  object* wall = object_create(w_, object_type_id("zvk_mover"), &block, zone_, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  ASSERT_NE(wall, nullptr) << thread_scratch_text();
  ASSERT_TRUE(kit_object_add_property(box({0.0f, 1.5f, 10.0f}, {4.0f, 3.0f, 0.5f}), PHYSICS_PROPERTY_OWNER,
                                      reinterpret_cast<uintptr_t>(wall)));
  // The update before the wall went up restarted the check timer and no time has passed since, so
  // the old clear result still stands.
  EXPECT_EQ(hold->update(driver), AI_STATUS_RUNNING) << "checked only when its timer runs out";
  advance_ms(3600);
  EXPECT_EQ(hold->update(driver), AI_STATUS_FAILED) << "the wall between the gunner and its target";
  object_destroy(wall, w_, false);
}

TEST_F(crew_test, over_a_shoot_rail_plan_manning_the_turret_needs_another_human_at_the_wheel) {
  ai_plan_node rail;
  rail.action = row("shoot_rail_rule");
  ai_plan_node step;
  // The rule is found through the parent link, so two hand-made nodes stand in for a whole plan. A
  // cost of -1 means the action is refused.
  step.parent = &rail;
  ai_goal_context goal;
  goal.vehicle = v_;
  ai_step_context ctx;
  ai_world_state mask;
  EXPECT_EQ(man()->plan_cost(ctx, mask, soldier_, goal, &step), -1) << "nobody drives";
  npc* driver = thinker({-3.0f, 0.0f, 0.0f}, "ally");
  ASSERT_NE(driver, nullptr);
  seat(driver, 0);
  EXPECT_EQ(man()->plan_cost(ctx, mask, soldier_, goal, &step), MAN_TURRET_COST);
  // A successful cost call also records the vehicle in the step's context.
  EXPECT_EQ(ctx.objects[0], v_->handle);
  EXPECT_FALSE(ai_world_state_has(mask, WS_IN_VEHICLE)) << "already its gunner: no boarding first";
  v_->driver_handle = soldier_->handle;
  EXPECT_EQ(man()->plan_cost(ctx, mask, soldier_, goal, &step), -1) << "the gunner itself at the wheel";
  // The soldier is still named as driver here, so the missing parent alone turns the refusal into
  // a normal cost.
  EXPECT_EQ(man()->plan_cost(ctx, mask, soldier_, goal, nullptr), MAN_TURRET_COST) << "no rail in the plan";
}

TEST_F(crew_test, a_plan_to_chase_from_a_driven_vehicle_mans_the_turret_under_the_shoot_rail_rule) {
  npc* driver = thinker({-3.0f, 0.0f, 0.0f}, "ally");
  ASSERT_NE(driver, nullptr);
  seat(driver, 0);
  // The table has to be built before a goal can be looked up in it. At the end the plan is cleared
  // before the table its goal came from is released.
  ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
  const ai_goal* chase = ai_goals().goals[ai_goal_row_find("chase_target_goal")];
  ai_goal_context context = ai_goal_context_init(chase);
  context.vehicle = v_;
  ai_planner_state& p = soldier_->ai_info->planner;
  const ai_world_state riding = ai_world_state_of({9, 49, 58, 136, 137, 153});
  ASSERT_TRUE(ai_plan_for_goal(&p, riding, chase, context));
  ASSERT_EQ(ai_plan_length(&p), 1) << "the rule is planning only";
  EXPECT_EQ(ai_plan_action_at(&p, 0), man());
  // The rule adds no cost of its own either: the total is that of manning the turret.
  EXPECT_EQ(ai_plan_last_cost(), MAN_TURRET_COST);
  ai_plan_clear(&p);
  ai_goal_table_release();
}

TEST_F(crew_test, the_crew_passenger_recovery_and_fodder_classes_hold_their_registry_slots) {
  EXPECT_TRUE(vehicle_catalogue_check()) << thread_scratch_text();
  // dynamic_cast yields null both for a missing row and for an action of another class, so each
  // line checks the slot and its type together.
  EXPECT_NE(dynamic_cast<man_turret_in_vehicle_action*>(man()), nullptr);
  EXPECT_NE(dynamic_cast<drive_for_manned_turret_action*>(row("drive_for_manned_turret_action")), nullptr);
  EXPECT_NE(dynamic_cast<man_flyer_action*>(row("man_flyer_action")), nullptr);
  EXPECT_NE(dynamic_cast<loiter_flyer_action*>(row("loiter_flyer_action")), nullptr);
  EXPECT_NE(dynamic_cast<wait_for_passengers_action*>(row("wait_for_passengers_action")), nullptr);
  EXPECT_NE(dynamic_cast<wait_passenger_clear_action*>(row("wait_passenger_clear_action")), nullptr);
  EXPECT_NE(dynamic_cast<drop_off_passengers_action*>(row("drop_off_passengers_action")), nullptr);
  EXPECT_NE(dynamic_cast<get_back_on_navmesh_action*>(row("get_back_on_navmesh_action")), nullptr);
  EXPECT_NE(dynamic_cast<pull_off_road_action*>(row("pull_off_road_action")), nullptr);
  EXPECT_NE(dynamic_cast<fodder_action*>(row("fodder_action")), nullptr);
}

TEST(flyer_crews, the_climb_is_5_m_s_forward_and_up_and_drift_points_stay_within_10_m) {
  const vector3 climb = man_flyer_climb_velocity({0.0f, 0.0f, 1.0f});
  EXPECT_NEAR(vector3_length(climb), MAN_FLYER_CLIMB_SPEED, 1e-4f);
  // Five parts up to one forward: at 5 m/s that is about 4.90 up and 0.98 forward, so the flyer
  // rises almost straight up.
  EXPECT_NEAR(climb.y / climb.z, 5.0f, 1e-4f);
  EXPECT_NEAR(climb.x, 0.0f, 1e-6f);
  const vector3 centre{100.0f, 30.0f, -40.0f};
  // A fixed seed makes the 50 draws the same on each run, so a failure can be repeated.
  random_seed(11);
  for (int i = 0; i < 50; ++i) {
    const float heading = random_float_range(0.0f, 6.2831853f);
    const float distance = random_float_range(LOITER_MIN_DISTANCE, LOITER_MAX_DISTANCE);
    const vector3 p = loiter_drift_point(centre, heading, distance, 12.0f, LOITER_ABOVE_TERRAIN);
    // Measured on the ground plane, because the point's height is set apart from its drift. The
    // small tolerances below absorb float rounding at coordinates this far from zero.
    const float flat = vector3_distance_xz(p, centre);
    EXPECT_GE(flat, LOITER_MIN_DISTANCE - 1e-3f);
    EXPECT_LE(flat, LOITER_MAX_DISTANCE + 1e-3f);
    // The height is the same for every heading and distance, and is not the centre's own 30.
    EXPECT_FLOAT_EQ(p.y, 32.0f);
  }
  EXPECT_FALSE(player_attached_to_flyer(nullptr, nullptr));
}

}  // namespace
}  // namespace crews_cases
