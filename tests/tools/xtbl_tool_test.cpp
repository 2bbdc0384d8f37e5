#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/base/run_program.h"
#include "tests/tools/tool_run.h"

namespace {

std::string content_table(const char* name) {
  std::ifstream in(source_folder() + "/content/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The line (from 1) of the `n`th (from 0) occurrence of `tag` in `text`.
int line_of(const std::string& text, const std::string& tag, int n) {
  size_t at = 0;
  for (int i = 0; i <= n; ++i) at = text.find(tag, i ? at + 1 : 0);
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

std::string replace_nth(std::string text, const std::string& from, const std::string& to, int n) {
  size_t at = 0;
  for (int i = 0; i <= n; ++i) at = text.find(from, i ? at + 1 : 0);
  return text.replace(at, from.size(), to);
}

TEST(zvktool_xtbl, the_demo_tables_pass) {
  std::vector<std::string> args = {"xtbl", "check"};
  for (const char* name :
       {"difficulty.xtbl", "tweak_table.xtbl", "upgrades.xtbl", "level_objects.xtbl", "lod_properties.xtbl",
        "gameplay_properties.xtbl", "territories.xtbl", "zvk_effect_materials.xtbl", "zvk_materials.xtbl",
        "zvk_melee_groups.xtbl", "zvk_bullet_groups.xtbl"}) {
    args.push_back(source_folder() + "/content/" + name);
  }
  tool_result r = run_tool(args);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("difficulty.xtbl: ok (27 records)"), std::string::npos) << r.out;
}

// Tables the game knows are read by the game's own readers; refusals go to stderr with the
// file and the line.
TEST(zvktool_xtbl, check_reports_what_the_game_would_refuse) {
  scratch_dir dir;
  const std::string difficulty = content_table("difficulty.xtbl"), tweak = content_table("tweak_table.xtbl");
  const std::string level_objects = content_table("level_objects.xtbl");
  const std::string last_item = difficulty.substr(difficulty.rfind("<Difficulty>"));
  struct {
    std::string name, text;
    int code;
    std::string out, err;
  } cases[] = {
      {"plain.xtbl", "<root><Table><Row/><Row/></Table></root>", 0, "plain.xtbl: ok (2 records)\n", ""},
      {"broken.xtbl", "<root><Table>\n<Row>\n</Table></root>", 1, "",
       "broken.xtbl (line 3): Unclosed tag in XML file!"},
      {"difficulty.xtbl", replace_nth(difficulty, last_item.substr(0, last_item.find("</Difficulty>") + 13), "", 0), 1,
       "", "difficulty.xtbl\" has 26 items; it must have 27."},
      {"dlc03_difficulty.xtbl", replace_nth(difficulty, "<Hard>", "<Hard>abc", 2), 1, "",
       "dlc03_difficulty.xtbl\", item 2 (line " + std::to_string(line_of(difficulty, "<Difficulty>", 2)) +
           "): Could not convert \"abc"},
      {"tweak_table.xtbl", replace_nth(tweak, "<Value>", "<Value>fast", 1), 1, "",
       "tweak_table.xtbl\" (line " + std::to_string(line_of(tweak, "<Tweak_Table_Entry>", 1)) +
           "): Could not convert \"fast"},
      {"dlc02_level_objects.xtbl", replace_nth(level_objects, "<Weight>", "<Weight>-", 1), 1, "",
       "dlc02_level_objects.xtbl\" (line " + std::to_string(line_of(level_objects, "<Weight>", 1)) +
           "): \"Weight\" -120 is outside"},
      {"missing.xtbl", "", 2, "", "missing.xtbl: no such file"},
  };
  for (const auto& c : cases) {
    if (!c.text.empty()) std::ofstream(dir.path + c.name, std::ios::binary) << c.text;
    tool_result r = run_tool({"xtbl", "check", dir.path + c.name});
    EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.err;
    EXPECT_EQ(r.out, c.out.empty() ? "" : dir.path + c.out) << c.name;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << "\n" << r.err;
  }
  EXPECT_EQ(run_tool({"xtbl", "check"}).code, 2);
  EXPECT_EQ(run_tool({"xtbl", "lint", dir.path + "plain.xtbl"}).code, 2);
}

}  // namespace
