// The explosion requests run once a frame: more requests than the queue holds, queued over several
// frames, are all run and each reaches the building within the definition's radius (a destruction
// request on it) and none beyond; a request without a definition is run and reaches nothing.
#include "effects/explosion_runner.h"

#include <gtest/gtest.h>

#include "destruction/destruction_queue.h"
#include "destruction/explosion_requests.h"
#include "tests/world/building_zone_fixture.h"
#include "world/explosion_info.h"

namespace {

using namespace stream_test;

class explosion_runner_test : public building_zone_test {
 protected:
  void SetUp() override {
    building_zone_test::SetUp();
    explosion_requests_clear();
    destruction_queue_reset();
  }
  void TearDown() override {
    if (zone_) release_zone();
    explosion_requests_clear();
    destruction_queue_reset();
    building_zone_test::TearDown();
  }
  // Queues `count` requests of the definition at the point; false when the queue refuses one.
  static bool queue(const explosion_info* info, const vector3& at, int count) {
    for (int i = 0; i < count; ++i) {
      explosion_request* r = explosion_request_take();
      if (!r) return false;
      r->info = info;
      r->position = at;
    }
    return true;
  }
};

constexpr int FRAMES = 5;
constexpr int PER_FRAME = 30;  // 150 in all, more than the queue's EXPLOSION_REQUESTS_MAX

TEST_F(explosion_runner_test, more_requests_than_the_queue_holds_are_all_run_over_frames) {
  ASSERT_NO_FATAL_FAILURE(stream_zone_in());
  static_assert(FRAMES * PER_FRAME > EXPLOSION_REQUESTS_MAX);
  // 3 m reaches the first building from its middle piece; the next one is 10 m along z.
  const explosion_info blast{"blast", 0, 0, 3.0f, 100.0f, 1000.0f};
  const vector3 at = buildings_[0]->position + vector3{1.5f, 0.5f, 0.5f};
  const int before = explosion_runner_run_count();
  for (int frame = 0; frame < FRAMES; ++frame) {
    ASSERT_TRUE(queue(&blast, at, PER_FRAME)) << "frame " << frame;
    explosion_runner_frame(1.0f / 30.0f);
    EXPECT_EQ(explosion_requests_waiting(), 0) << "frame " << frame;
  }
  EXPECT_EQ(explosion_runner_run_count() - before, FRAMES * PER_FRAME);
  ASSERT_EQ(destruction_queue_count(), FRAMES * PER_FRAME);
  for (int i = 0; i < destruction_queue_count(); ++i)
    EXPECT_EQ(destruction_queue_at(i)->target, buildings_[0]->handle) << i;
}

TEST_F(explosion_runner_test, a_request_without_a_definition_or_beyond_every_building_reaches_nothing) {
  ASSERT_NO_FATAL_FAILURE(stream_zone_in());
  const explosion_info blast{"blast", 0, 0, 3.0f, 100.0f, 1000.0f};
  const vector3 between = buildings_[0]->position + vector3{1.5f, 0.5f, 5.5f};  // 4.5 m from both
  ASSERT_TRUE(queue(nullptr, buildings_[0]->position, 1));
  ASSERT_TRUE(queue(&blast, between, 1));
  const int before = explosion_runner_run_count();
  explosion_runner_frame(1.0f / 30.0f);
  EXPECT_EQ(explosion_runner_run_count() - before, 2);
  EXPECT_EQ(explosion_requests_waiting(), 0);
  EXPECT_EQ(destruction_queue_count(), 0);
}

TEST_F(explosion_runner_test, the_clear_drops_what_waits) {
  const explosion_info blast{"blast", 0, 0, 3.0f, 100.0f, 1000.0f};
  ASSERT_TRUE(queue(&blast, {}, EXPLOSION_REQUESTS_MAX));
  EXPECT_FALSE(queue(&blast, {}, 1)) << "the queue is full";
  explosion_runner_clear();
  EXPECT_EQ(explosion_requests_waiting(), 0);
  EXPECT_TRUE(queue(&blast, {}, 1));
}

}  // namespace
