/*
 * Preloads cloth files from a scratch directory through the file and streaming layers and checks
 * what lands in the simulation table. The fixture brings those layers up, writes small cloths
 * built from descriptions, and gathers debug lines as warnings. A test must write its files before
 * cloth_preload or cloth_reload reads the directory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/stream2.h"
#include "base/cfile.h"
#include "base/message.h"
#include "characters/anim_player.h"
#include "game/render_wiring.h"
#include "render/assets/cloth.h"
#include "render/assets/cloth_library.h"
#include "tests/base/scratch_dir.h"
#include "tools/cloth_sim_writer.h"

namespace {

struct cloth_preload_fixture : testing::Test {
  scratch_dir dir;
  std::vector<std::string> warnings;
  // The debug sink is a lambda without captures, so it reaches the running test's warnings through
  // this pointer.
  static inline cloth_preload_fixture* current = nullptr;

  void SetUp() override {
    ASSERT_TRUE(render_wiring_install());
    current = this;
    debug_set_sink([](const char* line) { current->warnings.push_back(line); });
    cf_init(dir.path.c_str());
    stream2_shutdown();
    ASSERT_TRUE(stream2_init(true));
    ASSERT_TRUE(stream_categories_register());
    ASSERT_TRUE(cloth_stream_type_register()) << thread_scratch_text();
    cloth_sims_clear();
  }
  void TearDown() override {
    cloth_release_containers();
    cloth_sims_clear();
    stream2_shutdown();
    cf_shutdown();
    // Left in place, the sink would write into a destroyed fixture on the next debug line.
    debug_set_sink(nullptr);
  }

  void put(const std::string& file, const std::vector<uint8_t>& bytes) const {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // preload reads it.
    std::ofstream(dir.path + file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void put_cloth(const std::string& name, int rows) const {
    cloth_sim_file sim;
    std::string error;
    std::string desc = "<cloth><grid><rows>" + std::to_string(rows) + "</rows><pin><row>0</row></pin></grid></cloth>";
    ASSERT_TRUE(cloth_desc_build_text(desc.c_str(), name.c_str(), &sim, &error)) << error;
    put(name + ".sim_pc", cloth_sim_write(sim));
  }
};

}  // namespace

TEST_F(cloth_preload_fixture, preload_loads_every_good_file_and_a_reload_keeps_live_cloth_working) {
  put_cloth("cape", 3);
  put_cloth("Banner", 4);
  // Forty zero bytes are too short for a header; the preload must skip the file and still succeed.
  put("torn.sim_pc", std::vector<uint8_t>(40, 0));
  ASSERT_TRUE(cloth_preload(-1)) << thread_scratch_text();
  EXPECT_EQ(cloth_sim_count(), 2);
  // Written as "Banner" and found as "banner": the lookup ignores case.
  EXPECT_GE(cloth_sim_find("banner"), 0);
  EXPECT_EQ(cloth_sim_find("torn"), -1);

  // A cloth made before a reload keeps its file; the table is filled again.
  anim_player player;
  vector3 root;
  matrix33 orientation;
  cloth_instance* c = cloth_instance_create("cape", &root, &orientation, &player);
  ASSERT_NE(c, nullptr) << thread_scratch_text();
  ASSERT_TRUE(cloth_reload(-1)) << thread_scratch_text();
  EXPECT_EQ(cloth_sim_count(), 2);
  for (int i = 0; i < 3; ++i) {
    cloth_begin_frame(c, nullptr, nullptr, 0, nullptr, nullptr);
    cloth_submit_jobs();
    cloth_finish_frame();
  }
  EXPECT_EQ(cloth_instance_particle_count(c), 3);
  EXPECT_TRUE(vector3_is_finite(cloth_instance_particle(c, 2)));
  cloth_instance_release(c);
}

TEST_F(cloth_preload_fixture, more_than_64_files_preload_the_first_64_and_say_so) {
  // Two files over the limit, yet the expected warning says 65, the first count past 64.
  for (int i = 0; i < 66; ++i) put_cloth("cloth" + std::to_string(i), 2);
  ASSERT_TRUE(cloth_preload(-1)) << thread_scratch_text();
  EXPECT_EQ(cloth_sim_count(), CLOTH_SIM_TABLE_SIZE);
  EXPECT_EQ(cloth_container_count(), CLOTH_SIM_TABLE_SIZE);
  bool said = false;
  for (const std::string& w : warnings)
    said |= w == "Found too many cloth simulation files to preload (65), only 64 will be preloaded\n";
  EXPECT_TRUE(said);
}
