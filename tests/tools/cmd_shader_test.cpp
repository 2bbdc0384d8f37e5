// zvktool shader: packs manifests into shader files the reader takes back, lists them, and
// refuses bad manifests naming the line.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/hash.h"
#include "render/core/rl_shader_file.h"
#include "tests/base/run_program.h"
#include "tests/tools/tool_run.h"

namespace {

std::vector<uint8_t> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(zvktool_shader, packs_a_manifest_that_the_reader_takes_back_and_lists_it) {
  scratch_dir dir;
  std::string out = dir.path + "rl_blit.fxo_gl";
  tool_result r = run_command(tool_shader_main, {"pack", out, source_folder() + "/content/shaders/rl_blit.manifest"});
  ASSERT_EQ(r.code, 0) << r.output;
  std::vector<uint8_t> bytes = bytes_of(out);
  rl_shader_file file;
  ASSERT_EQ(rl_shader_file_parse(bytes.data(), bytes.size(), &file), rl_shader_file_status::ok);
  EXPECT_EQ(file.techniques.size(), 4u);
  EXPECT_EQ(file.vertex.size(), 1u);
  EXPECT_EQ(file.pixel.size(), 2u);
  EXPECT_EQ(file.samplers[0].sampler.register_byte & 0x1F, 0);
  EXPECT_NE(std::string(rl_shader_source(bytes.data(), file.pixel[1])).find("ps_c[1]"), std::string::npos);
  r = run_command(tool_shader_main, {"list", out});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.out.find("techniques 4\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  3: 0x"), std::string::npos) << r.out;
}

TEST(zvktool_shader, a_quoted_technique_name_keeps_its_spaces) {
  scratch_dir dir;
  std::string out = dir.path + "rl_downsample.fxo_gl";
  tool_result r =
      run_command(tool_shader_main, {"pack", out, source_folder() + "/content/shaders/rl_downsample.manifest"});
  ASSERT_EQ(r.code, 0) << r.output;
  std::vector<uint8_t> bytes = bytes_of(out);
  rl_shader_file file;
  ASSERT_EQ(rl_shader_file_parse(bytes.data(), bytes.size(), &file), rl_shader_file_status::ok);
  ASSERT_EQ(file.techniques.size(), 3u);
  EXPECT_EQ(file.techniques[0].name, name_crc("box 4x4"));
  EXPECT_EQ(file.techniques[2].name, name_crc("box 4x4 masked"));
}

TEST(zvktool_shader, bad_manifests_and_files_are_refused_with_the_reason) {
  scratch_dir dir;
  std::ofstream(dir.path + "a.vert") << "void main() {}\n";
  std::ofstream(dir.path + "latin.vert") << "// caf\xE9\nvoid main() {}\n";
  struct bad_case {
    const char* manifest;
    const char* reason;
  } cases[] = {
      {"vertex a a.vert\ntechnique t a missing\n", "m.manifest:2: technique names a shader not listed above it"},
      {"sampler s 16 0 0 0 0 0 0 0\n", "m.manifest:1: sampler field 2 out of range"},
      {"vertex a nowhere.vert\n", "m.manifest:1: nowhere.vert: cannot be read as text"},
      {"vertex a latin.vert\n", "m.manifest:1: latin.vert: cannot be read as text"},
      {"group 3 0\n", "m.manifest:1: a group starts past the last technique"},
      {"shader x\n", "m.manifest:1: unknown line kind \"shader\""},
  };
  for (const bad_case& c : cases) {
    std::ofstream(dir.path + "m.manifest") << c.manifest;
    tool_result r = run_command(tool_shader_main, {"pack", dir.path + "out.fxo_gl", dir.path + "m.manifest"});
    EXPECT_EQ(r.code, 1) << c.manifest;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
  std::ofstream(dir.path + "junk.fxo_gl") << "not a shader";
  tool_result r = run_command(tool_shader_main, {"list", dir.path + "junk.fxo_gl"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("is not a shader file!"), std::string::npos) << r.err;
  EXPECT_EQ(run_command(tool_shader_main, {"pack", "only_one"}).code, 2);
}

}  // namespace
