// The rig library: preload of every rig file, the table of 290, loads the animation library
// already knows, missing files.
#include "render/assets/rig_library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/cfile.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "characters/anim_rig_registry.h"
#include "game/render_wiring.h"
#include "tests/base/scratch_dir.h"
#include "tools/asset_file_writer.h"

namespace {

// Rig files are written to a scratch directory, and debug lines are collected in warnings. The
// sink is a lambda without captures, so it reaches the running fixture through the static current,
// which must be set before the sink is installed.
struct rig_library_test : testing::Test {
  scratch_dir dir;
  std::vector<std::string> warnings;
  static inline rig_library_test* current = nullptr;

  void SetUp() override {
    ASSERT_TRUE(render_wiring_install());
    current = this;
    debug_set_sink([](const char* line) { current->warnings.push_back(line); });
    cf_init(dir.path.c_str());
    ASSERT_TRUE(named_pools_create()) << thread_scratch_text();
  }
  // Both rig tables are global and are emptied here, so counts start from zero in the next test.
  // Removing the sink keeps later debug lines from reaching a destroyed fixture.
  void TearDown() override {
    rig_library_clear();
    anim_rigs_clear();
    cf_shutdown();
    debug_set_sink(nullptr);
  }
  // Builds a single chain of bones: with 3 bones the indices passed are -1, 0 and 1, each naming
  // the bone before. The temporary stream closes at the end of its statement, so the file is
  // complete before a load reads it. A failed ASSERT leaves only this helper, not the calling
  // test.
  void put_rig(const std::string& name, int bones) const {
    rig_desc rig;
    rig.name = name;
    for (int i = 0; i < bones; ++i) rig.bones.push_back({"b" + std::to_string(i), i - 1, {}, {0, 1, 0}});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(rig_image_write(rig, &bytes));
    std::ofstream(dir.path + name + ".rig_pc", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

}  // namespace

TEST_F(rig_library_test, preload_registers_every_rig_and_a_known_rig_reads_no_file) {
  put_rig("human", 5);
  put_rig("dog", 3);
  std::ofstream(dir.path + "broken.rig_pc") << "short";
  // The return value counts files found, the damaged one included; rig_library_count counts the
  // two that were registered.
  EXPECT_EQ(rig_library_preload(), 3);
  EXPECT_EQ(rig_library_count(), 2);
  anim_rig* human = rig_library_find("human.rig_pc");
  ASSERT_NE(human, nullptr);
  EXPECT_EQ(human->bone_count, 5u);
  EXPECT_EQ(anim_rig_get("human"), human);
  EXPECT_EQ(rig_library_find("broken.rig_pc"), nullptr);
  EXPECT_FALSE(warnings.empty());

  // With the file gone, a load of "human" can succeed only through the rig already registered.
  std::remove((dir.path + "human.rig_pc").c_str());
  EXPECT_TRUE(rig_library_load("human")) << "the animation library has it: no file is read";
  EXPECT_FALSE(rig_library_load("cat"));
  EXPECT_STREQ(thread_scratch_text(), "Rig file cat.rig_pc not found");
}

TEST_F(rig_library_test, without_an_animation_library_no_rig_is_taken) {
  put_rig("human", 5);
  // An empty registry takes away the hooks that accept rigs. The load must then fail without
  // leaving a record on either side, and installing the wiring again makes the same load work.
  rig_registry_install({});
  EXPECT_FALSE(rig_library_load("human"));
  EXPECT_STREQ(thread_scratch_text(), "rig human: no animation library takes rigs");
  EXPECT_EQ(rig_library_find("human.rig_pc"), nullptr);
  EXPECT_EQ(anim_rig_count(), 0);
  ASSERT_TRUE(render_wiring_install());
  EXPECT_TRUE(rig_library_load("human")) << thread_scratch_text();
  EXPECT_EQ(anim_rig_count(), 1);
}

TEST_F(rig_library_test, more_than_290_rigs_warn_and_the_first_290_are_findable) {
  // The bound is inclusive, so 291 files are written, r0 to r290, one more than the table holds.
  for (int i = 0; i <= RIG_TABLE_SIZE; ++i) put_rig("r" + std::to_string(i), 1);
  warnings.clear();
  EXPECT_EQ(rig_library_preload(), RIG_TABLE_SIZE + 1);
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings[0].find("Found too many animation rigs to preload (max : 290)"), std::string::npos);
  EXPECT_EQ(rig_library_count(), RIG_TABLE_SIZE);
  EXPECT_EQ(anim_rig_count(), RIG_TABLE_SIZE) << "the animation library's records are full too";
}
