// Vehicle spawn requests: the "move_at_stream_flags" the vehicle remembers of its request, and the
// run codes before any placement (no type, no position, a multiplayer match, a zone still
// streaming, a type neither held nor pending, a container still loading). A type whose box is no
// box is refused once with its name.
#include <gtest/gtest.h>

#include <limits>

#include "ai/population/vehicle_spawn.h"
#include "app/match_state.h"
#include "tests/ai/population/spawn_fixture.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "world/world.h"
#include "world/world_module.h"
#include "world/world_zone.h"

namespace {

// The ground bit is the default: the rows lose it only under VEHICLE_SPAWN_EXACT, or under
// VEHICLE_SPAWN_AIR when VEHICLE_SPAWN_GROUND is not asked for as well. The sweep bit can come
// from either side, the request's flags or the first word of its vehicle flags.
TEST(vehicle_spawn_flags, move_at_stream_flags_follow_the_request) {
  struct row {
    uint32_t flags;
    uint32_t veh_flags0;
    uint32_t expected;
  };
  const row rows[] = {
      {0, 0, MOVE_AT_STREAM_GROUND},
      {VEHICLE_SPAWN_SWEEP_VEHICLES, 0, MOVE_AT_STREAM_SWEEP | MOVE_AT_STREAM_GROUND},
      {0, VEH_FLAGS0_SWEEP, MOVE_AT_STREAM_SWEEP | MOVE_AT_STREAM_GROUND},
      {VEHICLE_SPAWN_ROAD_OR_DIRECT | VEHICLE_SPAWN_ROAD, 0,
       MOVE_AT_STREAM_LOOSE | MOVE_AT_STREAM_GROUND | MOVE_AT_STREAM_ROAD},
      {VEHICLE_SPAWN_AS_GIVEN, 0, MOVE_AT_STREAM_AS_GIVEN | MOVE_AT_STREAM_GROUND},
      {VEHICLE_SPAWN_EXACT, 0, MOVE_AT_STREAM_AS_GIVEN},
      {VEHICLE_SPAWN_AIR, 0, 0},
      {VEHICLE_SPAWN_AIR | VEHICLE_SPAWN_GROUND, 0, MOVE_AT_STREAM_GROUND},
  };
  for (const row& c : rows) {
    // Each row starts from a freshly initialised request, so only the two words set below differ
    // from the defaults.
    vehicle_spawn_request r;
    vehicle_spawn_request_init(&r);
    r.flags = c.flags;
    r.veh_flags[0] = c.veh_flags0;
    EXPECT_EQ(vehicle_spawn_move_at_stream_flags(r), c.expected) << "flags 0x" << std::hex << c.flags;
  }
}

class vehicle_spawn_run : public spawn_test {
 public:
  // Public because the table's lambdas reach it through a vehicle_spawn_run pointer from within a
  // derived test class, where protected access would not compile.
  world_zone* test_zone = nullptr;

 protected:
  void SetUp() override {
    spawn_test::SetUp();
    ASSERT_TRUE(world_module_init()) << thread_scratch_text();
    test_zone = world_zone_add(&world_main(), "terr_07_07");
    ASSERT_NE(test_zone, nullptr);
    test_zone->state = ZONE_STATE_OBJECTS_CREATED;
    // The middle of the zone in x and z, so that this zone's state decides the answer. The height
    // of 10 also keeps the position from being all zero, which is refused.
    at_ = {(test_zone->bounds_min.x + test_zone->bounds_max.x) * 0.5f, 10.0f,
           (test_zone->bounds_min.z + test_zone->bounds_max.z) * 0.5f};
    // Entry 40 is the container state of vehicle type 0, the type that request() asks for.
    spawn_fake::g_state[40] = STREAM2_LOADED;
    ASSERT_TRUE(spawn_type_keep_pending(vehicles(), v(0)));
  }
  void TearDown() override {
    // The match state is global and would otherwise carry a network mode into later tests.
    g_multi_match = multi_match_state{};
    world_release(&world_main());
    spawn_test::TearDown();
  }
  // A request with nothing to hold it up before the placement; each row of the table then spoils
  // one condition.
  vehicle_spawn_request request() {
    vehicle_spawn_request r;
    vehicle_spawn_request_init(&r);
    r.vehicle_type = &vehicle_types[0];
    r.position = at_;
    return r;
  }
  vector3 at_;
};

TEST_F(vehicle_spawn_run, run_codes_before_the_placement) {
  struct row {
    const char* name;
    // 1 goes with the two rows where a zone or container is still streaming, 2 with the other
    // five.
    int answer;
    void (*set_up)(vehicle_spawn_request* r, vehicle_spawn_run* t);
  };
  const row rows[] = {
      {"no type", 2, [](vehicle_spawn_request* r, vehicle_spawn_run*) { r->vehicle_type = nullptr; }},
      {"zero position", 2, [](vehicle_spawn_request* r, vehicle_spawn_run*) { r->position = {}; }},
      {"position not finite", 2,
       [](vehicle_spawn_request* r, vehicle_spawn_run*) { r->position.y = std::numeric_limits<float>::infinity(); }},
      {"multiplayer match", 2, [](vehicle_spawn_request*, vehicle_spawn_run*) { g_multi_match.network_mode = 1; }},
      {"zone streaming", 1, [](vehicle_spawn_request*, vehicle_spawn_run* t) { t->test_zone->state = 1; }},
      {"type neither held nor pending", 2,
       [](vehicle_spawn_request* r, vehicle_spawn_run* t) { r->vehicle_type = &t->vehicle_types[3]; }},
      {"container still loading", 1,
       [](vehicle_spawn_request*, vehicle_spawn_run*) { spawn_fake::g_state[40] = STREAM2_LOADING; }},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    // A row's change outlives it: without these three resets the multiplayer row's network_mode of
    // 1 would still stand when the zone row runs.
    test_zone->state = ZONE_STATE_OBJECTS_CREATED;
    spawn_fake::g_state[40] = STREAM2_LOADED;
    g_multi_match = multi_match_state{};
    vehicle_spawn_request r = request();
    c.set_up(&r, this);
    EXPECT_EQ(vehicle_spawn_request_run(&r), c.answer);
    EXPECT_EQ(r.vehicle, OBJECT_HANDLE_NONE);
  }
}

TEST_F(vehicle_spawn_run, a_type_without_a_box_collects_nothing_and_is_reported_once) {
  // The box is inside out in x: its minimum of 1 lies above its maximum of -1.
  vehicle_types[1].spawn_box_min = {1.0f, 0.0f, -2.0f};
  vehicle_types[1].spawn_box_max = {-1.0f, 2.0f, 2.0f};
  const int before = vehicle_spawn_bad_box_reports();
  vehicle_removable_list out;
  // Both calls answer that the spot is clear, yet the report count rises by one, not two.
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(vehicle_spot_clear(&vehicle_types[1], &out, at_, matrix33{}, false));
  EXPECT_EQ(out.count, 0);
  EXPECT_EQ(vehicle_spawn_bad_box_reports(), before + 1);
}

}  // namespace
