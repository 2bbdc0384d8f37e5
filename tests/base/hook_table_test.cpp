#include <gtest/gtest.h>

#include "base/hook_table.h"

namespace {

int one() { return 1; }
int two() { return 2; }
void nothing() {}

struct probe_hooks {
  int (*first)();
  void (*second)();
};

const probe_hooks PROBE_DEFAULTS = {one, nothing};
probe_hooks g_probe = PROBE_DEFAULTS;
const hook_table_registration<probe_hooks> PROBE_REGISTERED("probe_hooks", g_probe, PROBE_DEFAULTS);

TEST(hook_table, a_registered_table_tells_installed_slots_from_defaults) {
  const hook_table_record* table = hook_table_find("probe_hooks");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(hook_table_slots(*table), 2);
  EXPECT_TRUE(hook_table_slot_is_default(*table, 0));
  EXPECT_TRUE(hook_table_slot_is_default(*table, 1));
  g_probe.first = two;
  EXPECT_FALSE(hook_table_slot_is_default(*table, 0));
  EXPECT_TRUE(hook_table_slot_is_default(*table, 1));
  EXPECT_FALSE(hook_table_slot_is_default(*table, 2)) << "outside the table";
  g_probe = PROBE_DEFAULTS;
}

TEST(hook_table, refuses_a_second_name_a_bad_size_and_null_tables) {
  const int refused = hook_table_refused();
  const int count = hook_table_count();
  EXPECT_FALSE(hook_table_register("probe_hooks", &g_probe, &PROBE_DEFAULTS, sizeof g_probe));
  EXPECT_FALSE(hook_table_register("odd", &g_probe, &PROBE_DEFAULTS, sizeof(void*) + 1));
  EXPECT_FALSE(hook_table_register("empty", nullptr, &PROBE_DEFAULTS, sizeof g_probe));
  EXPECT_EQ(hook_table_count(), count);
  EXPECT_EQ(hook_table_refused(), refused + 3);
  EXPECT_EQ(hook_table_at(count), nullptr);
  EXPECT_EQ(hook_table_find("odd"), nullptr);
}

}  // namespace
