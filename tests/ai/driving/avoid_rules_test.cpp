// The people and cars an AI driver passes by, waits for and gives a berth to: by where they stand
// against the road it follows, how near they are, whether one is (or is driven by) the player,
// where a car heads, and whether the driver is an ambient driver and friendly to them.
#include "ai/driving/avoid_rules.h"
#include "ai/action_registry_build.h"

#include <gtest/gtest.h>

#include "ai/driving/avoidance.h"
#include "ai/driving/junctions.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/planner.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "base/clock.h"
#include "base/xtbl.h"
#include "characters/ai_services.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "services/activity_services.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/real_ai_records.h"
#include "tests/ai/squad_scene.h"
#include "tests/world/level_objects/road_fixture.h"
#include "vehicles/ai_drive_record.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/prop_keys.h"

namespace {

human* g_driver = nullptr;
const human* g_ride_squad = nullptr;  // the one character the rail's ride squad lists
const human* g_courier = nullptr;     // the courier chase's courier

class avoid_rules_test : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
    // The drivers get real AI records (the characters' stand-in hands out tokens): the rules read
    // their plans and squads.
    saved_ai_ = character_ai_services_get();
    use_real_ai_records();
    ai_awareness_pool_init();
    ai_plan_step_pool_init();
    saved_ = character_vehicle_services_get();
    character_vehicle_services_get().vehicle_get_driver = [](const object*) { return g_driver; };
    road_ = straight(0, 100, 0, 3, 4.0f);
    ASSERT_NE(road_, nullptr);
    car_ = bare_vehicle_testing::bare_car_create(w_, zone_, {20, 0, 0.5f});
    ASSERT_NE(car_, nullptr);
    car_->world_box = {car_->position - vector3{1, 0, 2}, car_->position + vector3{1, 1.5f, 2}};
    g_driver = human_from_handle(create("npc", {20, 0, 0.5f}, zone_)->handle);
    ASSERT_NE(g_driver, nullptr) << thread_scratch_text();
    car_->driver_handle = g_driver->handle;
    set_ambient(true);
  }
  // The driver is one of the traffic's (the ambient population's), or a soldier at the wheel.
  void set_ambient(bool on) {
    npc* n = static_cast<npc*>(g_driver);
    ASSERT_NE(n->ai_info, nullptr);
    n->ai_info->pedestrian.flags = on ? AI_PED_AMBIENT : 0;
  }
  void TearDown() override {
    character_vehicle_services_get() = saved_;
    g_driver = nullptr;
    road_world::TearDown();
    character_ai_services_get() = saved_ai_;
  }
  human* person(const vector3& at, const char* kind = "npc") {
    object* o = create(kind, at, zone_);
    EXPECT_NE(o, nullptr) << thread_scratch_text();
    return o ? human_from_handle(o->handle) : nullptr;
  }
  void follow_road(bool on, uint16_t more = 0) {
    ai_drive_record& r = car_->ai_drive;
    r.request.road = road_->handle;
    r.request.flags = static_cast<uint16_t>((on ? ROUTE_ROAD_FOLLOWING : 0) | more);
    r.yield_until = timestamp{};
    r.manoeuvre_flags = 0;
  }
  // The other car of the vehicle tables, parked out of the way, and its two possible drivers.
  struct other_car {
    vehicle* car = nullptr;
    human* npc_driver = nullptr;
    human* player_driver = nullptr;
  };
  other_car make_other_car() {
    other_car o{bare_vehicle_testing::bare_car_create(w_, zone_, {-300, 0, -300}), person({-300, 0, -290}),
                person({-300, 0, -280}, "player")};
    car_->set_transform(car_->position, matrix33{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, false);  // east
    return o;
  }
  // Sets the other car down in the corridor with its box, driver and speed, on this road or not.
  void place_car(vehicle* other, const vector3& at, const matrix33& facing, float half_length, object_handle driver,
                 const vector3& velocity, bool same_road) {
    other->set_transform(at, facing, false);
    other->world_box = {at + vector3{-1, 0, -half_length}, at + vector3{1, 1.5f, half_length}};
    other->driver_handle = driver;
    other->linear_velocity = velocity;
    other->ai_drive.request.road = road_->handle;
    other->ai_drive.request.flags = same_road ? ROUTE_ROAD_FOLLOWING : 0;
  }
  // The driver's car follows the road east at 10 m/s, with no speed cap.
  void cruise() {
    follow_road(true);
    car_->linear_velocity = {10, 0, 0};
    car_->ai_drive.desired_speed = 10.0f;
    car_->ai_drive.drive_flags = 0;
    car_->ai_drive.speed_cap = 0.0f;
  }
  int yield_ms() const {
    const ai_drive_record& r = car_->ai_drive;
    return timestamp_valid(r.yield_until) ? timestamp_time_left(r.yield_until) : 0;
  }

  character_vehicle_services saved_;
  character_ai_services saved_ai_;
  object_path_road* road_ = nullptr;
  vehicle* car_ = nullptr;
};

TEST_F(avoid_rules_test, a_driver_passes_people_beside_its_road_and_waits_for_those_near_on_it) {
  // The car is 0.5 m off the road's middle, 1 m half wide: people 3 m or more off the middle stand
  // beside its way.
  const struct {
    const char* what;
    vector3 at;
    bool player, on_road, stops_where_blocked;
    bool ignored;
    int yield_ms;
    bool player_near;
  } rows[] = {
      {"beside the road, near", {27, 0, 3.5f}, false, true, false, true, 0, false},
      {"on the road, near", {27, 0, 2.0f}, false, true, false, false, DRIVE_YIELD_PERSON_MS, false},
      {"on the road, 15 m ahead", {35, 0, 0}, false, true, false, false, 0, false},
      {"the player on the road, 15 m ahead", {35, 0, 0}, true, true, false, false, DRIVE_YIELD_PLAYER_MS, true},
      {"the player on the road, 25 m ahead", {45, 0, 0}, true, true, false, false, 0, false},
      {"off the roads, near", {27, 0, 2.0f}, false, false, false, false, 0, false},
      {"off the roads, near, stopping where blocked",
       {27, 0, 2.0f},
       false,
       false,
       true,
       false,
       DRIVE_YIELD_PERSON_MS,
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    human* h = person(row.at, row.player ? "player" : "npc");
    ASSERT_NE(h, nullptr);
    follow_road(row.on_road, row.stops_where_blocked ? ROUTE_STOPS_WHERE_BLOCKED : 0);
    EXPECT_EQ(drive_avoid_human_ignored(car_, h), row.ignored);
    EXPECT_NEAR(yield_ms(), row.yield_ms, 40);
    EXPECT_EQ((car_->ai_drive.manoeuvre_flags & AI_MANOEUVRE_PLAYER_NEAR) != 0, row.player_near);
    h->set_transform({-500, 0, -500}, h->orientation, false);  // out of the next rows' way
  }
  // A car that has left its road passes nobody for standing beside it.
  car_->set_transform({20, 0, 6.0f}, car_->orientation, false);
  human* beside = person({27, 0, 9.5f});
  follow_road(true);
  EXPECT_FALSE(drive_avoid_human_ignored(car_, beside));
  // Only the traffic's drivers wait for the player farther off than anyone else.
  car_->set_transform({20, 0, 0.5f}, car_->orientation, false);
  set_ambient(false);
  human* player = person({35, 0, 0}, "player");
  follow_road(true);
  EXPECT_FALSE(drive_avoid_human_ignored(car_, player));
  EXPECT_EQ(yield_ms(), 0);
  EXPECT_EQ(car_->ai_drive.manoeuvre_flags & AI_MANOEUVRE_PLAYER_NEAR, 0);
}

// Another car in the corridor, by where it stands against the road the driver follows, who
// drives it, where it heads and how fast: passed by, waited for, followed at its speed, or avoided.
TEST_F(avoid_rules_test, a_driver_passes_keeps_behind_or_avoids_a_car_by_its_road_driver_and_heading) {
  const matrix33 east{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  const matrix33 west{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
  // Nearly across the road, turned a little its way.
  const matrix33 across{{0.985f, 0, -0.174f}, {0, 1, 0}, {0.174f, 0, 0.985f}};
  enum driver_kind { NOBODY, NPC_DRIVER, PLAYER };
  const struct {
    const char* what;
    vector3 at;
    matrix33 facing;
    float half_length;  // the other car is 2 m wide
    driver_kind driver;
    bool same_road;
    vector3 velocity;
    bool avoiding, targeted;
    bool ignored;
    int yield_ms;
    float speed_cap;  // 0: none set
  } rows[] = {
      {"a parked car beside the road", {30, 0, 8}, east, 2, NOBODY, false, {}, false, false, true, 0, 0},
      {"a parked car on the road, not across the lane",
       {30, 0, 2},
       east,
       2,
       NOBODY,
       false,
       {},
       false,
       false,
       false,
       0,
       0},
      {"a bus across the lane, 10 m ahead",
       {30, 0, 0},
       across,
       4,
       NOBODY,
       false,
       {},
       false,
       false,
       true,
       DRIVE_YIELD_LANE_MS,
       0},
      {"a bus across the lane, 40 m ahead", {60, 0, 0}, across, 4, NOBODY, false, {}, false, false, true, 0, 0},
      {"a car standing on the road 10 m ahead",
       {30, 0, 2},
       east,
       2,
       NPC_DRIVER,
       true,
       {},
       false,
       false,
       true,
       DRIVE_YIELD_QUEUE_MS,
       0},
      {"a car standing on the road 20 m ahead", {40, 0, 2}, east, 2, NPC_DRIVER, true, {}, false, false, true, 0, 0},
      {"a slower car 20 m ahead", {40, 0, 2}, east, 2, NPC_DRIVER, true, {5, 0, 0}, false, false, true, 0, 5},
      {"a slower car 6 m ahead", {26, 0, 2}, east, 2, NPC_DRIVER, true, {5, 0, 0}, false, false, true, 0, 2.5f},
      {"an oncoming car that avoids", {40, 0, 2}, west, 2, NPC_DRIVER, true, {-5, 0, 0}, true, false, false, 0, 0},
      {"an oncoming car", {40, 0, 2}, west, 2, NPC_DRIVER, true, {-5, 0, 0}, false, false, true, 0, 0},
      {"the player's car", {40, 0, 2}, west, 2, PLAYER, false, {}, false, false, true, DRIVE_YIELD_PLAYER_CAR_MS, 0},
      {"a car off the roads", {40, 0, 9}, west, 2, NPC_DRIVER, false, {}, false, false, false, 0, 0},
      {"a car off the roads whose driver it targets",
       {40, 0, 9},
       west,
       2,
       NPC_DRIVER,
       false,
       {},
       false,
       true,
       true,
       0,
       0},
  };
  const other_car o = make_other_car();
  ASSERT_TRUE(o.car && o.npc_driver && o.player_driver);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const object_handle driver = row.driver == NOBODY   ? OBJECT_HANDLE_NONE
                                 : row.driver == PLAYER ? o.player_driver->handle
                                                        : o.npc_driver->handle;
    place_car(o.car, row.at, row.facing, row.half_length, driver, row.velocity, row.same_road);
    o.car->ai_drive.probe.avoiding = row.avoiding ? 1 : 0;
    static_cast<npc*>(g_driver)->status.target = row.targeted ? o.npc_driver->handle : OBJECT_HANDLE_NONE;
    cruise();
    EXPECT_EQ(drive_avoid_vehicle_ignored(car_, o.car), row.ignored);
    EXPECT_NEAR(yield_ms(), row.yield_ms, 40);
    EXPECT_FLOAT_EQ(car_->ai_drive.speed_cap, row.speed_cap);
  }
}

// A soldier at the wheel (no member of the traffic) on the same road: a car coming at him, one
// across his lane and the player's car are obstacles he steers round, where the traffic's drivers
// pass them by, wait or ignore them; a car standing just ahead is waited for by every driver.
TEST_F(avoid_rules_test, a_soldier_at_the_wheel_keeps_clear_of_the_cars_the_traffic_passes_by) {
  const matrix33 east{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  const matrix33 west{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
  const matrix33 across{{0.985f, 0, -0.174f}, {0, 1, 0}, {0.174f, 0, 0.985f}};
  const struct {
    const char* what;
    vector3 at;
    matrix33 facing;
    float half_length;
    bool npc_driven, player_driven, same_road;
    vector3 velocity;
    bool ambient_ignores, soldier_ignores;
    int soldier_yield_ms;
  } rows[] = {
      {"an oncoming car", {40, 0, 2}, west, 2, true, false, true, {-5, 0, 0}, true, false, 0},
      {"a bus across the lane, 10 m ahead", {30, 0, 0}, across, 4, false, false, false, {}, true, false, 0},
      {"a slower car 20 m ahead", {40, 0, 2}, east, 2, true, false, true, {5, 0, 0}, true, false, 0},
      {"the player's car", {40, 0, 2}, west, 2, false, true, false, {}, true, false, 0},
      {"a car standing on the road 10 m ahead",
       {30, 0, 2},
       east,
       2,
       true,
       false,
       true,
       {},
       true,
       false,
       DRIVE_YIELD_QUEUE_MS},
  };
  const other_car o = make_other_car();
  ASSERT_TRUE(o.car && o.npc_driver && o.player_driver);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const object_handle driver = row.player_driven ? o.player_driver->handle
                                 : row.npc_driven  ? o.npc_driver->handle
                                                   : OBJECT_HANDLE_NONE;
    place_car(o.car, row.at, row.facing, row.half_length, driver, row.velocity, row.same_road);
    for (const bool ambient : {true, false}) {
      SCOPED_TRACE(ambient ? "a traffic driver" : "a soldier");
      set_ambient(ambient);
      cruise();
      EXPECT_EQ(drive_avoid_vehicle_ignored(car_, o.car), ambient ? row.ambient_ignores : row.soldier_ignores);
      if (!ambient) {
        EXPECT_NEAR(yield_ms(), row.soldier_yield_ms, 40);
        EXPECT_FLOAT_EQ(car_->ai_drive.speed_cap, 0.0f) << "he keeps his own speed";
      }
    }
  }
}

// Priority drivers and ambient traffic: the driver with no right of way, the rail's ride squad,
// the courier and a reinforcement's driver meeting a traffic car, and a traffic car meeting a
// convoy's car off its road; who waits, who is alarmed and who passes whom by.
TEST_F(avoid_rules_test, ambient_traffic_makes_way_for_priority_drivers_and_convoys) {
  const matrix33 east{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  const matrix33 west{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
  const matrix33 north{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  enum driver_kind { PLAIN, NO_RIGHT_OF_WAY, RIDE_SQUAD, COURIER, REINFORCEMENT };
  enum other_road { SAME, OFF };
  const struct {
    const char* what;
    driver_kind ours;
    bool ours_ambient, ours_on_mover_lane;
    bool theirs_ambient, theirs_convoy;
    other_road where;
    matrix33 facing;
    bool ignored;
    int yield_ms;
    bool we_are_alarmed, they_are_alarmed;
  } rows[] = {
      // An oncoming car off the roads is an obstacle for an ordinary driver.
      {"an ordinary driver", PLAIN, false, false, true, false, OFF, west, false, 0, false, false},
      {"no right of way", NO_RIGHT_OF_WAY, false, false, true, false, OFF, west, true, 0, false, false},
      {"the ride squad, head-on", RIDE_SQUAD, false, false, true, false, OFF, west, true, 0, false, true},
      {"the ride squad, side-on", RIDE_SQUAD, false, false, true, false, OFF, north, true, DRIVE_YIELD_LANE_MS, false,
       false},
      {"the ride squad and a car not of the traffic", RIDE_SQUAD, false, false, false, false, OFF, west, false, 0,
       false, false},
      {"the courier, in line", COURIER, false, false, true, false, OFF, east, false, 0, false, true},
      {"a reinforcement, head-on", REINFORCEMENT, false, false, true, false, OFF, west, false, 0, false, true},
      {"a traffic car meets a convoy head-on", PLAIN, true, false, false, true, OFF, west, false, 0, true, false},
      {"a traffic car meets a convoy side-on", PLAIN, true, false, false, true, OFF, north, false,
       DRIVE_YIELD_CONVOY_MS, false, false},
      {"a traffic car meets a convoy on its own road", PLAIN, true, false, false, true, SAME, west, true, 0, false,
       false},
      {"on a mover lane, a car off the roads", PLAIN, false, true, false, false, OFF, west, true,
       DRIVE_YIELD_MOVER_LANE_MS, false, false},
  };
  // The goals, for the reinforcement's; the convoy's squad and its orders.
  ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
  goal_scenes::squad_scene_definitions_load();
  std::vector<int32_t> orders;
  object_squad* column =
      goal_scenes::squad_scene_create(w_, zone_, {-300, 0, -300}, ORDERS_KIND_CONVOY, {}, nullptr, &orders);
  ASSERT_NE(column, nullptr);

  activity_services_get().vrail_is_ride_squad_member = [](const human* h) { return h && h == g_ride_squad; };
  activity_services_get().courier_chase_is_courier_vehicle = [](const human* h) { return h && h == g_courier; };
  vehicle* other = bare_vehicle_testing::bare_car_create(w_, zone_, {-300, 0, -300});
  npc* theirs = static_cast<npc*>(person({-300, 0, -290}));
  ASSERT_TRUE(other && theirs && theirs->ai_info);
  other->driver_handle = theirs->handle;
  npc* ours = static_cast<npc*>(g_driver);
  ASSERT_NE(ours->ai_info, nullptr);
  car_->set_transform(car_->position, east, false);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The traffic's drivers are members of the ambient population.
    ours->ai_info->pedestrian.flags = row.ours_ambient ? AI_PED_AMBIENT : 0;
    theirs->ai_info->pedestrian.flags = row.theirs_ambient ? AI_PED_AMBIENT : 0;
    ours->npc_flags[0] = row.ours == NO_RIGHT_OF_WAY ? NPC_F0_NO_RIGHT_OF_WAY : 0;
    g_ride_squad = row.ours == RIDE_SQUAD ? ours : nullptr;
    g_courier = row.ours == COURIER ? ours : nullptr;
    ours->ai_info->planner.current_goal = row.ours == REINFORCEMENT ? ai_goal_of_class("reinforcement_goal") : nullptr;
    if (row.ours == REINFORCEMENT) {
      ASSERT_NE(ours->ai_info->planner.current_goal, nullptr);
    }
    theirs->ai_info->squad = row.theirs_convoy ? column->handle : OBJECT_HANDLE_NONE;
    const vector3 at = row.facing.forward.z != 0.0f ? vector3{35, 0, -6} : vector3{35, 0, 2};
    other->set_transform(at, row.facing, false);
    other->world_box = {at + vector3{-1, 0, -2}, at + vector3{1, 1.5f, 2}};
    other->linear_velocity = row.facing.forward * 5.0f;
    other->ai_drive.request.road = road_->handle;
    other->ai_drive.request.flags = row.where == SAME ? ROUTE_ROAD_FOLLOWING : 0;
    other->ai_drive.manoeuvre_flags = 0;
    other->ai_drive.action_timer = timestamp{};
    follow_road(true, row.ours_on_mover_lane ? ROUTE_ON_MOVER_LANE : 0);
    car_->ai_drive.action_timer = timestamp{};
    car_->linear_velocity = {10, 0, 0};
    car_->ai_drive.desired_speed = 10.0f;
    ours->ai_info->planner.flags = 0;
    theirs->ai_info->planner.flags = 0;
    EXPECT_EQ(drive_avoid_vehicle_ignored(car_, other), row.ignored);
    EXPECT_NEAR(yield_ms(), row.yield_ms, 40);
    const struct {
      vehicle* car;
      npc* driver;
      bool alarmed;
    } sides[] = {{car_, ours, row.we_are_alarmed}, {other, theirs, row.they_are_alarmed}};
    for (const auto& side : sides) {
      EXPECT_EQ((side.car->ai_drive.manoeuvre_flags & AI_MANOEUVRE_ALARMED) != 0, side.alarmed);
      EXPECT_EQ(timestamp_valid(side.car->ai_drive.action_timer), side.alarmed);
      if (side.alarmed) {
        EXPECT_NEAR(timestamp_time_left(side.car->ai_drive.action_timer), DRIVE_ALARM_MS, 40);
      }
      EXPECT_EQ(side.driver->ai_info->planner.flags, side.alarmed ? AI_PLANNER_REPLAN | AI_PLANNER_REEVALUATE : 0)
          << "an alarm asks the driver to think again";
    }
  }
  // Alarmed again while still alarmed: the driver is not asked to think again.
  ours->ai_info->pedestrian.flags = 0;
  theirs->ai_info->pedestrian.flags = AI_PED_AMBIENT;
  theirs->ai_info->squad = OBJECT_HANDLE_NONE;
  ours->npc_flags[0] = 0;
  g_courier = ours;
  other->set_transform({35, 0, 2}, west, false);
  other->ai_drive.request.flags = 0;
  follow_road(true);
  drive_avoid_vehicle_ignored(car_, other);
  ASSERT_NE(theirs->ai_info->planner.flags, 0);
  theirs->ai_info->planner.flags = 0;
  drive_avoid_vehicle_ignored(car_, other);
  EXPECT_EQ(theirs->ai_info->planner.flags, 0);
  EXPECT_NE(other->ai_drive.manoeuvre_flags & AI_MANOEUVRE_ALARMED, 0);
  g_courier = nullptr;
  activity_services_reset();
  orders_free_by_id(column->orders);
  squad_tables_clear();
  ai_goal_table_release();
}

// A tank whose driver has an assigned target, meeting a car off the roads: which car it picks to
// drive at (held in the driver's planner for 2000 ms, marked as picked from the traffic) and
// passes by, and which it leaves to the other rules.
TEST_F(avoid_rules_test, a_tank_with_an_assigned_target_picks_a_car_of_no_ally_to_drive_at) {
  enum driver_kind { ENEMY, ALLY, NOBODY, PLAYER };
  enum held_kind { NONE, THIS_CAR, ANOTHER, ANOTHER_RUN_OUT };
  static int row_team = -1;
  const struct {
    const char* what;
    bool tank, assigned, spares_player;
    driver_kind driver;
    int row_team;  // the other car's table row's team
    bool disabled;
    held_kind held;
    bool picked, ignored;
    bool fleeing = false;
  } rows[] = {
      {"an enemy's car", true, true, false, ENEMY, -1, false, NONE, true, true},
      {"an ally's car", true, true, false, ALLY, -1, false, NONE, false, false},
      {"a parked car of no team", true, true, false, NOBODY, -1, false, NONE, true, true},
      {"a parked car of the driver's team", true, true, false, NOBODY, 1, false, NONE, false, false},
      {"a disabled enemy car", true, true, false, ENEMY, -1, true, NONE, false, false},
      {"not a tank", false, true, false, ENEMY, -1, false, NONE, false, false},
      {"no assigned target", true, false, false, ENEMY, -1, false, NONE, false, false},
      {"the car it drives at already", true, true, false, ENEMY, -1, false, THIS_CAR, false, true},
      {"another car held", true, true, false, ENEMY, -1, false, ANOTHER, false, false},
      {"another car held, run out", true, true, false, ENEMY, -1, false, ANOTHER_RUN_OUT, true, true},
      // A driver passes the player's car by before it picks it, unless it flees.
      {"the player's car", true, true, false, PLAYER, -1, false, NONE, false, true},
      {"the player's car, fleeing", true, true, false, PLAYER, -1, false, NONE, true, true, true},
      {"the player's car, fleeing, sparing the player", true, true, true, PLAYER, -1, false, NONE, false, false, true},
  };
  character_vehicle_services_get().vehicle_team = [](object*) { return row_team; };
  static vehicle_info tank_info;
  tank_info.special_vehicle_type = SPECIAL_VEHICLE_TANK;
  vehicle* other = bare_vehicle_testing::bare_car_create(w_, zone_, {35, 0, 9});
  human* enemy = person({-300, 0, -290});
  human* ally = person({-300, 0, -280});
  human* player_driver = person({-300, 0, -270}, "player");
  ASSERT_TRUE(other && enemy && ally && player_driver);
  npc* ours = static_cast<npc*>(g_driver);
  ASSERT_NE(ours->ai_info, nullptr);
  ours->team = 1;
  enemy->team = 0;
  ally->team = 1;
  player_driver->team = 0;
  constexpr object_handle ANOTHER_CAR = 0x7777;
  ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
  const ai_action* flee = ai_row_action("flee_in_vehicle_action");
  ASSERT_NE(flee, nullptr);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    car_->info = row.tank ? &tank_info : nullptr;
    row_team = row.row_team;
    npc_vehicle_flag_set(ours, VCF_ASSIGNED_TARGET, row.assigned);
    npc_vehicle_flag_set(ours, VCF_SPARES_PLAYER_VEHICLES, row.spares_player);
    other->driver_handle = row.driver == ENEMY    ? enemy->handle
                           : row.driver == ALLY   ? ally->handle
                           : row.driver == PLAYER ? player_driver->handle
                                                  : OBJECT_HANDLE_NONE;
    other->veh_flags = row.disabled ? VEH_F_DESTROYED : 0;
    ai_drive_at& at = ours->ai_info->planner.drive_at;
    at = ai_drive_at{};
    if (row.held != NONE) {
      at.object = row.held == THIS_CAR ? other->handle : ANOTHER_CAR;
      timestamp_set(at.until, DRIVE_AT_MS);
      if (row.held == ANOTHER_RUN_OUT)
        game_clock_advance(int64_t(DRIVE_AT_MS + 1) * 1000, int64_t(DRIVE_AT_MS + 1) * 1000);
    }
    const ai_drive_at before = at;
    ai_plan_clear(&ours->ai_info->planner);
    if (row.fleeing) {
      ASSERT_TRUE(ai_plan_append(&ours->ai_info->planner, flee));
    }
    follow_road(false);
    EXPECT_EQ(drive_avoid_vehicle_ignored(car_, other), row.ignored);
    if (row.picked) {
      EXPECT_EQ(at.object, other->handle);
      EXPECT_NEAR(timestamp_time_left(at.until), DRIVE_AT_MS, 40);
      EXPECT_EQ(at.flags, AI_DRIVE_AT_FROM_TRAFFIC);
    } else {
      EXPECT_EQ(at.object, before.object) << "the record is left as it was";
      EXPECT_EQ(at.flags, before.flags);
    }
  }
  ai_plan_clear(&ours->ai_info->planner);
  other->veh_flags = 0;
  car_->info = nullptr;
  // A plan's reset drops the car picked.
  ours->ai_info->planner.drive_at.object = other->handle;
  ai_planner_reset(&ours->ai_info->planner);
  EXPECT_EQ(ours->ai_info->planner.drive_at.object, OBJECT_HANDLE_NONE);
  ai_action_registry_release();
}

// Characters with their AI records, for the driver's danger test.
class avoid_berth_test : public awareness_testing::awareness_test {};

TEST_F(avoid_berth_test, the_berth_is_three_radii_for_the_player_and_friends_and_one_for_others) {
  vehicle* car = bare_vehicle_testing::bare_car_create(w_, zone_, origin_);
  ASSERT_NE(car, nullptr);
  npc* driver = thinker();
  npc* ally = thinker({10, 0, 1});
  npc* other = thinker({10, 0, 2});
  player* p = local_player({10, 0, 0});
  ASSERT_TRUE(driver && ally && other && p);
  car->driver_handle = driver->handle;
  ASSERT_TRUE(driver->set_team(TEAM_VIZ));
  ASSERT_TRUE(ally->set_team(TEAM_VIZ));
  ASSERT_TRUE(other->set_team(TEAM_KORID));
  ASSERT_TRUE(objects_are_friendly(driver, ally));
  ASSERT_FALSE(objects_are_friendly(driver, other));
  EXPECT_FLOAT_EQ(drive_avoid_human_radius_scale(car, p), DRIVE_PERSON_BERTH) << "a driver with nothing to flee";
  EXPECT_FLOAT_EQ(drive_avoid_human_radius_scale(car, ally), DRIVE_PERSON_BERTH);
  EXPECT_FLOAT_EQ(drive_avoid_human_radius_scale(car, other), 1.0f);
}

}  // namespace

namespace {

// Waits between real cars through the yield chain: of two ambient cars the second wait that would
// close the circle is refused; a third car asking about one of two cars already waiting for each
// other counts a deadlock and does not wait either; a wait at the end of an open chain is kept.
TEST_F(avoid_rules_test, a_wait_that_closes_or_joins_a_circle_of_waiting_cars_is_refused) {
  vehicle* b = bare_vehicle_testing::bare_car_create(w_, zone_, {40, 0, 0.5f});
  vehicle* c = bare_vehicle_testing::bare_car_create(w_, zone_, {60, 0, 0.5f});
  human* b_driver = person({40, 0, 3});
  human* c_driver = person({60, 0, 3});
  ASSERT_TRUE(b && c && b_driver && c_driver);
  b->driver_handle = b_driver->handle;
  c->driver_handle = c_driver->handle;
  auto waits = [](const vehicle* v) { return timestamp_valid(v->ai_drive.yield_until); };
  drive_yield_to(car_, DRIVE_YIELD_LANE_MS, b->handle);
  ASSERT_TRUE(waits(car_)) << "nobody waits yet";
  EXPECT_EQ(car_->ai_drive.yield_to, b->handle);
  drive_yield_to(b, DRIVE_YIELD_LANE_MS, car_->handle);
  EXPECT_FALSE(waits(b)) << "the second of two cars waiting for each other";
  drive_yield_to(c, DRIVE_YIELD_LANE_MS, car_->handle);
  EXPECT_TRUE(waits(c)) << "the chain ends at a car that does not wait";
  // Two already wait for each other (set as the rules would have before the chain test): a third
  // asking about either of them does not wait.
  c->ai_drive.yield_until = timestamp{};
  b->ai_drive.yield_to = car_->handle;
  timestamp_set(b->ai_drive.yield_until, DRIVE_YIELD_LANE_MS);
  drive_yield_to(c, DRIVE_YIELD_LANE_MS, car_->handle);
  EXPECT_FALSE(waits(c)) << "a circle it is not part of: a deadlock";
}

}  // namespace
