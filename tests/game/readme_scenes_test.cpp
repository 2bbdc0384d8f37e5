// The demo scenes of README.md as a player runs them: every row of its scene table is run here
// exactly as the README says (the built game, the row's switches and scripts, the built data,
// headless with the README's frame time and the row's frame count, nothing left out and nothing
// set up in the process), twice at once, and must print the same lines both times and the
// figures its row promises.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/base/run_program.h"
#include "tests/base/scratch_dir.h"

namespace {

// One row of the README's scene table: the picture's name keys it.
struct readme_scene {
  std::string name;
  std::vector<std::string> args;  // after the game's name
  int frames = 0;
};

// A figure the exit lines must show: the number that follows `words` (or precedes them, with
// `before`) compared with `value`.
struct scene_figure {
  const char* words;
  bool before;
  const char* op;  // "==", "!=", ">=", "<="
  double value;
  const char* why;
};

struct scene_promise {
  const char* name;
  std::vector<scene_figure> figures;
};

constexpr bool BEFORE = true, AFTER = false;

// What each row's "what a player sees" comes to in the exit lines.
const std::vector<scene_promise>& promises() {
  static const std::vector<scene_promise> table = {
      {"start",
       {{"population: pedestrians ", AFTER, ">=", 1, "the streets fill with pedestrians"},
        {"; cars ", AFTER, ">=", 1, "and cars"},
        {" rounds fired by them", BEFORE, "==", 0, "and nobody fires at the player who does nothing"},
        {"walked ", AFTER, "<=", 0.5, "the player stands where he starts"}}},
      {"walk", {{"walked ", AFTER, ">=", 20, "the player walks and runs about 30 m"}}},
      {"explosion",
       {{"building tower: 42 pieces = ", AFTER, "<=", 20, "the tower's upper levels come down"},
        {" pieces broken off", BEFORE, ">=", 10, "in pieces"}}},
      {"shot",
       {{" projectiles created", BEFORE, ">=", 2, "two rockets leave the launcher"},
        {" detonated; effect", BEFORE, ">=", 2, "and go off"},
        {"building tower: 42 pieces = ", AFTER, "<=", 20, "the first brings the tower's top down"}}},
      {"drive",
       {{"the driven car ", AFTER, ">=", 20, "the player drives the car"},
        {"the driven car ", AFTER, "<=", 200, "a short drive"},
        {"the local player's vehicle ", AFTER, "==", -1, "and is back on foot at the end"}}},
      {"walker",
       {{"the local player's vehicle ", AFTER, "!=", -1, "the player pilots the walker"},
        {"walked ", AFTER, ">=", 10, "which walks across the site"}}},
      {"flyer", {{"farthest ", AFTER, ">=", 20, "the flyer flies across the site"}}},
      {"wreck", {{" exploded, ", BEFORE, "==", 1, "the car burns and explodes"}}},
      {"bomb_tags",
       {{"bomb tags: ", AFTER, "==", 3, "the player finds the three tags"},
        {" cars armed", BEFORE, "==", 1, "and the car takes the bomb"}}},
      {"areas",
       {{"restricted areas: entered ", AFTER, ">=", 1, "the player walks into the tower's area"},
        {" times, left ", AFTER, ">=", 1, "and out again"}}},
      {"house_soldiers", {{" in cover at exit", BEFORE, "==", 3, "the three soldiers end in cover"}}},
      {"combat",
       {{" bursts started by NPCs", BEFORE, ">=", 4, "the soldiers fire bursts"},
        {" grenades thrown", BEFORE, "==", 1, "one grenade after the running player"},
        {" civilians fled", BEFORE, ">=", 4, "the civilians flee"}}},
      {"world",
       {{"highest level ", AFTER, ">=", 2, "the tower's fall raises the alert to orange"},
        {"orange ", AFTER, ">=", 1, "and a wave comes"},
        {" searches started", BEFORE, ">=", 1, "the soldiers who lose him start a search"},
        {" points searched", BEFORE, ">=", 1, "and look round at the places he may be"}}},
      {"satellite", {{"camera mode ", AFTER, "==", 12, "the orbital view"}}},
  };
  return table;
}

std::string readme_text() {
  std::ifstream in(source_folder() + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The table rows of the README's "Demo scenes" section: "| `scripts/run ARGS` | FRAMES | ... |
// ![...](docs/pictures/NAME.png) |".
std::vector<readme_scene> readme_scenes(const std::string& text) {
  std::vector<readme_scene> scenes;
  const size_t section = text.find("\n## Demo scenes");
  if (section == std::string::npos) return scenes;
  const size_t end = text.find("\n## ", section + 1);
  std::istringstream lines(text.substr(section, end == std::string::npos ? std::string::npos : end - section));
  for (std::string line; std::getline(lines, line);) {
    const std::string head = "| `scripts/run";
    if (line.compare(0, head.size(), head) != 0) continue;
    readme_scene scene;
    const size_t tick = line.find('`', head.size());
    std::istringstream words(line.substr(head.size(), tick - head.size()));
    for (std::string word; words >> word;) scene.args.push_back(word);
    const size_t bar = line.find('|', tick);
    scene.frames = std::atoi(line.c_str() + bar + 1);
    const size_t picture = line.find("(docs/pictures/");
    const size_t dot = line.find(".png)", picture);
    if (picture != std::string::npos && dot != std::string::npos)
      scene.name = line.substr(picture + 15, dot - picture - 15);
    scenes.push_back(scene);
  }
  return scenes;
}

const readme_scene* find_scene(const std::vector<readme_scene>& scenes, const std::string& name) {
  for (const readme_scene& s : scenes) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// The number next to the first `words` of `out`; nan when the words are not there.
double figure_of(const std::string& out, const scene_figure& f) {
  const size_t at = out.find(f.words);
  if (at == std::string::npos) return std::nan("");
  if (!f.before) return std::strtod(out.c_str() + at + std::string(f.words).size(), nullptr);
  size_t start = at;
  while (start > 0 && out[start - 1] != ' ' && out[start - 1] != '\n') --start;
  return std::strtod(out.c_str() + start, nullptr);
}

bool holds(double got, const scene_figure& f) {
  const std::string op = f.op;
  if (op == "==") return got == f.value;
  if (op == "!=") return got == got && got != f.value;
  if (op == ">=") return got >= f.value;
  return got <= f.value;
}

// The game run as the README's headless line says: only its three variables and a user folder of
// its own; nothing the player's shell might carry changes the run.
program_result run_as_the_readme_says(const readme_scene& scene, const scratch_dir& home) {
  std::vector<std::string> args = {"timeout", "600", game_program()};
  args.insert(args.end(), scene.args.begin(), scene.args.end());
  return run_program(args, {"DISPLAY", "WAYLAND_DISPLAY", "ZVK_DATA", "ZVK_AMBIENT", "ZVK_WINDOW", "ZVK_CAPTURE",
                            "ZVK_DEMO_CAMERA", "ZVK_VIDEO=null", "ZVK_FRAME_TIME=0.0333",
                            "ZVK_QUIT_AFTER_FRAMES=" + std::to_string(scene.frames), "ZVK_HOME=" + home.path});
}

TEST(readme_scenes, the_readme_table_holds_exactly_the_scenes_checked_here) {
  const std::vector<readme_scene> scenes = readme_scenes(readme_text());
  std::set<std::string> listed, checked;
  for (const readme_scene& s : scenes) {
    EXPECT_FALSE(s.name.empty()) << "a row without its picture";
    EXPECT_GT(s.frames, 0) << s.name;
    EXPECT_TRUE(listed.insert(s.name).second) << s.name << " twice";
  }
  for (const scene_promise& p : promises()) checked.insert(p.name);
  EXPECT_EQ(listed, checked);
}

class readme_scene_run : public ::testing::TestWithParam<const char*> {};

TEST_P(readme_scene_run, runs_as_the_readme_says_twice_alike_with_its_figures) {
  const std::vector<readme_scene> scenes = readme_scenes(readme_text());
  const readme_scene* scene = find_scene(scenes, GetParam());
  ASSERT_NE(scene, nullptr) << GetParam() << " is not in the README's scene table";
  program_result runs[2];
  scratch_dir homes[2];
  std::thread second([&] { runs[1] = run_as_the_readme_says(*scene, homes[1]); });
  runs[0] = run_as_the_readme_says(*scene, homes[0]);
  second.join();
  for (const program_result& r : runs) ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(runs[0].out, runs[1].out);
  const std::string& out = runs[0].out;
  EXPECT_NE(out.find("zvk: " + std::to_string(scene->frames) + " frames run"), std::string::npos) << out;
  for (const scene_promise& p : promises()) {
    if (p.name != scene->name) continue;
    for (const scene_figure& f : p.figures) {
      const double got = figure_of(out, f);
      EXPECT_TRUE(holds(got, f)) << f.why << ": \"" << f.words << "\" " << got << " not " << f.op << " " << f.value
                                 << "\n"
                                 << out;
    }
  }
}

std::vector<const char*> promised_names() {
  std::vector<const char*> names;
  for (const scene_promise& p : promises()) names.push_back(p.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(readme, readme_scene_run, ::testing::ValuesIn(promised_names()),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
