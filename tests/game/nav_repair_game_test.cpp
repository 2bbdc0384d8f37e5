// The navigation repair in the running demo: the charge at the VIZ tower's foot breaks pieces off
// it, each leaves a destroyed volume that is queued for repair, every queued volume is looked at
// three times (about 3, 9 and 27 s after it was queued) and then leaves the queue, all within the
// forty seconds after the charge; at the level's end the queue and the volume pool are back at
// their start counts.
#include <gtest/gtest.h>

#include "ai/nav_repair_queue.h"
#include "destruction/destroyed_volumes.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"

namespace nav_repair_game_cases {
namespace {

constexpr uint32_t FRAMES = 1200;  // 40 s
constexpr int64_t FRAME_US = 33333;
constexpr int NOTE_FIRST_QUEUED = 0, NOTE_LAST_QUEUED = 1, NOTE_EMPTIED = 2, NOTE_PEAK_QUEUE = 3, NOTE_PEAK_VOLUMES = 4,
              NOTE_QUEUE_AT_EXIT = 5, NOTE_VOLUMES_AT_EXIT = 6, NOTE_FRAMES = 7;

int g_start_queue = 0, g_start_volumes = 0;

void take_start() {
  g_start_queue = nav_repair_queue_count();
  g_start_volumes = destroyed_volume_count();
}
void take_exit() {
  g_demo.notes[NOTE_QUEUE_AT_EXIT] = nav_repair_queue_count() - g_start_queue;
  g_demo.notes[NOTE_VOLUMES_AT_EXIT] = destroyed_volume_count() - g_start_volumes;
}

void watch_repair(float) {
  static uint32_t frame = 0;
  static int last_volumes = 0;
  ++frame;
  // Only the charge breaks anything: the guard's rounds at the player would leave volumes of their own.
  if (frame == 1) demo_guards_at_peace();
  int32_t* notes = g_demo.notes;
  const int queued = nav_repair_queue_count(), volumes = destroyed_volume_count();
  if (queued > 0 && notes[NOTE_FIRST_QUEUED] == 0) notes[NOTE_FIRST_QUEUED] = static_cast<int32_t>(frame);
  // A new volume is queued the frame it is made.
  if (volumes > last_volumes) notes[NOTE_LAST_QUEUED] = static_cast<int32_t>(frame);
  last_volumes = volumes;
  if (notes[NOTE_FIRST_QUEUED] > 0 && queued == 0 && notes[NOTE_EMPTIED] == 0)
    notes[NOTE_EMPTIED] = static_cast<int32_t>(frame);
  if (queued > 0) notes[NOTE_EMPTIED] = 0;
  if (queued > notes[NOTE_PEAK_QUEUE]) notes[NOTE_PEAK_QUEUE] = queued;
  if (volumes > notes[NOTE_PEAK_VOLUMES]) notes[NOTE_PEAK_VOLUMES] = volumes;
  notes[NOTE_FRAMES] = static_cast<int32_t>(frame);
}

class nav_repair_game : public demo_game {
 protected:
  nav_repair_game() { frame_time_us_ = FRAME_US; }
};

TEST_F(nav_repair_game, the_towers_lost_pieces_are_repaired_three_times_and_leave_the_queue) {
  before_run_ = take_start;
  after_run_ = take_exit;
  const demo_result r = run("demo_explosion.txt", FRAMES, watch_repair);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* notes = r.notes;
  ASSERT_GT(notes[NOTE_FIRST_QUEUED], 0) << "the charge left destroyed volumes in the queue";
  EXPECT_GT(notes[NOTE_PEAK_VOLUMES], 0);
  EXPECT_LE(notes[NOTE_PEAK_QUEUE], NAV_REPAIR_QUEUE_CAPACITY);
  // The last volume queued leaves after its third look, 27 s after it was queued (and a frame or
  // two for the two-a-frame limit), and not before.
  ASSERT_GT(notes[NOTE_EMPTIED], 0) << "the queue emptied within the run (frames " << notes[NOTE_FRAMES] << ")";
  const int64_t third = NAV_REPAIR_THIRD_MS * 1000 / FRAME_US;
  EXPECT_GE(notes[NOTE_EMPTIED] - notes[NOTE_LAST_QUEUED], third);
  EXPECT_LE(notes[NOTE_EMPTIED] - notes[NOTE_LAST_QUEUED], third + notes[NOTE_PEAK_QUEUE] / NAV_REPAIR_PER_FRAME + 2);
  EXPECT_EQ(notes[NOTE_QUEUE_AT_EXIT], 0);
  EXPECT_EQ(notes[NOTE_VOLUMES_AT_EXIT], 0);
}

}  // namespace
}  // namespace nav_repair_game_cases
