// The explosion requests applied once a frame: more requests than the pool holds, queued over
// several frames, are all applied and each reaches the building within the row's radius (a
// destruction request on it) and none beyond; a request without a row is applied and reaches
// nothing; the discard drops what waits.
#include "effects/explosions.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "destruction/destruction_queue.h"
#include "destruction/explosion_requests.h"
#include "tests/world/building_zone_fixture.h"
#include "world/explosion_info.h"

namespace {

using namespace stream_test;

class explosions_test : public building_zone_test {
 protected:
  void SetUp() override {
    building_zone_test::SetUp();
    explosion_reset();
    destruction_queue_reset();
  }
  void TearDown() override {
    if (zone_) release_zone();
    explosion_reset();
    destruction_queue_reset();
    building_zone_test::TearDown();
  }
  // Queues `count` requests of the row at the point; false when the pool refuses one.
  static bool queue(const explosion_info* info, const vector3& at, int count) {
    for (int i = 0; i < count; ++i)
      if (!explosion_create(info, nullptr, nullptr, at, nullptr, -1, false, matrix33())) return false;
    return true;
  }
  // Past any spacing between explosions.
  static void wait_spacing() {
    game_clock_advance(int64_t{EXPLOSION_SPACING_MAX_MS + 1} * 1000, int64_t{EXPLOSION_SPACING_MAX_MS + 1} * 1000);
  }
};

explosion_info blast_row(float radius) {
  explosion_info row{"blast", 0, 0, radius, 100.0f, 1000.0f};
  row.crumble_radius = radius;
  row.vehicle_damage_max = 100;
  return row;
}

constexpr int FRAMES = 5;
constexpr int PER_FRAME = EXPLOSION_REQUESTS_MAX;  // 100 in all, more than the pool

TEST_F(explosions_test, more_requests_than_the_pool_holds_are_all_applied_over_frames) {
  ASSERT_NO_FATAL_FAILURE(stream_zone_in());
  // 3 m reaches the first building from its middle piece; the next one is 10 m along z.
  const explosion_info blast = blast_row(3.0f);
  const vector3 at = buildings_[0]->position + vector3{1.5f, 0.5f, 0.5f};
  const int before = explosion_applied_count();
  for (int frame = 0; frame < FRAMES; ++frame) {
    ASSERT_TRUE(queue(&blast, at, PER_FRAME)) << "frame " << frame;
    EXPECT_FALSE(queue(&blast, at, 1)) << "the pool is full";
    explosion_process_requests();
    wait_spacing();
    EXPECT_EQ(explosion_requests_waiting(), 0) << "frame " << frame;
  }
  EXPECT_EQ(explosion_applied_count() - before, FRAMES * PER_FRAME);
  ASSERT_EQ(destruction_queue_count(), FRAMES * PER_FRAME);
  for (int i = 0; i < destruction_queue_count(); ++i)
    EXPECT_EQ(destruction_queue_at(i)->target, buildings_[0]->handle) << i;
}

TEST_F(explosions_test, a_request_without_a_row_or_beyond_every_building_reaches_nothing) {
  ASSERT_NO_FATAL_FAILURE(stream_zone_in());
  const explosion_info blast = blast_row(3.0f);
  const vector3 between = buildings_[0]->position + vector3{1.5f, 0.5f, 5.5f};  // 4.5 m from both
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
  EXPECT_TRUE(explosion_discard_requests());
  EXPECT_EQ(explosion_requests_waiting(), 0);
  EXPECT_FALSE(explosion_discard_requests());
  EXPECT_TRUE(queue(&blast, {}, 1));
}

}  // namespace
