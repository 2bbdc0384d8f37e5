// The people an AI driver passes by, waits for and gives a berth to: by where they stand against
// the road it follows, how near they are, whether one is the player, and whether the driver is an
// ambient driver and friendly to them.
#include "ai/driving/avoid_rules.h"

#include <gtest/gtest.h>

#include "ai/driving/junctions.h"
#include "characters/human.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/world/level_objects/road_fixture.h"
#include "vehicles/ai_drive_record.h"
#include "vehicles/vehicle.h"

namespace {

human* g_driver = nullptr;

class avoid_rules_test : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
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
  }
  void TearDown() override {
    character_vehicle_services_get() = saved_;
    g_driver = nullptr;
    road_world::TearDown();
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
  int yield_ms() const {
    const ai_drive_record& r = car_->ai_drive;
    return timestamp_valid(r.yield_until) ? timestamp_time_left(r.yield_until) : 0;
  }

  character_vehicle_services saved_;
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
