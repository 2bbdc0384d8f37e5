#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "base/text.h"
#include "tests/base/run_program.h"
#include "tests/tools/tool_run.h"
#include "tools/tool_files.h"

namespace {

// The built tool as a user meets it: help on stdout, paths relative to where it is run.
TEST(zvktool, help_and_relative_paths_as_typed_by_a_user) {
  program_result help = run_program({tool_program(), "--help"});
  EXPECT_EQ(help.exit_code, 0) << help.err;
  EXPECT_EQ(help.err, "");
  // Every summary starts in the same column, past the longest name ("collision").
  size_t column = 0;
  for (const tool_command* c = TOOL_COMMANDS; c->name; ++c) {
    const size_t at = help.out.find("\n  " + std::string(c->name) + " ");
    ASSERT_NE(at, std::string::npos) << c->name;
    const size_t text = help.out.find_first_not_of(' ', at + 3 + std::strlen(c->name)) - at;
    if (column == 0) column = text;
    EXPECT_EQ(text, column) << c->name << "\n" << help.out;
  }
  EXPECT_EQ(column, std::strlen("\n  collision  ")) << help.out;
  EXPECT_NE(help.out.find("docs/formats.md"), std::string::npos);

  struct {
    const char* folder;
    const char* table;
  } runs[] = {{"", "./content/difficulty.xtbl"}, {"/tests", "../content/difficulty.xtbl"}};
  for (const auto& run : runs) {
    program_result r = run_program({tool_program(), "xtbl", "check", run.table}, {}, source_folder() + run.folder);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, std::string(run.table) + ": ok (27 records)\n");
  }
}

TEST(zvktool, command_help_on_stdout_and_usage_errors_on_stderr) {
  struct {
    std::vector<std::string> args;
    int code;
    const char* out;  // found in stdout ("" for none)
    const char* err;  // found in stderr
  } cases[] = {
      {{"peg", "create", "--help"}, 0, "403  R5G6B5", ""},
      {{"str2", "-h"}, 0, ".cchk_pc       .gchk_pc       2", ""},
      {{"xtbl", "--help"}, 0, "difficulty.xtbl", ""},
      {{"font", "create", "x", "y", "big"}, 2, "", "SIZE takes a whole number from 4 to 256, not \"big\""},
      {{"peg", "create", "--levels", "0", "a", "b", "c.png"}, 2, "", "--levels takes a whole number from 1 to 16"},
      {{"peg", "create", "a", "b", "c.png", "--format", "409"}, 2, "", "--format takes 407, 403, 408, 400, 401 or 402"},
      {{"peg", "create", "a", "b", "c.png", "--format"}, 2, "", "--format needs a value"},
      {{}, 2, "", "usage: zvktool COMMAND"},
      {{"no-such-command"}, 2, "", "unknown command \"no-such-command\""},
  };
  for (const auto& c : cases) {
    tool_result r = run_tool(c.args);
    std::string label = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(r.code, c.code) << label << "\n" << r.err;
    if (c.out[0]) {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out, "") << label;
    }
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

}  // namespace

namespace {

// One exit-code rule for every command: a usage mistake (here an input and an output given in the
// wrong order, so the input "does not exist") exits 2 and shows the command's usage lines; an
// input the command refuses (here a binary file where a text description belongs) exits 1 and
// names the first byte no text holds, without printing the file's bytes.
class zvktool_exit_codes : public tool_dir_test {};

TEST_F(zvktool_exit_codes, usage_mistakes_exit_2_with_the_usage_and_refused_inputs_exit_1) {
  const std::string text = write("desc.txt", "text\n");
  std::string binary_bytes(
      "\x7f"
      "ELF\x02\x01\x01",
      7);
  binary_bytes += std::string(40, '\0') + "\x1b[31mred";
  const std::string binary = write("binary.dat", binary_bytes);
  const std::string out = dir_.path + "out";
  struct {
    std::vector<std::string> swapped;  // the words with the input and the output swapped
    std::vector<std::string> binary;   // the words with a binary file for a text input
  } commands[] = {
      {{"chunk", "create", text, out + ".cchk_pc"}, {"chunk", "create", out + ".cchk_pc", binary}},
      {{"cloth", "create", text, out + ".sim_pc"}, {"cloth", "create", out + ".sim_pc", binary}},
      {{"collision", "create", text, out}, {"collision", "create", out, binary}},
      {{"mesh", "create", text, out}, {"mesh", "create", out, binary}},
      {{"material", "create", text, out + ".mat_pc"}, {"material", "create", out + ".mat_pc", binary}},
      {{"rig", "create", text, out + ".rig_pc"}, {"rig", "create", out + ".rig_pc", binary}},
      {{"morph", "create", text, out + ".cmorph_pc"}, {"morph", "create", out + ".cmorph_pc", binary}},
      {{"shader", "pack", text, out + ".fxo_gl"}, {"shader", "pack", out + ".fxo_gl", binary}},
      {{"terrain", "create", text, out + ".cterrain_pc"}, {"terrain", "create", out + ".cterrain_pc", binary}},
      {{"terrain", "landmark", text, out + ".clandmark_pc"}, {"terrain", "landmark", out + ".clandmark_pc", binary}},
      {{"zone", "create", text, out + ".zvkzone_pc"}, {"zone", "create", out + ".zvkzone_pc", binary}},
      {{"tod", "check", out + ".dtodx"}, {"tod", "check", binary}},
      {{"xtbl", "check", out + ".xtbl"}, {"xtbl", "check", binary}},
      {{"str2", "create", text, out + ".str2_pc"}, {}},
      {{"pack", "create", text, out}, {}},
      {{"font", "create", text, out, "12"}, {}},
      {{"peg", "create", text, out + ".gpeg_pc", out + ".png"}, {}},
      {{"save", "info", out + ".sav"}, {}},
  };
  for (const auto& c : commands) {
    const std::string usage = "usage: zvktool " + c.swapped[0];
    tool_result r = run_tool(c.swapped);
    EXPECT_EQ(r.code, 2) << c.swapped[0] << " " << c.swapped[1] << "\n" << r.err;
    EXPECT_NE(r.err.find("no such"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(usage), std::string::npos) << "the usage lines are shown\n" << r.err;
    if (c.binary.empty()) continue;
    r = run_tool(c.binary);
    EXPECT_EQ(r.code, 1) << c.binary[0] << " " << c.binary[1] << "\n" << r.err;
    EXPECT_NE(r.err.find("not a text file (byte 0x7F at offset 0)"), std::string::npos) << r.err;
    EXPECT_EQ(r.output.find("ELF"), std::string::npos) << "the file's bytes are echoed\n" << r.output;
    EXPECT_EQ(r.output.find("\x1b"), std::string::npos) << "the file's bytes are echoed";
  }
}

TEST(zvktool_text, the_first_byte_no_text_holds) {
  struct {
    std::string bytes;
    long offset;
  } rows[] = {
      {"plain text\twith tabs\r\n", -1},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", -1},  // two-, three- and four-byte UTF-8
      {std::string("ab\0c", 4), 2},
      {"ab\x1b[0m", 2},
      {"ok \xc3", 3},      // a sequence cut short at the end
      {"ok \xc3(", 4},     // a lead byte without its continuation
      {"ok \x80", 3},      // a continuation byte alone
      {"ok \xc0\xaf", 3},  // an overlong form
      {"ok \xff", 3},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(text_first_binary_byte(reinterpret_cast<const uint8_t*>(row.bytes.data()), row.bytes.size()), row.offset)
        << row.bytes;
  }
}

}  // namespace
