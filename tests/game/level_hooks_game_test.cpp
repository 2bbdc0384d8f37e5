// The gameplay hub's level and game steps in the running demo game: the game starts, the world
// loads before the level's objects exist, play starts once the player stands in it, and leaving
// runs the world-left and level-end steps before the game ends; each once, in that order, and once
// more for a level that a checkpoint starts again.
#include <string>

#include "app/gameplay_tables.h"
#include "base/console.h"
#include "tests/game/demo_game.h"
#include "world/object.h"
#include "world/world.h"

namespace {

// Notes: 0 the count of steps, then one letter per step; the world's object count at the world
// load and whether the local player existed when play started.
constexpr int HUB_NOTE_COUNT = 0, HUB_NOTE_FIRST = 1, HUB_NOTE_STEPS_MAX = 24, HUB_NOTE_OBJECTS_AT_LOAD = 28,
              HUB_NOTE_PLAYER_AT_START = 29;

// The hooks stay in the hub for the rest of the process: they note only during this test's runs.
bool g_recording = false;

void note_step(char step) {
  if (!g_recording) return;
  int32_t& count = g_demo.notes[HUB_NOTE_COUNT];
  if (count < HUB_NOTE_STEPS_MAX) g_demo.notes[HUB_NOTE_FIRST + count++] = step;
}

bool on_game_start(int) { return note_step('G'), true; }
bool on_world_load(int) {
  if (g_recording) g_demo.notes[HUB_NOTE_OBJECTS_AT_LOAD] = world_main().object_count;
  return note_step('W'), true;
}
bool on_level_start(int) {
  if (g_recording) g_demo.notes[HUB_NOTE_PLAYER_AT_START] = local_player_handle() != OBJECT_HANDLE_NONE;
  return note_step('S'), true;
}
bool on_world_left(int) { return note_step('w'), true; }
bool on_level_end(int) { return note_step('e'), true; }
bool on_game_end(int) { return note_step('g'), true; }

std::string hub_steps(const demo_result& r) {
  std::string out;
  for (int i = 0; i < r.notes[HUB_NOTE_COUNT]; ++i) out += static_cast<char>(r.notes[HUB_NOTE_FIRST + i]);
  return out;
}

class level_hooks : public demo_game {
 protected:
  static void SetUpTestSuite() {
    gameplay_hook_add(GAMEPLAY_HOOK_GAME_START, "test", on_game_start);
    gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "test", on_world_load);
    gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_START, "test", on_level_start);
    gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LEFT, "test", on_world_left);
    gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_END, "test", on_level_end);
    gameplay_hook_add(GAMEPLAY_HOOK_GAME_END, "test", on_game_end);
  }
};

void checkpoint_at_frame_20(float) {
  static uint32_t frame = 0;
  if (++frame == 20) console_execute("checkpoint");
}

TEST_F(level_hooks, each_step_runs_once_in_the_order_of_the_game) {
  const struct {
    world_pass_fn pass;
    const char* expected;
  } cases[] = {
      {nullptr, "GWSweg"}, {checkpoint_at_frame_20, "GWSweWSweg"},  // the checkpoint's reload is a level of its own
  };
  g_recording = true;
  for (const auto& c : cases) {
    const demo_result r = run(nullptr, 60, c.pass);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(hub_steps(r), c.expected);
    EXPECT_EQ(r.notes[HUB_NOTE_OBJECTS_AT_LOAD], 0) << "the world loads before the level's objects";
    EXPECT_EQ(r.notes[HUB_NOTE_PLAYER_AT_START], 1) << "play starts with the player in the world";
  }
  g_recording = false;
}

}  // namespace
