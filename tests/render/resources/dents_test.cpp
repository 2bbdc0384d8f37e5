// The dent library: point bytes rise with a linear falloff up to the dent's limit and never fall,
// the list drops its smallest dent, and the pool of 200 refuses when empty.
#include "render/resources/dents.h"

#include <gtest/gtest.h>

namespace {

TEST(dents, points_rise_with_a_linear_falloff_up_to_the_limit) {
  const vector3 points[] = {{0, 0, 0}, {0.5f, 0, 0}, {1.0f, 0, 0}, {0, 2.0f, 0}};
  struct case_row {
    float strength;
    uint8_t limit;
    uint8_t before;
    uint8_t centre, half, edge, outside;
  } const cases[] = {
      {1.0f, 255, 0, 255, 128, 0, 0},        // full at the centre, half way at half the reach, nothing at it
      {1.0f, 128, 0, 128, 128, 0, 0},        // the limit caps the byte
      {0.2f, 255, 200, 251, 226, 200, 200},  // raised from where they were
      {0.2f, 100, 200, 200, 200, 200, 200},  // above the limit: never lowered
  };
  for (const case_row& c : cases) {
    SCOPED_TRACE(testing::Message() << "strength " << c.strength << " limit " << int{c.limit});
    uint8_t bytes[4] = {c.before, c.before, c.before, c.before};
    dent_record dent;
    dent.radius = 1.0f;
    dent.strength = c.strength;
    dent.limit = c.limit;
    dent_apply_to_points(dent_points{points, 4, sizeof(vector3)}, bytes, dent);
    EXPECT_EQ(bytes[0], c.centre);
    EXPECT_EQ(bytes[1], c.half);
    EXPECT_EQ(bytes[2], c.edge);
    EXPECT_EQ(bytes[3], c.outside);
  }
  EXPECT_EQ(deform_amount_to_byte(0.5f), 128);
  EXPECT_EQ(deform_amount_to_byte(2.0f), 255);
  EXPECT_FLOAT_EQ(deform_byte_to_amount(255), 1.0f);
}

TEST(dents, the_list_drops_its_smallest_and_the_pool_refuses_when_empty) {
  dent_list list;
  for (float r : {2.0f, 0.5f, 3.0f}) {
    dent_record d;
    d.radius = r;
    ASSERT_TRUE(dent_list_add(d, &list));
  }
  dent_list_remove_smallest(&list);
  ASSERT_EQ(list.count, 2);
  EXPECT_FLOAT_EQ(list.head->radius, 2.0f);
  EXPECT_FLOAT_EQ(list.head->next->radius, 3.0f);
  dent_list rest;
  while (dent_list_add(dent_record{}, &rest)) {
  }
  EXPECT_EQ(dent_records_in_use(), DENT_RECORDS);
  EXPECT_FALSE(dent_list_add(dent_record{}, &list));
  dent_list_release(&rest);
  dent_list_release(&list);
  EXPECT_EQ(dent_records_in_use(), 0);
  EXPECT_EQ(list.head, nullptr);
}

}  // namespace
