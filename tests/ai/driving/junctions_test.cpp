// Right of way at road junctions: the order with the incumbent's bonus, the conflict rule, the stop
// before the crossing road, which meetings of roads are junctions, the full pool and the full
// record, and a record whose road is removed.
#include "ai/driving/junctions.h"

#include <map>

#include "characters/human.h"
#include "characters/npc.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/world/level_objects/road_fixture.h"
#include "vehicles/ai_drive_record.h"
#include "vehicles/vehicle.h"

namespace {

// Front points of stand-in vehicles by handle; a handle without one is gone.
std::map<object_handle, vector3>& fronts() {
  static std::map<object_handle, vector3> f;
  return f;
}
bool front_of(object_handle h, vector3* out) {
  const auto it = fronts().find(h);
  if (it == fronts().end()) return false;
  *out = it->second;
  return true;
}

class junctions_test : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
    road_junction_reset();
    fronts().clear();
    road_junction_set_front_view(front_of);
  }
  void TearDown() override {
    road_junction_set_front_view(nullptr);
    road_world::TearDown();
  }
  // A T: the first road runs east from its end at the junction; the second runs north through it
  // at its middle node.
  void make_t() {
    north_ = road({{{0, 0, -50}, {0, 0, 16}}, {{0, 0, 0}, {0, 0, 16}}, {{0, 0, 50}, {0, 0, 16}}});
    ASSERT_NE(north_, nullptr);
    east_ = road({{{0, 0, 0}, {16, 0, 0}}, {{50, 0, 0}, {16, 0, 0}}}, {{north_->handle, 0, 1}});
    ASSERT_NE(east_, nullptr);
  }
  object_path_road* north_ = nullptr;
  object_path_road* east_ = nullptr;
};

TEST_F(junctions_test, a_later_car_must_be_more_than_25_square_metres_nearer_to_go_first) {
  make_t();
  struct row {
    float later;
    bool overtakes;
  };
  for (const row r : {row{29.7f, false}, row{29.5f, true}}) {
    road_junction_reset();
    fronts()[101] = {30, 0, 0};
    fronts()[102] = {r.later, 0, 0};
    const int i = road_junction_enter(east_->handle, 0, north_->handle, 1, 101);
    ASSERT_GE(i, 0);
    EXPECT_EQ(road_junction_enter(north_->handle, 1, east_->handle, 0, 102), i) << "one record for both orders";
    const road_junction* j = road_junction_get(i);
    ASSERT_EQ(j->count, 2);
    EXPECT_EQ(j->vehicles[0], r.overtakes ? 102u : 101u) << r.later;
    EXPECT_EQ(j->road_a, std::min(east_->handle, north_->handle));
  }
}

TEST_F(junctions_test, conflicts_by_road_direction_and_junction_bits) {
  const object_handle a = 1, b = 2;
  const uint16_t up = ROUTE_ROAD_INCREASING, down = 0, bit1 = ROUTE_JUNCTION_BIT_1, bit2 = ROUTE_JUNCTION_BIT_2;
  // Second in line on the same road and the same way: never brakes for the first.
  EXPECT_FALSE(road_junction_conflict(a, up, a, up));
  EXPECT_FALSE(road_junction_conflict(a, up | bit1, a, up | bit1));
  // Opposite ways on one road: only with bit 1 and not bit 2 on one of them.
  EXPECT_FALSE(road_junction_conflict(a, up, a, down));
  EXPECT_TRUE(road_junction_conflict(a, up | bit1, a, down));
  EXPECT_FALSE(road_junction_conflict(a, up | bit1 | bit2, a, down));
  // Different roads: unless both have bit 2.
  EXPECT_TRUE(road_junction_conflict(a, up, b, up));
  EXPECT_TRUE(road_junction_conflict(a, bit2, b, 0));
  EXPECT_FALSE(road_junction_conflict(a, bit2, b, bit2));
}

TEST_F(junctions_test, the_stop_before_the_crossing_road) {
  struct row {
    float distance, speed, limit, decel;
  };
  // brake 8: comfortable 6. 0.4 m at 1 m/s: held at 0 with the full brake; 20 m at 20 m/s needs 10
  // and gets sqrt(2 x 6 x 20); 50 m at 10 m/s needs 1: nothing changes.
  for (const row r : {row{0.4f, 1.0f, 0.0f, 8.0f}, row{0.0f, 5.0f, 0.0f, 8.0f},
                      row{20.0f, 20.0f, std::sqrt(240.0f), 10.0f}, row{50.0f, 10.0f, 30.0f, 0.0f}}) {
    float limit = 30.0f, decel = 0.0f;
    road_junction_stop_rule(r.distance, r.speed, 8.0f, &limit, &decel);
    EXPECT_NEAR(limit, r.limit, 1e-4f) << r.distance;
    EXPECT_NEAR(decel, r.decel, 1e-4f) << r.distance;
  }
}

TEST_F(junctions_test, a_road_continuing_into_another_at_their_ends_is_no_junction) {
  make_t();
  object_handle other = OBJECT_HANDLE_NONE;
  int node = -1;
  EXPECT_TRUE(road_junction_is_real(east_, 0, {20, 0, 0}, &other, &node));
  EXPECT_EQ(other, north_->handle);
  EXPECT_EQ(node, 1);
  EXPECT_FALSE(road_junction_is_real(east_, 0, {26, 0, 0}, nullptr, nullptr)) << "25 m from the front";
  EXPECT_FALSE(road_junction_is_real(east_, 1, {45, 0, 0}, nullptr, nullptr)) << "no junction entry";
  object_path_road* first = road({{{0, 0, 100}, {16, 0, 0}}, {{50, 0, 100}, {16, 0, 0}}});
  ASSERT_NE(first, nullptr);
  object_path_road* second = road({{{50, 0, 100}, {16, 0, 0}}, {{100, 0, 100}, {16, 0, 0}}}, {{first->handle, 0, 1}});
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(road_junction_is_real(second, 0, {45, 0, 100}, nullptr, nullptr));
}

TEST_F(junctions_test, the_21st_junction_and_the_11th_vehicle_are_not_managed) {
  make_t();
  // Twenty-one junctions of a long road with the north road fill the pool of twenty.
  object_path_road* long_road = straight(0, 210, 30, ROAD_JUNCTIONS + 2);
  ASSERT_NE(long_road, nullptr);
  int used = 0;
  for (int k = 0; k < ROAD_JUNCTIONS + 1; ++k) {
    const object_handle h = 300 + k;
    fronts()[h] = {10.0f * k, 0, 30};
    if (road_junction_enter(long_road->handle, k, north_->handle, 1, h) >= 0) ++used;
  }
  EXPECT_EQ(used, ROAD_JUNCTIONS);
  EXPECT_EQ(road_junction_used_count(), ROAD_JUNCTIONS);
  road_junction_reset();
  int index = -1;
  for (int k = 0; k < ROAD_JUNCTION_VEHICLES + 1; ++k) {
    const object_handle h = 400 + k;
    fronts()[h] = {10.0f + k, 0, 0};
    const int i = road_junction_enter(east_->handle, 0, north_->handle, 1, h);
    if (k < ROAD_JUNCTION_VEHICLES) {
      EXPECT_GE(i, 0) << k;
      index = i;
    } else {
      EXPECT_EQ(i, -1);
    }
  }
  EXPECT_EQ(road_junction_get(index)->count, ROAD_JUNCTION_VEHICLES);
  EXPECT_EQ(road_junction_enter(east_->handle, 0, north_->handle, 1, 400), -1) << "already in";
  // Vehicles that are gone drop out; the last to leave frees the record.
  fronts().erase(401);
  ASSERT_TRUE(road_junction_refresh(index));
  EXPECT_EQ(road_junction_get(index)->count, ROAD_JUNCTION_VEHICLES - 1);
  for (int k = 0; k < ROAD_JUNCTION_VEHICLES; ++k) road_junction_exit(index, 400 + k);
  EXPECT_EQ(road_junction_get(index), nullptr);
  EXPECT_EQ(road_junction_used_count(), 0);
}

TEST_F(junctions_test, a_road_removed_under_a_record_drops_it) {
  make_t();
  fronts()[501] = {10, 0, 0};
  fronts()[502] = {0, 0, -12};
  const int i = road_junction_enter(east_->handle, 0, north_->handle, 1, 501);
  ASSERT_GE(i, 0);
  ASSERT_EQ(road_junction_enter(north_->handle, 1, east_->handle, 0, 502), i);
  const object_handle north = north_->handle;
  ASSERT_TRUE(object_destroy(north_, w_, false));
  world_run_pending(w_, 1);
  ASSERT_EQ(path_road_from_handle(north), nullptr);
  EXPECT_FALSE(road_junction_refresh(i));
  EXPECT_EQ(road_junction_get(i), nullptr);
  EXPECT_EQ(road_junction_used_count(), 0);
}

}  // namespace

namespace {

TEST_F(junctions_test, a_driver_without_right_of_way_takes_no_part) {
  vehicle* car = bare_vehicle_testing::bare_car_create(w_, zone_, {10, 0, 0});
  object* o = create("npc", {10, 0, 3}, zone_);
  ASSERT_TRUE(car && o) << thread_scratch_text();
  npc* driver = static_cast<npc*>(human_from_handle(o->handle));
  ASSERT_NE(driver, nullptr);
  car->driver_handle = driver->handle;
  car->ai_drive.request.flags = ROUTE_JUNCTIONS | ROUTE_ROAD_FOLLOWING;
  EXPECT_TRUE(road_junction_takes_part(car));
  driver->npc_flags[0] |= NPC_F0_NO_RIGHT_OF_WAY;
  EXPECT_FALSE(road_junction_takes_part(car));
}

}  // namespace

namespace {

// A car second in a record waits for the first; once the crossing road is removed its record goes
// and the car, no longer in one, is not held by the junction.
TEST_F(junctions_test, a_car_waiting_at_a_junction_whose_road_is_removed_waits_no_more) {
  make_t();
  vehicle* car = bare_vehicle_testing::bare_car_create(w_, zone_, {22, 0, 0});
  object* o = create("npc", {22, 0, 3}, zone_);
  ASSERT_TRUE(car && o) << thread_scratch_text();
  car->driver_handle = o->handle;
  car->ai_drive.request.flags = ROUTE_JUNCTIONS | ROUTE_ROAD_FOLLOWING;
  car->ai_drive.request.road = east_->handle;
  fronts()[car->handle] = {20, 0, 0};
  car->speed = 15.0f;
  car->ai_drive.brake_decel = 8.0f;
  vehicle* first = bare_vehicle_testing::bare_car_create(w_, zone_, {0, 0, -10});
  ASSERT_NE(first, nullptr);
  first->ai_drive.request.road = north_->handle;
  fronts()[first->handle] = {0, 0, -8};
  const int i = road_junction_enter(north_->handle, 1, east_->handle, 0, first->handle);
  ASSERT_GE(i, 0);
  ASSERT_EQ(road_junction_enter(east_->handle, 0, north_->handle, 1, car->handle), i);
  car->ai_drive.junction_index = static_cast<int16_t>(i);
  ASSERT_EQ(road_junction_get(i)->vehicles[1], car->handle) << "the other car is first";
  float limit = 30.0f, decel = 0.0f;
  road_junction_speed_rule(car, &limit, &decel);
  ASSERT_LT(limit, 30.0f) << "it waits for the first";
  ASSERT_TRUE(object_destroy(north_, w_, false));
  world_run_pending(w_, 1);
  road_junction_update_vehicle(car);
  EXPECT_EQ(car->ai_drive.junction_index, -1);
  EXPECT_EQ(road_junction_used_count(), 0);
  limit = 30.0f;
  decel = 0.0f;
  road_junction_speed_rule(car, &limit, &decel);
  EXPECT_EQ(limit, 30.0f);
  EXPECT_EQ(decel, 0.0f);
}

}  // namespace
