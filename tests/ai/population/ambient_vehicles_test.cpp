// The ambient traffic's steps: how many ride in a new car, which road point is chosen (roads used
// lately passed over while another offers a point, points toward which the player moves
// preferred), a car without seats destroyed, what a partly made crew leaves in the car, and the
// surplus car taken away unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ai/campaign/alert_level.h"
#include "ai/population/ambient_shared.h"
#include "ai/population/ambient_spawn_info.h"
#include "ai/population/ambient_vehicles.h"
#include "ai/population/ambient_viewer.h"
#include "ai/population/human_spawn.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_helpers.h"
#include "ai/road_spawn_points.h"
#include "base/xtbl.h"
#include "services/activity_services.h"
#include "services/script_services.h"
#include "tests/ai/civilian/ambient_vehicle_bed.h"
#include "tests/ai/population/ambient_view.h"
#include "tests/ai/population/table_text.h"
#include "world/districts.h"
#include "world/territories.h"

namespace ambient_vehicles_cases {
namespace {

using ambient_vehicle_testing::advance_ms;

TEST(ambient_vehicle_occupants, by_seats_crowd_and_the_fewer_rule) {
  struct row {
    int seats;
    int npcs;
    bool fewer;
    float draw;
    int expect;
  };
  const row rows[] = {
      {4, 10, false, 0.0f, 1},  {4, 10, false, 0.99f, 3}, {2, 10, false, 0.99f, 2},
      {1, 10, false, 0.99f, 1}, {4, 10, true, 0.99f, 1},  {4, 10, true, 0.0f, 1},
      {4, 74, false, 0.99f, 3}, {4, 75, false, 0.99f, 1}, {0, 10, false, 0.5f, 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(ambient_vehicle_occupants(r.seats, r.npcs, r.fewer, r.draw), r.expect)
        << r.seats << " seats, " << r.npcs << " npcs, fewer " << r.fewer << ", draw " << r.draw;
}

class ambient_vehicles_test : public ambient_vehicle_testing::ambient_vehicle_bed {
 protected:
  void SetUp() override {
    // The bed's car class is registered before the world is made, so its lists have room for it.
    ASSERT_NE(ambient_vehicle_testing::bare_automobile_class(), 0u);
    ambient_vehicle_bed::SetUp();
    ambient_vehicles_reset();
    ambient_population_hooks_reset();
    activity_services_get().raid_activity_current = activity_services_defaults().raid_activity_current;
    ambient_viewer_reset();
    stand({0.0f, 0.0f, 0.0f});
  }
  void TearDown() override {
    ambient_vehicles_reset();
    ambient_viewer_reset();
    camera_view_clear();
    ambient_vehicle_bed::TearDown();
  }
  // The viewer at the origin looking along +z; the player moving with `velocity`.
  void stand(vector3 velocity) { ambient_viewer_take(0, origin_, matrix33{}, origin_, velocity); }
  // A crew request for the car whose members are the given characters (null: not made).
  static human_spawn_request crew(vehicle* v, std::initializer_list<npc*> members) {
    human_spawn_request r;
    human_spawn_request_init(&r, HUMAN_SPAWN_MANAGER_AMBIENT);
    r.vehicle = v->handle;
    for (npc* n : members) {
      r.members[r.member_count].object = n ? n->handle : OBJECT_HANDLE_NONE;
      r.members[r.member_count++].flags = HUMAN_MEMBER_DONE;
    }
    return r;
  }
  static bool gone(const object* o) { return !o || o->is_being_destroyed(); }
  vehicle* parked(vector3 offset) { return ambient_view_testing::with_box(car(offset)); }
};

// The pass runs again 250 to 500 ms after a run; the waits come from the passes' own generator, so
// the same seed gives the same waits.
TEST_F(ambient_vehicles_test, the_pass_waits_250_to_500_ms_drawn_from_the_seeded_generator) {
  auto waits = [] {
    ambient_random_seed(AMBIENT_RANDOM_SEED);
    ambient_vehicles_reset();
    std::vector<int> out;
    int since = 0;
    for (int step = 0; step < 300 && out.size() < 6; ++step) {
      ambient_vehicles_update();
      if (ambient_vehicles_stats().last_outcome != AMBIENT_VEH_WAITING) {
        if (step > 0) out.push_back(since);
        since = 0;
      }
      advance_ms(10);
      since += 10;
    }
    return out;
  };
  const std::vector<int> first = waits();
  ASSERT_EQ(first.size(), 6u);
  for (int w : first) {
    EXPECT_GE(w, AMBIENT_VEH_PASS_MIN_MS);
    EXPECT_LE(w, AMBIENT_VEH_PASS_MAX_MS + 10);
  }
  EXPECT_EQ(waits(), first);
}

// At alert 2 a car with four seats gets one occupant, whatever the draw; at alert 1 up to three.
TEST_F(ambient_vehicles_test, at_alert_2_a_four_seat_car_gets_one_occupant) {
  struct row {
    int alert;
    bool mission;
    int most;
  };
  const row rows[] = {{0, false, 3}, {1, false, 3}, {2, false, 1}, {3, false, 1}, {0, true, 1}};
  for (const row& r : rows) {
    alert_state_edit().level = r.alert;
    script_services_get().mission_or_activity_running = r.mission ? [] { return true; } : [] { return false; };
    int most = 0;
    for (float draw : {0.0f, 0.4f, 0.7f, 0.99f})
      most = std::max(most, ambient_vehicle_occupants(4, 10, ambient_vehicle_fewer_occupants(), draw));
    EXPECT_EQ(most, r.most) << "alert " << r.alert << ", mission " << r.mission;
  }
  alert_state_edit().level = 0;
  script_services_reset();
}

TEST_F(ambient_vehicles_test, the_last_eight_roads_are_remembered) {
  for (uint32_t road = 1; road <= 9; ++road) ambient_recent_road_add(road);
  EXPECT_FALSE(ambient_recent_road_listed(1)) << "the oldest went for the ninth";
  for (uint32_t road = 2; road <= 9; ++road) EXPECT_TRUE(ambient_recent_road_listed(road)) << road;
  ambient_recent_roads_clear();
  EXPECT_FALSE(ambient_recent_road_listed(9));
}

// A road among the last eight is passed over unless no other road offers a point.
TEST_F(ambient_vehicles_test, a_recent_road_is_chosen_only_when_no_other_offers_a_point) {
  object_path_road* used = road_along_x({-100.0f, -80.0f}, 100.0f);
  object_path_road* fresh = road_along_x({100.0f, 120.0f}, 100.0f);
  ASSERT_TRUE(used && fresh);
  ambient_recent_road_add(used->handle);
  const ambient_road_point both[] = {{used, 0}, {used, 1}, {fresh, 1}};
  for (float draw : {0.0f, 0.5f, 0.99f}) {
    ambient_road_point chosen;
    ASSERT_TRUE(ambient_road_point_choose(both, 3, &chosen, draw));
    EXPECT_EQ(chosen.road, fresh) << draw;
  }
  const ambient_road_point only_used[] = {{used, 0}, {used, 1}};
  ambient_road_point chosen;
  ASSERT_TRUE(ambient_road_point_choose(only_used, 2, &chosen, 0.5f));
  EXPECT_EQ(chosen.road, used);
  EXPECT_FALSE(ambient_road_point_choose(only_used, 0, &chosen, 0.5f));
}

TEST_F(ambient_vehicles_test, points_toward_which_the_player_moves_are_preferred) {
  object_path_road* road = road_along_x({-150.0f, 0.0f, 150.0f}, 5.0f);
  ASSERT_NE(road, nullptr);
  const ambient_road_point points[] = {{road, 0}, {road, 1}, {road, 2}};
  ambient_road_point chosen;
  stand({10.0f, 0.0f, 0.0f});
  for (float draw : {0.0f, 0.99f}) {
    ASSERT_TRUE(ambient_road_point_choose(points, 3, &chosen, draw));
    EXPECT_EQ(chosen.node, 2) << draw;
  }
  stand({-10.0f, 0.0f, 0.0f});
  ASSERT_TRUE(ambient_road_point_choose(points, 3, &chosen, 0.99f));
  EXPECT_EQ(chosen.node, 0);
}

TEST_F(ambient_vehicles_test, a_car_without_seats_is_destroyed_at_once) {
  vehicle* seated = parked({0.0f, 0.0f, 80.0f});
  ASSERT_NE(seated, nullptr);
  EXPECT_TRUE(ambient_vehicle_keep_seated(seated));
  seats_.seat_count = 0;
  vehicle* bare = parked({0.0f, 0.0f, 90.0f});
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(ambient_vehicle_keep_seated(bare));
  EXPECT_TRUE(gone(bare));
}

// A crew made in part keeps the members that were made; a car left without a driver (or with
// nobody) is removed together with whoever was made for it.
TEST_F(ambient_vehicles_test, a_partly_made_crew_stays_and_a_driverless_car_goes) {
  struct row {
    const char* name;
    bool driver;
    bool passenger;
    bool stays;
  };
  const row rows[] = {
      {"driver and passenger made, third failed", true, true, true},
      {"only the driver", true, false, true},
      {"only a passenger", false, true, false},
      {"nobody", false, false, false},
  };
  for (const row& r : rows) {
    vehicle* v = parked({0.0f, 0.0f, 80.0f});
    ASSERT_NE(v, nullptr);
    npc* driver = r.driver ? thinker({0.0f, 0.0f, 80.0f}) : nullptr;
    npc* passenger = r.passenger ? thinker({1.0f, 0.0f, 80.0f}) : nullptr;
    if (driver) seat(v, driver, 0);
    if (passenger) seat(v, passenger, 1);
    human_spawn_request request = crew(v, {driver, passenger, nullptr});
    EXPECT_EQ(ambient_vehicle_settle(v, &request), r.stays) << r.name;
    EXPECT_EQ(gone(v), !r.stays) << r.name;
    EXPECT_EQ(ambient_car_is_member(v), r.stays) << r.name;
    for (npc* n : {driver, passenger}) {
      if (!n) continue;
      EXPECT_EQ(gone(n), !r.stays) << r.name;
      EXPECT_EQ(ambient_npc_is_member(n), r.stays) << r.name;
    }
    world_run_pending(w_, PENDING_DELETE);
    for (int i = 0; i < w_->type_lists[OBJECT_TYPE_VEHICLE].count; ++i)
      object_destroy(w_->objects[w_->type_lists[OBJECT_TYPE_VEHICLE].items[i]], w_, false);
    world_run_pending(w_, PENDING_DELETE);
  }
}

// The AI's vehicle table keeps entries of vehicles long gone; marking a new car gives those back
// rather than refusing it.
TEST_F(ambient_vehicles_test, marking_a_car_reclaims_the_entries_of_vehicles_gone) {
  for (int i = 0; i < AI_VEHICLE_STATUS_MAX; ++i) ASSERT_NE(ai_vehicle_status_take(0x5000 + i), nullptr) << i;
  vehicle* v = parked({0.0f, 0.0f, 80.0f});
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(ambient_car_mark(v));
  EXPECT_TRUE(ambient_car_is_member(v));
  EXPECT_EQ(ai_vehicle_status_find(0x5000), nullptr);
}

constexpr const char GROUPS[] = R"(<root><Table>
  <spawn_group_human><name>town</name><human_list><human_type>guard</human_type></human_list></spawn_group_human>
  <spawn_group_vehicle><name>cars</name><vehicle_list><vehicle_type>test_sedan</vehicle_type></vehicle_list>
  </spawn_group_vehicle></Table></root>)";
// Low traffic: 4 cars at alert 0.
constexpr const char RECORDS[] = R"(<root><Table>
  <ambient_spawn_info><Name>Harbour</Name><veh_spawn_density>Low</veh_spawn_density>
    <npc_spawn_group>town</npc_spawn_group><vehicle_spawn_group>cars</vehicle_spawn_group></ambient_spawn_info>
</Table></root>)";

// The player stands in the bed's zone, whose district's record has low traffic, next to a road.
class ambient_vehicle_pass_test : public ambient_vehicles_test {
 protected:
  void SetUp() override {
    ambient_vehicles_test::SetUp();
    g_bed = this;
    info_.stream_container = reinterpret_cast<stream2_container*>(&container_);
    spawn_group_sources_get().vehicle_find = [](const char*) -> const vehicle_info* { return &g_bed->info_; };
    spawn_groups_clear();
    read(GROUPS, [](const xml_node* t) {
      spawn_group_human_read(t, -1);
      spawn_group_vehicle_read(t, -1);
    });
    ambient_spawn_info_clear();
    read(RECORDS, [](const xml_node* t) { ambient_spawn_info_read(t, -1); });
    alert_state_edit().level = 0;
    ASSERT_TRUE(district_stand_in_add(7, "harbour district", false));
    district_stand_in_set_cell(7, 7, 7);
    strcpy(district_record(7)->ambient_spawn_info, "harbour");
    ASSERT_NE(local_player(), nullptr);
    road_spawn_points_clear();
  }
  void TearDown() override {
    road_spawn_points_clear();
    district_stand_in_clear();
    ambient_spawn_info_clear();
    spawn_groups_clear();
    spawn_group_sources_reset();
    ambient_population_hooks_reset();
    activity_services_get().raid_activity_current = activity_services_defaults().raid_activity_current;
    g_bed = nullptr;
    ambient_vehicles_test::TearDown();
  }
  template <typename F>
  static void read(const char* text, F reader) {
    population_testing::read_table_text(text, reader);
  }
  int vehicles() const { return w_->type_lists[OBJECT_TYPE_VEHICLE].count; }
  static inline ambient_vehicle_pass_test* g_bed = nullptr;
  char container_ = 0;
};

TEST_F(ambient_vehicle_pass_test, the_pass_stops_at_its_gates_before_placing_anything) {
  ASSERT_NE(ambient_spawn_info_current(), nullptr);
  EXPECT_EQ(ambient_vehicles_pass(), AMBIENT_VEH_NO_ROAD) << "no road within 60 m";
  ASSERT_NE(road_along_x({-100.0f, 0.0f, 100.0f}, 30.0f), nullptr);
  ambient_population_hooks_get().vehicles_disabled = [] { return true; };
  EXPECT_EQ(ambient_vehicles_pass(), AMBIENT_VEH_STOPPED);
  ambient_population_hooks_reset();
  activity_services_get().raid_activity_current = activity_services_defaults().raid_activity_current;
  activity_services_get().raid_activity_current = [] { return true; };
  EXPECT_EQ(ambient_vehicles_pass(), AMBIENT_VEH_STOPPED);
  ambient_population_hooks_reset();
  activity_services_get().raid_activity_current = activity_services_defaults().raid_activity_current;
  strcpy(district_record(7)->ambient_spawn_info, "");
  EXPECT_EQ(ambient_vehicles_pass(), AMBIENT_VEH_NO_DISTRICT);
  EXPECT_EQ(vehicles(), 0);
}

// Below ten ambient cars the target decides; with ten about one is taken away and none placed.
TEST_F(ambient_vehicle_pass_test, ten_ambient_cars_about_means_no_new_car) {
  ASSERT_NE(road_along_x({-100.0f, 0.0f, 100.0f}, 30.0f), nullptr);
  ambient_view_testing::hide_everything();
  std::vector<vehicle*> cars;
  for (int i = 0; i < 4; ++i) {
    cars.push_back(parked({-240.0f + 3.0f * static_cast<float>(i), 0.0f, -240.0f}));
    ASSERT_TRUE(cars.back() && ambient_car_mark(cars.back()));
  }
  EXPECT_EQ(ambient_vehicles_pass(), AMBIENT_VEH_AT_TARGET);
  // A mission's lock raises the target to its highest, 10.
  script_services_get().mission_running = [] { return true; };
  for (int i = 4; i < 10; ++i) {
    cars.push_back(parked({-240.0f + 3.0f * static_cast<float>(i), 0.0f, -240.0f}));
    ASSERT_TRUE(cars.back() && ambient_car_mark(cars.back()));
  }
  ambient_spawn_lock_vehicles(0, 3);
  ASSERT_EQ(ambient_vehicle_target(ambient_spawn_info_current()), 10);
  EXPECT_EQ(ambient_vehicles_pass(), AMBIENT_VEH_SURPLUS_REMOVED);
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(vehicles(), 9) << "one removed, none placed";
  script_services_reset();
  ambient_spawn_locks_reset();
}

// The surplus car is an empty one that is not near: the farthest behind the camera plane before any
// in front; out of view it is destroyed, in view it fades.
TEST_F(ambient_vehicles_test, the_surplus_car_is_the_farthest_empty_one_behind_the_camera) {
  vehicle* near = parked({0.0f, 0.0f, -30.0f});
  vehicle* behind = parked({0.0f, 0.0f, -280.0f});
  vehicle* behind_nearer = parked({0.0f, 0.0f, -270.0f});
  vehicle* ahead = parked({0.0f, 0.0f, 240.0f});
  vehicle* occupied = parked({0.0f, 0.0f, -290.0f});
  ASSERT_TRUE(near && behind && behind_nearer && ahead && occupied);
  npc* rider = thinker({0.0f, 0.0f, -290.0f});
  ASSERT_NE(rider, nullptr);
  seat(occupied, rider, 0);
  // What lies behind the viewer is out of view.
  ambient_view_testing::view_only_above_z(origin_.z);
  vehicle* cars[] = {near, behind, behind_nearer, ahead, occupied};
  ASSERT_TRUE(ambient_vehicle_remove_surplus(cars, 5));
  EXPECT_TRUE(gone(behind)) << "out of view it is destroyed";
  for (vehicle* v : {near, behind_nearer, ahead, occupied}) EXPECT_FALSE(gone(v));
  vehicle* rest[] = {near, ahead};
  ASSERT_TRUE(ambient_vehicle_remove_surplus(rest, 2));
  EXPECT_FALSE(gone(ahead)) << "in view it fades";
  EXPECT_TRUE(ahead->veh_flags & VEH_F_REMOVING);
  EXPECT_FALSE(near->veh_flags & VEH_F_REMOVING);
  vehicle* only_near[] = {near};
  EXPECT_FALSE(ambient_vehicle_remove_surplus(only_near, 1));
}

}  // namespace
}  // namespace ambient_vehicles_cases
