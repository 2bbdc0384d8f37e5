// The input actions in the running game: the frame polls the devices once a frame, the player's
// input pass reads the actions at the start of gameplay, and the help lists scheme 0's bindings.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/frame.h"
#include "base/keyboard.h"
#include "camera/controls/control_actions.h"
#include "camera/player_movement.h"
#include "game/controls_wiring.h"
#include "game/game_wiring.h"
#include "tests/game/demo_game.h"

namespace {

constexpr int KEY_W = 0x11;
constexpr uint32_t FORWARD_FRAME = 40;
constexpr uint32_t WALK_FRAME = 50;
constexpr uint32_t RELEASE_FRAME = 60;

uint32_t g_frame = 0;

// Sees the frame's input record, then posts the next key as the window would.
void observer(float) {
  ++g_frame;
  const float move = stick_drive;
  if (g_frame == FORWARD_FRAME) g_demo.notes[0] = static_cast<int32_t>(std::lround(move * 1000));
  if (g_frame == FORWARD_FRAME + 1) g_demo.notes[1] = static_cast<int32_t>(std::lround(move * 1000));
  if (g_frame == WALK_FRAME + 1) g_demo.notes[2] = static_cast<int32_t>(std::lround(move * 1000));
  if (g_frame == RELEASE_FRAME + 1) g_demo.notes[3] = static_cast<int32_t>(std::lround(move * 1000));
  if (g_frame == FORWARD_FRAME) keyboard_post(KEY_W, true, 0);
  if (g_frame == WALK_FRAME) keyboard_post(PLAYER_WALK_KEY, true, 0);
  if (g_frame == RELEASE_FRAME) {
    keyboard_post(KEY_W, false, 0);
    keyboard_post(PLAYER_WALK_KEY, false, 0);
  }
  g_demo.notes[4] = frame_hooks_get().controls_update == controls_update ? 1 : 0;
}

using controls_game = demo_game;

TEST_F(controls_game, posted_keys_reach_the_player_input_through_the_frame) {
  g_frame = 0;
  demo_result r = run(nullptr, RELEASE_FRAME + 10, observer);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[4], 1);
  EXPECT_EQ(r.notes[0], 0);     // posted after the frame's update: not yet seen
  EXPECT_EQ(r.notes[1], 1000);  // the next frame: forward
  EXPECT_EQ(r.notes[2], 500);   // with the walk key: half
  EXPECT_EQ(r.notes[3], 0);     // released
}

std::vector<std::pair<std::string, std::string>> g_help;

// The controls come in the order a player needs them, under their headings, one action a line
// with one key, and no key serves two actions under one heading (cover has a key of its own).
TEST(controls_help, lists_the_keyboard_and_mouse_controls_a_player_needs_in_order) {
  g_help.clear();
  controls_help_lines([](const char* name, const char* text) { g_help.emplace_back(name, text); });
  const std::vector<std::pair<std::string, std::string>> first = {
      {"on foot", ""},
      {"  move forward, back", "W/S"},
      {"  step right, left", "D/A"},
      {"  turn", "mouse left/right"},
      {"  look up, down", "mouse up/down"},
      {"  walk", "Z (held: half speed)"},
      {"  sprint", "L Shift (held)"},
      {"  jump", "Spacebar"},
      {"  crouch", "C"},
      {"  use, get in a vehicle", "E"},
      {"  take cover", "X (by a wall or a car)"},
      {"  fire", "mouse left"},
  };
  ASSERT_GE(g_help.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(g_help[i], first[i]) << i;
  std::map<std::string, std::string> keys_of_heading;  // key -> the row that has it
  std::string heading;
  std::map<std::string, std::string> by_name;
  for (const auto& [name, text] : g_help) {
    by_name[name] = text;
    if (text.empty()) {
      heading = name;
      keys_of_heading.clear();
      continue;
    }
    if (name == "  on a pad") continue;
    EXPECT_EQ(text.find(", "), std::string::npos) << name << ": one key, " << text;
    const std::string key = text.substr(0, text.find(" ("));
    EXPECT_EQ(keys_of_heading.count(key), 0u)
        << heading << ": " << key << " for " << name << " and " << keys_of_heading[key];
    keys_of_heading[key] = name;
  }
  // The car: E leaves it, W and S drive and brake, A and D steer.
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{{"in a vehicle", ""},
                                                                                   {"  get out", "E"},
                                                                                   {"  accelerate", "W"},
                                                                                   {"  brake, reverse", "S"},
                                                                                   {"  handbrake", "Spacebar"},
                                                                                   {"  steer right, left", "D/A"}})
    EXPECT_EQ(by_name[name], text) << name;
  // Bindings of parts of the game not built yet are listed apart, after the ones that work.
  std::map<std::string, std::string> other;
  static std::map<std::string, std::string>* collect = nullptr;
  collect = &other;
  controls_help_other_lines([](const char* name, const char* text) { (*collect)[name] = text; });
  for (const char* name : {"scoreboard", "spec_next", "vote_yes"}) EXPECT_EQ(other.count(name), 1u) << name;
  for (const char* name : {"sprint", "cover", "of_action", "veh_action", "move", "veh_steer", "sat_fire"})
    EXPECT_EQ(other.count(name), 0u) << name;
}

}  // namespace
