// The ambient viewer's snapshot and its spawn, despawn and near tests for pedestrians and cars: a
// standing and a driving player, the open bands and an unloaded zone.
#include "ai/population/ambient_viewer.h"

#include <gtest/gtest.h>

#include "world/world.h"
#include "world/world_module.h"

namespace {

// The player and the camera stand at the centre of a loaded zone, the camera looking along +z.
class ambient_viewer_test : public ::testing::Test {
 public:
  // Builds the least world the tests need: one zone marked as loaded, with the centre taken as the
  // middle of its bounds at height 0. World init comes before the zone is added to the main world,
  // and the reset clears the snapshot an earlier test may have left in the shared viewer.
  void SetUp() override {
    ASSERT_TRUE(world_module_init());
    world_zone* zone = world_zone_add(&world_main(), "terr_07_07");
    ASSERT_NE(zone, nullptr);
    // Nothing is streamed in here; the state alone makes the zone count as loaded, and a later
    // test sets it back to see spawns refused.
    zone->state = ZONE_STATE_OBJECTS_CREATED;
    centre = {(zone->bounds_min.x + zone->bounds_max.x) * 0.5f, 0.0f, (zone->bounds_min.z + zone->bounds_max.z) * 0.5f};
    ambient_viewer_reset();
  }
  // The snapshot and the main world are both shared by the whole program, so each test gives both
  // back.
  void TearDown() override {
    ambient_viewer_reset();
    world_release(&world_main());
  }
  // Camera and player share one point and the default matrix looks along +z, so a single speed
  // decides whether the player stands or drives. Mode 0 takes the given camera.
  void take(float speed_along_z) { ambient_viewer_take(0, centre, matrix33{}, centre, {0.0f, 0.0f, speed_along_z}); }
  // The three helpers measure from the centre, where the camera stands: this one lies in the line
  // of sight, the other two out of it, so the same distance can get a different answer.
  vector3 ahead(float metres) const { return centre + vector3{0.0f, 0.0f, metres}; }
  vector3 behind(float metres) const { return centre - vector3{0.0f, 0.0f, metres}; }
  vector3 beside(float metres) const { return centre + vector3{metres, 0.0f, 0.0f}; }
  vector3 centre;
};

// One case: a predicate, the helper that builds the position, the distance handed to that helper
// and the answer wanted.
struct row {
  const char* name;
  bool (*test)(const vector3&);
  vector3 (ambient_viewer_test::*where)(float) const;
  float metres;
  bool expected;
};

// Declared here because the tests call it before its definition at the end; it needs the complete
// row and fixture types.
void check(ambient_viewer_test* t, const row* rows, size_t count);

// Both limits of the band are open. In view a pedestrian may appear between 60 and 160 m, so 60
// and 160 themselves fail while 159 passes. Out of view 100 and 119 m pass, 120 fails and 10 is
// too close. Despawning starts past the far limit: 170 m ahead and 130 m behind pass, 100 m fails
// either way. A car out of view still counts as near at 200 m, but in view 150 m is already too
// far.
TEST_F(ambient_viewer_test, a_standing_player_gets_spawns_in_the_cone_band_and_near_him_elsewhere) {
  take(0.0f);
  EXPECT_TRUE(ambient_viewer_get().stationary);
  const row rows[] = {
      {"ped in view 100", ambient_ped_spawn_ok, &ambient_viewer_test::ahead, 100.0f, true},
      {"ped in view 50", ambient_ped_spawn_ok, &ambient_viewer_test::ahead, 50.0f, false},
      {"ped in view 60 (edge)", ambient_ped_spawn_ok, &ambient_viewer_test::ahead, 60.0f, false},
      {"ped in view 159", ambient_ped_spawn_ok, &ambient_viewer_test::ahead, 159.0f, true},
      {"ped in view 160 (edge)", ambient_ped_spawn_ok, &ambient_viewer_test::ahead, 160.0f, false},
      {"ped behind 100", ambient_ped_spawn_ok, &ambient_viewer_test::behind, 100.0f, true},
      {"ped beside 119", ambient_ped_spawn_ok, &ambient_viewer_test::beside, 119.0f, true},
      {"ped beside 120 (edge)", ambient_ped_spawn_ok, &ambient_viewer_test::beside, 120.0f, false},
      {"ped behind 10", ambient_ped_spawn_ok, &ambient_viewer_test::behind, 10.0f, false},
      {"ped despawn in view 170", ambient_ped_despawn_ok, &ambient_viewer_test::ahead, 170.0f, true},
      {"ped despawn in view 100", ambient_ped_despawn_ok, &ambient_viewer_test::ahead, 100.0f, false},
      {"ped despawn behind 130", ambient_ped_despawn_ok, &ambient_viewer_test::behind, 130.0f, true},
      {"ped despawn behind 100", ambient_ped_despawn_ok, &ambient_viewer_test::behind, 100.0f, false},
      {"ped despawn at the camera", ambient_ped_despawn_ok, &ambient_viewer_test::behind, 10.0f, false},
      {"car in view 150", ambient_veh_spawn_ok, &ambient_viewer_test::ahead, 150.0f, true},
      {"car in view 90", ambient_veh_spawn_ok, &ambient_viewer_test::ahead, 90.0f, false},
      {"car behind 150", ambient_veh_spawn_ok, &ambient_viewer_test::behind, 150.0f, true},
      {"car behind 210 (beyond 200)", ambient_veh_spawn_ok, &ambient_viewer_test::behind, 210.0f, false},
      {"car despawn behind 210", ambient_veh_despawn_ok, &ambient_viewer_test::behind, 210.0f, true},
      {"car despawn in view 150", ambient_veh_despawn_ok, &ambient_viewer_test::ahead, 150.0f, false},
      {"car near 50", ambient_veh_near, &ambient_viewer_test::beside, 50.0f, true},
      {"car near in view 90", ambient_veh_near, &ambient_viewer_test::ahead, 90.0f, true},
      {"car near in view 150", ambient_veh_near, &ambient_viewer_test::ahead, 150.0f, false},
      {"car near beside 200", ambient_veh_near, &ambient_viewer_test::beside, 200.0f, true},
  };
  check(this, rows, std::size(rows));
}

// Speed moves the band ahead outward: 100 m ahead passes for a standing player but fails here,
// where the band runs from 120 to 220 m. Behind the player 100 m still passes. The near limit for
// cars is 240 m, so 230 m ahead is near and 245 m is not.
TEST_F(ambient_viewer_test, a_player_at_30_m_s_gets_pedestrians_ahead_only_120_to_220_m_away) {
  take(30.0f);
  const ambient_viewer& v = ambient_viewer_get();
  EXPECT_FALSE(v.stationary);
  EXPECT_FLOAT_EQ(v.ped_ahead, 120.0f);
  EXPECT_FLOAT_EQ(v.ped_ahead_far, 220.0f);
  EXPECT_FLOAT_EQ(v.veh_ahead, 240.0f);
  // The far limit is kept squared, here 48400, so it can be compared with a squared distance
  // without a root.
  EXPECT_FLOAT_EQ(v.ped_far_sq, 220.0f * 220.0f);
  const row rows[] = {
      {"ped ahead 100, in the band", ambient_ped_spawn_ok, &ambient_viewer_test::ahead, 100.0f, false},
      {"ped ahead 150", ambient_ped_spawn_ok, &ambient_viewer_test::ahead, 150.0f, true},
      {"ped ahead 120 (edge)", ambient_ped_spawn_ok, &ambient_viewer_test::ahead, 120.0f, false},
      {"ped ahead 220 (edge)", ambient_ped_spawn_ok, &ambient_viewer_test::ahead, 220.0f, false},
      {"ped behind 100", ambient_ped_spawn_ok, &ambient_viewer_test::behind, 100.0f, true},
      {"ped despawn ahead 200", ambient_ped_despawn_ok, &ambient_viewer_test::ahead, 200.0f, false},
      {"ped despawn ahead 221", ambient_ped_despawn_ok, &ambient_viewer_test::ahead, 221.0f, true},
      {"car near ahead 230", ambient_veh_near, &ambient_viewer_test::ahead, 230.0f, true},
      {"car near ahead 245", ambient_veh_near, &ambient_viewer_test::ahead, 245.0f, false},
  };
  check(this, rows, std::size(rows));
}

// The zone's state outranks distance and view: without a loaded zone under the position both
// despawn tests agree and the spawn and near tests refuse.
TEST_F(ambient_viewer_test, an_unloaded_zone_may_always_despawn_and_never_spawn) {
  take(0.0f);
  const vector3 outside = beside(400.0f);  // the next zone east, not loaded
  EXPECT_FALSE(ambient_ped_spawn_ok(outside));
  EXPECT_FALSE(ambient_veh_spawn_ok(outside));
  EXPECT_FALSE(ambient_veh_near(outside));
  EXPECT_TRUE(ambient_ped_despawn_ok(outside));
  EXPECT_TRUE(ambient_veh_despawn_ok(outside));
  // Even right beside the player.
  world_zone* zone = zone_from_position(&world_main(), centre);
  // No new snapshot is taken after this change, so the predicates must read the zone's state when
  // they are called. In the loaded zone 100 m behind allowed a spawn and 10 m behind refused a
  // despawn; now both answers turn round.
  zone->state = ZONE_STATE_CONTAINER_REQUESTED;
  EXPECT_FALSE(ambient_ped_spawn_ok(behind(100.0f)));
  EXPECT_TRUE(ambient_ped_despawn_ok(behind(5.0f)));
}

TEST_F(ambient_viewer_test, the_snapshot_keeps_its_camera_in_mode_1_and_resets_to_the_start_values) {
  matrix33 east;
  east.forward = {1.0f, 0.0f, 0.0f};
  // This first take supplies the camera position and the +z orientation that the next one has to
  // keep.
  ambient_viewer_take(0, centre, matrix33{}, centre, {});
  // The camera passed here is 5 m off and turned east, and both are ignored; the player's
  // position, 1 m off, is still stored.
  ambient_viewer_take(AMBIENT_CAMERA_MODE_KEPT, centre + vector3{5, 0, 0}, east, centre + vector3{1, 0, 0}, {});
  // The reference stays bound to the shared snapshot, so the later take and the reset show through
  // it without another call.
  const ambient_viewer& v = ambient_viewer_get();
  EXPECT_FLOAT_EQ(v.camera_position.x, centre.x);
  EXPECT_FLOAT_EQ(v.camera_orientation.forward.z, 1.0f);
  EXPECT_FLOAT_EQ(v.player_position.x, centre.x + 1.0f);
  EXPECT_FLOAT_EQ(v.ped_far_sq, 160.0f * 160.0f);
  ambient_viewer_take(0, centre, matrix33{}, centre, {0.0f, 0.0f, 4.9f});  // below 5 m/s stands
  EXPECT_TRUE(v.stationary);
  // The start values differ from those of a standing player: the squared far limit goes from 25600
  // to beyond 1e38, which in practice excludes no distance.
  ambient_viewer_reset();
  EXPECT_FLOAT_EQ(v.ped_ahead_far, 120.0f);
  EXPECT_FLOAT_EQ(v.veh_ahead_far_sq, 260.0f * 260.0f);
  EXPECT_FLOAT_EQ(v.player_velocity.z, 1.0f);
  EXPECT_GT(v.ped_far_sq, 1e38f);
}

// A wrong row is reported by name and the loop goes on, so one run shows every failing distance.
// The parentheses round the member pointer are needed because a call binds tighter than the
// arrow-star operator.
void check(ambient_viewer_test* t, const row* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const row& r = rows[i];
    EXPECT_EQ(r.test((t->*r.where)(r.metres)), r.expected) << r.name;
  }
}

}  // namespace
