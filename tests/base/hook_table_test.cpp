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

}  // namespace

// The table's file defines its record; a folder's list names it (at global scope, as a registry's
// function is).
HOOK_TABLE_DEFINE(probe_hooks, g_probe, PROBE_DEFAULTS);

bool probe_list_register();
bool probe_list_register() {
  static bool registered = false;
  if (registered) return true;
  registered = true;
  const hook_table_record tables[] = {HOOK_TABLE(probe_hooks)};
  return hook_tables_register(tables, 1);
}

namespace {

const hook_table_record* table_probe() { return hook_table_find("probe_hooks"); }

TEST(hook_table, a_listed_table_registers_with_its_name_live_table_defaults_and_size) {
  ASSERT_TRUE(probe_list_register());
  const hook_table_record* table = hook_table_find("probe_hooks");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->live, &g_probe);
  EXPECT_EQ(table->defaults, &PROBE_DEFAULTS);
  EXPECT_EQ(table->size, sizeof(probe_hooks));
}

TEST(hook_table, a_registered_table_tells_installed_slots_from_defaults) {
  ASSERT_TRUE(probe_list_register());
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
  ASSERT_TRUE(probe_list_register());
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

TEST(hook_table, a_list_with_a_refused_table_registers_the_others_and_answers_false) {
  ASSERT_TRUE(probe_list_register());
  const int refused = hook_table_refused();
  const int count = hook_table_count();
  const hook_table_record list[] = {*table_probe(), {"listed_probe", &g_probe, &PROBE_DEFAULTS, sizeof g_probe}};
  EXPECT_FALSE(hook_tables_register(list, 2)) << "the first of the list is registered already";
  EXPECT_NE(hook_table_find("listed_probe"), nullptr) << "the second still registers";
  EXPECT_EQ(hook_table_count(), count + 1);
  EXPECT_EQ(hook_table_refused(), refused + 1);
}

}  // namespace
