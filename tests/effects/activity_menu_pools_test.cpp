// The activity menus' pools.
#include "effects/activity_menu_pools.h"

#include <gtest/gtest.h>

namespace {

// Every menu slot is taken first, so the null from one more take shows a full pool. An entry and a
// string are added too, as an empty pool would pass the reset checks anyway.
TEST(activity_menu_pools, reset_empties_both_pools_and_the_strings) {
  locked_pool& menus = activity_menu_pool();
  ASSERT_EQ(menus.capacity(), ACTIVITY_MENUS);
  for (int i = 0; i < ACTIVITY_MENUS; ++i) ASSERT_NE(menus.take(), nullptr);
  EXPECT_EQ(menus.take(), nullptr);
  activity_menu_entry_pool().take();
  activity_menu_strings().intern("mission");
  activity_menu_pools_reset();
  EXPECT_EQ(menus.used_count(), 0);
  EXPECT_EQ(activity_menu_entry_pool().used_count(), 0);
  EXPECT_EQ(activity_menu_strings().count(), 0u);
  EXPECT_STREQ(activity_menu_strings().name(), "act_mis_menu");
}

}  // namespace
