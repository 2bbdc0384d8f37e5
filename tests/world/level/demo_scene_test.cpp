// The demo scene's records: a damaged one is refused with a message naming its file.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/cfile.h"
#include "base/message.h"
#include "tests/base/scratch_dir.h"
#include "tests/build_paths.h"
#include "tests/render/render_world_fixture.h"
#include "world/level/demo_scene.h"

namespace {

constexpr const char* RECORDS[] = {"demo_box.cmrec", "demo_box.gmrec", "demo_ground.cmrec", "demo_ground.gmrec",
                                   "demo_materials.matrec"};

// The renderer over the built data; the demo records are read from a folder of their own.
struct demo_scene_files : render_test::render_world_fixture {
  // Names are appended to dir.path with no separator between them, here and in bytes() and put(),
  // so the path has to end in one.
  scratch_dir dir;

  void SetUp() override {
    render_world_fixture::SetUp();
    for (const char* name : RECORDS) std::filesystem::copy_file(build_paths::data_dir() + "/" + name, dir.path + name);
    // The base fixture is set up first, over the built data. The file layer then moves to the
    // copies, so a test can damage a record without touching the built one.
    cf_shutdown();
    cf_init(dir.path.c_str());
  }
  void TearDown() override {
    // The scene goes first, while the renderer it was created in still stands; the base TearDown
    // then runs with the file layer back on the built data.
    demo_scene_release();
    cf_shutdown();
    cf_init(build_paths::data_dir().c_str());
    render_world_fixture::TearDown();
  }
  std::vector<uint8_t> bytes(const char* name) const {
    std::ifstream in(dir.path + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void put(const char* name, const std::vector<uint8_t>& data) const {
    std::ofstream(dir.path + name, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
  }
};

void cut_to_half(std::vector<uint8_t>& data) { data.resize(data.size() / 2); }
// Overwrites 16 bytes around the middle and keeps the length: of 100 bytes, 42 to 57 become 0xFF.
// The data must hold at least 16 bytes, or the start would lie before the buffer.
void ff_in_the_middle(std::vector<uint8_t>& data) { memset(data.data() + data.size() / 2 - 8, 0xFF, 16); }

TEST_F(demo_scene_files, a_damaged_record_is_refused_naming_its_file) {
  // The intact copies have to load first, or a refusal below would prove nothing about the damage.
  ASSERT_TRUE(demo_scene_create()) << thread_scratch_text();
  demo_scene_release();
  struct damage_case {
    const char* file;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* message;  // the start of the refusal
  } cases[] = {
      {"demo_box.cmrec", cut_to_half, "demo scene: demo_box.cmrec: Mesh record:"},
      {"demo_ground.cmrec", ff_in_the_middle, "demo scene: demo_ground.cmrec: Mesh record:"},
      {"demo_box.gmrec", cut_to_half, "demo scene: demo_box.gmrec: "},
      {"demo_ground.gmrec", cut_to_half, "demo scene: demo_ground.gmrec: "},
      {"demo_materials.matrec", cut_to_half, "demo scene: demo_materials.matrec: Material record:"},
  };
  for (const damage_case& c : cases) {
    const std::vector<uint8_t> good = bytes(c.file);
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    put(c.file, bad);
    EXPECT_FALSE(demo_scene_create()) << c.file;
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // message is free to vary.
    EXPECT_EQ(std::string(thread_scratch_text()).rfind(c.message, 0), 0u) << thread_scratch_text();
    EXPECT_FALSE(demo_scene_active()) << c.file;
    // Puts the good bytes back so that the next case has a single damaged file, and so that the
    // create after the loop finds all records whole.
    put(c.file, good);
  }
  EXPECT_TRUE(demo_scene_create()) << thread_scratch_text();
}

}  // namespace
