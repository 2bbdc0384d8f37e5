// Animation loaders: loose files for registered names, stream callbacks that bind and unbind, and
// packages of animations and rigs; damaged images are refused with their names.

#include "characters/anim/anim_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/stream2.h"
#include "app/stream2_file.h"
#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/packfile.h"
#include "base/packfile_writer.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim_rig_registry.h"
#include "tests/base/scratch_dir.h"
#include "tools/anim_writer.h"
#include "tools/asset_file_writer.h"

namespace {

// The track runs from frame 0 to the clip's last frame, and the length in ticks comes out as
// frames x 80. EXPECT is used because the helper returns a value, and gtest's ASSERT macros work
// only in functions returning void.
std::vector<uint8_t> clip_bytes(uint32_t frames) {
  anim_clip_desc d;
  d.frames = frames;
  d.bone_count = 2;
  anim_track_desc t;
  t.rotations = {{0, quaternion{}}, {frames, quaternion{0.0f, 0.7071068f, 0.0f, 0.7071068f}}};
  d.tracks = {t};
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(anim_image_write(d, &bytes)) << thread_scratch_text();
  return bytes;
}

std::vector<uint8_t> rig_bytes() {
  rig_desc rig;
  rig.name = "demo";
  // The two bones put the first tag at index 2 in a tag lookup, as bone indexes come first.
  rig.bones = {{"root", -1, {0, 0, 0}, {0, 0, 0}}, {"r-hand", 0, {0.5f, 1, 0}, {0.5f, 1, 0}}};
  rig.tags = {{"mainhand", 1, matrix43{}}};
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(rig_image_write(rig, &bytes)) << thread_scratch_text();
  return bytes;
}

std::string message() { return thread_scratch_text(); }

// The debug sink is a plain function with no context argument, so the text it receives has to
// collect in a global. Clear it before installing the sink.
std::string g_log;
void log_line(const char* line) { g_log += line; }

class anim_file_test : public testing::Test {
 protected:
  void SetUp() override {
    cf_init(dir_.path.c_str());
    anim_lib_init();
  }
  // Clips and rigs are released before the packages and the file system they were loaded through.
  void TearDown() override {
    anim_file_release_all();
    anim_rigs_clear();
    packfile_shutdown();
    cf_shutdown();
  }
  // The name is appended directly, so the scratch path has to end in a separator. The stream is a
  // temporary and closes at the end of the statement, which completes the file before a loader
  // opens it.
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(dir_.path + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  scratch_dir dir_;
};

}  // namespace

TEST_F(anim_file_test, the_loose_loader_reads_only_registered_unbound_names) {
  // The file exists on purpose: the refusal has to come from the missing registration. The message
  // is cleared next so that an empty text proves the loader treats this as a quiet skip and not as
  // an error.
  write("idle.anim_pc", clip_bytes(30));
  msg_clear();
  EXPECT_EQ(anim_file_load_loose("idle.anim"), nullptr) << "no table registered the name";
  EXPECT_EQ(message(), "");

  const int idle = anim_add_name("idle.anim");
  const uint8_t* data = anim_file_load_loose("idle.anim");
  ASSERT_NE(data, nullptr) << message();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
  EXPECT_TRUE(anim_is_loaded(idle));
  EXPECT_TRUE(anim_is_resident(idle));
  EXPECT_EQ(anim_get_length_ticks(idle), 30 * 80);
  // The name is matched without case, so this finds the entry bound above and returns null
  // although nothing failed.
  EXPECT_EQ(anim_file_load_loose("IDLE.anim"), nullptr) << "already bound: not read again";

  const int gone = anim_add_name("gone.anim");
  g_log.clear();
  debug_set_sink(log_line);
  EXPECT_EQ(anim_file_load_loose("gone.anim"), nullptr);
  debug_set_sink(nullptr);
  EXPECT_NE(g_log.find("Unable to load gone.anim_pc"), std::string::npos) << "the text reaches the log: " << g_log;
  EXPECT_NE(message().find("Unable to load gone.anim_pc as an animation file.  File probably doesn't exist."),
            std::string::npos)
      << message();
  EXPECT_FALSE(anim_is_loaded(gone));

  // A name that would leave the data folder is refused before the file is looked for.
  write("outside.anim_pc", clip_bytes(30));
  // The first name is absolute, the second starts with a step up, the third goes down one folder
  // and up two. The absolute one points to a file that does exist, so its refusal can't be put
  // down to a missing file.
  for (std::string name : {dir_.path + "outside.anim", std::string("../outside.anim"), std::string("a/../../x.anim")}) {
    const int outside = anim_add_name(name.c_str());
    EXPECT_EQ(anim_file_load_loose(name.c_str()), nullptr) << name;
    EXPECT_NE(message().find("is not a name inside the data folder"), std::string::npos) << message();
    EXPECT_FALSE(anim_is_loaded(outside)) << name;
  }

  std::vector<uint8_t> damaged = clip_bytes(30);
  // The byte at 0x0b is read as the bone count, as the text "65 bones" below shows; 65 is refused.
  damaged[0x0b] = 65;
  write("broken.anim_pc", damaged);
  const int broken = anim_add_name("broken.anim");
  EXPECT_EQ(anim_file_load_loose("broken.anim"), nullptr);
  EXPECT_NE(message().find("broken.anim_pc"), std::string::npos) << message();
  EXPECT_NE(message().find("65 bones"), std::string::npos) << message();
  EXPECT_FALSE(anim_is_loaded(broken));

  ASSERT_TRUE(anim_file_loader_register());
  ASSERT_TRUE(anim_file_loader_register()) << "the existing row gets the loader again";
  const int row = anim_ext_find(".ANIM");
  ASSERT_GE(row, 0);
  ASSERT_NE(anim_ext_loader(row), nullptr);
  // The row is keyed by the extension of the registered name; the _pc suffix belongs to the file
  // on disk.
  EXPECT_EQ(anim_ext_find("anim_pc"), -1);
  // The table's row loads a registered clip through the loose loader.
  write("fine.anim_pc", clip_bytes(30));
  const int fine = anim_add_name("fine.anim");
  EXPECT_TRUE(anim_ext_loader(row)("fine.anim")) << message();
  EXPECT_TRUE(anim_is_loaded(fine));
}

TEST_F(anim_file_test, a_streamed_binding_goes_with_its_container_and_a_resident_one_stays) {
  const std::vector<uint8_t> walk_bytes = clip_bytes(40);
  const int walk = anim_add_name("walk.anim");
  ASSERT_TRUE(anim_stream_loaded("walk.anim_pc", walk_bytes.data(), uint32_t(walk_bytes.size()))) << message();
  EXPECT_TRUE(anim_is_loaded(walk));
  EXPECT_FALSE(anim_is_resident(walk));
  anim_stream_unloaded("walk.anim_pc");
  EXPECT_FALSE(anim_is_loaded(walk));

  write("idle.anim_pc", clip_bytes(30));
  const int idle = anim_add_name("idle.anim");
  const uint8_t* resident = anim_file_load_loose("idle.anim");
  ASSERT_NE(resident, nullptr);
  // The image offered here is walk's 40 frames, so the unchanged data pointer below proves that
  // the first binding wins.
  EXPECT_TRUE(anim_stream_loaded("idle.anim_pc", walk_bytes.data(), uint32_t(walk_bytes.size())))
      << "an entry already bound succeeds without binding";
  uint32_t size = 0;
  EXPECT_EQ(anim_get_data(idle, &size), resident);
  anim_stream_unloaded("idle.anim_pc");
  EXPECT_TRUE(anim_is_loaded(idle)) << "a resident binding stays";

  EXPECT_FALSE(anim_stream_loaded("run.anim_pc", walk_bytes.data(), uint32_t(walk_bytes.size())));
  EXPECT_NE(message().find("run.anim"), std::string::npos) << message();

  std::vector<uint8_t> damaged = walk_bytes;
  damaged[0] = 'X';
  // The entry was unbound above; were it still bound, the call would succeed without binding the
  // image.
  EXPECT_FALSE(anim_stream_loaded("walk.anim_pc", damaged.data(), uint32_t(damaged.size())));
  EXPECT_NE(message().find("walk.anim"), std::string::npos) << message();
  EXPECT_NE(message().find("magic"), std::string::npos) << message();
  EXPECT_FALSE(anim_is_loaded(walk));

  const std::string long_name(130, 'a');
  // Only 16 bytes are offered, yet the message is about the name, so its length is checked before
  // the image.
  EXPECT_FALSE(anim_stream_loaded((long_name + ".anim_pc").c_str(), walk_bytes.data(), 16));
  EXPECT_NE(message().find("too long"), std::string::npos) << message();
}

TEST_F(anim_file_test, the_stream_type_and_the_container_extension_reach_the_callbacks) {
  stream2_shutdown();
  ASSERT_TRUE(stream2_init(true)) << message();
  ASSERT_TRUE(anim_file_stream_register()) << message();
  const stream2_type* type = stream_type_get(ANIM_FILE_STREAM_TYPE);
  ASSERT_NE(type, nullptr);
  ASSERT_NE(type->load, nullptr);
  ASSERT_NE(type->unload, nullptr);
  uint8_t number = 0;
  // Starts at the opposite of the expected answer, so the check below shows that the call wrote
  // it.
  bool gpu = true;
  ASSERT_TRUE(stream2_extension_type("idle.anim_pc", &number, &gpu));
  EXPECT_EQ(number, ANIM_FILE_STREAM_TYPE);
  EXPECT_FALSE(gpu);

  std::vector<uint8_t> bytes = clip_bytes(20);
  const int idle = anim_add_name("idle.anim");
  // The callbacks are called directly, without a container. The clip is all in the first block;
  // the second is null with size 0.
  EXPECT_TRUE(type->load("idle.anim_pc", nullptr, bytes.data(), uint32_t(bytes.size()), nullptr, 0));
  EXPECT_TRUE(anim_is_loaded(idle));
  type->unload("idle.anim_pc", nullptr);
  EXPECT_FALSE(anim_is_loaded(idle));
  stream2_shutdown();
}

TEST_F(anim_file_test, a_package_binds_its_animations_resident_and_registers_its_rigs) {
  const std::vector<uint8_t> idle = clip_bytes(30), walk = clip_bytes(40), rig = rig_bytes();
  std::vector<uint8_t> bad = clip_bytes(20);
  bad.resize(bad.size() / 2);
  const std::string long_name = std::string(70, 'x') + ".anim";
  const packfile_input inputs[] = {
      {"idle.anim", idle.data(), uint32_t(idle.size())}, {"walk.anim", walk.data(), uint32_t(walk.size())},
      {"bad.anim", bad.data(), uint32_t(bad.size())},    {long_name.c_str(), walk.data(), uint32_t(walk.size())},
      {"human.rig", rig.data(), uint32_t(rig.size())},   {"readme.txt", "text", 4},
  };
  memory_sink image;
  ASSERT_TRUE(packfile_write(image, inputs, 6, 0)) << message();
  write("demo.qpf_pc", image.bytes());

  packfile* package = anim_package_load("demo.qpf_pc");
  ASSERT_NE(package, nullptr) << message();
  for (const char* name : {"idle.anim", "walk.anim"}) {
    const int index = anim_find(name);
    ASSERT_GE(index, 0) << name;
    EXPECT_TRUE(anim_is_loaded(index)) << name;
    EXPECT_TRUE(anim_is_resident(index)) << name;
  }
  EXPECT_EQ(anim_get_length_ticks(anim_find("walk.anim")), 40 * 80);
  // The name is registered even though its image is refused, so a damaged clip is known but has no
  // data.
  ASSERT_GE(anim_find("bad.anim"), 0);
  EXPECT_FALSE(anim_is_loaded(anim_find("bad.anim"))) << "a damaged entry is not bound";
  // The name has 75 characters. The search for its first 63 would find an entry if the name had
  // been cut to fit a buffer of 64.
  EXPECT_EQ(anim_find(long_name.c_str()), -1) << "a name past the buffer is refused, not cut";
  EXPECT_EQ(anim_find(long_name.substr(0, 63).c_str()), -1);

  anim_rig* human = anim_rig_get("human.rig");
  ASSERT_NE(human, nullptr);
  EXPECT_TRUE(human->persistent);
  const int entry = packfile_find(package, "human.rig");
  ASSERT_GE(entry, 0);
  // The rig's owner is the data offset of its package entry, which ties the rig to the place it
  // came from.
  EXPECT_EQ(human->owner, packfile_entry_at(package, uint32_t(entry))->data_offset);
  EXPECT_EQ(anim_rig_find_tag(human, "mainhand"), 2) << "bone count + tag index";

  anim_stream_unloaded("idle.anim_pc");
  EXPECT_TRUE(anim_is_loaded(anim_find("idle.anim"))) << "package data stays bound";

  const int before = anim_registry_count();
  EXPECT_EQ(anim_package_load("missing.qpf_pc"), nullptr);
  EXPECT_NE(message().find("missing.qpf_pc"), std::string::npos) << message();
  EXPECT_EQ(anim_registry_count(), before) << "nothing registered";
}
