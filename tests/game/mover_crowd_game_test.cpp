// A zone of 7,000 building movers (the pool holds 4,000): the level starts, runs and ends, and
// what goes wrong is said once per cause: the movers past the pool in one line, the physics
// memory's shortage once, never a line a frame.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/base/run_program.h"
#include "tests/base/scratch_dir.h"
#include "tests/build_paths.h"
#include "tests/game/demo_start_zone.h"

namespace {

constexpr int MOVERS = 7000;

// The demo's start zone with the movers in rows of a hundred walls, 3 m apart, east of the start.
std::string mover_zone() {
  std::string movers;
  char object[400];
  for (int i = 0; i < MOVERS; ++i) {
    const float x = 150.0f + 3.0f * static_cast<float>(i % 100), z = -170.0f - 3.0f * static_cast<float>(i / 100);
    std::snprintf(object, sizeof object,
                  "  <object><class>zvk_mover</class><handle>0x%08X</handle>\n"
                  "    <box>%.1f 10 %.1f %.1f 13.2 %.1f</box>\n"
                  "    <prop><key>op</key><transform>%.1f 10 %.1f 1 0 0 0 1 0 0 0 1</transform></prop>\n"
                  "    <prop><key>chunk_name</key><text>demo_wall</text></prop>\n"
                  "    <prop><key>uid</key><int>256</int></prop></object>\n",
                  0x88010000u + static_cast<unsigned>(i), x - 6.0f, z - 0.3f, x + 6.0f, z + 0.3f, x, z);
    movers += object;
  }
  return demo_start_zone_with(movers);
}

// The line with its digits left out: lines that differ only in their figures are one cause.
std::string cause_of(const std::string& line) {
  std::string out;
  for (char c : line)
    if (!std::isdigit(static_cast<unsigned char>(c))) out += c;
  return out;
}

TEST(mover_crowd_game, a_zone_of_seven_thousand_movers_runs_and_says_each_problem_once) {
  scratch_dir data;
  std::filesystem::copy(build_paths::data_dir(), data.path, std::filesystem::copy_options::recursive);
  const std::string description = data.path + "mover_zone.xml";
  std::ofstream(description) << mover_zone();
  const program_result made =
      run_program({build_paths::tool_path(), "zone", "create", data.path + "demo_08_08.zvkzone_pc", description});
  ASSERT_EQ(made.exit_code, 0) << made.err;

  const program_result r =
      run_program({build_paths::game_path()}, {"ZVK_VIDEO=null", "ZVK_DATA=" + data.path, "ZVK_QUIT_AFTER_FRAMES=60",
                                               "ZVK_FRAME_TIME=0.0333", "ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("territory demo started in zone demo_08_08"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("60 frames run"), std::string::npos) << r.out;
  std::map<std::string, int> causes;
  std::istringstream lines(r.err);
  int low_memory = 0, no_bodies = 0;
  for (std::string line; std::getline(lines, line);) {
    ++causes[cause_of(line)];
    low_memory += line.find("running low on memory") != std::string::npos;
    no_bodies += line.find("no new bodies") != std::string::npos;
  }
  EXPECT_LE(low_memory, 1) << r.err;
  EXPECT_LE(no_bodies, 1) << "the physics memory's shortage is said once, not again by each building: " << r.err;
  for (const auto& [cause, count] : causes) EXPECT_EQ(count, 1) << cause;
  EXPECT_NE(r.err.find("objects not created"), std::string::npos) << "the movers past the pool are said: " << r.err;
}

}  // namespace
