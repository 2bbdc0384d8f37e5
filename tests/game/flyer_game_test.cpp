// The demo flyer in the demo territory: it starts its engine 20 m above the building site and holds
// there, and "demo_flyer.txt" flies it across the site to a point and back under "flyer_goto".
#include "tests/game/demo_game.h"
#include "vehicles/flyer/flyer.h"

namespace {

constexpr int64_t FLYER_FRAME_US = 33333;
// The notes are whole numbers, so lengths are kept in thousandths: 1.5 m is stored as 1500, and
// the tolerances below use the same scale.
constexpr float FLYER_MILLI = 1000.0f;

// Indexes into the shared notes array: the recorder writes by them and the tests read the result
// back by them.
enum flyer_note {
  FLYER_NOTE_SEEN,
  FLYER_NOTE_ENGINE,
  FLYER_NOTE_START_X,
  FLYER_NOTE_START_Y,
  FLYER_NOTE_START_Z,
  FLYER_NOTE_LAST_X,
  FLYER_NOTE_LAST_Y,
  FLYER_NOTE_LAST_Z,
  FLYER_NOTE_FAR_X,
  FLYER_NOTE_FAR_Z,
  FLYER_NOTE_LOWEST_UP,
};

// The cast cuts toward zero, so 0.9509 becomes 950 and fails a check for more than 950.
int32_t flyer_milli(float v) { return static_cast<int32_t>(v * FLYER_MILLI); }

void record_flyer() {
  const flyer_flight_report& r = flyer_flight_report_get();
  int32_t* n = g_demo.notes;
  n[FLYER_NOTE_SEEN] = r.seen ? 1 : 0;
  n[FLYER_NOTE_ENGINE] = r.engine_running ? 1 : 0;
  n[FLYER_NOTE_START_X] = flyer_milli(r.start.x);
  n[FLYER_NOTE_START_Y] = flyer_milli(r.start.y);
  n[FLYER_NOTE_START_Z] = flyer_milli(r.start.z);
  n[FLYER_NOTE_LAST_X] = flyer_milli(r.last.x);
  n[FLYER_NOTE_LAST_Y] = flyer_milli(r.last.y);
  n[FLYER_NOTE_LAST_Z] = flyer_milli(r.last.z);
  n[FLYER_NOTE_FAR_X] = flyer_milli(r.farthest_point.x);
  n[FLYER_NOTE_FAR_Z] = flyer_milli(r.farthest_point.z);
  n[FLYER_NOTE_LOWEST_UP] = flyer_milli(r.lowest_up_y);
}

class flyer_game : public demo_game {
 protected:
  // The hook must be set before the test body calls run, or the notes would never be filled from
  // the flight report.
  void SetUp() override {
    frame_time_us_ = FLYER_FRAME_US;
    after_run_ = record_flyer;
  }
};

TEST_F(flyer_game, the_demo_flyer_hovers_above_the_building_site) {
  // No script is given; 150 frames of 33333 us are about five seconds of hovering.
  const demo_result r = run(nullptr, 150);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[FLYER_NOTE_SEEN], 1) << "the demo flyer streamed in";
  EXPECT_EQ(n[FLYER_NOTE_ENGINE], 1) << "high above the ground its engine runs";
  // It holds its place within its idle drift and the wind's gusts.
  EXPECT_NEAR(n[FLYER_NOTE_LAST_X], n[FLYER_NOTE_START_X], 2000);
  EXPECT_NEAR(n[FLYER_NOTE_LAST_Z], n[FLYER_NOTE_START_Z], 2000);
  EXPECT_NEAR(n[FLYER_NOTE_LAST_Y], n[FLYER_NOTE_START_Y], 2000) << "it holds its height";
  EXPECT_GT(n[FLYER_NOTE_LOWEST_UP], 950) << "level";
}

TEST_F(flyer_game, the_console_script_flies_it_across_the_site_and_back) {
  // 520 frames give the script about 17.3 seconds for both legs.
  const demo_result r = run("demo_flyer.txt", 520);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[FLYER_NOTE_SEEN], 1);
  // The far point lies 25 m in x and 30 m in z from the end point, well beyond both tolerances, so
  // hovering near the end point cannot pass.
  EXPECT_NEAR(n[FLYER_NOTE_FAR_X], 45000, 4000) << "it reached the far point";
  EXPECT_NEAR(n[FLYER_NOTE_FAR_Z], -60000, 4000);
  EXPECT_NEAR(n[FLYER_NOTE_LAST_X], 70000, 1500) << "and came back";
  EXPECT_NEAR(n[FLYER_NOTE_LAST_Z], -90000, 1500);
  EXPECT_GT(n[FLYER_NOTE_LOWEST_UP], 800) << "leaning into its flight, never tipping over";
  EXPECT_EQ(n[FLYER_NOTE_ENGINE], 1);
}

}  // namespace
