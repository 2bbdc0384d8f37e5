// The ambient vehicle actions over plain cars: which task plans what, how the scene's ends release
// the task, and the cruise, checkpoint and flight steps on a small road.
#include "ai/civilian/ambient_vehicle_actions.h"

#include <gtest/gtest.h>

#include "ai/ai_road_routes.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "tests/ai/civilian/ambient_vehicle_bed.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "vehicles/vehicle_state.h"
#include "world/level_objects/navpoint.h"

namespace {

using ambient_vehicle_testing::advance_ms;

// The tests write the task, seats, drive record and road queue by hand, then call one action's
// cost, enter, update or exit directly. No director or planner loop runs between the steps, so
// each check shows what that single call did to the pedestrian and the car.
class ambient_vehicle_actions_test : public ambient_vehicle_testing::ambient_vehicle_bed {
 protected:
  // The base set-up runs first because the helpers use its world, zone and origin. A car class of
  // 0 ends set-up here, before a test tries to create a car from it.
  void SetUp() override {
    ambient_vehicle_bed::SetUp();
    ASSERT_NE(bare_vehicle_testing::bare_car_class(), 0u);
  }
  // A plain car (not an automobile: holding it clears the throttle byte).
  vehicle* plain_car(vector3 offset) {
    // The offset counts from the bed's origin, and the position goes in through the property block
    // as three raw floats, so it is handed over at creation.
    prop_block block;
    const vector3 p = origin_ + offset;
    const float xyz[3] = {p.x, p.y, p.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    vehicle* v = vehicle_from_object(
        object_create(w_, bare_vehicle_testing::bare_car_class(), &block, zone_, OBJECT_HANDLE_NONE));
    // EXPECT and not ASSERT, since ASSERT needs a void function. Null goes back to the caller,
    // which has to check it before seating anyone.
    EXPECT_NE(v, nullptr) << thread_scratch_text();
    if (!v) return nullptr;
    // Every plain car of a test points at the same info_, so a change to it reaches all of them.
    v->info = &info_;
    v->hit_points = 1000;
    v->interaction.owner = v;
    return v;
  }
  // An ambient pedestrian at the wheel of a plain car, marked as the car's rider.
  npc* rider_at_wheel(vehicle** car) {
    npc* n = pedestrian({0, 0, 0});
    *car = plain_car({0, 0, 0});
    // The car pointer is written before this check, so after a null result it can still hold a
    // car. Callers test both.
    if (!n || !*car) return nullptr;
    seat(*car, n, 0);
    n->ai_info->pedestrian.flags |= AI_PED_VEHICLE_RIDER;
    return n;
  }
  // Returns the live record and overwrites only the role and the car. Target position, companions
  // and timers stay from an earlier call, so a test that depends on one of them sets it itself.
  static ambient_vehicle_task& task(npc* n, int32_t role, const vehicle* v) {
    ambient_vehicle_task& t = *ambient_vehicle_task_of(n);
    t.role = role;
    t.vehicle = v ? v->handle : OBJECT_HANDLE_NONE;
    return t;
  }
  // The needed state is emptied first, so a condition left by an earlier call cannot pass for one
  // of this call. A result of -1 means the action is not available.
  template <typename A>
  static int cost(A& a, npc* n, ai_world_state* needed) {
    ai_step_context step{};
    ai_goal_context goal{};
    *needed = ai_world_state{};
    return a.plan_cost(step, *needed, n, goal, nullptr);
  }
};

TEST_F(ambient_vehicle_actions_test, take_vehicle_is_never_planned_for_the_players_car_and_boards_others_first) {
  player* p = local_player({0, 0, 30});
  npc* n = pedestrian({0, 0, 0});
  vehicle* mine = plain_car({4, 0, 0});
  vehicle* other = plain_car({-4, 0, 0});
  ASSERT_TRUE(p && n && mine && other);
  seat(mine, p, 0);
  ambient_take_vehicle_action take;
  ai_world_state needed;
  task(n, AMBIENT_ROLE_TAKE_VEHICLE, mine);
  EXPECT_EQ(cost(take, n, &needed), -1);
  task(n, AMBIENT_ROLE_TAKE_VEHICLE, other);
  EXPECT_EQ(cost(take, n, &needed), 100);
  EXPECT_TRUE(ai_world_state_has(needed, WS_IN_VEHICLE));
  // Only the role changes here. The car that cost 100 a moment ago is refused, so the role counts
  // as well as the car.
  task(n, AMBIENT_ROLE_PARK_VEHICLE, other);
  EXPECT_EQ(cost(take, n, &needed), -1);
  // Once aboard with no companions, the taker becomes traffic and the next scene waits 4 s.
  task(n, AMBIENT_ROLE_TAKE_VEHICLE, other);
  seat(other, n, 0);
  EXPECT_EQ(take.update(n), AI_STATUS_DONE);
  EXPECT_EQ(role(n), AMBIENT_ROLE_RELEASED);
  EXPECT_TRUE(ambient_npc_is_rider(n));
  EXPECT_EQ(timestamp_time_left(ambient_vehicle_director().next_event_timer), AMBIENT_NEXT_EVENT_MS);
}

TEST_F(ambient_vehicle_actions_test, parking_within_3_m_plans_alone_and_farther_needs_the_drive_first) {
  npc* n = pedestrian({0, 0, 0});
  vehicle* v = plain_car({0, 0, 0});
  ASSERT_TRUE(n && v);
  seat(v, n, 0);
  ambient_park_vehicle_action park;
  ai_world_state needed;
  // The cases sit on both sides of 3 m. At 2.9 the car counts as arrived. At 3.1 the cost is still
  // 100, but the plan also needs WS_AT_VEHICLE_DESTINATION, which another action has to supply.
  const struct {
    float distance;
    bool drive_first;
  } cases[] = {{2.9f, false}, {3.1f, true}, {40.0f, true}};
  for (const auto& c : cases) {
    task(n, AMBIENT_ROLE_PARK_VEHICLE, v).target_position = v->position + vector3{c.distance, 0, 0};
    EXPECT_EQ(cost(park, n, &needed), 100) << c.distance;
    EXPECT_EQ(ai_world_state_has(needed, WS_AT_VEHICLE_DESTINATION), c.drive_first) << c.distance;
  }
  // A zero target stands for no destination, so parking is refused although the role and the car
  // are valid.
  task(n, AMBIENT_ROLE_PARK_VEHICLE, v).target_position = vector3{};
  EXPECT_EQ(cost(park, n, &needed), -1);
  // Parked: dismissed, no longer held in the car.
  task(n, AMBIENT_ROLE_PARK_VEHICLE, v).target_position = v->position;
  // The rider flag is raised beforehand so that the last check shows update clearing it. Taking a
  // car ends the other way round, with the driver marked as a rider.
  n->ai_info->pedestrian.flags |= AI_PED_VEHICLE_RIDER | AI_PED_STAYS_IN_VEHICLE;
  EXPECT_EQ(park.update(n), AI_STATUS_DONE);
  EXPECT_EQ(role(n), AMBIENT_ROLE_RELEASED);
  EXPECT_FALSE(ambient_npc_is_rider(n));
}

TEST_F(ambient_vehicle_actions_test,
       a_waiting_pick_up_driver_keeps_its_role_timer_20_s_ahead_and_dead_companions_do_not_hold_it) {
  npc* driver = pedestrian({0, 0, 0});
  npc* late = pedestrian({3, 0, 0});
  npc* dead = pedestrian({5, 0, 0});
  vehicle* v = plain_car({0, 0, 0});
  ASSERT_TRUE(driver && late && dead && v);
  seat(v, driver, 0);
  ambient_driver_pick_up_action pick_up;
  ai_world_state needed;
  ambient_vehicle_task& t = task(driver, AMBIENT_ROLE_PICK_UP_DRIVER, v);
  timestamp_set(t.role_timer, AMBIENT_ROLE_TIMER_FIRST_MS);  // as the director assigned it
  // Companions are kept by handle, and companion_count has to cover the filled slots. Both are
  // still alive here; the second loses its hit points further down.
  t.companions[0] = late->handle;
  t.companions[1] = dead->handle;
  t.companion_count = 2;
  EXPECT_EQ(cost(pick_up, driver, &needed), 10);
  // While the occupants' leave timer runs, the pick-up is not available. Resetting the timer
  // afterwards ends that without moving the clock, which would also run down the role timer.
  timestamp_set(ai_vehicle_status_take(v->handle)->occupants_leave_timer, 5000);
  EXPECT_EQ(cost(pick_up, driver, &needed), -1);
  ai_vehicle_status_take(v->handle)->occupants_leave_timer = timestamp{};
  // Without a restart the role timer would lose 700 ms a round, 2100 ms in all. Each update sets
  // it back to the full AMBIENT_ROLE_TIMER_MS, so a long wait does not run it out.
  for (int update = 0; update < 3; ++update) {
    advance_ms(700);
    EXPECT_EQ(pick_up.update(driver), AI_STATUS_RUNNING);
    EXPECT_EQ(timestamp_time_left(t.role_timer), AMBIENT_ROLE_TIMER_MS);
  }
  // One companion now has no hit points and never gets a seat, the other sits in seat 1. The next
  // update counts nobody as missing and releases the driver.
  dead->hit_points = 0.0f;
  seat(v, late, 1);
  EXPECT_EQ(pick_up.update(driver), AI_STATUS_DONE);
  EXPECT_EQ(role(driver), AMBIENT_ROLE_RELEASED);
}

TEST_F(ambient_vehicle_actions_test, a_passenger_waits_looking_at_the_car_and_ends_aboard) {
  npc* n = pedestrian({0, 0, 0});
  vehicle* v = plain_car({6, 0, 0});
  ASSERT_TRUE(n && v);
  ambient_passenger_pick_up_action ride_along;
  ai_world_state needed;
  task(n, AMBIENT_ROLE_PICK_UP_PASSENGER, v);
  EXPECT_EQ(cost(ride_along, n, &needed), 100);
  EXPECT_EQ(ride_along.update(n), AI_STATUS_RUNNING);
  seat(v, n, 2);
  EXPECT_EQ(ride_along.update(n), AI_STATUS_DONE);
  EXPECT_TRUE(ambient_npc_is_rider(n));
  v->veh_flags |= VEH_F_DESTROYED;
  // The task is written again because the finished update may have ended it. A destroyed car is
  // refused even with role and car both set.
  task(n, AMBIENT_ROLE_PICK_UP_PASSENGER, v);
  EXPECT_EQ(cost(ride_along, n, &needed), -1);
}

TEST_F(ambient_vehicle_actions_test, the_goal_rates_115_for_any_role_and_sets_the_plan_for_the_boarding_steps) {
  npc* n = pedestrian({0, 0, 0});
  vehicle* v = plain_car({30, 0, 0});
  ASSERT_TRUE(n && v);
  EXPECT_EQ(ambient_action_goal_evaluate(n), -1);
  // A released role still rates the full priority; only a pedestrian with no role at all, as
  // checked above, gets -1.
  task(n, AMBIENT_ROLE_RELEASED, nullptr);
  EXPECT_EQ(ambient_action_goal_evaluate(n), AMBIENT_GOAL_PRIORITY);
  task(n, AMBIENT_ROLE_TAKE_VEHICLE, v).target_position = v->position + vector3{25, 0, 0};
  ambient_action_goal_plan_found(n);
  EXPECT_EQ(n->ai_info->plan_objects[0], v->handle);
  EXPECT_EQ(n->ai_info->vehicle_task.role, 0);
  EXPECT_FLOAT_EQ(n->ai_info->plan_value, 9.0f);
  task(n, AMBIENT_ROLE_PICK_UP_PASSENGER, v).target_position = v->position;
  ambient_action_goal_plan_found(n);
  EXPECT_EQ(n->ai_info->vehicle_task.role, 1);
  EXPECT_FLOAT_EQ(n->ai_info->plan_value, 5.0f);
  // The target position is left over from the call before; only the car is gone, and the plan
  // value moves from 5 to 8.
  task(n, AMBIENT_ROLE_PICK_UP_PASSENGER, nullptr);
  ambient_action_goal_plan_found(n);
  EXPECT_FLOAT_EQ(n->ai_info->plan_value, 8.0f);
  // The role is still set, so it is the missing ambient flag alone that turns the goal down.
  n->npc_flags[0] &= ~NPC_F0_AMBIENT_PEDESTRIAN;
  EXPECT_EQ(ambient_action_goal_evaluate(n), -1);
}

TEST_F(ambient_vehicle_actions_test,
       a_cruising_driver_advances_near_its_point_and_is_suspended_when_no_route_is_found) {
  vehicle* v = nullptr;
  npc* n = rider_at_wheel(&v);
  ASSERT_TRUE(n && v);
  ambient_veh_drive_action drive;
  ai_goal_context goal{};
  // No road near: not available; nothing to plan a route on: the action is suspended.
  EXPECT_EQ(drive.base_cost(n, goal), -1);
  EXPECT_EQ(drive.enter(n, nullptr), AI_STATUS_FAILED);
  EXPECT_TRUE(ai_planner_action_suspended(&n->ai_info->planner, &drive));
  object_path_road* r = road_along_x({-5, 10, 60, 400});
  ASSERT_NE(r, nullptr);
  // The suspension from the failed enter is still running, yet the cost is 1000: base_cost looks
  // at the road and not at the suspension.
  EXPECT_EQ(drive.base_cost(n, goal), 1000);
  // Within 20 m of the route's point the route moves on one node.
  ASSERT_TRUE(ai_road_route_push(n->ai_info, r->handle, 1, 3));
  road_route_point p;
  ASSERT_TRUE(ai_road_route_current_point(n->ai_info, &p));
  EXPECT_EQ(p.node, 1);
  // The car stands about 10 m from node 1 at x 10, inside the 20 m, and about 60 m from node 2,
  // outside it. One update therefore moves the route on by exactly one node.
  drive.update(n);
  ASSERT_TRUE(ai_road_route_current_point(n->ai_info, &p));
  EXPECT_EQ(p.node, 2);
  // A checkpoint navpoint makes the stop available instead of the drive.
  navpoint* stop = navpoint_of_kind({3, 0, 0}, NAVPOINT_ROAD_CHECKPOINT);
  ASSERT_NE(stop, nullptr);
  v->ai_drive.checkpoint_navpoint = stop->handle;
  EXPECT_EQ(drive.base_cost(n, goal), -1);
  ambient_veh_stop_at_checkpoint_action checkpoint;
  EXPECT_EQ(checkpoint.base_cost(n, goal), 1000);
}

TEST_F(ambient_vehicle_actions_test, a_cruising_driver_is_suspended_for_1000_ms_and_replans_once_its_route_runs_out) {
  vehicle* v = nullptr;
  npc* n = rider_at_wheel(&v);
  ASSERT_TRUE(n && v);
  ambient_veh_drive_action drive;
  EXPECT_EQ(drive.enter(n, nullptr), AI_STATUS_FAILED);
  // One millisecond short of the full time the action is still suspended; the next one frees it.
  advance_ms(AMBIENT_SUSPEND_MS - 1);
  EXPECT_TRUE(ai_planner_action_suspended(&n->ai_info->planner, &drive));
  advance_ms(1);
  EXPECT_FALSE(ai_planner_action_suspended(&n->ai_info->planner, &drive));
  // The last point of the route lies within 20 m: passing it empties the route, and the drive
  // plans the next one toward the road's far end at once.
  object_path_road* r = road_along_x({-5, 10, 60, 400});
  ASSERT_NE(r, nullptr);
  // The far-point search measures from the player. From here node 2 at x 60 is too near, while
  // node 3 at x 400 lies beyond the 300 m it asks for.
  local_player({0, 0, -5});
  ASSERT_TRUE(ai_road_route_push(n->ai_info, r->handle, 1, 1));
  drive.update(n);
  EXPECT_GT(ai_road_route_count(n->ai_info), 0);
  road_route_point p;
  ASSERT_TRUE(ai_road_route_current_point(n->ai_info, &p));
  EXPECT_EQ(p.road, r);
  EXPECT_NE(p.node, 1);
  // The destination is the end of the last queued segment, not the point being driven to now.
  EXPECT_EQ(n->ai_info->road_queue[ai_road_route_count(n->ai_info) - 1].end, 3);
  EXPECT_FALSE(ai_planner_action_suspended(&n->ai_info->planner, &drive));
}

TEST_F(ambient_vehicle_actions_test, the_checkpoint_stop_waits_5_s_within_5_m_and_on_leaving_sets_10_s) {
  npc* n = pedestrian({0, 0, 0});
  vehicle* v = plain_car({0, 0, 0});
  // 4 m from the car, so the first update already finds it within the 5 m and starts the wait.
  navpoint* stop = navpoint_of_kind({4, 0, 0}, NAVPOINT_ROAD_CHECKPOINT);
  ASSERT_TRUE(n && v && stop);
  seat(v, n, 0);
  v->ai_drive.checkpoint_navpoint = stop->handle;
  ambient_veh_stop_at_checkpoint_action checkpoint;
  ASSERT_EQ(checkpoint.enter(n, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(checkpoint.update(n), AI_STATUS_RUNNING);
  EXPECT_EQ(timestamp_time_left(v->ai_drive.checkpoint_timer), AMBIENT_CHECKPOINT_WAIT_MS);
  advance_ms(AMBIENT_CHECKPOINT_WAIT_MS - 10);
  EXPECT_EQ(checkpoint.update(n), AI_STATUS_RUNNING);
  advance_ms(10);
  EXPECT_EQ(checkpoint.update(n), AI_STATUS_DONE);
  // Finishing the wait clears the navpoint from the car. The drive action refuses while one is
  // set, so this is what lets cruising resume.
  EXPECT_EQ(v->ai_drive.checkpoint_navpoint, OBJECT_HANDLE_NONE);
  EXPECT_EQ(checkpoint.exit(n, nullptr), AI_STATUS_DONE);
  // The same timer serves twice: first for the wait at the stop, then, set anew by exit, for the
  // 10 s after it.
  EXPECT_EQ(timestamp_time_left(v->ai_drive.checkpoint_timer), AMBIENT_CHECKPOINT_AGAIN_MS);
}

TEST_F(ambient_vehicle_actions_test, a_fleeing_car_stands_for_the_player_and_pushes_on_past_anyone_else) {
  player* p = local_player({8, 0, 0});
  npc* n = pedestrian({0, 0, 0});
  npc* walker = pedestrian({8, 0, 2});
  vehicle* v = plain_car({0, 0, 0});
  ASSERT_TRUE(p && n && walker && v);
  seat(v, n, 0);
  object_path_road* r = road_along_x({-5, 30, 60, 400});
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(ai_road_route_push(n->ai_info, r->handle, 1, 3));
  ambient_veh_flee_action flee;
  ai_drive_record& d = v->ai_drive;
  // A valid blocked timer together with a blocker handle marks the car as blocked. The throttle
  // starts at 1 so that the 0 after update shows the car was actively held.
  timestamp_set(d.blocked_timer, 3000);
  d.blockers[0] = p->handle;
  d.flyer_throttle = 1.0f;
  EXPECT_EQ(flee.update(n), AI_STATUS_RUNNING);
  EXPECT_TRUE(timestamp_valid(d.blocked_timer));
  EXPECT_EQ(d.flyer_throttle, 0.0f);  // held
  // Only the blocker changes; the timer is still valid from the first update. For anyone but the
  // player the update drops both timer and blocker, so the car no longer counts as blocked.
  d.blockers[0] = walker->handle;
  flee.update(n);
  EXPECT_FALSE(timestamp_valid(d.blocked_timer));
  EXPECT_EQ(d.blockers[0], OBJECT_HANDLE_NONE);
}

}  // namespace
