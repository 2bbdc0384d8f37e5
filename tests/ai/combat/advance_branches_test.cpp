// The branches of advancing and falling back that the helpers' own cases leave out: the advance that
// stops when its walk would leave the defended area at once, the walking Vururedo that aims where a
// running one only looks, the partial advance that keeps the farthest point still in sight, the
// fall back form chosen inside a building, the perimeter point of a wide object and of a building,
// and the follow rule when a squadmate drives the NPC's vehicle.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/combat/advance_actions.h"
#include "ai/navigation/ai_queue.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/look_state.h"
#include "ai/planner/movement_requests.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/human_movement.h"
#include "characters/human_path_state.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "characters/teams.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/combat/soldier_fixture.h"
#include "tests/ai/goal_scene_fixture.h"
#include "world/level_objects/bounding_box.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/squad.h"
#include "world/object_attach.h"

namespace advance_branches_cases {
namespace {

using awareness_testing::advance_ms;

// Fixture for whole actions in prepared scenes. Unlike plain soldier tests these change the global
// vehicle services and AI tweaks, so both are kept as copies and put back after each test.
class advance_branches : public behaviour_bed::soldier_test {
 protected:
  void SetUp() override {
    // The bare car class is known before the world is made, so the world lists its objects.
    ASSERT_NE(bare_vehicle_testing::bare_car_class(), 0u) << thread_scratch_text();
    // Copied before the scene services are installed; a copy taken later would save the replaced
    // services and put those back.
    saved_vehicles_ = character_vehicle_services_get();
    saved_tweaks_ = ai_tweaks_get();
    soldier_test::SetUp();
    goal_scene::scene_vehicle_services_install();
    know(soldier_, target_, AI_AW_FIRST_CONTACT);
    know(soldier_, target_, AI_AW_ENEMY_LOCATION);
  }
  // The queue is emptied while its walkers still exist, and the saved globals return only after
  // the base teardown, so the scene is taken apart under the same services it ran with.
  void TearDown() override {
    ai_queue_clear(ai_path_request_queue());
    soldier_test::TearDown();
    ai_tweaks_get() = saved_tweaks_;
    character_vehicle_services_get() = saved_vehicles_;
  }
  // Object and remembered positions move together, since the advance works from what the soldier
  // knows about the target.
  void place_target(float distance) {
    target_->position = origin_ + vector3{0.0f, 0.0f, distance};
    for (int kind : {AI_AW_FIRST_CONTACT, AI_AW_ENEMY_LOCATION})
      if (ai_awareness_entry* e = ai_awareness_find_entry(aw(soldier_), target_->handle, kind))
        e->position = target_->position;
  }
  ai_combat_state& combat() { return soldier_->ai_info->combat; }

  character_vehicle_services saved_vehicles_;
  ai_tweaks saved_tweaks_;
};

// Lays the same kind of walk twice, once with waypoints left inside the defended area and once
// without, to separate shortening the walk from giving it up.
TEST_F(advance_branches, an_advance_whose_walk_leaves_the_defended_area_at_once_stops_and_holds_4_s) {
  walkable(40.0f);
  npc* comrade = thinker({1.0f, 0.0f, -1.0f}, "ally");
  ASSERT_NE(comrade, nullptr);
  defend(comrade);
  place_target(60.0f);  // band 2, not reached before: the advance walks toward the target
  ai_action* a = row("advance_action");
  // The walk toward the target as the path planner laid it (the bed plans no paths of its own):
  // the waypoints from the origin (+z), the destination the target's place.
  const auto walk = [&](std::initializer_list<float> zs) {
    soldier_->path = human_path_state{};
    for (float z : zs) soldier_->path.points[soldier_->path.count++].position = origin_ + vector3{0.0f, 0.0f, z};
    soldier_->move_mode = HUMAN_MODE_PATH;
    soldier_->move_target = target_->position;
  };
  struct row_case {
    std::initializer_list<float> waypoints;
    int status;
    int kept;  // waypoints left
    const char* why;
  };
  // The area ends between 4 and 9 m along +z. In the first row 2 and 4 remain and the walk ends at
  // 4; in the second, the 9 comes first and nothing is left to walk.
  const row_case rows[] = {{{2.0f, 4.0f, 9.0f, 60.0f}, AI_STATUS_RUNNING, 2, "cut at the first waypoint outside"},
                           {{9.0f, 60.0f}, AI_STATUS_FAILED, 0, "the first waypoint leaves the area: stop"}};
  for (const row_case& r : rows) {
    SCOPED_TRACE(r.why);
    // Crouching is set up for each row, so that the stop in the second row has a stance to give
    // back.
    soldier_->crouch_state = 1;
    human_set_crouch_request(soldier_, true);
    ASSERT_EQ(a->enter(soldier_, nullptr), AI_STATUS_DONE) << thread_scratch_text();
    // An empty hold time before the update shows whether this update started one: the first row
    // must leave it empty, the second must set it.
    combat().advance_hold_time = timestamp{};
    walk(r.waypoints);
    EXPECT_EQ(a->update(soldier_), r.status);
    if (r.status == AI_STATUS_RUNNING) {
      EXPECT_EQ(soldier_->path.count, r.kept);
      EXPECT_FLOAT_EQ(soldier_->move_target.z, origin_.z + 4.0f) << "the walk ends at the last waypoint inside";
      EXPECT_FALSE(timestamp_valid(combat().advance_hold_time));
      continue;
    }
    ASSERT_TRUE(timestamp_valid(combat().advance_hold_time));
    EXPECT_GT(timestamp_time_left(combat().advance_hold_time), 3900);
    EXPECT_LE(timestamp_time_left(combat().advance_hold_time), 4000);
    // Either sign of stopping is accepted: the path mode was left, or the mode stayed but no path
    // remains.
    EXPECT_FALSE(soldier_->move_mode == HUMAN_MODE_PATH && human_has_path(soldier_)) << "stopped";
    EXPECT_TRUE(soldier_->human_flags[2] & HUMAN_F2_CROUCH_REQUEST) << "the crouch it had is asked for again";
  }
  ai_goal_context goal;
  // The hold acts through the cost: while it runs the planner gets -1, and at 4001 ms the normal
  // cost is back without anything being reset.
  EXPECT_EQ(a->base_cost(soldier_, goal), -1) << "no advance while the hold runs";
  advance_ms(4001);
  EXPECT_EQ(a->base_cost(soldier_, goal), ADVANCE_COST);
}

TEST_F(advance_branches, a_walking_vururedo_aims_and_fires_where_a_running_one_only_looks) {
  walkable(100.0f);
  soldier_->team = TEAM_VURUREDO;
  place_target(90.0f);  // beyond the rifle's range: a target not worth a shot of its own
  ai_tweaks& t = ai_tweaks_get();
  // Both distances are equal and both chances are set alike below, so the distance plays no part
  // and each row fixes the draw: 1 always walks, 0 always runs.
  t.vururedo_walk_advance_min_dist = t.vururedo_walk_advance_max_dist = 100.0f;
  struct row_case {
    float chance;
    int look;
    bool fires;
  };
  for (const row_case& r : {row_case{1.0f, AI_LOOK_OBJECT_AIMING, true}, row_case{0.0f, AI_LOOK_OBJECT, false}}) {
    SCOPED_TRACE(r.chance);
    t.vururedo_walk_advance_min_chance = t.vururedo_walk_advance_max_chance = r.chance;
    ai_action* a = row("advance_action");
    // Ends the walk of the row before, so that the draw between walking and running is made for a
    // new one.
    ai_stop_moving(soldier_->ai_info);
    ASSERT_EQ(a->enter(soldier_, nullptr), AI_STATUS_DONE) << thread_scratch_text();
    // Refire time and burst count are cleared, so either of them being set after the update can
    // only come from a fire attempt in it.
    combat().refire_time = timestamp{};
    combat().burst_rounds = 0;
    // Starts from looking at nothing, so the look state checked below must have been set by this
    // update.
    ai_set_look_state(aw(soldier_), AI_LOOK_NOTHING, AI_AIM_LOOK, -1);
    a->update(soldier_);
    EXPECT_EQ(aw(soldier_)->look.look_state, r.look);
    const bool fired = timestamp_valid(combat().refire_time) || combat().burst_rounds > 0;
    EXPECT_EQ(fired, r.fires) << "a fire attempt only while walking";
    advance_ms(5000);
  }
}

TEST_F(advance_branches, the_partial_advance_keeps_the_farthest_step_from_which_the_target_is_seen) {
  walkable(30.0f);
  nav_cell* cell = nullptr;
  ASSERT_TRUE(ai_object_on_navmesh_ground(soldier_, 1.25f, &cell));
  place_target(20.0f);
  // A beam at eye height just past the third step: it hides the target from 15 m, and the line from
  // 10 m passes under it on its way down to the target's chest.
  box({0.0f, 2.0f, 15.55f}, {2.0f, 0.45f, 0.25f});
  vector3 point;
  ASSERT_TRUE(find_partial_advance_point(soldier_, &point, target_, cell));
  // The steps lie at 5, 10 and 15 m. The farthest has no view under the beam, so the search
  // settles for the one before it instead of failing.
  EXPECT_NEAR(point.z - origin_.z, 10.0f, 0.3f) << "the second step";
  // A wall before the first step's point hides the target from every step.
  box({0.0f, 1.0f, 18.0f}, {3.0f, 3.0f, 0.25f});
  // The wall stands at 18 m, between the last step and the target at 20 m. No step has a view, and
  // the search then returns false.
  EXPECT_FALSE(find_partial_advance_point(soldier_, &point, target_, cell));
}

// Both forms cost the same, so the planner cannot choose between them by price; one of them has to
// refuse with -1 in each place.
TEST_F(advance_branches, inside_a_building_off_the_ground_mesh_the_in_building_fall_back_is_the_one_planned) {
  ai_action* outdoor = row("fall_back_action");
  ai_action* indoor = row("fall_back_in_building_action");
  ai_goal_context goal;
  walkable(30.0f);
  EXPECT_EQ(outdoor->base_cost(soldier_, goal), FALL_BACK_COST) << "in the open";
  EXPECT_EQ(indoor->base_cost(soldier_, goal), -1);
  // On a floor of the house, above the ground mesh.
  object* house = place("zvk_mover", {0.0f, 6.0f, 0.0f});
  ASSERT_NE(house, nullptr) << thread_scratch_text();
  // Leaves the ground mesh and enters the house by position alone, 6 m up.
  soldier_->position = house->position;
  // The soldier must also know the building: this entry is set by hand, as the scene does not
  // perceive it.
  ASSERT_NE(ai_awareness_new_entry(aw(soldier_), house->handle, AI_AW_BUILDING, house->type, house->position, 1.0f, 0),
            nullptr);
  EXPECT_EQ(indoor->base_cost(soldier_, goal), FALL_BACK_COST) << thread_scratch_text();
  EXPECT_EQ(outdoor->base_cost(soldier_, goal), -1);
}

TEST_F(advance_branches, a_perimeter_point_of_an_object_100_m_wide_lies_in_a_40_m_window_at_one_end) {
  walkable(60.0f);
  object* wall = place("object_bounding_box", {0.0f, 0.0f, 0.0f});
  ASSERT_NE(wall, nullptr) << thread_scratch_text();
  // The bounds are written directly: 100 m along x and 8 m along z, so only the x side exceeds the
  // 40 m window.
  static_cast<object_bounding_box*>(wall)->local_bounds = bbox{{-50.0f, -1.0f, -4.0f}, {50.0f, 1.0f, 4.0f}};
  random_seed(9);
  int west = 0, east = 0;
  for (int i = 0; i < 40; ++i) {
    vector3 point;
    ASSERT_TRUE(pick_perimeter_point(&point, wall)) << thread_scratch_text();
    const float x = point.x - origin_.x;
    EXPECT_LE(std::fabs(point.z - origin_.z), 4.0f) << "inside the narrow side";
    // The windows run from -50 to -10 or from 10 to 50, so an x between -10 and 10 would mean that
    // the whole width was searched.
    EXPECT_TRUE(x <= -10.0f || x >= 10.0f) << "never in the middle 20 m, " << x;
    west += x <= -10.0f ? 1 : 0;
    east += x >= 10.0f ? 1 : 0;
  }
  EXPECT_GT(west, 0);
  EXPECT_GT(east, 0) << "either end is drawn";
}

TEST_F(advance_branches, the_building_perimeter_walks_to_one_of_the_buildings_perimeter_navpoints) {
  walkable(30.0f);
  object* house = place("zvk_mover", {0.0f, 0.0f, 12.0f});
  ASSERT_NE(house, nullptr) << thread_scratch_text();
  // The two points differ in z, 10 and 14, so the picked point can be recognised from its z alone;
  // the door at 11 matches neither.
  const vector3 offsets[] = {{-2.0f, 0.0f, 10.0f}, {2.0f, 0.0f, 14.0f}};
  for (const vector3& at : offsets) {
    navpoint* p = navpoint_from_object(place("navpoint", at, house));
    ASSERT_NE(p, nullptr) << thread_scratch_text();
    // Points of this type are candidates for the perimeter; they are placed with the house as
    // their parent, which ties them to it.
    p->navpoint_type = NAVPOINT_PATH;
  }
  navpoint* door = navpoint_from_object(place("navpoint", {0.0f, 0.0f, 11.0f}, house));
  ASSERT_NE(door, nullptr);
  door->navpoint_type = NAVPOINT_TRANSITION;  // another kind: never a perimeter point
  ai_action* a = row("retreat_defensive_perimeter_building_action");
  ai_step_context step;
  ai_world_state needed;
  ai_goal_context goal;
  EXPECT_EQ(a->plan_cost(step, needed, soldier_, goal, nullptr), -1) << "no squad object";
  npc* comrade = thinker({1.0f, 0.0f, 0.0f}, "ally");
  ASSERT_NE(comrade, nullptr);
  defend(comrade);
  // An NPC is a valid object to defend but has no navpoints of its own, so the building form
  // refuses.
  EXPECT_EQ(a->plan_cost(step, needed, soldier_, goal, nullptr), -1) << "the defended object is no building";
  orders* o = orders_from_id(orders_);
  ASSERT_NE(o, nullptr);
  // The squad's existing orders are pointed at the house, target and position together, so the
  // same action now finds a building to defend.
  o->target = house->handle;
  o->position = house->position;
  for (int i = 0; i < 20; ++i) {
    // A new step each time, so the position checked is the one this plan_cost call wrote and not
    // one left from the round before.
    step = ai_step_context{};
    ASSERT_EQ(a->plan_cost(step, needed, soldier_, goal, nullptr), PERIMETER_BUILDING_COST) << thread_scratch_text();
    const float dz = step.position.z - origin_.z;
    EXPECT_TRUE(std::fabs(dz - 10.0f) < 0.01f || std::fabs(dz - 14.0f) < 0.01f) << "a perimeter navpoint, " << dz;
  }
}

TEST_F(advance_branches, the_follow_rule_costs_1_only_outside_the_area_in_a_vehicle_a_squadmate_drives) {
  goal_scene::scene_vehicle_services_install();
  npc* comrade = thinker({1.0f, 0.0f, 0.0f}, "ally");
  npc* driver = thinker({30.0f, 0.0f, 0.0f}, "ally");
  npc* stranger = thinker({31.0f, 0.0f, 0.0f}, "ally");
  ASSERT_TRUE(comrade && driver && stranger);
  defend(comrade);
  object_squad* s = squad_from_handle(soldier_->ai_info->squad);
  ASSERT_NE(s, nullptr);
  // Membership is entered on both sides, in the squad's list and in the driver's own AI state.
  squad_add_member(s, driver->handle);
  driver->ai_info->squad = s->handle;
  vehicle_interaction_info seats{};
  seats.seat_count = 4;
  vehicle_info info;
  info.vehicle_interaction = &seats;
  info.max_hitpoints = 1000;
  info.abandon_hitpoints = -1;
  info.default_team = -1;
  vehicle* car = bare_vehicle_testing::bare_car_create(w_, zone_, origin_ + vector3{30.0f, 0.0f, 0.0f}, &info);
  ASSERT_NE(car, nullptr) << thread_scratch_text();
  // Takes everybody out between rows, on the vehicle's side and on the humans', so that no earlier
  // driver is still found at the wheel.
  const auto empty = [&] {
    for (vehicle_occupant& o : car->interaction.occupants) o = vehicle_occupant{};
    car->interaction.occupant_count = 0;
    car->driver_handle = OBJECT_HANDLE_NONE;
    for (human* h : {static_cast<human*>(soldier_), static_cast<human*>(driver), static_cast<human*>(stranger)})
      h->vehicle_handle = OBJECT_HANDLE_NONE;
  };
  // Besides the occupant entry, the seat table and the human's seat key are filled in, so that
  // looking up the driver by seat agrees with looking it up by human.
  const auto seat = [&](human* h, int index) {
    bare_vehicle_testing::bare_car_seat(car, h, index);
    car->seat_occupants[index] = h->handle;
    h->vehicle_seat_key = index;
  };
  ai_action* rule = row("follow_to_defensive_perimeter_rule");
  ai_goal_context goal;
  struct row_case {
    npc* at_wheel;
    float from_comrade;
    int cost;
    const char* why;
  };
  // Only the first row meets every condition. Each of the others changes one thing: the distance,
  // the driver's squad, or whether there is a driver.
  const row_case rows[] = {{driver, 29.0f, FOLLOW_TO_PERIMETER_COST, "a squadmate drives, outside the area"},
                           {driver, 3.0f, -1, "inside the area"},
                           {stranger, 29.0f, -1, "the driver is of no squad"},
                           {nullptr, 29.0f, -1, "nobody drives"}};
  for (const row_case& r : rows) {
    SCOPED_TRACE(r.why);
    empty();
    if (r.at_wheel) seat(r.at_wheel, 0);
    seat(soldier_, 1);
    // The comrade stands at x = 1, so 29 puts the soldier at x = 30, well outside, and 3 puts it
    // at x = 4, inside. The car is moved along with it.
    soldier_->position = comrade->position + vector3{r.from_comrade, 0.0f, 0.0f};
    car->position = soldier_->position;
    EXPECT_EQ(rule->base_cost(soldier_, goal), r.cost);
  }
  // The NPC at the wheel itself follows nobody.
  empty();
  seat(soldier_, 0);
  // The soldier is still 29 m out and in a car with a squad member at the wheel, but that member
  // is itself, so there is nobody to follow.
  EXPECT_EQ(rule->base_cost(soldier_, goal), -1);
}

}  // namespace
}  // namespace advance_branches_cases
