// The blocked check under a driven clock: a car held up (yielding, or pressing on without moving)
// for 1.5 s names the nearest people and vehicles in its way ahead from its obstacle memory, its
// yield target first, and starts its 5 s blocked timer; a car slowed by nothing, a moving one, one
// backing up and blockers behind or beside its way name no one; a running timer is not started
// again.
#include "ai/driving/drive_blocked.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ai/driving/avoid_rules.h"
#include "ai/driving/avoidance.h"
#include "ai/driving/drive_record.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/planner.h"
#include "base/clock.h"
#include "characters/ai_services.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/real_ai_records.h"
#include "tests/world/level_objects/road_fixture.h"
#include "vehicles/ai_drive_record.h"
#include "vehicles/vehicle.h"

namespace {

void advance_ms(int ms) { game_clock_advance(int64_t{ms} * 1000, int64_t{ms} * 1000); }

const matrix33 EAST{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};

// A car on a straight road along x, facing east at (20, 0, 0.5) with a traffic driver, the people
// and the car parked across the road the rows put in its obstacle memory.
class drive_blocked_test : public road_world {
 public:
  void SetUp() override {
    road_world::SetUp();
    saved_ai = character_ai_services_get();
    use_real_ai_records();
    ai_awareness_pool_init();
    ai_plan_step_pool_init();
    road = straight(0, 100, 0, 3, 4.0f);
    ASSERT_NE(road, nullptr);
    car = car_at({20, 0, 0.5f});
    ASSERT_NE(car, nullptr);
    human* driver = person({20, 0, 0.5f});
    ASSERT_NE(driver, nullptr);
    car->driver_handle = driver->handle;
    static_cast<npc*>(driver)->ai_info->pedestrian.flags = AI_PED_AMBIENT;
    ahead = person({27, 0, 0.5f});
    farther = person({37, 0, 0.0f});
    behind = person({14, 0, 0.5f});
    beside = person({27, 0, 3.8f});
    parked = car_at({24.8f, 0, 0.5f});
    ASSERT_TRUE(ahead && farther && behind && beside && parked);
    human* parked_driver = person({24.8f, 0, 0.5f});
    ASSERT_NE(parked_driver, nullptr);
    parked->driver_handle = parked_driver->handle;
    parked_driver->vehicle_handle = parked->handle;
  }
  void TearDown() override {
    road_world::TearDown();
    character_ai_services_get() = saved_ai;
  }
  vehicle* car_at(const vector3& at) {
    vehicle* v = bare_vehicle_testing::bare_car_create(w_, zone_, at);
    if (!v) return nullptr;
    v->set_transform(at, EAST, false);
    v->world_box = {at - vector3{1, 0, 2}, at + vector3{1, 1.5f, 2}};
    return v;
  }
  human* person(const vector3& at) {
    object* o = create("npc", at, zone_);
    EXPECT_NE(o, nullptr) << thread_scratch_text();
    return o ? human_from_handle(o->handle) : nullptr;
  }
  // A fresh drive on the road: nothing remembered, no yield, no stuck clock, no blocked timer.
  void start_drive() {
    ai_drive_record& r = car->ai_drive;
    ai_drive_set_mode(&r, AI_DRIVE_MODE_ON);
    r.request.road = road->handle;
    r.request.flags = ROUTE_ROAD_FOLLOWING;
    r.yield_to = OBJECT_HANDLE_NONE;
    r.yield_until = r.stuck_since = r.backup_since = r.blocked_timer = r.slow_since = timestamp{};
    r.blockers[0] = r.blockers[1] = OBJECT_HANDLE_NONE;
    r.probe.obstacle_count = 0;
    car->linear_velocity = {};
  }
  void remember(const std::vector<object*>& obstacles) {
    avoid_probe& p = car->ai_drive.probe;
    p.obstacle_count = 0;
    for (object* o : obstacles) {
      p.obstacle_handles[p.obstacle_count] = o->handle;
      timestamp_set(p.obstacle_until[p.obstacle_count++], AVOID_OBSTACLE_MS);
    }
  }
  // The frames of `ms` in steps of 100 ms: what holds the car this frame, then the check.
  void frames(int ms, const std::function<void()>& each) {
    for (int t = 0; t < ms; t += 100) {
      if (each) each();
      drive_blocked_update(car);
      advance_ms(100);
    }
  }

  character_ai_services saved_ai;
  object_path_road* road = nullptr;
  vehicle* car = nullptr;
  human *ahead = nullptr, *farther = nullptr, *behind = nullptr, *beside = nullptr;
  vehicle* parked = nullptr;
};

TEST_F(drive_blocked_test, a_car_held_up_for_1_5_s_names_who_stands_in_its_way_ahead) {
  const struct {
    const char* what;
    std::function<void(drive_blocked_test*)> setup;  // before the first frame
    std::function<void(drive_blocked_test*)> each;   // every frame
    std::vector<int> named;                          // 0 ahead, 1 farther, 2 the parked car, 3 behind; none: no timer
  } rows[] = {
      {"yielding to a person 7 m ahead on its road",
       [](drive_blocked_test* t) { t->remember({t->ahead}); },
       // The avoidance's rule yields every frame it looks at him.
       [](drive_blocked_test* t) { EXPECT_FALSE(drive_avoid_human_ignored(t->car, t->ahead)); },
       {0}},
      {"two people ahead: the nearer first",
       [](drive_blocked_test* t) {
         t->remember({t->farther, t->ahead});
       },
       [](drive_blocked_test* t) { drive_avoid_human_ignored(t->car, t->ahead); },
       {0, 1}},
      {"pressing on against a car parked across the road",
       [](drive_blocked_test* t) {
         t->remember({t->ahead, t->parked});
         timestamp_set(t->car->ai_drive.stuck_since, 0);  // the stuck detection's clock runs
       },
       nullptr,
       {2, 0}},
      {"its yield target first: the car it lets go by, wherever it stands ahead",
       [](drive_blocked_test* t) {
         t->parked->set_transform({30, 0, 6.0f}, t->parked->orientation, false);
         t->remember({t->ahead, t->parked});
       },
       [](drive_blocked_test* t) { drive_yield_to(t->car, 1000, t->parked->handle); },
       {2, 0}},
      {"slowed by nothing (braking, with a person ahead it does not wait for)",
       [](drive_blocked_test* t) {
         t->remember({t->ahead});
         t->car->linear_velocity = {0.5f, 0, 0};
       },
       nullptr,
       {}},
      {"pressing on against a wall: nothing in its memory",
       [](drive_blocked_test* t) { timestamp_set(t->car->ai_drive.stuck_since, 0); },
       nullptr,
       {}},
      {"yielding with only a person behind and one beside its way",
       [](drive_blocked_test* t) {
         t->remember({t->behind, t->beside});
       },
       [](drive_blocked_test* t) { drive_yield_to(t->car, 1000, OBJECT_HANDLE_NONE); },
       {}},
      {"its yield target behind it",
       [](drive_blocked_test* t) {
         t->parked->set_transform({12, 0, 0.5f}, t->parked->orientation, false);
       },
       [](drive_blocked_test* t) { drive_yield_to(t->car, 1000, t->parked->handle); },
       {}},
      {"moving on at 5 m/s while it yields",
       [](drive_blocked_test* t) {
         t->remember({t->ahead});
         t->car->linear_velocity = {5, 0, 0};
       },
       [](drive_blocked_test* t) { drive_avoid_human_ignored(t->car, t->ahead); },
       {}},
      {"backing up to free itself",
       [](drive_blocked_test* t) {
         t->remember({t->parked});
         timestamp_set(t->car->ai_drive.stuck_since, 0);
         timestamp_set(t->car->ai_drive.backup_since, 0);
       },
       nullptr,
       {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    start_drive();
    parked->set_transform({24.8f, 0, 0.5f}, parked->orientation, false);
    row.setup(this);
    const std::function<void()> each = row.each ? std::function<void()>([&] { row.each(this); }) : nullptr;
    const ai_drive_record& r = car->ai_drive;
    frames(DRIVE_BLOCKED_AFTER_MS - 100, each);
    EXPECT_FALSE(timestamp_valid(r.blocked_timer)) << "not before 1.5 s";
    frames(300, each);
    if (row.named.empty()) {
      EXPECT_FALSE(timestamp_valid(r.blocked_timer));
      EXPECT_EQ(r.blockers[0], OBJECT_HANDLE_NONE);
      EXPECT_EQ(r.blockers[1], OBJECT_HANDLE_NONE);
      continue;
    }
    ASSERT_TRUE(timestamp_valid(r.blocked_timer));
    EXPECT_GT(timestamp_time_left(r.blocked_timer), DRIVE_BLOCKED_MS - 400);
    const object_handle objects[4] = {ahead->handle, farther->handle, parked->handle, behind->handle};
    for (int i = 0; i < DRIVE_BLOCKERS; ++i) {
      const object_handle expected =
          i < static_cast<int>(row.named.size()) ? objects[row.named[i]] : OBJECT_HANDLE_NONE;
      EXPECT_EQ(r.blockers[i], expected) << i;
    }
  }
}

// Named once, the car keeps its blocker while the timer runs, however long it stays held up and
// whoever comes into its way; once the timer has run out it is named afresh.
TEST_F(drive_blocked_test, the_blocked_timer_is_not_started_again_while_it_runs) {
  start_drive();
  remember({ahead});
  const auto yield = [this] { drive_avoid_human_ignored(car, ahead); };
  const ai_drive_record& r = car->ai_drive;
  frames(DRIVE_BLOCKED_AFTER_MS + 100, yield);
  ASSERT_TRUE(timestamp_valid(r.blocked_timer));
  ASSERT_EQ(r.blockers[0], ahead->handle);
  remember({parked, ahead});
  frames(DRIVE_BLOCKED_MS - 1000, yield);
  EXPECT_LT(timestamp_time_left(r.blocked_timer), 1000) << "the first timer, not started again";
  EXPECT_EQ(r.blockers[0], ahead->handle);
  frames(1100, yield);
  ASSERT_TRUE(timestamp_valid(r.blocked_timer));
  EXPECT_GT(timestamp_time_left(r.blocked_timer), DRIVE_BLOCKED_MS - 300) << "started afresh once run out";
  EXPECT_EQ(r.blockers[0], parked->handle);
  EXPECT_EQ(r.blockers[1], ahead->handle);
}

}  // namespace
