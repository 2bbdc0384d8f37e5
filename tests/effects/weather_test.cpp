// The wind under a driven clock: its 20-second periods inside the zone's limits, the targets and the
// approach, and the range table of "weather.xtbl".
#include "effects/weather.h"

#include <gtest/gtest.h>

#include <string>

#include "base/clock.h"
#include "base/console.h"
#include "base/message.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "effects/ambient_weather.h"
#include "effects/wind_debug.h"
#include "render/scene/render_callbacks.h"

namespace {

// The wind asks for its zone and player through plain functions, which can't carry state, so the
// tests steer them with these globals. SetUp puts the starting values back before each test.
float g_zone_min = 75.0f;
float g_zone_max = 85.0f;
bool g_has_player = true;

// The player stands at the origin. A false return means there is no player, whatever was written
// to the position.
bool test_player(vector3* out) {
  *out = {};
  return g_has_player;
}

// The position is ignored: the same limits hold everywhere.
bool test_zone(const vector3&, float* low, float* high) {
  *low = g_zone_min;
  *high = g_zone_max;
  return true;
}

class wind_test : public ::testing::Test {
 protected:
  void SetUp() override {
    game_clock_reset();
    // Period targets are drawn at random; a fixed seed makes each test see the same draws on each
    // run.
    random_seed(7);
    wind_reset();
    g_has_player = true;
    g_zone_min = 75.0f;
    g_zone_max = 85.0f;
    wind_sources_set({test_player, test_zone});
  }
  void TearDown() override {
    // The sources go back first, so nothing after this test calls its functions.
    wind_sources_reset();
    wind_reset();
    dust_settings_reset();
  }
  static void frame(float seconds) {
    // The clock counts whole microseconds, so 0.1 s becomes 100000. It moves before the update
    // because the wind's period timer runs on it; frame(0) updates without any time passing.
    const auto us = static_cast<int64_t>(seconds * 1e6f);
    game_clock_advance(us, us);
    wind_update(seconds);
  }
};

TEST_F(wind_test, a_period_target_lies_within_the_zone_and_forty_mph_of_the_speed) {
  // The bounds are the zone's 75 to 85 cut by the speed plus or minus 40. From 150 the zone is out
  // of reach, so the lowest target is 150 - 40 = 110; from 20 the highest is 20 + 40 = 60.
  struct period_case {
    float speed;
    float low, high;
  };
  const period_case cases[] = {
      {80.0f, 75.0f, 85.0f},     // inside the limits: both ways
      {150.0f, 110.0f, 150.0f},  // far above: down by at most 40, never up
      {20.0f, 20.0f, 60.0f},     // far below: up by at most 40
  };
  for (const period_case& c : cases) {
    // One draw could fall inside the bounds by chance, so each speed is tried fifty times.
    for (int draw = 0; draw < 50; ++draw) {
      // The reset leaves no period running, so the next frame starts one and draws afresh.
      wind_reset();
      wind_state& w = wind_record();
      w.wind_active = 1;
      // Speed and target are equal, so the approach has no gap to close and the period's base must
      // be exactly this speed.
      w.wind_speed = w.wind_target_speed = c.speed;
      frame(0.0f);
      EXPECT_GE(w.wind_period_target, c.low - 1e-3f) << c.speed;
      EXPECT_LE(w.wind_period_target, c.high + 1e-3f) << c.speed;
      EXPECT_FLOAT_EQ(w.wind_period_base, c.speed);
    }
  }
}

TEST_F(wind_test, the_target_ramps_to_the_period_target_in_ten_seconds_and_a_new_period_follows) {
  wind_level_start();
  wind_state& w = wind_record();
  // The level starts at 80, the middle of the zone's 75 to 85.
  EXPECT_FLOAT_EQ(w.wind_speed, 80.0f);
  EXPECT_FLOAT_EQ(w.wind_target_direction, 90.0f);
  frame(0.0f);  // the period starts
  const float base = w.wind_period_base;
  const float target = w.wind_period_target;
  // 50 frames of 0.1 s are half of the ten-second ramp, so the target should be halfway from base
  // to period target. The next 60 bring the total to 11 s and the last 100 to 21 s, one second
  // into the second period.
  for (int i = 0; i < 50; ++i) frame(0.1f);  // 5 s in
  EXPECT_NEAR(w.wind_target_speed, base + 0.5f * (target - base), 0.05f);
  for (int i = 0; i < 60; ++i) frame(0.1f);  // past 10 s: the target holds
  EXPECT_NEAR(w.wind_target_speed, target, 0.05f);
  for (int i = 0; i < 100; ++i) frame(0.1f);  // past 20 s: a new period began
  EXPECT_TRUE(timestamp_valid(w.wind_period_timer));
  // The second target is a new random draw, which is how the new period is recognised.
  EXPECT_NE(w.wind_period_target, target);
}

TEST_F(wind_test, set_target_limits_the_direction_and_negative_values_leave_it) {
  // 400 degrees is held at 360, and the negative rate leaves the default in place.
  wind_set_target(50.0f, 400.0f, -1.0f);
  EXPECT_FLOAT_EQ(wind_record().wind_target_direction, 360.0f);
  EXPECT_FLOAT_EQ(wind_record().wind_rate, WIND_RATE_DEFAULT);
  wind_set_target(60.0f, -1.0f, 5.0f);
  EXPECT_FLOAT_EQ(wind_record().wind_target_direction, 360.0f);
  EXPECT_FLOAT_EQ(wind_record().wind_target_speed, 60.0f);
  EXPECT_FLOAT_EQ(wind_record().wind_rate, 5.0f);
  // Zero is a real direction, not a request to leave it alone; only a negative value means that.
  wind_set_target(60.0f, 0.0f, -1.0f);
  EXPECT_FLOAT_EQ(wind_record().wind_target_direction, 0.0f);
}

// Fault: speed += (target - speed) x dt x rate overshoots when dt x rate passes 1 (rate 30 with a
// 0.1 s frame gives a factor of 3, and each frame swings wider). The factor is held at 1.
TEST_F(wind_test, the_approach_reaches_its_target_without_overshooting_at_any_frame_rate) {
  struct rate_case {
    float frame_seconds;
  };
  // At 1/30 s the factor is 30 / 30 = 1 exactly; at 0.1 s it would be 3 and has to be held.
  const rate_case cases[] = {{1.0f / 30.0f}, {0.1f}};
  for (const rate_case& c : cases) {
    wind_reset();
    wind_state& w = wind_record();
    w.wind_active = 1;
    w.wind_rate = 30.0f;
    w.wind_speed = 10.0f;
    // A timer that is already running keeps the first frame from starting a period with a target
    // of its own. Ten frames last 1 s at most, well within it.
    timestamp_set(w.wind_period_timer, 5000);
    wind_set_target(70.0f, 180.0f, -1.0f);
    // The starting gap, 70 - 10. Each frame may shrink it but not widen it.
    float previous_gap = 60.0f;
    for (int i = 0; i < 10; ++i) {
      frame(c.frame_seconds);
      EXPECT_LE(w.wind_speed, 70.0f + 1e-3f) << c.frame_seconds;
      EXPECT_LE(w.wind_direction, 180.0f + 1e-3f) << c.frame_seconds;
      EXPECT_LE(70.0f - w.wind_speed, previous_gap + 1e-3f);
      previous_gap = 70.0f - w.wind_speed;
    }
    EXPECT_NEAR(w.wind_speed, 70.0f, 1e-3f) << c.frame_seconds;
  }
}

TEST_F(wind_test, rate_thirty_at_thirty_frames_a_second_reaches_the_target_in_one_frame) {
  wind_state& w = wind_record();
  w.wind_active = 1;
  timestamp_set(w.wind_period_timer, 5000);
  // A rate of 30 over 1/30 s gives a factor of 1, so one frame closes the whole gap in speed and
  // in direction.
  wind_set_target(40.0f, 90.0f, 30.0f);
  frame(1.0f / 30.0f);
  EXPECT_NEAR(w.wind_speed, 40.0f, 1e-3f);
  EXPECT_NEAR(w.wind_direction, 90.0f, 1e-3f);
}

TEST_F(wind_test, without_a_player_nothing_moves_and_inactive_wind_falls_to_zero) {
  wind_state& w = wind_record();
  w.wind_speed = w.wind_target_speed = 30.0f;
  // Without a player the update leaves the record alone, even though inactive wind would otherwise
  // drop to 0, as the next frame shows.
  g_has_player = false;
  frame(0.1f);
  EXPECT_FLOAT_EQ(w.wind_speed, 30.0f);
  g_has_player = true;
  frame(0.1f);
  EXPECT_FLOAT_EQ(w.wind_speed, 0.0f);
  // Inactive wind starts no period either.
  EXPECT_FALSE(timestamp_valid(w.wind_period_timer));
  // A rate of 0 jumps.
  w.wind_active = 1;
  // As a plain factor a rate of 0 would never move the wind, so it is a case of its own: the
  // target is taken at once, even in a 0.01 s frame.
  wind_set_target(12.0f, 45.0f, 0.0f);
  frame(0.01f);
  EXPECT_FLOAT_EQ(w.wind_speed, 12.0f);
  EXPECT_FLOAT_EQ(w.wind_direction, 45.0f);
  float direction = 0.0f, speed = 0.0f;
  weather_wind(&direction, &speed);
  // The record keeps degrees but callers get radians: 45 x 0.017453 is about 0.785. The speed is
  // passed on unconverted.
  EXPECT_NEAR(direction, 45.0f * 0.017453f, 1e-5f);
  EXPECT_FLOAT_EQ(speed, 12.0f);
  EXPECT_FLOAT_EQ(weather_wind_speed(), 12.0f);
}

std::string range(float min_speed, float max_speed) {
  // The four percentages differ, so a value read into the wrong field shows, and the negative time
  // checks that the sign is kept.
  return "<Range_Entry><Min_Speed>" + std::to_string(min_speed) + "</Min_Speed><Max_Speed>" +
         std::to_string(max_speed) +
         "</Max_Speed><Min_Time_In_Range>-5</Min_Time_In_Range><Max_Time_In_Range>10</Max_Time_In_Range>"
         "<Skip_Up_Percentage>1</Skip_Up_Percentage><Skip_Down_Percentage>2</Skip_Down_Percentage>"
         "<Direction_Percentage>3</Direction_Percentage><Drop_To_Zero_Percentage>4</Drop_To_Zero_Percentage>"
         "</Range_Entry>";
}

bool read_weather(const std::string& ranges) {
  const std::string text =
      "<root><Table><Weather><Wind><Min_Ramp_Time>100</Min_Ramp_Time><Max_Ramp_Time>200"
      "</Max_Ramp_Time><Wind_Ranges>" +
      ranges + "</Wind_Ranges></Wind></Weather></Table></root>";
  xml_node* table = xtbl_open_text(text.c_str());
  if (!table) return false;
  // False also when the table was read but something was reported, so a failed read can still
  // leave ranges behind.
  const bool ok = weather_table_read(table, "weather test");
  // The tests look at the ranges after the tree is closed, so the table must hold its own copies.
  xtbl_close(table);
  return ok;
}

TEST_F(wind_test, the_ranges_are_sorted_by_minimum_speed_and_a_ninth_is_dropped_with_a_report) {
  EXPECT_TRUE(read_weather(range(30, 40) + range(10, 20) + range(20, 30)));
  const wind_table& t = wind_ranges();
  ASSERT_EQ(t.range_count, 3);
  EXPECT_EQ(t.min_ramp_time, 100);
  EXPECT_FLOAT_EQ(t.ranges[0].min_speed, 10.0f);
  EXPECT_FLOAT_EQ(t.ranges[1].min_speed, 20.0f);
  EXPECT_FLOAT_EQ(t.ranges[2].min_speed, 30.0f);
  EXPECT_EQ(t.ranges[0].min_time_in_range, -5);
  EXPECT_FLOAT_EQ(t.ranges[0].drop_to_zero_percentage, 4.0f);

  std::string nine;
  // Written from 9 down to 1, so the ninth entry is also the slowest. Were the list sorted before
  // being cut, 1 would stay and 9 would go; the checks below expect 2 to 9.
  for (int i = 9; i >= 1; --i) nine += range(static_cast<float>(i), static_cast<float>(i + 1));
  EXPECT_FALSE(read_weather(nine));
  EXPECT_NE(std::string(thread_scratch_text()).find("8 ranges"), std::string::npos) << thread_scratch_text();
  ASSERT_EQ(wind_ranges().range_count, WIND_RANGES_MAX);
  // The first eight of the file (9 down to 2), sorted.
  EXPECT_FLOAT_EQ(wind_ranges().ranges[0].min_speed, 2.0f);
  EXPECT_FLOAT_EQ(wind_ranges().ranges[7].min_speed, 9.0f);
}

}  // namespace

namespace {

// The debug overlay: registered once at level start (off until the console turns it on), its text
// and its arrow from 5 ahead of the player along the wind and 5 up, as long as the speed in metres
// per second.
TEST_F(wind_test, the_debug_overlay_shows_the_wind_and_points_along_it) {
  wind_level_start();
  // Counted after the first start, so the test does not depend on how many other overlays are
  // linked.
  const int linked = game_overlay_callbacks().count;
  wind_level_start();
  EXPECT_EQ(game_overlay_callbacks().count, linked) << "registered once";
  EXPECT_FALSE(wind_debug_enabled());
  ASSERT_TRUE(console_execute("Wind_debug"));
  EXPECT_TRUE(wind_debug_enabled());
  ASSERT_TRUE(console_execute("Wind_debug 0"));
  EXPECT_FALSE(wind_debug_enabled());

  wind_state& w = wind_record();
  w.wind_direction = 90.0f;
  w.wind_target_direction = 180.0f;
  w.wind_speed = 10.0f;
  w.wind_target_speed = 20.0f;
  char text[160];
  wind_debug_text(text, sizeof(text));
  // 10 mph x 0.44704 = 4.4704 metres per second, which is also the arrow's length below.
  EXPECT_STREQ(text, "dir 90.000000 -> 180.000000, mph 10.000000 -> 20.000000, mps 4.470400");
  vector3 from, to;
  ASSERT_TRUE(wind_debug_arrow(&from, &to));
  // A direction of 90 degrees points along +x. From the player at the origin, 5 ahead and 5 up is
  // (5, 5, 0).
  EXPECT_NEAR(from.x, 5.0f, 1e-4f);
  EXPECT_NEAR(from.y, 5.0f, 1e-4f);
  EXPECT_NEAR(from.z, 0.0f, 1e-3f);
  EXPECT_NEAR(to.x - from.x, 4.4704f, 1e-3f) << "along the wind, its speed in metres per second";
  g_has_player = false;
  EXPECT_FALSE(wind_debug_arrow(&from, &to)) << "no player, no arrow";
}

}  // namespace
