// Tables that go wrong row after row, in the running game: each kind of problem is said once, and
// once more with the count of its repeats when the table's load ends, rather than once a row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/base/run_program.h"
#include "tests/base/scratch_dir.h"

namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The table with `count` more copies of its first TAG record, the copy i with the record's first
// `name` replaced by NAME_i.
std::string with_copies(const std::string& table, const std::string& tag, const std::string& old_name, int count) {
  const size_t start = table.find("<" + tag + ">");
  const size_t end = table.find("</" + tag + ">", start) + tag.size() + 3;
  const std::string record = table.substr(start, end - start);
  const size_t name = record.find(old_name);
  std::string copies;
  for (int i = 0; i < count; ++i)
    copies += record.substr(0, name) + old_name + "_" + std::to_string(i) + record.substr(name + old_name.size());
  std::string out = table;
  return out.insert(out.rfind("</Table>"), copies);
}

struct said {
  const char* text;
  int lines;  // 1: said once; 2: said, then counted out by the summary
};

struct flood_case {
  const char* what;
  const char* table;
  std::string (*make)(const std::string& demo_table);
  std::vector<said> causes;
};

// The lines of the run's debug output beside the game's own exit and start-up lines.
std::vector<std::string> warning_lines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("zvk", 0) != 0) lines.push_back(line);
  }
  return lines;
}

program_result run_game(const std::string& data) {
  return run_program({"timeout", "120", game_program()},
                     {"DISPLAY", "WAYLAND_DISPLAY", "ZVK_VIDEO=null", "ZVK_QUIT_AFTER_FRAMES=2", "ZVK_DATA=" + data});
}

TEST(table_warnings_game, rows_past_a_tables_room_or_files_are_said_once_a_cause_with_their_count) {
  const flood_case cases[] = {
      {"5,000 weapons",
       "weapons.xtbl",
       [](const std::string& t) { return with_copies(t, "Weapon", "rifle", 5000); },
       {{"The weapon table is full (255 rows); weapon \"rifle_", 2},
        {"is trying to use inventory item info \"rifle\"", 2}}},
      {"5,000 animation set files",
       "anim_set_filenames.xtbl",
       [](const std::string& t) { return with_copies(t, "Anim_Set_Filename", "anim_set_demo_human", 5000); },
       {{"The animation set file list is full (70 files)", 2}, {"unable to open anim_set_demo_human_0.xtbl", 2}}},
      {"5,000 blend trees without their animations",
       "anim_blend_trees.xtbl",
       [](const std::string& t) { return with_copies(t, "Blend_trees", "walk_run_tree", 5000); },
       {{"missing animation file 'walk_run_tree_0.anim'", 2}}},
      {"an animation file table without rows",
       "anim_files.xtbl",
       [](const std::string&) { return std::string("<root><Table><Files><Anim_files/></Files></Table></root>"); },
       {{"missing animation file 'walk_run_tree.anim'", 1},
        {"The animation set file \"anim_set_demo_human.xtbl\"", 2},
        {"The animation set file \"anim_set_demo_walker.xtbl\"", 2},
        {"The animation set file \"demo_car_interactions.xtbl\"", 2}}},
  };
  const size_t demo_lines = warning_lines(run_game(build_paths::data_dir()).err).size();
  for (const flood_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir data;
    std::filesystem::copy(build_paths::data_dir(), data.path, std::filesystem::copy_options::recursive);
    const std::string table = data.path + c.table;
    const std::string made = c.make(read_text(table));
    std::ofstream(table) << made;
    program_result r = run_game(data.path);
    ASSERT_EQ(r.exit_code, 0) << r.err.substr(0, 4000);
    const std::vector<std::string> lines = warning_lines(r.err);
    size_t expected = demo_lines;
    for (const said& cause : c.causes) {
      std::vector<std::string> holding;
      for (const std::string& line : lines)
        if (line.find(cause.text) != std::string::npos) holding.push_back(line);
      EXPECT_EQ(holding.size(), static_cast<size_t>(cause.lines)) << cause.text;
      if (cause.lines == 2 && holding.size() == 2) {
        // The summary repeats the first line and adds the count of the others.
        EXPECT_EQ(holding[1].rfind(holding[0] + " (and ", 0), 0u) << holding[1];
        EXPECT_NE(holding[1].find(" more like it)"), std::string::npos) << holding[1];
      }
      expected += holding.size();
    }
    EXPECT_EQ(lines.size(), expected) << r.err.substr(0, 4000);
  }
}

}  // namespace
