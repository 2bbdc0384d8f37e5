// Sight blockers without owners: the pool's bound, lifespans and the game-end reset.
#include "effects/sight_blockers.h"

#include <gtest/gtest.h>

#include "base/clock.h"

namespace {

// The blockers live in state shared between tests, so it is emptied both before and after each
// case.
class sight_blockers_test : public ::testing::Test {
 protected:
  void SetUp() override {
    game_clock_reset();
    sight_blockers_clear();
  }
  void TearDown() override { sight_blockers_clear(); }
  // Widened before multiplying, so the product is 64-bit: 400 ms becomes 400000 for both
  // arguments.
  static void advance_ms(int ms) { game_clock_advance(int64_t{ms} * 1000, int64_t{ms} * 1000); }
};

TEST_F(sight_blockers_test, the_26th_blocker_is_refused) {
  // The clock stands still while the pool fills, so no 1000 ms lifespan can run out and free a
  // place.
  for (int i = 0; i < SIGHT_BLOCKERS_MAX; ++i)
    ASSERT_NE(sight_blocker_add(1000, {1.0f, 0.0f, 0.0f}, 2.0f, 0.5f, OBJECT_HANDLE_NONE), nullptr) << i;
  EXPECT_EQ(sight_blocker_add(1000, {}, 2.0f, 0.5f, OBJECT_HANDLE_NONE), nullptr);
  sight_blockers_clear();
  EXPECT_EQ(sight_blockers_used(), 0);
}

TEST_F(sight_blockers_test, a_lifespan_ends_a_blocker_and_none_never_does) {
  struct lifespan_case {
    int32_t lifespan_ms;
    bool left_after_a_minute;
  };
  // At 400 ms all three remain; at 60400 ms the 500 ms one is gone, while zero and negative
  // lifespans never expire.
  for (const lifespan_case c : {lifespan_case{500, false}, {0, true}, {-5, true}}) {
    SCOPED_TRACE(c.lifespan_ms);
    // Blockers without an end outlive their case and would spoil the next count of 1.
    sight_blockers_clear();
    ASSERT_NE(sight_blocker_add(c.lifespan_ms, {}, 1.0f, 1.0f, OBJECT_HANDLE_NONE), nullptr);
    advance_ms(400);
    sight_blockers_update();
    EXPECT_EQ(sight_blockers_used(), 1);
    advance_ms(60000);
    sight_blockers_update();
    EXPECT_EQ(sight_blockers_used(), c.left_after_a_minute ? 1 : 0);
  }
}

}  // namespace
