#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "../base/file_fixture.h"
#include "base/byte_stream.h"
#include "base/digest.h"
#include "base/packfile_writer.h"
#include "tests/build_paths.h"

namespace {

struct tool_result {
  int code;
  std::string out;
};

// Runs zvktool with `args` and keeps its standard output.
tool_result run_pack(const std::string& args) {
  std::string cmd = build_paths::tool_path() + " pack " + args + " 2>/dev/null";
  tool_result result{-1, ""};
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return result;
  char chunk[256];
  while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) result.out.append(chunk, n);
  int status = pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace

TEST(zvktool_pack, create_list_extract_give_back_every_byte) {
  temp_folder work;
  std::string big(50000, 'q');
  std::string noise(4000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  work.put("src/Anims/Walk.anim", big);
  work.put("src/noise.bin", noise);
  work.put("src/empty", "");
  for (const char* options : {"", " --compress", " --compress-block"}) {
    std::string archive = work.path + "/out.qpf_pc";
    ASSERT_EQ(run_pack("create " + archive + " " + work.path + "/src" + options).code, 0) << options;
    tool_result listed = run_pack("list " + archive);
    EXPECT_EQ(listed.code, 0);
    EXPECT_NE(listed.out.find("Anims\\Walk.anim"), std::string::npos) << listed.out;
    bool compressed_entry = listed.out.find(" z Anims") != std::string::npos;
    EXPECT_EQ(compressed_entry, std::string(options) == " --compress") << listed.out;

    std::filesystem::remove_all(work.path + "/dst");
    ASSERT_EQ(run_pack("extract " + archive + " " + work.path + "/dst").code, 0) << options;
    EXPECT_EQ(work.get("dst/Anims/Walk.anim"), big);
    EXPECT_EQ(work.get("dst/noise.bin"), noise);
    EXPECT_TRUE(std::filesystem::exists(work.path + "/dst/empty"));
  }
  EXPECT_EQ(run_pack("").code, 2);
  EXPECT_EQ(run_pack("create only-one").code, 2);
  EXPECT_EQ(run_pack("create a b --fast").code, 2);
  EXPECT_EQ(run_pack("list " + work.path + "/missing.qpf_pc").code, 1);
}

// An archive whose entry climbs out of the target is refused before anything is written.
TEST(zvktool_pack, extract_never_writes_outside_its_folder) {
  temp_folder work;
  const packfile_input inputs[] = {{"ok.txt", "fine", 4}, {"zz\\evil.txt", "evil", 4}};
  memory_sink sink;
  ASSERT_TRUE(packfile_write(sink, inputs, 2, 0));
  std::vector<uint8_t>& image = sink.bytes();
  byte_reader names(image.data() + 20, 4);
  size_t at = names.u32() + 7;  // "zz" of the second name
  image[at] = '.';
  image[at + 1] = '.';
  save_digest(image.data() + 40, image.data() + 64, image.size() - 64);
  std::string archive = work.put("evil.qpf_pc", std::string(image.begin(), image.end()));

  EXPECT_EQ(run_pack("extract " + archive + " " + work.path + "/dst/inner").code, 1);
  EXPECT_FALSE(std::filesystem::exists(work.path + "/dst/evil.txt"));
  EXPECT_FALSE(std::filesystem::exists(work.path + "/dst/inner/ok.txt"));
  EXPECT_EQ(run_pack("list " + archive).code, 1);
}
