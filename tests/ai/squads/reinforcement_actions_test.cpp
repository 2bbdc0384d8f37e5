// The reinforcement destination (the point on a free cell, else the navpoint nearest the member
// within the 30 m box), the action's suspensions, and the costs of the vehicle and follow rules.
#include "ai/squads/reinforcement_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/npc_ai_info.h"
#include "ai/planner/planner.h"
#include "characters/ai_services.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/nav_fixture.h"
#include "tests/ai/squad_scene.h"
#include "tests/world/level_objects/road_fixture.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/orders.h"
#include "world/nav_mesh_records.h"

namespace reinforcement_actions_cases {
namespace {

// A path of one waypoint at the destination (no path planning in these scenes).
bool straight_path(human*, const vector3&, const vector3& to, int, int, human_path_state* out) {
  // Every argument but the target is ignored and the result is always true, so a move that fails
  // in these tests did not fail in path planning. Resetting the waypoint first leaves the fields
  // not set below at their defaults.
  out->points[0] = path_waypoint{};
  out->points[0].position = to;
  out->points[0].cell.words[0] = 1;
  out->count = 1;
  return true;
}

// Gives each test a small navigation mesh, one record for cars and helpers that take positions as
// offsets from origin_. The helpers report failure through null, which the tests assert on before
// going further.
class reinforcement_actions_test : public awareness_testing::awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    goal_scenes::squad_scene_members_install();
    goal_scenes::squad_scene_definitions_load();
    // The mesh reaches 40 m from origin_ on each side, so an offset of 30 m is still on it and one
    // of 120 m is not.
    mesh_ = std::make_unique<nav_test_zone>(
        nav_grid{origin_.x - 40.0f, origin_.z - 40.0f, origin_.x + 40.0f, origin_.z + 40.0f, 4.0f, 0.0f});
    // A failed assertion leaves SetUp here and the test body is skipped, but googletest still runs
    // TearDown, which therefore has to cope with the lines below not having run.
    ASSERT_NE(bare_vehicle_testing::bare_car_class(), 0u) << thread_scratch_text();
    seats_.seat_count = 4;
    // The record keeps a plain pointer to seats_, so the two must live equally long; both are
    // members of the fixture for that reason.
    info_.vehicle_interaction = &seats_;
    info_.default_team = 1;
    info_.max_hitpoints = 1000;
    // The service table is shared by the whole process, so TearDown resets it; otherwise the
    // one-waypoint planner would stay in place for later tests.
    character_ai_services_get().nav_plan_path = straight_path;
  }
  void TearDown() override {
    character_ai_services_reset();
    // Releases the orders whose ids squad() gathered, while the base fixture is still up; its own
    // tear-down comes last.
    for (int32_t id : orders_) orders_free_by_id(id);
    mesh_.reset();
    awareness_test::TearDown();
  }
  // orders_at is an offset from origin_, not a world position. The ids of the orders made here
  // collect in orders_ for TearDown.
  object_squad* squad(std::initializer_list<npc*> members, vector3 orders_at) {
    object_squad* s =
        goal_scenes::squad_scene_create(w_, zone_, origin_, ORDERS_KIND_ATTACK, members, nullptr, &orders_);
    if (s) orders_set_position(orders_from_id(s->orders), origin_ + orders_at);
    return s;
  }
  navpoint* point(vector3 offset) {
    prop_block block;
    prop_block_place(&block, origin_ + offset);
    add_buffer(&block, pk_navpoint_data, navpoint_data_bytes(NAVPOINT_DATA_VERSION, 0));
    navpoint* p =
        navpoint_from_object(object_create(w_, object_type_id("navpoint"), &block, zone_, OBJECT_HANDLE_NONE));
    // ASSERT_NE would not compile in a function that returns a value, so this only records the
    // failure and the caller must check for null.
    EXPECT_NE(p, nullptr) << thread_scratch_text();
    return p;
  }
  // Blocks the foot cells of the square around the offset.
  void block(vector3 offset) {
    // Samples four corners 0.3 m out on both axes: an offset of 10, 10 probes 9.7 and 10.3 on
    // each. A point on a cell border thus gets the cells on both sides blocked. Corners off the
    // mesh give null and are skipped.
    for (float dx : {-1.0f, 1.0f})
      for (float dz : {-1.0f, 1.0f})
        if (nav_cell* c = mesh_->cell_at(origin_.x + offset.x + dx * 0.3f, origin_.z + offset.z + dz * 0.3f))
          c->flags |= NAV_CELL_BLOCKED;
  }
  static void seat(vehicle* v, human* h, int seat_key) { bare_vehicle_testing::bare_car_seat(v, h, seat_key); }
  std::unique_ptr<nav_test_zone> mesh_;
  std::vector<int32_t> orders_;
  vehicle_info info_;
  vehicle_interaction_info seats_{};
};

TEST_F(reinforcement_actions_test, the_destination_is_the_point_on_a_free_cell_else_the_navpoint_nearest_the_member) {
  npc* member = thinker({-20.0f, 0.0f, 0.0f});
  ASSERT_NE(member, nullptr);
  const vector3 blocked{10.0f, 0.0f, 10.0f};
  block(blocked);
  // One navpoint next to the point, one nearer the member; a third outside the 30 m box.
  navpoint* near_point = point({12.0f, 0.0f, 10.0f});
  // About 18.9 m from the member against 33.5 m for near_point, yet 14 m from the blocked point
  // against 2 m. The two ways of measuring therefore pick different navpoints.
  navpoint* near_member = point({-4.0f, 0.0f, 10.0f});
  // Only 2 m from the member, so it would win if it were considered, but it lies 32 m along x from
  // the blocked point, and the box is centred on that point.
  point({-22.0f, 0.0f, 0.0f});
  ASSERT_TRUE(near_point && near_member);
  vector3 out;
  ASSERT_TRUE(reinforcement_destination(origin_ + vector3{-8.0f, 0.0f, -6.0f}, member, &out));
  EXPECT_NEAR(vector3_distance(out, origin_ + vector3{-8.0f, 0.0f, -6.0f}), 0.0f, 1e-4f) << "a free cell: the point";
  ASSERT_TRUE(reinforcement_destination(origin_ + blocked, member, &out));
  EXPECT_NEAR(vector3_distance(out, near_member->position), 0.0f, 1e-4f)
      << "measured from the member, not from the point, and only within the box";
  // Off the mesh with no navpoint around: no destination.
  EXPECT_FALSE(reinforcement_destination(origin_ + vector3{120.0f, 0.0f, 0.0f}, member, &out));
}

TEST_F(reinforcement_actions_test, the_action_walks_to_the_destination_and_suspends_itself_without_one) {
  npc* leader = thinker();
  npc* member = thinker({-20.0f, 0.0f, 0.0f});
  ASSERT_TRUE(leader && member);
  const vector3 blocked{10.0f, 0.0f, 10.0f};
  block(blocked);
  object_squad* s = squad({leader, member}, blocked);
  ASSERT_NE(s, nullptr);
  // One action object serves several characters below; the destination is kept in each character's
  // own ai_info->duty.
  default_reinforcement_action action;
  EXPECT_EQ(action.enter(member, nullptr), AI_STATUS_FAILED) << "a blocked cell and no navpoint";
  EXPECT_TRUE(ai_planner_action_suspended(&member->ai_info->planner, &action));
  // About 4.5 m from the blocked orders' point, so from here on the same orders do yield a
  // destination.
  navpoint* p = point({6.0f, 0.0f, 8.0f});
  ASSERT_NE(p, nullptr);
  npc* other = thinker({0.0f, 0.0f, 20.0f});
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(action.enter(other, nullptr), AI_STATUS_DONE) << "without a squad the phase succeeds at once";
  EXPECT_FALSE(other->ai_info->duty.has_destination);
  EXPECT_EQ(action.update(other), AI_STATUS_FAILED) << "no destination: no walk to the zero vector";
  ASSERT_EQ(action.enter(leader, nullptr), AI_STATUS_DONE);
  EXPECT_TRUE(leader->ai_info->duty.has_destination);
  EXPECT_NEAR(vector3_distance(leader->ai_info->duty.destination, p->position), 0.0f, 1e-4f);
  EXPECT_EQ(action.update(leader), AI_STATUS_RUNNING);
  // A member seated in a vehicle cannot walk: the move fails and the action waits 15 s.
  vehicle* v = bare_vehicle_testing::bare_car_create(w_, zone_, member->position, &info_);
  ASSERT_NE(v, nullptr);
  seat(v, member, 1);
  member->ai_info->duty.destination = p->position;
  EXPECT_EQ(action.update(member), AI_STATUS_FAILED);
  EXPECT_TRUE(ai_planner_action_suspended(&member->ai_info->planner, &action));
}

TEST_F(reinforcement_actions_test, the_walk_follows_orders_that_moved_beyond_the_arrival_radius) {
  npc* leader = thinker();
  ASSERT_NE(leader, nullptr);
  object_squad* s = squad({leader}, {20.0f, 0.0f, 0.0f});
  ASSERT_NE(s, nullptr);
  orders* o = orders_from_id(s->orders);
  ASSERT_NE(o, nullptr);
  default_reinforcement_action action;
  ASSERT_EQ(action.enter(leader, nullptr), AI_STATUS_DONE);
  // The orders' point is on a free cell, so entering took the point itself as the destination and
  // no navpoint is needed.
  const vector3 first = origin_ + vector3{20.0f, 0.0f, 0.0f};
  struct moved_case {
    const char* name;
    vector3 orders_at;
    vector3 destination;
  } cases[] = {
      {"8 m on: within the arrival radius, kept", {20.0f, 0.0f, 8.0f}, {20.0f, 0.0f, 0.0f}},
      {"30 m on: followed", {20.0f, 0.0f, -30.0f}, {20.0f, 0.0f, -30.0f}},
  };
  for (const moved_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from the first destination, so the distance tested is 8 m or 30 m
    // whatever the case before it left behind.
    leader->ai_info->duty.destination = first;
    orders_set_position(o, origin_ + c.orders_at);
    EXPECT_EQ(action.update(leader), AI_STATUS_RUNNING);
    EXPECT_NEAR(vector3_distance(leader->ai_info->duty.destination, origin_ + c.destination), 0.0f, 1e-4f);
  }
}

TEST_F(reinforcement_actions_test, the_follow_rule_costs_1_within_25_m_of_the_leader_and_the_vehicle_rule_100) {
  npc* leader = thinker();
  npc* member = thinker({-20.0f, 0.0f, 0.0f});
  ASSERT_TRUE(leader && member);
  object_squad* s = squad({leader, member}, {30.0f, 0.0f, 0.0f});
  ASSERT_NE(s, nullptr);
  follow_to_activity_area follow;
  reinforcement_vehicle_rule by_vehicle;
  const ai_goal_context goal = ai_goal_context_init(nullptr);
  struct {
    // Between the two ranges neither rule applies: at 30 m the member is too far to follow and
    // still too near for the vehicle rule, so both give -1.
    float distance;  // of the member from the leader
    int follow_cost;
    int vehicle_cost;  // the leader on foot, away from the orders' point
  } const cases[] = {{20.0f, 1, -1}, {25.0f, 1, -1}, {30.0f, -1, -1}, {45.0f, -1, 100}};
  for (const auto& c : cases) {
    // The member moves along -x while the orders lie 30 m along +x, so it is also 50 to 75 m from
    // the orders' point and never near it.
    member->set_transform(leader->position + vector3{-c.distance, 0.0f, 0.0f}, member->orientation, true);
    EXPECT_EQ(follow.base_cost(member, goal), c.follow_cost) << c.distance;
    EXPECT_EQ(by_vehicle.base_cost(member, goal), c.vehicle_cost) << c.distance;
  }
  EXPECT_EQ(follow.base_cost(leader, goal), -1) << "the leader follows nobody";
  EXPECT_EQ(by_vehicle.base_cost(leader, goal), 100) << "no other leader";
  // The leader at the orders' point lets a near member count as arrived.
  member->set_transform(leader->position + vector3{-20.0f, 0.0f, 0.0f}, member->orientation, true);
  // The member is again 20 m from the leader, where the table expects -1 from the vehicle rule.
  // Only the leader's distance to the orders has changed, from 30 m to 3 m, and that alone turns
  // the cost into 100.
  orders_set_position(orders_from_id(s->orders), leader->position + vector3{3.0f, 0.0f, 0.0f});
  EXPECT_EQ(by_vehicle.base_cost(member, goal), 100);
  // Seated in a vehicle: always the vehicle rule, never the follow rule.
  vehicle* v = bare_vehicle_testing::bare_car_create(w_, zone_, member->position, &info_);
  ASSERT_NE(v, nullptr);
  seat(v, member, 1);
  EXPECT_EQ(by_vehicle.base_cost(member, goal), 100);
  // On foot at this same 20 m the follow rule cost 1, so the seat is what rules it out. Seating
  // comes last because the member stays in the car from then on.
  EXPECT_EQ(follow.base_cost(member, goal), -1);
}

}  // namespace
}  // namespace reinforcement_actions_cases
