// One gameplay frame of the running demo game, recorded pass by pass: the combat passes (controls,
// weapons, explosions, cameras, turrets, items, projectiles, wind and weather, effects, tracers,
// glass) run in their fixed order around the physics step, the control context first and the
// camera's publication last.
#include <cstring>
#include <string>
#include <vector>

#include "tests/game/demo_game.h"

namespace {

constexpr uint32_t FRAMES = 12, WATCHED_FRAME = 6;

// The combat passes in the order a frame runs them.
const char* const ORDER[] = {
    "control context", "weapons",     "explosions",      "cinematic camera", "turrets before",   "items",
    "physics step",    "projectiles", "turrets after",   "camera",           "players' weapons", "player weapons",
    "items after",     "wind",        "ambient weather", "backpacks",        "effect objects",   "tracers",
    "sight blockers",  "glass",       "camera publish"};
constexpr int ORDER_COUNT = sizeof ORDER / sizeof ORDER[0];

// Notes: every pass of the frame, the first one's place in ORDER (-1: not a combat pass), then the
// combat passes it ran, by their place in ORDER.
constexpr int NOTE_PASSES = 0, NOTE_FIRST = 1, NOTE_RAN = 2, NOTE_ORDER = 3;
constexpr int RAN_MAX = DEMO_NOTES - NOTE_ORDER;

int order_index(const char* name) {
  for (int i = 0; i < ORDER_COUNT; ++i)
    if (std::strcmp(ORDER[i], name) == 0) return i;
  return -1;
}

int g_last_slot = WORLD_PASS_DESTRUCTION_AFTER_STEP;
int g_frames_begun = 0;

// A slot lower than the last begins a frame: the first such frame is recorded, the next ends it.
void watch(world_pass_slot slot, const char* name) {
  if (slot < g_last_slot && ++g_frames_begun == 2) {
    world_pass_watch_set(nullptr);
    return;
  }
  g_last_slot = slot;
  if (g_frames_begun != 1) return;
  const int index = order_index(name);
  if (g_demo.notes[NOTE_PASSES]++ == 0) g_demo.notes[NOTE_FIRST] = index;
  if (index < 0) return;
  if (g_demo.notes[NOTE_RAN] < RAN_MAX) g_demo.notes[NOTE_ORDER + g_demo.notes[NOTE_RAN]] = index;
  ++g_demo.notes[NOTE_RAN];
}

void observe(float) {
  static uint32_t frame = 0;
  if (++frame == WATCHED_FRAME) world_pass_watch_set(watch);
}

class frame_order : public demo_game {};

TEST_F(frame_order, a_gameplay_frame_runs_the_combat_passes_in_order) {
  static_assert(ORDER_COUNT <= RAN_MAX);
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_GT(r.notes[NOTE_PASSES], ORDER_COUNT) << "one whole frame was recorded";
  EXPECT_EQ(r.notes[NOTE_FIRST], 0) << "the control context runs first";
  std::vector<std::string> ran;
  for (int i = 0; i < r.notes[NOTE_RAN] && i < RAN_MAX; ++i) ran.push_back(ORDER[r.notes[NOTE_ORDER + i]]);
  EXPECT_EQ(ran, std::vector<std::string>(ORDER, ORDER + ORDER_COUNT));
}

}  // namespace
