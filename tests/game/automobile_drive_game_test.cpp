// The demo car in the demo territory, driven through "vehicle_drive" on its own wheels and
// suspension: it speeds up under full steering, turns round, and brakes to rest with every wheel on
// the ground throughout.
#include "tests/game/demo_game.h"
#include "vehicles/automobile/automobile.h"

namespace {

constexpr int64_t FRAME_US = 33333;
constexpr uint32_t FRAMES = 360;
constexpr float MILLI = 1000.0f;

enum note {
  NOTE_DRIVEN,
  NOTE_TURNED_MILLIDEGREES,
  NOTE_FEWEST_WHEELS,
  NOTE_WHEELS,
  NOTE_TOP_SPEED_MM,
  NOTE_END_SPEED_MM,
  NOTE_UP_MILLI,
};

void record() {
  const automobile_drive_report& r = automobile_drive_report_get();
  int32_t* notes = g_demo.notes;
  notes[NOTE_DRIVEN] = r.driven ? 1 : 0;
  notes[NOTE_TURNED_MILLIDEGREES] = static_cast<int32_t>(r.turned * MILLI);
  notes[NOTE_FEWEST_WHEELS] = r.fewest_touching;
  notes[NOTE_WHEELS] = r.wheel_count;
  notes[NOTE_TOP_SPEED_MM] = static_cast<int32_t>(r.top_speed * MILLI);
  notes[NOTE_END_SPEED_MM] = static_cast<int32_t>(r.speed * MILLI);
  notes[NOTE_UP_MILLI] = static_cast<int32_t>(r.up_y * MILLI);
}

class automobile_drive_game : public demo_game {};

TEST_F(automobile_drive_game, the_demo_car_turns_round_under_full_steering_and_stops_on_its_wheels) {
  frame_time_us_ = FRAME_US;
  after_run_ = record;
  const demo_result r = run("demo_drive_turn.txt", FRAMES);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_DRIVEN], 1) << "the console drove the demo car";
  EXPECT_GT(n[NOTE_TOP_SPEED_MM], 5000) << "it speeds up";
  EXPECT_GT(n[NOTE_TURNED_MILLIDEGREES], 90000) << "full steering turns it through more than 90 degrees";
  EXPECT_EQ(n[NOTE_WHEELS], 4);
  EXPECT_EQ(n[NOTE_FEWEST_WHEELS], 4) << "every wheel stays on the ground while it drives";
  EXPECT_LT(n[NOTE_END_SPEED_MM], 100) << "the brake brings it to rest";
  EXPECT_GT(n[NOTE_UP_MILLI], 990) << "on its wheels";
}

}  // namespace
