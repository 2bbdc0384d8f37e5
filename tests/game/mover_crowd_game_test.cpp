// Zones of 7,000 building movers (the pool holds 4,000): houses 1 m apart (each overlapping some
// three hundred others), walls 1 m apart and walls 3 m apart. Each level starts, runs and ends;
// what goes wrong is said once per cause (the movers past the pool in one line, the physics
// memory's shortage and its low-memory pair once, with a count at the end), never a line a frame;
// and the kit's memory stays within a stated budget, its overlapping boxes' pairs included.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/vector.h"
#include "tests/base/run_program.h"
#include "tests/base/scratch_dir.h"
#include "tests/build_paths.h"
#include "tests/game/demo_start_zone.h"

namespace {

constexpr int MOVERS = 7000;
// The kit's peak memory in these zones: twice its arena. The spatial index's record of every
// overlapping pair of a batch once took some 190 MB for the houses.
constexpr uint64_t KIT_PEAK_BUDGET = 2 * 20971520;

struct crowd_layout {
  const char* name;
  const char* chunk;
  float spacing;  // metres between neighbours, along both rows and columns
  vector3 half;   // the box about the mover's position (y from its base)
};

const crowd_layout LAYOUTS[] = {
    {"houses_1m", "demo_house", 1.0f, {5.0f, 3.4f, 4.0f}},
    {"walls_1m", "demo_wall", 1.0f, {6.0f, 3.2f, 0.3f}},
    {"walls_3m", "demo_wall", 3.0f, {6.0f, 3.2f, 0.3f}},
};

// The demo's start zone with the movers in rows of a hundred, east of the start.
std::string mover_zone(const crowd_layout& layout) {
  std::string movers;
  char object[400];
  for (int i = 0; i < MOVERS; ++i) {
    const float x = 150.0f + layout.spacing * static_cast<float>(i % 100);
    const float z = -170.0f - layout.spacing * static_cast<float>(i / 100);
    std::snprintf(object, sizeof object,
                  "  <object><class>zvk_mover</class><handle>0x%08X</handle>\n"
                  "    <box>%.1f 10 %.1f %.1f %.1f %.1f</box>\n"
                  "    <prop><key>op</key><transform>%.1f 10 %.1f 1 0 0 0 1 0 0 0 1</transform></prop>\n"
                  "    <prop><key>chunk_name</key><text>%s</text></prop>\n"
                  "    <prop><key>uid</key><int>256</int></prop></object>\n",
                  0x88010000u + static_cast<unsigned>(i), x - layout.half.x, z - layout.half.z, x + layout.half.x,
                  10.0f + layout.half.y, z + layout.half.z, x, z, layout.chunk);
    movers += object;
  }
  return demo_start_zone_with(movers);
}

// The figure after `key` in the line ("1,234" style), or -1 when the line has none.
int64_t grouped_figure_after(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return -1;
  std::string digits;
  for (size_t i = at + key.size();
       i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == ','); ++i)
    if (text[i] != ',') digits += text[i];
  return digits.empty() ? -1 : std::stoll(digits);
}

// The line with its digits left out: lines that differ only in their figures are one cause.
std::string cause_of(const std::string& line) {
  std::string out;
  for (char c : line)
    if (!std::isdigit(static_cast<unsigned char>(c))) out += c;
  return out;
}

class mover_crowd_game : public ::testing::TestWithParam<crowd_layout> {};

TEST_P(mover_crowd_game, the_zone_runs_and_says_each_problem_once_within_the_kits_budget) {
  const crowd_layout& layout = GetParam();
  scratch_dir data;
  ASSERT_EQ(demo_data_with_start_zone(data.path, mover_zone(layout), "mover_zone.xml"), "");

  const program_result r =
      run_program({build_paths::game_path()}, {"ZVK_VIDEO=null", "ZVK_DATA=" + data.path, "ZVK_QUIT_AFTER_FRAMES=60",
                                               "ZVK_FRAME_TIME=0.0333", "ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("territory demo started in zone demo_08_08"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("60 frames run"), std::string::npos) << r.out;
  std::map<std::string, int> causes;
  std::istringstream lines(r.err);
  int low_memory = 0, reclaimed = 0, no_bodies = 0, counted = 0;
  for (std::string line; std::getline(lines, line);) {
    ++causes[cause_of(line)];
    const bool repeats = line.find("more like it") != std::string::npos;
    counted += repeats;
    if (repeats) continue;
    low_memory += line.find("running low on memory") != std::string::npos;
    reclaimed += line.find("After reclaiming memory") != std::string::npos;
    no_bodies += line.find("no new bodies") != std::string::npos;
  }
  EXPECT_LE(low_memory, 1) << r.err;
  EXPECT_EQ(reclaimed, low_memory) << "the pair is said whole: " << r.err;
  EXPECT_LE(no_bodies, 1) << "the physics memory's shortage is said once, not again by each building: " << r.err;
  EXPECT_LE(counted, 2) << "a count line for each repeated cause at most: " << r.err;
  for (const auto& [cause, count] : causes) EXPECT_EQ(count, 1) << cause;
  EXPECT_NE(r.err.find("objects not created"), std::string::npos) << "the movers past the pool are said: " << r.err;
  // A run that ran short reports the kit's figures; its peak stays within the budget.
  const int64_t peak = grouped_figure_after(r.out, "zvk: physics memory: peak ");
  if (low_memory > 0) {
    EXPECT_GT(peak, 0) << r.out;
  }
  if (peak >= 0) {
    EXPECT_LT(static_cast<uint64_t>(peak), KIT_PEAK_BUDGET) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(layouts, mover_crowd_game, ::testing::ValuesIn(LAYOUTS),
                         [](const ::testing::TestParamInfo<crowd_layout>& info) { return info.param.name; });

}  // namespace
