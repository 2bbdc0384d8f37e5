/*
 * Drives the pack tool's create, list and extract commands on temporary folders and checks exit
 * codes, messages and the extracted bytes. One test goes round from folder to archive and back
 * under each compression setting, one walks through bad command lines and blocked paths, and one
 * alters an archive's bytes to give an entry a climbing path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/byte_stream.h"
#include "base/digest.h"
#include "base/packfile_writer.h"
#include "tests/base/file_fixture.h"
#include "tests/tools/tool_run.h"

namespace {

TEST(zvktool_pack, create_list_extract_give_back_every_byte) {
  temp_folder work;
  // One long run of equal bytes, one entry of scattered bytes and one empty entry, so that
  // compression meets easy data, hard data and no data.
  std::string big(50000, 'q');
  std::string noise(4000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  work.put("src/Anims/Walk.anim", big);
  work.put("src/noise.bin", noise);
  work.put("src/empty", "");
  std::string archive = work.path + "/out.qpf_pc", src = work.path + "/src";
  struct {
    std::vector<std::string> args;
    // Whether list marks the entry with "z". Compressing the archive as one block leaves the
    // single entries unmarked, so that row expects false.
    bool entries_compressed;
  } creates[] = {
      {{"create", archive, src}, false},
      {{"create", "--compress", archive, src}, true},  // options may come first
      {{"create", archive, src, "--compress-block"}, false},
  };
  for (const auto& c : creates) {
    ASSERT_EQ(run_command(tool_pack_main, c.args).code, 0) << c.args[1];
    tool_result listed = run_command(tool_pack_main, {"list", archive});
    EXPECT_EQ(listed.code, 0);
    EXPECT_NE(listed.out.find("Anims\\Walk.anim"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find(" z Anims") != std::string::npos, c.entries_compressed) << listed.out;

    // Clears the last round's files, which would otherwise satisfy the checks below even if this
    // extract wrote nothing.
    std::filesystem::remove_all(work.path + "/dst");
    ASSERT_EQ(run_command(tool_pack_main, {"extract", archive, work.path + "/dst"}).code, 0);
    EXPECT_EQ(work.get("dst/Anims/Walk.anim"), big);
    EXPECT_EQ(work.get("dst/noise.bin"), noise);
    EXPECT_TRUE(std::filesystem::exists(work.path + "/dst/empty"));
  }
}

// The table holds errors in the arguments or the named paths, which exit with 2; the case after it
// fails on an entry during extraction and exits with 1.
TEST(zvktool_pack, refusals_say_what_and_why) {
  temp_folder work;
  work.put("src/a.txt", "a");
  work.put("blocker", "a file where a folder is needed");
  std::string archive = work.path + "/a.qpf_pc";
  // A good archive must exist, so that the rows using it fail for their own reason and not for a
  // missing file.
  ASSERT_EQ(run_command(tool_pack_main, {"create", archive, work.path + "/src"}).code, 0);
  struct {
    std::vector<std::string> args;
    int code;
    std::string reason;
  } cases[] = {
      {{}, 2, "expected"},
      {{"create", "only-one"}, 2, "expected"},
      {{"create", "a", "b", "--fast"}, 2, "unknown option \"--fast\""},
      {{"create", "a", "b", "--compress", "--compress-block"}, 2, "exclude each other"},
      {{"list", archive, "--compress"}, 2, "only pack create"},
      {{"list", work.path + "/missing.qpf_pc"}, 2, "missing.qpf_pc: no such file"},
      {{"create", archive, work.path + "/nothing"}, 2, "nothing: no such folder"},
      {{"create", work.path + "/no/a.qpf_pc", work.path + "/src"}, 2, "no such folder"},
      // The destination and the system's reason are named.
      {{"extract", archive, work.path + "/blocker"}, 2, "blocker: is not a folder"},
  };
  for (const auto& c : cases) {
    tool_result r = run_command(tool_pack_main, c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
  // Writing a file below dst/a.txt makes a.txt a folder, just where the entry a.txt has to be
  // written.
  work.put("dst/a.txt/keep", "a folder where the entry's file goes");
  tool_result r = run_command(tool_pack_main, {"extract", archive, work.path + "/dst"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(work.path + "/dst/a.txt: is a folder"), std::string::npos) << r.err;
}

// An archive whose entry climbs out of the target is refused before anything is written.
TEST(zvktool_pack, extract_never_writes_outside_its_folder) {
  temp_folder work;
  const packfile_input inputs[] = {{"ok.txt", "fine", 4}, {"zz\\evil.txt", "evil", 4}};
  memory_sink sink;
  ASSERT_TRUE(packfile_write(sink, inputs, 2, 0));
  std::vector<uint8_t>& image = sink.bytes();
  byte_reader names(image.data() + 20, 4);
  // Bytes 20 to 23 hold the offset of the names. The first name, "ok.txt", takes 6 bytes and its
  // terminator 1, hence 7. Replacing "zz" by ".." keeps the length, so no other offset moves.
  size_t at = names.u32() + 7;  // "zz" of the second name
  image[at] = '.';
  image[at + 1] = '.';
  // The digest at byte 40 covers everything from byte 64 on. It is renewed so that the refusal
  // comes from the name and not from a digest mismatch.
  save_digest(image.data() + 40, image.data() + 64, image.size() - 64);
  std::string archive = work.put("evil.qpf_pc", std::string(image.begin(), image.end()));

  EXPECT_EQ(run_command(tool_pack_main, {"extract", archive, work.path + "/dst"}).code, 1);
  EXPECT_FALSE(std::filesystem::exists(work.path + "/evil.txt"));
  // ok.txt comes first and has a harmless name; its absence shows that the names are checked
  // before the first write.
  EXPECT_FALSE(std::filesystem::exists(work.path + "/dst/ok.txt"));
  EXPECT_EQ(run_command(tool_pack_main, {"list", archive}).code, 1);
}

}  // namespace
