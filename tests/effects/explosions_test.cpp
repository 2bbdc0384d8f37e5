// The explosion requests applied once a frame: more requests than the pool holds, queued over
// several frames, are all applied and each reaches the building within the row's radius (a
// destruction request on it) and none beyond; a request without a row is applied and reaches
// nothing; the discard drops what waits. The spacing between sources, the gauss rifle's shortcut,
// the full pool, the damage and impulse by distance, the camera shake and the streaming test.
#include "effects/explosions.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/clock.h"
#include "camera/camera_controller.h"
#include "camera/camera_shake.h"
#include "destruction/destruction_queue.h"
#include "destruction/explosion_requests.h"
#include "destruction/object_mover.h"
#include "destruction/request_handlers.h"
#include "destruction/shape_cutter.h"
#include "effects/explosion_table.h"
#include "effects/level_object_services.h"
#include "effects/vehicle_services.h"
#include "tests/camera/shake_record.h"
#include "tests/world/building_zone_fixture.h"
#include "tests/world/world_fixture.h"
#include "world/explosion_info.h"
#include "world/world.h"

namespace {

using namespace stream_test;

// Both the explosion requests and the destruction queue are shared state that outlives a test, so
// they are emptied on the way in and on the way out. The tests compare the waiting and queued
// counts with absolute numbers, which only holds when each starts from empty queues.
class explosions_test : public building_zone_test {
 protected:
  void SetUp() override {
    building_zone_test::SetUp();
    explosion_reset();
    destruction_queue_reset();
  }
  void TearDown() override {
    // Tests that never stream the building zone in leave this null, so the release is conditional.
    // It comes before the base class's teardown.
    if (zone_) release_zone();
    explosion_reset();
    destruction_queue_reset();
    building_zone_test::TearDown();
  }
  // Queues `count` requests of the row at the point; false when the pool refuses one.
  static bool queue(const explosion_info* info, const vector3& at, int count) {
    // Stops at the first refusal, and the requests accepted before it stay queued, so false does
    // not mean that nothing went in. Source and owner are null throughout, which makes a whole
    // batch count as one source and lets it apply in a single pass.
    for (int i = 0; i < count; ++i)
      if (!explosion_create(info, nullptr, nullptr, at, nullptr, -1, false, matrix33())) return false;
    return true;
  }
  // Past any spacing between explosions.
  static void wait_spacing() {
    // One millisecond over the longest spacing, times 1000 for the clock's unit: with a maximum of
    // 125 ms that is 126 * 1000 = 126000. Both times the clock takes move by the same amount.
    game_clock_advance(int64_t{EXPLOSION_SPACING_MAX_MS + 1} * 1000, int64_t{EXPLOSION_SPACING_MAX_MS + 1} * 1000);
  }
};

// The blast radius and the crumble radius start out equal. Tests that need the push and the
// vehicle damage to end at different distances raise crumble_radius afterwards. The minimum
// vehicle damage and the effect list keep their defaults.
explosion_info blast_row(float radius) {
  explosion_info row{"blast", 0, 0, radius, 100.0f, 1000.0f};
  row.crumble_radius = radius;
  row.vehicle_damage_max = 100;
  return row;
}

constexpr int FRAMES = 5;
constexpr int PER_FRAME = EXPLOSION_REQUESTS_MAX;  // 100 in all, more than the pool

TEST_F(explosions_test, more_requests_than_the_pool_holds_are_all_applied_over_frames) {
  // A fatal assertion inside the helper returns only from the helper. The wrapper stops the test
  // as well; otherwise the lines below would use buildings_[0] without a streamed zone.
  ASSERT_NO_FATAL_FAILURE(stream_zone_in());
  // 3 m reaches the first building from its middle piece; the next one is 10 m along z.
  const explosion_info blast = blast_row(3.0f);
  const vector3 at = buildings_[0]->position + vector3{1.5f, 0.5f, 0.5f};
  // The applied count is a running total, so the test compares the difference and not the value
  // itself.
  const int before = explosion_applied_count();
  for (int frame = 0; frame < FRAMES; ++frame) {
    ASSERT_TRUE(queue(&blast, at, PER_FRAME)) << "frame " << frame;
    // Tried before the processing, this extra request shows that PER_FRAME filled the pool
    // exactly. It is refused, so it must not show up in the total of 100 checked at the end.
    EXPECT_FALSE(queue(&blast, at, 1)) << "the pool is full";
    explosion_process_requests();
    // Moves the clock beyond the spacing, so nothing applied in this frame can hold back the next
    // frame's batch.
    wait_spacing();
    EXPECT_EQ(explosion_requests_waiting(), 0) << "frame " << frame;
  }
  EXPECT_EQ(explosion_applied_count() - before, FRAMES * PER_FRAME);
  // Nothing drains the destruction queue between frames, so all 5 * 20 entries are still there.
  // One entry for each applied request, each naming the first building, also proves that the
  // neighbour was never reached.
  ASSERT_EQ(destruction_queue_count(), FRAMES * PER_FRAME);
  for (int i = 0; i < destruction_queue_count(); ++i)
    EXPECT_EQ(destruction_queue_at(i)->target, buildings_[0]->handle) << i;
}

TEST_F(explosions_test, a_request_without_a_row_or_beyond_every_building_reaches_nothing) {
  ASSERT_NO_FATAL_FAILURE(stream_zone_in());
  const explosion_info blast = blast_row(3.0f);
  // With a radius of 3 m the blast ends 1.5 m short of either building.
  const vector3 between = buildings_[0]->position + vector3{1.5f, 0.5f, 5.5f};  // 4.5 m from both
  // Placed right at a building, so the missing row is the only reason it reaches nothing. It
  // shares its null source and owner with the next request, so one pass applies both without any
  // spacing.
  ASSERT_TRUE(queue(nullptr, buildings_[0]->position, 1));
  ASSERT_TRUE(queue(&blast, between, 1));
  explosion_process_requests();
  EXPECT_EQ(explosion_requests_waiting(), 0);
  EXPECT_EQ(destruction_queue_count(), 0);
}

TEST_F(explosions_test, the_discard_drops_what_waits) {
  const explosion_info blast = blast_row(3.0f);
  ASSERT_TRUE(queue(&blast, {}, EXPLOSION_REQUESTS_MAX));
  EXPECT_FALSE(queue(&blast, {}, 1)) << "the pool is full";
  // The result tells whether anything was dropped: true with a full pool, false on the second call
  // with nothing left. The request queued afterwards shows that the slots can be used again.
  EXPECT_TRUE(explosion_discard_requests());
  EXPECT_EQ(explosion_requests_waiting(), 0);
  EXPECT_FALSE(explosion_discard_requests());
  EXPECT_TRUE(queue(&blast, {}, 1));
}

// The hooks are filled with free functions, which can't capture a test's locals, so the counters
// live at namespace scope. Each test sets its counter to 0 before use.
int g_first_effects = 0;
void count_first_effect(const explosion_info*, const vector3&, const matrix33&) { ++g_first_effects; }
// True for weapon 7 alone, despite the name; the -1 and 3 passed elsewhere count as other weapons.
bool every_weapon_is_gauss(int32_t weapon) { return weapon == 7; }
int g_lost = 0;
void count_lost(object_mover*) { ++g_lost; }

TEST_F(explosions_test, one_source_and_owner_apply_together_and_another_waits_50_to_125_ms) {
  const explosion_info blast = blast_row(3.0f);
  // Two owners with different handles are what separates the requests, since the source is null in
  // all three.
  probe_object a, b;
  a.handle = 0x1001;
  b.handle = 0x1002;
  // Neither resolves in the world: requests keep their handles and stored positions.
  ASSERT_TRUE(explosion_create(&blast, nullptr, &a, {}, nullptr, -1, false, matrix33()));
  ASSERT_TRUE(explosion_create(&blast, nullptr, &a, {}, nullptr, -1, false, matrix33()));
  ASSERT_TRUE(explosion_create(&blast, nullptr, &b, {}, nullptr, -1, false, matrix33()));
  EXPECT_EQ(explosion_request_at(0)->owner, a.handle);
  const int before = explosion_applied_count();
  explosion_process_requests();
  EXPECT_EQ(explosion_applied_count() - before, 2) << "the first two share source and owner";
  EXPECT_EQ(explosion_requests_waiting(), 1);
  // 50 - 1 = 49 ms, just short of the shortest spacing, so the third request must still wait. Only
  // the first of the clock's two times moves, so it is the one the spacing follows.
  game_clock_advance(int64_t{EXPLOSION_SPACING_MIN_MS - 1} * 1000, 0);
  explosion_process_requests();
  EXPECT_EQ(explosion_requests_waiting(), 1) << "not before 50 ms";
  // Adds 125 - 50 + 1 = 76 ms to the 49 already passed, 125 ms in all. The actual spacing may lie
  // anywhere between the two limits, so the test checks only the two ends.
  game_clock_advance(int64_t{EXPLOSION_SPACING_MAX_MS - EXPLOSION_SPACING_MIN_MS + 1} * 1000, 0);
  explosion_process_requests();
  EXPECT_EQ(explosion_requests_waiting(), 0) << "by 125 ms";
}

TEST_F(explosions_test, with_six_pending_a_gauss_bullet_plays_only_its_first_effect) {
  explosion_info blast = blast_row(3.0f);
  // Gives the row one effect, so that there is a first effect for the hook to count when a bullet
  // is turned away.
  blast.effect_count = 1;
  blast.effects[0] = 3;
  explosion_request_hooks_get().gauss_bullet = every_weapon_is_gauss;
  explosion_request_hooks_get().first_effect = count_first_effect;
  g_first_effects = 0;
  // The limit is compared with what is already waiting. With 5 pending the next gauss request
  // still goes in and makes 6; the one after it finds 6, is refused and plays the first effect
  // through the hook instead. Weapon 3 is then queued as the seventh, because the shortcut applies
  // to gauss bullets alone.
  ASSERT_TRUE(queue(&blast, {}, EXPLOSION_GAUSS_PENDING_LIMIT));
  EXPECT_TRUE(explosion_create(&blast, nullptr, nullptr, {}, nullptr, 7, false, matrix33())) << "5 pending: queued";
  EXPECT_FALSE(explosion_create(&blast, nullptr, nullptr, {}, nullptr, 7, false, matrix33())) << "6 pending";
  EXPECT_EQ(g_first_effects, 1);
  EXPECT_EQ(explosion_requests_waiting(), EXPLOSION_GAUSS_PENDING_LIMIT + 1);
  EXPECT_TRUE(explosion_create(&blast, nullptr, nullptr, {}, nullptr, 3, false, matrix33())) << "another weapon";
  // Puts the default hooks back, so the counting functions don't stay installed for the next test.
  explosion_request_hooks_reset();
}

TEST_F(explosions_test, a_request_past_the_pool_tells_its_mover_source_and_off_the_main_thread_waits_for_it) {
  ASSERT_NO_FATAL_FAILURE(stream_zone_in());
  const explosion_info blast = blast_row(3.0f);
  object_mover_hooks_get().explosion_lost = count_lost;
  g_lost = 0;
  // Fills the pool with requests that have no source, so the mover is told only about the two
  // requests that follow.
  ASSERT_TRUE(queue(&blast, {}, EXPLOSION_REQUESTS_MAX));
  EXPECT_FALSE(explosion_create(&blast, buildings_[0], nullptr, {}, nullptr, -1, false, matrix33()));
  EXPECT_EQ(g_lost, 1) << "the 21st on the main thread: told at once";
  // Joined at once, so the plain int counter is never touched by two threads together. The refused
  // request from this thread is kept as deferred, and the next explosion_process_requests on the
  // main thread delivers the notice, taking g_lost from 1 to 2.
  std::thread other([&] { explosion_create(&blast, buildings_[0], nullptr, {}, nullptr, -1, false, matrix33()); });
  other.join();
  EXPECT_EQ(g_lost, 1) << "another thread leaves it for the main thread";
  EXPECT_EQ(explosion_deferred_waiting(), 1);
  explosion_process_requests();
  EXPECT_EQ(g_lost, 2);
  object_mover_hooks_reset();
}

// Damage falls in a straight line from the maximum at the centre to the minimum at the crumble
// radius, then stays there: at 0.5 m it is 900 - 800 * 0.5 / 8 = 850, at 4 m 500, at 8 m and
// beyond 100. The push follows the smaller blast radius and is already zero at 4 m. A target at 9
// m still counts as a hit.
TEST_F(explosions_test, damage_and_impulse_by_distance) {
  explosion_info row = blast_row(4.0f);
  row.crumble_radius = 8.0f;
  row.vehicle_damage_min = 100;
  row.vehicle_damage_max = 900;
  row.impulse = 2000.0f;
  probe_object target;
  target.type = 7;
  const struct {
    float distance;
    int32_t damage;
    bool pushed;
  } cases[] = {{0.5f, 850, true}, {4.0f, 500, false}, {8.0f, 100, false}, {9.0f, 100, false}};
  for (const auto& c : cases) {
    target.position = {c.distance, 0.0f, 0.0f};
    // Starts at a value that no case expects, so a call that left the damage unwritten would fail
    // the comparison.
    int32_t damage = -1;
    vector3 push, turn;
    ASSERT_TRUE(explosion_compute_hit(&target, &row, {}, nullptr, nullptr, &damage, &push, &turn));
    EXPECT_EQ(damage, c.damage) << c.distance;
    EXPECT_EQ(vector3_length(push) > 0.0f, c.pushed) << c.distance;
  }
  // The same row and the last position used above, with only the type changed: for a human the
  // function returns false instead of computing a hit.
  target.type = OBJECT_TYPE_HUMAN;
  int32_t damage = 0;
  vector3 push, turn;
  EXPECT_FALSE(explosion_compute_hit(&target, &row, {}, nullptr, nullptr, &damage, &push, &turn)) << "humans";
}

// What the cutter's explosion handed on: the vehicle and level-object hits with their amounts.
struct cutter_hits {
  int vehicles = 0, debris = 0;
  int32_t damage = 0;
  float push = 0.0f;
} g_cutter;
void record_vehicle(object*, object*, const vector3&, float, int32_t damage, const vector3& push, const vector3&,
                    int32_t, const explosion_info*, object*) {
  ++g_cutter.vehicles;
  g_cutter.damage = damage;
  g_cutter.push = vector3_length(push);
}
// The debris call carries no damage, which is why the test reads g_cutter.damage for vehicles
// only. Both recorders write the same push field; no case hits both kinds.
void record_debris(object*, const vector3& push, const vector3&, bool) {
  ++g_cutter.debris;
  g_cutter.push = vector3_length(push);
}

TEST_F(explosions_test, a_cutters_explosion_hits_vehicles_and_level_objects_and_its_pulses_scale_or_spare_them) {
  effects_vehicle_services_get().vehicle_hit = record_vehicle;
  effects_level_object_services_get().debris_hit = record_debris;
  explosion_info row = blast_row(4.0f);
  row.crumble_radius = 8.0f;
  // Equal minimum and maximum make the damage 400 at any distance, so only the scale can change
  // it: a pulse of 0.25 gives 100.
  row.vehicle_damage_min = row.vehicle_damage_max = 400;
  row.impulse = 2000.0f;
  probe_object target;
  target.position = {1.0f, 0.0f, 0.0f};
  const struct {
    const char* what;
    uint8_t type;
    int32_t kind;
    float damage_scale, impulse_scale;
    int vehicles, debris;
    int32_t damage;
  } cases[] = {
      {"a vehicle, whole", OBJECT_TYPE_VEHICLE, 0, 1.0f, 1.0f, 1, 0, 400},
      {"a vehicle, one of four pulses", OBJECT_TYPE_VEHICLE, 0, 0.25f, SHAPE_CUTTER_PULSE_IMPULSE_SCALE, 1, 0, 100},
      {"a vehicle, a pulse of kind 11", OBJECT_TYPE_VEHICLE, EXPLOSION_KIND_NO_PULSE_DAMAGE, 0.25f,
       SHAPE_CUTTER_PULSE_IMPULSE_SCALE, 0, 0, 0},
      {"a vehicle, whole of kind 11", OBJECT_TYPE_VEHICLE, EXPLOSION_KIND_NO_PULSE_DAMAGE, 1.0f, 1.0f, 1, 0, 400},
      {"a level object, whole", 5, 0, 1.0f, 1.0f, 0, 1, 0},
      {"a level object, a pulse", 5, 0, 0.25f, SHAPE_CUTTER_PULSE_IMPULSE_SCALE, 0, 1, 0},
  };
  // Holds the push of the latest whole explosion. Each pulse is compared with it, so in the table
  // a whole case of the same sort of target must stand before its pulse.
  float whole_push = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorders count upwards, so the previous case has to be wiped before each hit.
    g_cutter = {};
    target.type = c.type;
    row.kind = c.kind;
    explosion_cutter_hit(&target, &row, OBJECT_HANDLE_NONE, {}, c.damage_scale, c.impulse_scale);
    EXPECT_EQ(g_cutter.vehicles, c.vehicles);
    EXPECT_EQ(g_cutter.debris, c.debris);
    if (c.vehicles) {
      EXPECT_EQ(g_cutter.damage, c.damage);
    }
    // The pulse of kind 11 spares the vehicle altogether and leaves no push to compare. The same
    // kind with a damage scale of 1 does hit, so it is the pulse that is refused and not the kind.
    if (c.vehicles + c.debris == 0) continue;
    if (c.impulse_scale == 1.0f) {
      whole_push = g_cutter.push;
      EXPECT_GT(whole_push, 0.0f);
    } else {
      EXPECT_NEAR(g_cutter.push, whole_push * c.impulse_scale, 1e-3f) << "a pulse pushes with its share";
    }
  }
  // A null target must be accepted; getting past the call is the whole check.
  explosion_cutter_hit(nullptr, &row, OBJECT_HANDLE_NONE, {}, 1.0f, 1.0f);  // nothing to hit
  effects_vehicle_services_reset();
  effects_level_object_services_reset();
}

TEST(explosion_impulse, the_upward_bias_lifts_a_rising_push_without_renormalising_it) {
  const float h = 0.70710677f;
  // The rising part moves towards 1 by the bias: 0.7071 + 0.2929 * 0.7071 = 0.9142, while the
  // sideways part stays 0.7071. The direction is then about 1.156 long, and the push is that much
  // stronger than the 10 passed in. A falling or level direction is left as it is.
  const float lifted = h + (1.0f - h) * 0.7071f;
  const struct {
    const char* what;
    vector3 p;
    float b;
    vector3 push;
  } cases[] = {
      {"rising, biased", {2.0f, 2.0f, 0.0f}, 0.7071f, {h, lifted, 0.0f}},
      {"rising, no bias", {2.0f, 2.0f, 0.0f}, 0.0f, {h, h, 0.0f}},
      {"falling, biased", {2.0f, -2.0f, 0.0f}, 0.7071f, {h, -h, 0.0f}},
      {"level, biased", {0.0f, 0.0f, 3.0f}, 0.7071f, {0.0f, 0.0f, 1.0f}},
      {"straight up, biased", {0.0f, 5.0f, 0.0f}, 0.7071f, {0.0f, 1.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    vector3 push, turn;
    explosion_impulse_compute(c.p, 10.0f, c.b, &push, &turn);
    EXPECT_NEAR(vector3_distance(push, c.push * 10.0f), 0.0f, 1e-4f) << c.what;
    // Straight up has neither x nor z, so the turn is not checked there; its push still is.
    if (c.p.x != 0.0f || c.p.z != 0.0f) {
      EXPECT_NEAR(vector3_length(turn), 10.0f, 1e-4f) << c.what << ": the turn keeps the strength";
    }
  }
}

TEST_F(explosions_test, the_cone_reaches_boxes_along_its_axis_only) {
  explosion_info row = blast_row(4.0f);
  const vector3 up{0.0f, 1.0f, 0.0f};
  // The box lies 5 to 6 m above the origin, straight along the axis. Moved 10 m aside, even its
  // best-placed point, at x 9 and y 6, has a cosine of only about 0.55 to the axis, well under the
  // 0.9 the cone asks for.
  const vector3 min{-1.0f, 5.0f, -1.0f}, max{1.0f, 6.0f, 1.0f}, aside{10.0f, 0.0f, 0.0f};
  // Without the cone flag the missing direction does not matter and the box is reached. Once the
  // flag is set, the same null direction makes the answer false.
  EXPECT_TRUE(explosion_cone_hits_box(&row, nullptr, min, max, {})) << "no cone";
  row.flags |= EXPLOSION_FLAG_HAS_CONE;
  row.cone_cos = 0.9f;
  EXPECT_FALSE(explosion_cone_hits_box(&row, nullptr, min, max, {})) << "a cone without a direction";
  EXPECT_TRUE(explosion_cone_hits_box(&row, &up, min, max, {}));
  EXPECT_FALSE(explosion_cone_hits_box(&row, &up, min + aside, max + aside, {}));
}

int shakes_running() {
  int n = 0;
  // A slot is in use while its shake pointer is set; the comparison adds 1 or 0.
  for (int i = 0; i < CAMERA_SHAKE_SLOTS; ++i) n += camera_shake_slot_at(i).shake != nullptr;
  return n;
}

TEST_F(explosions_test, impulse_0_shakes_no_camera_and_a_far_unstreamed_row_does_nothing_at_all) {
  camera_record_clear();
  camera_shake_clear_slots();
  // Gives the shake table a record to play. The count of 1 with impulse 100 further down shows
  // that the 0 before it comes from the impulse and not from an empty table.
  ASSERT_TRUE(camera_shake_read_text(
      ("<root><Table>" + camera_shake_test_record("explosion_small") + "</Table></root>").c_str(), "test"))
      << thread_scratch_text();
  explosion_info row = blast_row(3.0f);
  row.effect_count = 1;
  row.effects[0] = 0;
  const vector3 at = camera_record().position;
  row.impulse = 0.0f;
  explosion_apply(&row, nullptr, nullptr, at, matrix33(), -1, {});
  EXPECT_EQ(shakes_running(), 0) << "impulse 0";
  row.impulse = 100.0f;
  explosion_apply(&row, nullptr, nullptr, at, matrix33(), -1, {});
  EXPECT_EQ(shakes_running(), 1);

  camera_shake_clear_slots();
  row.flags |= EXPLOSION_FLAG_DESTROY_IF_NOT_STREAMED;
  // Distances for the streaming test are taken from here: 400 m lies beyond the 340 m limit and
  // 300 m within it.
  world_main().stream_position = {0.0f, 0.0f, 0.0f};
  // A copy taken now, since the calls below raise the live counts.
  const explosion_service_calls calls = explosion_service_calls_get();
  const int effects = explosion_effect_requests();
  // The camera is put right at the far explosion, so the missing shake can't be explained by its
  // distance from the camera.
  camera_set_position({400.0f, 0.0f, 0.0f});
  explosion_apply(&row, nullptr, nullptr, {400.0f, 0.0f, 0.0f}, matrix33(), -1, {});
  EXPECT_EQ(shakes_running(), 0) << "no shake";
  EXPECT_EQ(explosion_effect_requests(), effects) << "no effects";
  EXPECT_EQ(explosion_service_calls_get().decals, calls.decals) << "no decal";
  EXPECT_EQ(explosion_service_calls_get().foliage, calls.foliage);
  explosion_apply(&row, nullptr, nullptr, {300.0f, 0.0f, 0.0f}, matrix33(), -1, {});
  EXPECT_EQ(explosion_effect_requests(), effects + 1) << "within 340 m it happens";
  EXPECT_EQ(explosion_service_calls_get().decals, calls.decals + 1);
  camera_shake_table_clear();
  camera_shake_clear_slots();
  camera_record_clear();
}

// What destruction's request handlers read of a row, named by its unique id as the requests carry
// it (not by its place in the table): its radius as the outer reach and half of it as the inner,
// its damage as a whole number (none below zero), its impulse and flags and whether it names a
// debris effect; no row of that id, or one without a radius, gives nothing.
TEST(explosion_request_params, the_inner_reach_is_half_the_rows_radius_and_damage_a_whole_number) {
  explosion_info rows[3] = {blast_row(6.0f), blast_row(4.0f), blast_row(0.0f)};
  // The fraction is cut off, giving 250 and not 251; the -3 of the next row becomes 0, as the
  // result is unsigned.
  rows[0].damage = 250.7f;
  rows[0].flags = 0x12;
  rows[0].effect = 4;
  rows[1].damage = -3.0f;
  rows[1].effect = -1;
  // Ids and positions are made to disagree: id 0 is row 1, id 1 is row 2 and id 40 is row 0. A
  // lookup by position would give radius 6 for id 0 instead of 4, and would find a row for id 2,
  // which no row carries.
  rows[0].id = 40;
  rows[1].id = 0;
  rows[2].id = 1;
  explosion_table_stand_in(rows, 3);
  const struct {
    int id;
    int row;  // the row it names, -1 none
    float outer, inner;
    uint32_t damage;
    bool debris;
  } cases[] = {{40, 0, 6.0f, 3.0f, 250u, true}, {0, 1, 4.0f, 2.0f, 0u, false},
               {1, -1, 0.0f, 0.0f, 0u, false},  // row 2, without a radius
               {2, -1, 0.0f, 0.0f, 0u, false},  {255, -1, 0.0f, 0.0f, 0u, false},
               {-1, -1, 0.0f, 0.0f, 0u, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    explosion_params params;
    // The result has to match whether a row is expected. When none is, the loop moves on without
    // reading params.
    ASSERT_EQ(explosion_request_params(c.id, &params), c.row >= 0);
    if (c.row < 0) continue;
    EXPECT_EQ(params.outer_radius, c.outer);
    EXPECT_EQ(params.inner_radius, c.inner);
    EXPECT_EQ(params.damage, c.damage);
    EXPECT_EQ(params.impulse, rows[c.row].impulse);
    EXPECT_EQ(params.flags, rows[c.row].flags);
    EXPECT_EQ(params.has_debris_effect, c.debris);
  }
  // Takes the test's local rows out of the table before they go out of scope.
  explosion_table_stand_in(nullptr, 0);
}

}  // namespace
