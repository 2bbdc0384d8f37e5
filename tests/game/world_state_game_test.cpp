// The alert in the running demo: the charge that brings down the VIZ tower is counted by the
// building pass within 250 ms of the damage, the alert is yellow by the next tick after it, each
// level change raises its script event once, and two runs agree frame for frame.
#include <gtest/gtest.h>

#include "ai/campaign/alert_events.h"
#include "ai/campaign/alert_level.h"
#include "ai/campaign/campaign_services.h"
#include "tests/game/demo_game.h"
#include "world/script_event_ids.h"

namespace world_state_game_cases {
namespace {

constexpr uint32_t FRAMES = 600;
constexpr int64_t FRAME_US = 33333;
constexpr int NOTE_DAMAGED = 0, NOTE_COUNTED = 1, NOTE_YELLOW = 2, NOTE_CHANGES = 3, NOTE_EVENTS = 4, NOTE_LEVEL = 5,
              NOTE_REGISTERED = 6;

// The tower's record: the one building of high importance.
const alert_event* tower_record() {
  for (int i = 0; i < ALERT_STRUCTURES_MAX; ++i) {
    const alert_event* e = alert_structure_at(i);
    if (e && e->importance == 3) return e;
  }
  return nullptr;
}

void first_frame(int note, uint32_t frame, bool now) {
  if (now && g_demo.notes[note] == 0) g_demo.notes[note] = static_cast<int32_t>(frame);
}

void watch_alert(float) {
  static uint32_t frame = 0;
  static int last_level = 0;
  ++frame;
  const alert_event* tower = tower_record();
  if (tower) g_demo.notes[NOTE_REGISTERED] = 1;
  first_frame(NOTE_DAMAGED, frame, tower && tower->now_fraction > 0.0f);
  first_frame(NOTE_COUNTED, frame, tower && tower->counted_fraction > 0.0f);
  first_frame(NOTE_YELLOW, frame, alert_level_get() >= 1);
  if (alert_level_get() != last_level) ++g_demo.notes[NOTE_CHANGES];
  last_level = alert_level_get();
  g_demo.notes[NOTE_EVENTS] = campaign_notices_get().events_by_id[SCRIPT_EVENT_ALERT_LEVEL_CHANGED];
  g_demo.notes[NOTE_LEVEL] = alert_level_get();
}

class world_state_game : public demo_game {
 protected:
  world_state_game() { frame_time_us_ = FRAME_US; }
};

TEST_F(world_state_game, the_towers_fall_raises_the_alert_to_yellow_the_same_way_every_run) {
  const demo_result first = run("demo_explosion.txt", FRAMES, watch_alert);
  ASSERT_EQ(first.exit_code, 0);
  ASSERT_EQ(first.notes[NOTE_REGISTERED], 1) << "the tower has its alert record";
  ASSERT_GT(first.notes[NOTE_DAMAGED], 0) << "the charge damaged the tower";
  ASSERT_GT(first.notes[NOTE_COUNTED], 0) << "the building pass counted it";
  const int64_t pass_frames = (ALERT_STRUCTURE_PASS_MS * 1000 + FRAME_US - 1) / FRAME_US;
  EXPECT_LE(first.notes[NOTE_COUNTED] - first.notes[NOTE_DAMAGED], pass_frames);
  ASSERT_GT(first.notes[NOTE_YELLOW], 0) << "the alert rose";
  const int64_t tick_frames = (ALERT_TICK_MS * 1000 + FRAME_US - 1) / FRAME_US;
  EXPECT_GE(first.notes[NOTE_YELLOW], first.notes[NOTE_COUNTED]);
  EXPECT_LE(first.notes[NOTE_YELLOW] - first.notes[NOTE_COUNTED], tick_frames);
  EXPECT_EQ(first.notes[NOTE_EVENTS], first.notes[NOTE_CHANGES]) << "one script event per change";
  EXPECT_GE(first.notes[NOTE_LEVEL], 1);

  const demo_result second = run("demo_explosion.txt", FRAMES, watch_alert);
  ASSERT_EQ(second.exit_code, 0);
  for (int note : {NOTE_DAMAGED, NOTE_COUNTED, NOTE_YELLOW, NOTE_CHANGES, NOTE_EVENTS, NOTE_LEVEL})
    EXPECT_EQ(second.notes[note], first.notes[note]) << "note " << note;
}

}  // namespace
}  // namespace world_state_game_cases
