// The game registers the animation stream type and loader at start-up and loads the demo's
// animation package after the rigs; the content build's clips and package load as the game reads
// them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/packfile.h"
#include "characters/anim/anim_file.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim_rig_registry.h"
#include "game/game_wiring.h"
#include "tests/build_paths.h"
#include "tests/game/fork_record.h"

namespace {

const char* const DEMO_CLIPS[] = {"idle", "walk", "run", "sprint", "jump_standing", "land_normal", "land_run"};

int startup_index(startup_step step, const char* name) {
  for (int i = 0; i < startup_hook_count(step); ++i)
    if (strcmp(startup_hook_name(step, i), name) == 0) return i;
  return -1;
}

class anim_file_wiring : public testing::Test {
 protected:
  void SetUp() override {
    cf_init((build_paths::build_dir() + "/data").c_str());
    anim_lib_init();
  }
  void TearDown() override {
    anim_file_release_all();
    anim_rigs_clear();
    packfile_shutdown();
    cf_shutdown();
  }
};

}  // namespace

// Taken in a forked copy: the install adds hub hooks that a game run later in this process would
// otherwise find twice.
struct package_step_record {
  bool installed = false;
  int rigs = -1, tables = -1, packages = -1, decals = -1, asset_types = -1;
};

TEST_F(anim_file_wiring, the_package_step_follows_the_rigs_and_the_tables) {
  package_step_record record;
  const package_step_record r = fork_record(&record, [&] {
    startup_hooks_clear();
    record.installed = game_wiring_install();
    if (!record.installed) std::printf("install: %s\n", thread_scratch_text());
    record.rigs = startup_index(STARTUP_SECOND_INIT, "rigs");
    record.tables = startup_index(STARTUP_SECOND_INIT, "animation tables");
    record.packages = startup_index(STARTUP_SECOND_INIT, "animation packages");
    record.decals = startup_index(STARTUP_SECOND_INIT, "decals");
    record.asset_types = startup_index(STARTUP_FIRST_INIT, "render asset types");
  });
  ASSERT_TRUE(r.installed);
  ASSERT_GE(r.rigs, 0);
  EXPECT_GT(r.packages, r.rigs);
  EXPECT_LT(r.packages, r.decals);
  // The tables preload their clips' own files first: a missing one is refused, not covered by the
  // package's copy.
  EXPECT_GE(r.tables, 0);
  EXPECT_LT(r.tables, r.packages);
  EXPECT_GE(r.asset_types, 0);
}

TEST_F(anim_file_wiring, the_demo_package_binds_every_clip_and_its_rig) {
  ASSERT_NE(anim_package_load("demo_human.qpf_pc"), nullptr) << thread_scratch_text();
  for (const char* clip : DEMO_CLIPS) {
    const int index = anim_find((std::string(clip) + ".anim").c_str());
    ASSERT_GE(index, 0) << clip;
    EXPECT_TRUE(anim_is_resident(index)) << clip;
    ASSERT_NE(anim_get_image(index), nullptr) << clip;
    EXPECT_EQ(anim_get_image(index)->bone_count, 29u) << clip;
  }
  const anim_rig* rig = anim_rig_get("demo_human.rig");
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->bone_count, 29u);
  EXPECT_EQ(anim_rig_find_tag(rig, "mainhand"), 29);
  EXPECT_EQ(anim_rig_find_tag(rig, "offhand"), 30);
  EXPECT_EQ(anim_rig_find_bone(rig, "R-hand"), anim_rig_find_bone(rig, "r-hand"));
}

TEST_F(anim_file_wiring, the_loose_clips_load_for_their_names) {
  for (const char* clip : DEMO_CLIPS) {
    const std::string name = std::string(clip) + ".anim";
    const int index = anim_add_name(name.c_str());
    ASSERT_NE(anim_file_load_loose(name.c_str()), nullptr) << clip << ": " << thread_scratch_text();
    EXPECT_TRUE(anim_is_resident(index));
  }
  EXPECT_GT(anim_get_duration(anim_find("idle.anim")), 1.9f);
}
