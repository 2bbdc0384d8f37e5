#include "app/gameplay_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "app/difficulty.h"
#include "app/gameplay.h"
#include "app/tweak.h"
#include "app/upgrades.h"
#include "base/cfile.h"
#include "base/message.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/table_fixture.h"

namespace {

std::string g_trace;

bool hook_a(int argument) {
  g_trace += "a" + std::to_string(argument) + " ";
  return true;
}
bool hook_b(int argument) {
  g_trace += "b" + std::to_string(argument) + " ";
  return true;
}
bool hook_fails(int) {
  g_trace += "fail ";
  msg_set("hook failed");
  return false;
}

class gameplay_hub : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_test::reset_shell();
    gameplay_hooks_clear();
    g_trace.clear();
  }
  void TearDown() override {
    gameplay_hooks_clear();
    shell_test::reset_shell();
  }
};

TEST_F(gameplay_hub, hooks_run_in_order_unload_in_reverse_and_a_failure_stops) {
  ASSERT_TRUE(gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_LOAD, "a", hook_a));
  ASSERT_TRUE(gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_LOAD, "b", hook_b));
  ASSERT_TRUE(gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_UNLOAD, "a", hook_a));
  ASSERT_TRUE(gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_UNLOAD, "b", hook_b));
  EXPECT_TRUE(gameplay_hooks_run(GAMEPLAY_HOOK_PACKAGE_LOAD, 3));
  EXPECT_TRUE(gameplay_hooks_run(GAMEPLAY_HOOK_PACKAGE_UNLOAD, 3));
  EXPECT_TRUE(gameplay_hooks_run(GAMEPLAY_HOOK_WORLD_LOAD));  // no hooks
  EXPECT_EQ(g_trace, "a3 b3 b3 a3 ");

  g_trace.clear();
  ASSERT_TRUE(gameplay_hook_add(GAMEPLAY_HOOK_FRAME, "a", hook_a));
  ASSERT_TRUE(gameplay_hook_add(GAMEPLAY_HOOK_FRAME, "fails", hook_fails));
  ASSERT_TRUE(gameplay_hook_add(GAMEPLAY_HOOK_FRAME, "b", hook_b));
  EXPECT_FALSE(gameplay_hooks_run(GAMEPLAY_HOOK_FRAME));
  EXPECT_EQ(g_trace, "a0 fail ");
  EXPECT_STREQ(thread_scratch_text(), "hook failed");

  gameplay_hook_list list;
  for (int i = 0; i < GAMEPLAY_HOOKS_MAX; ++i) ASSERT_TRUE(gameplay_hook_list_add(list, "x", hook_a));
  EXPECT_FALSE(gameplay_hook_list_add(list, "full", hook_a));
  EXPECT_FALSE(gameplay_hook_add(GAMEPLAY_HOOK_FRAME, "null", nullptr));
}

TEST_F(gameplay_hub, start_up_loads_the_tables_then_the_hooks_and_joins_the_world_update) {
  table_test::table_folder folder;
  folder.write("difficulty.xtbl", table_test::difficulty_text(DIFFICULTY_ITEM_COUNT, 1.0f));
  folder.write("upgrades.xtbl", table_test::upgrades_text(UPGRADE_COUNT, 100));
  ASSERT_TRUE(gameplay_hook_add(GAMEPLAY_HOOK_TABLES_LOAD, "a", hook_a));
  ASSERT_TRUE(gameplay_hook_add(GAMEPLAY_HOOK_FRAME, "b", hook_b));
  ASSERT_TRUE(gameplay_tables_init()) << thread_scratch_text();
  EXPECT_EQ(g_trace, "a-1 ");
  EXPECT_STREQ(difficulty_item_name(26), "ITEM_26");
  ASSERT_NE(upgrade_row_at(38), nullptr);
  EXPECT_EQ(world_pass_count(), 2);
  gameplay_frame();
  EXPECT_EQ(g_trace, "a-1 b0 ");
}

TEST_F(gameplay_hub, a_missing_or_bad_base_table_fails_start_up) {
  table_test::table_folder folder;
  EXPECT_FALSE(gameplay_tables_init());
  EXPECT_NE(std::string(thread_scratch_text()).find("difficulty.xtbl"), std::string::npos);
  folder.write("difficulty.xtbl", table_test::difficulty_text(DIFFICULTY_ITEM_COUNT, 1.0f));
  folder.write("upgrades.xtbl", table_test::upgrades_text(UPGRADE_COUNT - 1, 100));
  EXPECT_FALSE(gameplay_tables_init());
  EXPECT_EQ(std::string(thread_scratch_text()), "The upgrades table \"upgrades.xtbl\" has 38 upgrades; it must have 39.");
  EXPECT_EQ(world_pass_count(), 0);
}

TEST_F(gameplay_hub, demo_tables_of_the_build_load) {
  cf_init(ZVK_BINARY_DIR "/data");
  EXPECT_TRUE(gameplay_tables_load(-1)) << thread_scratch_text();
  EXPECT_EQ(difficulty_item_find("MENU_UPGRADE_COST_MULTIPLIER"), DIFFICULTY_UPGRADE_COST_MULTIPLIER);
  EXPECT_GT(tweak_tables_load(-1), 0) << thread_scratch_text();
  cf_shutdown();
}

}  // namespace
