/*
 * Checks in which order the level and game steps call into the world and the gameplay hooks.
 * Recording callbacks append a word each to one shared trace, and a test compares the whole
 * string, so a missing, repeated or misplaced call shows. The fixture clears the hooks, empties
 * the trace and installs the recorders before each of its tests. The last two tests cover the
 * choice of the data folder and the step that hands it to the file layer.
 */
#include "app/level_flow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/data_folder.h"
#include "app/gameplay_tables.h"
#include "base/cfile.h"
#include "base/message.h"
#include "tests/app/shell_fixture.h"
#include "tests/base/scratch_dir.h"
#include "tests/build_paths.h"

namespace {

std::string g_trace;
// SetUp does not touch this flag or the two after it, so a test that turns one of them false has
// to turn it back for the tests that follow.
bool g_holds_save = false;
bool g_commit_ok = true;
bool g_player_made = true;

level_world recording_world() {
  // Value initialisation leaves any member not assigned below empty instead of indeterminate.
  level_world world = {};
  world.object_hierarchy_init = [] { g_trace += "hierarchy "; };
  world.destruction_queue_reset = [] { g_trace += "destruction "; };
  world.material_effect_clear = [] { g_trace += "effects "; };
  world.physics_level_start = [] { g_trace += "physics "; };
  world.touch_pool_init = [] { g_trace += "touch "; };
  world.level_object_states_refill = [] { g_trace += "states "; };
  world.physics_level_end = [] { g_trace += "physics-end "; };
  world.player_create = [] {
    g_trace += "player ";
    return g_player_made;
  };
  world.world_post_load_flush = [] { g_trace += "flush "; };
  world.world_checkpoint_execute = [] { g_trace += "checkpoint "; };
  world.save_slot_holds_save = [] { return g_holds_save; };
  world.world_save_commit = [](bool autosave) {
    g_trace += autosave ? "commit-auto " : "commit ";
    return g_commit_ok;
  };
  // The flags are printed as 0 or 1, so a plain reload reads "load('',0,0,-1) ": empty name, both
  // flags false, package -1.
  world.world_request_level_load = [](const char* name, bool from_zone, bool without_scripts, int package) {
    g_trace += "load('" + std::string(name) + "'," + std::to_string(from_zone) + "," + std::to_string(without_scripts) +
               "," + std::to_string(package) + ") ";
    return true;
  };
  return world;
}

class level_flow : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_test::reset_shell();
    gameplay_hooks_clear();
    g_trace.clear();
    level_world_install(recording_world());
  }
  void TearDown() override {
    gameplay_hooks_clear();
    shell_test::reset_shell();
  }
};

// The second row keeps its unrelated bits: PENDING | 1 becomes 1, and COMMIT | AUTOSAVE | 8
// becomes 8. Without a save in the slot the commit is skipped but its bits are still cleared.
// Without a pending checkpoint a commit request stays set, while a reload request is carried out
// anyway.
TEST_F(level_flow, checkpoint_step_executes_commits_clears_and_reloads) {
  struct {
    uint32_t level;
    uint32_t second;
    bool holds_save;
    const char* trace;
    uint32_t level_after;
    uint32_t second_after;
  } cases[] = {
      {LEVEL_FLAG_CHECKPOINT_PENDING, 0, false, "checkpoint ", 0, 0},
      {LEVEL_FLAG_CHECKPOINT_PENDING | 1, LEVEL_FLAG2_COMMIT | LEVEL_FLAG2_AUTOSAVE | 8, true,
       "checkpoint commit-auto ", 1, 8},
      {LEVEL_FLAG_CHECKPOINT_PENDING, LEVEL_FLAG2_COMMIT | LEVEL_FLAG2_AUTOSAVE, false, "checkpoint ", 0, 0},
      {LEVEL_FLAG_CHECKPOINT_PENDING, LEVEL_FLAG2_COMMIT | LEVEL_FLAG2_RELOAD, true,
       "checkpoint commit load('',0,0,-1) ", 0, 0},
      {0, LEVEL_FLAG2_RELOAD, false, "load('',0,0,-1) ", 0, 0},
      {0, LEVEL_FLAG2_COMMIT, true, "", 0, LEVEL_FLAG2_COMMIT},
  };
  for (const auto& c : cases) {
    g_trace.clear();
    g_holds_save = c.holds_save;
    // Both accessors return references, so the assignment sets the live flags that checkpoint_step
    // reads and clears.
    level_flags() = c.level;
    level_second_flags() = c.second;
    checkpoint_step();
    EXPECT_EQ(g_trace, c.trace) << c.level << " " << c.second;
    EXPECT_EQ(level_flags(), c.level_after) << c.level << " " << c.second;
    EXPECT_EQ(level_second_flags(), c.second_after) << c.level << " " << c.second;
  }
}

TEST_F(level_flow, a_refused_commit_is_reported_as_failed_and_still_clears_the_checkpoint) {
  g_holds_save = true;
  g_commit_ok = false;
  level_flags() = LEVEL_FLAG_CHECKPOINT_PENDING;
  level_second_flags() = LEVEL_FLAG2_COMMIT;
  // The result carries the failed commit. Since the flags are gone afterwards, the next step does
  // not try the commit again.
  EXPECT_FALSE(checkpoint_step());
  EXPECT_EQ(level_flags(), 0u);
  EXPECT_EQ(level_second_flags(), 0u);
  g_commit_ok = true;
  level_flags() = LEVEL_FLAG_CHECKPOINT_PENDING;
  level_second_flags() = LEVEL_FLAG2_COMMIT;
  EXPECT_TRUE(checkpoint_step());
}

TEST_F(level_flow, reload_end_and_post_load_call_the_world_in_order) {
  // The hook's word lands before "physics-end" in the trace, so hooks still run while the level's
  // physics is up.
  gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_END, "scripts", [](int) {
    g_trace += "hub-end ";
    return true;
  });
  // The reload has to come first, because level_end does nothing for a level that has not begun.
  level_reload();
  level_end();
  EXPECT_EQ(g_trace, "hierarchy destruction effects physics touch states hub-end physics-end ");
  g_trace.clear();
  EXPECT_TRUE(level_post_load());
  g_player_made = false;
  // Without a player the step stops before the flush, which is why the trace holds "flush" once
  // but "player" twice.
  EXPECT_FALSE(level_post_load());
  g_player_made = true;
  EXPECT_EQ(g_trace, "player flush player ");

  level_flow_reset();  // the defaults do nothing and succeed
  g_trace.clear();
  level_second_flags() = LEVEL_FLAG2_RELOAD;
  // The recorders are no longer installed here, so the trace stays empty even with a reload
  // requested.
  level_reload();
  checkpoint_step();
  EXPECT_TRUE(level_post_load());
  EXPECT_EQ(g_trace, "");
}

TEST_F(level_flow, the_hub_steps_of_a_level_and_a_game_run_once_each_in_order) {
  // The comma operator appends the word and then returns true from a single statement.
  gameplay_hook_add(GAMEPLAY_HOOK_GAME_START, "game", [](int) { return g_trace += "game ", true; });
  gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "load", [](int) { return g_trace += "load ", true; });
  gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_START, "start", [](int) { return g_trace += "start ", true; });
  gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LEFT, "left", [](int) { return g_trace += "left ", true; });
  gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_END, "end", [](int) { return g_trace += "end ", true; });
  gameplay_hook_add(GAMEPLAY_HOOK_GAME_END, "over", [](int) { return g_trace += "over ", true; });

  // Nothing ends that has not begun.
  level_world_left();
  level_end();
  game_end();
  EXPECT_EQ(g_trace, "");

  // A game of two levels, every step asked twice.
  for (int i = 0; i < 2; ++i) game_start();
  for (int level = 0; level < 2; ++level) {
    level_reload();
    // The comma puts both calls in one pass, so the order is load, start, load, start, and the
    // second pair must add nothing to the trace.
    for (int i = 0; i < 2; ++i) level_world_load(), level_play_start();
    // The repeated pair finds the level already ended and leaves no words.
    for (int i = 0; i < 2; ++i) level_world_left(), level_end();
  }
  EXPECT_TRUE(game_running());
  for (int i = 0; i < 2; ++i) game_end();
  EXPECT_FALSE(game_running());
  EXPECT_EQ(g_trace,
            "game hierarchy destruction effects physics touch states load start left end physics-end "
            "hierarchy destruction effects physics touch states load start left end physics-end over ");

  // A game that ends while its level runs ends the level first, the world-left step included.
  g_trace.clear();
  game_start();
  level_reload();
  // level_play_start is left out on purpose of the case: the left step in the expected trace
  // depends on the world load alone.
  level_world_load();
  // Drops the words of the start and the load, so that only what game_end causes is compared.
  g_trace.clear();
  game_end();
  EXPECT_EQ(g_trace, "left end physics-end over ");
}

// An empty variable counts as unset. An executable directly under the root, "/zvk", gives "/data"
// without a doubled slash, and with neither value the relative "data" remains.
TEST(data_folder, environment_wins_else_data_beside_the_executable) {
  struct {
    const char* env;
    const char* executable;
    const char* folder;
  } cases[] = {
      {"/srv/zvk", "/opt/zvk/bin/zvk", "/srv/zvk"},
      {"", "/opt/zvk/bin/zvk", "/opt/zvk/bin/data"},
      {nullptr, "/zvk", "/data"},
      {nullptr, nullptr, "data"},
  };
  for (const auto& c : cases) {
    char out[64];
    ASSERT_TRUE(data_folder_choose(out, sizeof(out), c.env, c.executable));
    EXPECT_STREQ(out, c.folder);
  }
  char small[8];
  // The folder needs 15 bytes with its terminator and the buffer has 8, so the call reports
  // failure instead of passing a shortened path off as good.
  EXPECT_FALSE(data_folder_choose(small, sizeof(small), "/a/long/folder", nullptr));
}

TEST(data_folder, step_points_the_file_layer_at_the_folder_or_fails_naming_it) {
  scratch_dir folder;
  std::string missing = folder.path + "nowhere";
  // The last argument makes setenv replace a value that is already there.
  setenv("ZVK_DATA", missing.c_str(), 1);
  EXPECT_FALSE(data_folder_step());
  EXPECT_EQ(std::string(thread_scratch_text()),
            "The data folder \"" + missing + "\" does not exist (set ZVK_DATA to the game's data folder)");
  FILE* file = fopen((folder.path + "probe.xtbl").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fclose(file);
  setenv("ZVK_DATA", folder.path.c_str(), 1);
  EXPECT_TRUE(data_folder_step());
  // The file was created as "probe.xtbl", so finding it in capitals shows that the lookup ignores
  // case.
  EXPECT_TRUE(cf_file_exists("PROBE.xtbl"));
  cf_shutdown();
  // The environment belongs to the whole process, so later tests would otherwise look for their
  // data in the scratch folder.
  setenv("ZVK_DATA", build_paths::data_dir().c_str(), 1);
}

}  // namespace
