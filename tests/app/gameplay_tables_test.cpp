/*
 * Tests the hub that loads gameplay tables and runs named hooks, both as lists called in a fixed
 * order. Hooks and table readers append to the one g_trace, so a single string shows who ran, with
 * which argument or file, and where a run stopped. Table files are written into a temporary table
 * folder, except in the last test, which reads the demo data of the build. Failures are checked by
 * their return value and by the message left in thread_scratch_text.
 */
#include "app/gameplay_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/difficulty.h"
#include "app/gameplay.h"
#include "app/tweak.h"
#include "app/upgrades.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/xml.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/table_fixture.h"
#include "tests/build_paths.h"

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
// Leaves its mark before failing, so a trace shows that it was reached and that nothing ran after
// it.
bool hook_fails(int) {
  g_trace += "fail ";
  msg_set("hook failed");
  return false;
}

// Table readers write down which file ("Which") they were handed, and the parsed node.
std::vector<const xml_node*> g_handed;

// The text of "Which" tells the base file from a package variant, and the stored pointer tells
// whether two readers got the same parse. The pointers are only compared, never followed later.
bool note_table(const char* reader, const xml_node* table) {
  g_trace += std::string(reader) + xml_get_text(xml_find_child(table, "Which"), "?") + " ";
  g_handed.push_back(table);
  return true;
}
bool read_first(const xml_node* table, const char*) { return note_table("1", table); }
bool read_second(const xml_node* table, const char*) { return note_table("2", table); }
// The label is the table's file name, as the "b.xtbl refused" message below shows.
bool read_refuses(const xml_node*, const char* label) {
  msg_set("%s refused", label);
  return false;
}

class gameplay_hub : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_test::reset_shell();
    // The hook lists are global, so they are emptied both before and after a test; a hook left
    // behind would add to the next trace.
    gameplay_hooks_clear();
    g_trace.clear();
    g_handed.clear();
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
  // An empty list counts as success.
  EXPECT_TRUE(gameplay_hooks_run(GAMEPLAY_HOOK_WORLD_LOAD));  // no hooks
  EXPECT_EQ(g_trace, "a3 b3 b3 a3 ");

  g_trace.clear();
  ASSERT_TRUE(gameplay_hook_add(GAMEPLAY_HOOK_FRAME, "a", hook_a));
  ASSERT_TRUE(gameplay_hook_add(GAMEPLAY_HOOK_FRAME, "fails", hook_fails));
  ASSERT_TRUE(gameplay_hook_add(GAMEPLAY_HOOK_FRAME, "b", hook_b));
  EXPECT_FALSE(gameplay_hooks_run(GAMEPLAY_HOOK_FRAME));
  // Without an argument the hooks get 0. The failure keeps "b" from running, and its message is
  // still there for the caller.
  EXPECT_EQ(g_trace, "a0 fail ");
  EXPECT_STREQ(thread_scratch_text(), "hook failed");

  gameplay_hook_list list;
  // The same name and function may be added again and again; only the size limits the list.
  for (int i = 0; i < GAMEPLAY_HOOKS_MAX; ++i) ASSERT_TRUE(gameplay_hook_list_add(list, "x", hook_a));
  EXPECT_FALSE(gameplay_hook_list_add(list, "full", hook_a));
  EXPECT_FALSE(gameplay_hook_add(GAMEPLAY_HOOK_FRAME, "null", nullptr));
}

// The frame hooks are put in place whole: the rows replace what was there, in their order; rows
// that do not fit, or a row without a function, leave the list as it was.
TEST_F(gameplay_hub, the_frame_hooks_are_replaced_by_the_rows_or_left_as_they_were) {
  // This hook fails, so if it survived the install, the run below would return false.
  ASSERT_TRUE(gameplay_hook_add(GAMEPLAY_HOOK_FRAME, "old", hook_fails));
  const gameplay_hook rows[] = {{"b", hook_b}, {"a", hook_a}};
  ASSERT_TRUE(gameplay_frame_hooks_install(rows, 2)) << thread_scratch_text();
  ASSERT_TRUE(gameplay_frame_hooks_install(rows, 2)) << "a second install gives the same list";
  EXPECT_EQ(gameplay_hooks(GAMEPLAY_HOOK_FRAME).count, 2);
  EXPECT_STREQ(gameplay_hooks(GAMEPLAY_HOOK_FRAME).hooks[0].name, "b");
  EXPECT_TRUE(gameplay_hooks_run(GAMEPLAY_HOOK_FRAME));
  EXPECT_EQ(g_trace, "b0 a0 ");

  // Filled with failing hooks for the same reason: a single row that slipped in would make the
  // later run fail.
  std::vector<gameplay_hook> too_many(GAMEPLAY_HOOKS_MAX + 1, gameplay_hook{"x", hook_fails});
  // The first row is good, so an install that copied rows before checking them all would change
  // the list.
  const gameplay_hook no_function[] = {{"a", hook_a}, {"none", nullptr}};
  const struct {
    const char* name;
    const gameplay_hook* rows;
    int count;
  } refused[] = {
      {"more rows than the list holds", too_many.data(), GAMEPLAY_HOOKS_MAX + 1},
      {"a row without a function", no_function, 2},
      {"a negative count", rows, -1},
  };
  for (const auto& c : refused) {
    // Clears the last message, so that the reason found below must come from this call.
    msg_clear();
    EXPECT_FALSE(gameplay_frame_hooks_install(c.rows, c.count)) << c.name;
    EXPECT_NE(thread_scratch_text()[0], 0) << c.name << ": a reason is given";
    g_trace.clear();
    EXPECT_TRUE(gameplay_hooks_run(GAMEPLAY_HOOK_FRAME)) << c.name;
    EXPECT_EQ(g_trace, "b0 a0 ") << c.name << ": the list is as it was";
  }
}

TEST_F(gameplay_hub, each_table_opens_once_for_its_readers_and_a_package_variant_is_undone) {
  table_test::table_folder folder;
  folder.write("a.xtbl", table_test::table_text("<Which>base</Which>"));
  folder.write("b.xtbl", table_test::table_text("<Which>b</Which>"));
  folder.write("dlc03_a.xtbl", table_test::table_text("<Which>dlc</Which>"));
  gameplay_table_list list;
  ASSERT_TRUE(gameplay_table_list_add(list, "a.xtbl", read_first));
  ASSERT_TRUE(gameplay_table_list_add(list, "b.xtbl", read_second));
  // File names match without regard to case, so this reader joins the group of "a.xtbl". That is
  // why the base trace is "1base 2base 2b ": both readers of a run before b, though this one was
  // added last.
  ASSERT_TRUE(gameplay_table_list_add(list, "A.xtbl", read_second));

  const struct {
    const char* step;
    // -1 loads the base files; 3 looks for files that start with "dlc03_". A package without
    // variants is no error and calls no reader.
    int package;  // -2: restore
    const char* trace;
  } steps[] = {
      {"base game", -1, "1base 2base 2b "},
      {"package 3 has a variant of a only", 3, "1dlc 2dlc "},
      {"restore reads the base a again", -2, "1base 2base "},
      {"nothing left to restore", -2, ""},
      {"package 4 has no variants", 4, ""},
  };
  for (const auto& step : steps) {
    g_trace.clear();
    g_handed.clear();
    bool ok = step.package == -2 ? gameplay_table_list_restore(list) : gameplay_table_list_load(list, step.package);
    EXPECT_TRUE(ok) << step.step << ": " << thread_scratch_text();
    EXPECT_EQ(g_trace, step.trace) << step.step;
    // Steps that read nothing hand over no nodes. In the others the first two come from a, which
    // both readers must get as one parsed tree.
    if (g_handed.size() >= 2) {
      EXPECT_EQ(g_handed[0], g_handed[1]) << step.step << ": one parse for both readers";
    }
  }

  ASSERT_TRUE(gameplay_table_list_add(list, "b.xtbl", read_refuses));
  EXPECT_FALSE(gameplay_table_list_load(list, -1));
  EXPECT_STREQ(thread_scratch_text(), "b.xtbl refused");
  gameplay_table_list missing;
  ASSERT_TRUE(gameplay_table_list_add(missing, "c.xtbl", read_first));
  // Unlike a missing package variant, a missing base file makes the load fail, and the message
  // names it.
  EXPECT_FALSE(gameplay_table_list_load(missing, -1));
  EXPECT_NE(std::string(thread_scratch_text()).find("c.xtbl"), std::string::npos) << thread_scratch_text();
  EXPECT_FALSE(gameplay_table_list_add(missing, "d.xtbl", nullptr));
}

TEST_F(gameplay_hub, start_up_loads_the_tables_then_the_hooks_and_the_hub_pass_runs_the_frame_hooks) {
  table_test::table_folder folder;
  folder.write("difficulty.xtbl", table_test::difficulty_text(DIFFICULTY_ITEM_COUNT, 1.0f));
  folder.write("upgrades.xtbl", table_test::upgrades_text(UPGRADE_COUNT, 100));
  ASSERT_TRUE(gameplay_hook_add(GAMEPLAY_HOOK_TABLES_LOAD, "a", hook_a));
  ASSERT_TRUE(gameplay_hook_add(GAMEPLAY_HOOK_FRAME, "b", hook_b));
  ASSERT_TRUE(gameplay_tables_init()) << thread_scratch_text();
  // Start-up passes -1 to the load hooks, the same number that means the base game, and leaves the
  // frame hook alone.
  EXPECT_EQ(g_trace, "a-1 ");
  EXPECT_STREQ(difficulty_item_name(26), "ITEM_26");
  ASSERT_NE(upgrade_row_at(38), nullptr);
  EXPECT_EQ(world_pass_count(), 0) << "the game's list holds the hub's passes";
  ASSERT_TRUE(world_pass_add(WORLD_PASS_HUB, "gameplay hub", gameplay_hub_frame_pass));
  gameplay_frame();
  // The frame hook runs only because the hub's pass was added to the world passes, which
  // gameplay_frame goes through.
  EXPECT_EQ(g_trace, "a-1 b0 ");
}

TEST_F(gameplay_hub, a_missing_or_bad_base_table_fails_start_up) {
  table_test::table_folder folder;
  EXPECT_FALSE(gameplay_tables_init());
  EXPECT_NE(std::string(thread_scratch_text()).find("difficulty.xtbl"), std::string::npos);
  folder.write("difficulty.xtbl", table_test::difficulty_text(DIFFICULTY_ITEM_COUNT, 1.0f));
  // One upgrade short: the count must match exactly, and the message gives both numbers, 38 and
  // 39.
  folder.write("upgrades.xtbl", table_test::upgrades_text(UPGRADE_COUNT - 1, 100));
  EXPECT_FALSE(gameplay_tables_init());
  EXPECT_EQ(std::string(thread_scratch_text()),
            "The upgrades table \"upgrades.xtbl\" has 38 upgrades; it must have 39.");
  EXPECT_EQ(world_pass_count(), 0);
}

TEST_F(gameplay_hub, demo_tables_of_the_build_load) {
  // Opened here and closed at the end of the test; the checks between are EXPECTs, which do not
  // return early, so cf_shutdown is reached even when one fails.
  cf_init(build_paths::data_dir().c_str());
  EXPECT_TRUE(gameplay_tables_load(-1)) << thread_scratch_text();
  EXPECT_EQ(difficulty_item_find("MENU_UPGRADE_COST_MULTIPLIER"), DIFFICULTY_UPGRADE_COST_MULTIPLIER);
  EXPECT_GT(tweak_tables_load(-1), 0) << thread_scratch_text();
  cf_shutdown();
}

}  // namespace
