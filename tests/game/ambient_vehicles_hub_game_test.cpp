// The ambient drivers on the gameplay hub of the running demo: at level start the road spawn point
// refresh, the director's reset and the army events' reset in that order; each frame the
// director's tick and then the army events' update as the last two frame hooks; the reset armed
// the first scene's timer.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/civilian/amb_viz_events.h"
#include "ai/civilian/ambient_vehicle_director.h"
#include "app/gameplay_tables.h"
#include "game/ambient_vehicles_wiring.h"
#include "tests/game/demo_game.h"

namespace {

constexpr uint32_t FRAMES = 20;
constexpr int NOTE_LEVEL_START_AT = 0, NOTE_LEVEL_START_COUNT = 1, NOTE_FRAME_AT = 2, NOTE_FRAME_COUNT = 3,
              NOTE_ARMED = 4, NOTE_NAMES = 5, NOTE_POINTS_START_AT = 6, NOTE_ARMY_START_AT = 7, NOTE_ARMY_FRAME_AT = 8,
              NOTE_ARMY_POLL = 9;

int index_of(gameplay_hook_kind kind, const char* name = AMBIENT_VEHICLES_HOOK_NAME) {
  const gameplay_hook_list& list = gameplay_hooks(kind);
  int at = -1;
  for (int i = 0; i < list.count; ++i)
    if (std::strcmp(list.hooks[i].name, name) == 0) at = i;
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
  n[NOTE_POINTS_START_AT] = index_of(GAMEPLAY_HOOK_LEVEL_START, ROAD_SPAWN_POINTS_HOOK_NAME);
  n[NOTE_ARMY_START_AT] = index_of(GAMEPLAY_HOOK_LEVEL_START, AMBIENT_ARMY_EVENTS_HOOK_NAME);
  n[NOTE_ARMY_FRAME_AT] = index_of(GAMEPLAY_HOOK_FRAME, AMBIENT_ARMY_EVENTS_HOOK_NAME);
  // The army events' first poll is 20 s after level start: the first frames are well before it.
  n[NOTE_ARMY_POLL] = timestamp_time_left(amb_viz_event_get().poll_timer) > 19000 ? 1 : 0;
  // The level-start hooks before the director's ("spawn types" among them) ran first.
  const gameplay_hook_list& start = gameplay_hooks(GAMEPLAY_HOOK_LEVEL_START);
  for (int i = 0; i < start.count && i < n[NOTE_LEVEL_START_AT]; ++i)
    n[NOTE_NAMES] += std::strcmp(start.hooks[i].name, "spawn types") == 0;
}

class ambient_vehicles_hub : public demo_game {};

TEST_F(ambient_vehicles_hub, the_ambient_drivers_reset_at_level_start_and_run_after_the_hubs_other_frame_hooks) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_GE(r.notes[NOTE_POINTS_START_AT], 0);
  EXPECT_EQ(r.notes[NOTE_LEVEL_START_AT], r.notes[NOTE_POINTS_START_AT] + 1);
  EXPECT_EQ(r.notes[NOTE_ARMY_START_AT], r.notes[NOTE_LEVEL_START_AT] + 1);
  EXPECT_EQ(r.notes[NOTE_NAMES], 1);
  EXPECT_EQ(r.notes[NOTE_FRAME_AT], r.notes[NOTE_FRAME_COUNT] - 2);
  EXPECT_EQ(r.notes[NOTE_ARMY_FRAME_AT], r.notes[NOTE_FRAME_COUNT] - 1);
  EXPECT_EQ(r.notes[NOTE_ARMED], 1);
  EXPECT_EQ(r.notes[NOTE_ARMY_POLL], 1);
}

}  // namespace
