#include <gtest/gtest.h>

#include "app/app_registry.h"
#include "app/table_check.h"
#include "app/tweak.h"
#include "base/hook_table.h"

namespace {

// What app/ registers reaches the program's registries by app_register alone (the libraries link
// the ordinary way, so nothing registers itself); a second call, as each program and test binary
// may make, registers nothing again and is refused nothing.
TEST(app_registry, registers_the_folders_tables_variables_and_hook_tables_once) {
  ASSERT_TRUE(app_register());
  EXPECT_GE(tweak_find("Clock_time_scale"), 0);
  for (const char* table : {"difficulty.xtbl", "upgrades.xtbl", "tweak_table.xtbl", "online_tweak_table.xtbl"})
    EXPECT_NE(table_check_find(table), nullptr) << table;
  for (const char* table : {"frame_hooks", "gameplay_render_hooks", "level_world", "pause_hooks", "render_glue_hooks",
                            "telemetry_hooks", "upgrade_hooks"})
    EXPECT_NE(hook_table_find(table), nullptr) << table;

  const int tables = hook_table_count();
  const int refused = hook_table_refused();
  const int variables = tweak_registry().count;
  const int variables_refused = tweak_registry().refusal_count;
  int checks = 0;
  while (table_check_name(checks)) ++checks;
  ASSERT_TRUE(app_register());
  EXPECT_EQ(hook_table_count(), tables);
  EXPECT_EQ(hook_table_refused(), refused);
  EXPECT_EQ(tweak_registry().count, variables);
  EXPECT_EQ(tweak_registry().refusal_count, variables_refused);
  EXPECT_EQ(table_check_name(checks), nullptr);
  EXPECT_NE(table_check_name(checks - 1), nullptr);
}

}  // namespace
