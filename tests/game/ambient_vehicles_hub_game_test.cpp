// The ambient vehicle director on the gameplay hub of the running demo: its reset is a level-start
// hook, its tick the last of the hub's frame hooks, and the reset armed the first scene's timer.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/civilian/ambient_vehicle_director.h"
#include "app/gameplay_tables.h"
#include "game/ambient_vehicles_wiring.h"
#include "tests/game/demo_game.h"

namespace {

constexpr uint32_t FRAMES = 20;
constexpr int NOTE_LEVEL_START_AT = 0, NOTE_LEVEL_START_COUNT = 1, NOTE_FRAME_AT = 2, NOTE_FRAME_COUNT = 3,
              NOTE_ARMED = 4, NOTE_NAMES = 5;

int index_of(gameplay_hook_kind kind) {
  const gameplay_hook_list& list = gameplay_hooks(kind);
  int at = -1;
  for (int i = 0; i < list.count; ++i)
    if (std::strcmp(list.hooks[i].name, AMBIENT_VEHICLES_HOOK_NAME) == 0) at = i;
  return at;
}

void observe(float) {
  static bool noted = false;
  if (noted) return;
  noted = true;
  int32_t* n = g_demo.notes;
  n[NOTE_LEVEL_START_AT] = index_of(GAMEPLAY_HOOK_LEVEL_START);
  n[NOTE_LEVEL_START_COUNT] = gameplay_hooks(GAMEPLAY_HOOK_LEVEL_START).count;
  n[NOTE_FRAME_AT] = index_of(GAMEPLAY_HOOK_FRAME);
  n[NOTE_FRAME_COUNT] = gameplay_hooks(GAMEPLAY_HOOK_FRAME).count;
  n[NOTE_ARMED] = timestamp_valid(ambient_vehicle_director().next_event_timer) ? 1 : 0;
  // The level-start hooks before the director's ("spawn types" among them) ran first.
  const gameplay_hook_list& start = gameplay_hooks(GAMEPLAY_HOOK_LEVEL_START);
  for (int i = 0; i < start.count && i < n[NOTE_LEVEL_START_AT]; ++i)
    n[NOTE_NAMES] += std::strcmp(start.hooks[i].name, "spawn types") == 0;
}

class ambient_vehicles_hub : public demo_game {};

TEST_F(ambient_vehicles_hub, the_director_resets_at_level_start_and_ticks_after_the_hubs_other_frame_hooks) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_GE(r.notes[NOTE_LEVEL_START_AT], 0);
  EXPECT_EQ(r.notes[NOTE_NAMES], 1);
  EXPECT_EQ(r.notes[NOTE_FRAME_AT], r.notes[NOTE_FRAME_COUNT] - 1);
  EXPECT_EQ(r.notes[NOTE_ARMED], 1);
}

}  // namespace
