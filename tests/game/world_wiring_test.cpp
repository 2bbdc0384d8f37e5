// The game's start-up with the world's tables: a damaged inventory item table stops it, named.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/startup.h"
#include "tests/base/run_program.h"
#include "tests/base/scratch_dir.h"
#include "tests/build_paths.h"

namespace {

// Runs the built game as a child process on a scratch copy of the data directory in which this one
// file is overwritten, and judges the start-up by the exit code and the two output streams.
constexpr const char* ITEMS_FILE = "items_inventory.xtbl";

TEST(world_wiring, a_damaged_inventory_item_table_stops_the_start_up_naming_it) {
  std::ifstream in(build_paths::data_dir() + "/" + ITEMS_FILE, std::ios::binary);
  const std::string good{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(good.empty());
  struct damage_case {
    const char* what;
    std::string text;
  } cases[] = {
      {"cut to half", good.substr(0, good.size() / 2)},
      {"not a table", "<<<not a table"},
  };
  for (const damage_case& c : cases) {
    scratch_dir dir;
    std::filesystem::copy(build_paths::data_dir(), dir.path, std::filesystem::copy_options::recursive);
    // Written after the copy, so the truncation replaces the good table; the temporary stream
    // closes at the end of the statement, which puts the text on disk before the game starts.
    std::ofstream(dir.path + ITEMS_FILE, std::ios::binary | std::ios::trunc) << c.text;
    program_result r = run_program(
        {"timeout", "120", build_paths::game_path()},
        {"DISPLAY", "WAYLAND_DISPLAY", "ZVK_VIDEO=null", "ZVK_QUIT_AFTER_FRAMES=20", "ZVK_DATA=" + dir.path});
    EXPECT_EQ(r.exit_code, APP_FATAL_EXIT_CODE) << c.what << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(ITEMS_FILE), std::string::npos) << c.what << "\n" << r.err;
    // The number has to match ZVK_QUIT_AFTER_FRAMES above, or the search would look for the wrong
    // count.
    EXPECT_EQ(r.out.find("zvk: 20 frames run"), std::string::npos) << c.what << ": the run went on\n" << r.out;
  }
}

}  // namespace
