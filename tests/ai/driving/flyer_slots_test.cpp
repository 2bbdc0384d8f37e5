// The altitude slots of attacking flyers: heights by count, a ninth left at its own height, and a
// slotted flyer in a full array keeping its slot.
#include "ai/driving/flyer_slots.h"

#include <gtest/gtest.h>

namespace {

bool always(object_handle) { return true; }

class flyer_slots_test : public ::testing::Test {
 protected:
  void SetUp() override {
    flyer_slots_reset();
    flyer_slots_set_check(always);
  }
  void TearDown() override {
    flyer_slots_reset();
    flyer_slots_set_check(nullptr);
  }
};

TEST_F(flyer_slots_test, one_two_and_three_flyers_cruise_at_their_slot_heights) {
  EXPECT_EQ(flyer_slot_take(1, 20), 20.0f);
  EXPECT_EQ(flyer_slot_take(2, 20), 15.0f);
  EXPECT_EQ(flyer_slot_take(1, 20), 20.0f);
  EXPECT_EQ(flyer_slot_take(3, 20), 15.0f);
  EXPECT_EQ(flyer_slot_take(2, 20), 20.0f);
  EXPECT_EQ(flyer_slot_take(1, 20), 30.0f);
  EXPECT_EQ(flyer_slot_speed_bound(1), 30.0f);
  EXPECT_EQ(flyer_slot_speed_bound(99), FLYER_NO_SLOT_SPEED);
}

TEST_F(flyer_slots_test, a_ninth_keeps_its_height_and_a_slotted_flyer_keeps_its_slot_in_a_full_array) {
  for (object_handle f = 1; f <= FLYER_SLOTS; ++f) flyer_slot_take(f, 20);
  ASSERT_EQ(flyer_slot_count(), FLYER_SLOTS);
  EXPECT_EQ(flyer_slot_take(9, 33.0f), 33.0f);
  const float first = flyer_slot_take(1, 77.0f);
  EXPECT_NE(first, 77.0f);
  EXPECT_EQ(flyer_slot_take(1, 12.0f), first);
}

}  // namespace
