// The engine, landing and pass-by sounds and the tyre effects' rest rule of an automobile under a
// driven clock, read through the recording stand-ins of the foley and engine slots.
#include <gtest/gtest.h>

#include <cmath>

#include "render/scene/game_camera.h"
#include "services/audio_services.h"
#include "tests/vehicles/automobile/automobile_fixture.h"
#include "tests/vehicles/vehicle_foley_recorder.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle_audio_hooks.h"
#include "vehicles/vehicle_sounds.h"

namespace {

// Calls the engine, landing, pass-by and tyre functions one at a time, with velocities, positions
// and the clock set by hand in place of a simulated drive. Each of these functions keeps state on
// the car between calls, such as peel_time, land_sound or at_rest_time, so the order of calls and
// clock steps within a case is part of what it checks. Sounds are counted through the foley
// recorder, and the engine's speed is read from the return value.
constexpr int LAND_LOW = 111, LAND_HIGH = 112, PASS_BY = 113;

class vehicle_sounds : public automobile_test {
 protected:
  // The tweak values are global and the landing case overwrites them. Saving them here lets
  // TearDown restore them even when an ASSERT leaves a test early.
  void SetUp() override {
    automobile_test::SetUp();
    saved_audio_ = audio_services_get();
    saved_tweaks_ = g_vehicle_tweaks;
    vehicle_audio_reset();
    vehicle_foley_recorder_install();
    vehicle_foley_record_clear();
    game_clock_reset();
  }
  void TearDown() override {
    audio_services_get() = saved_audio_;
    g_vehicle_tweaks = saved_tweaks_;
    vehicle_foley_record_clear();
    game_camera() = game_camera_record{};
    automobile_test::TearDown();
  }
  // The clock takes microseconds, so milliseconds are multiplied by 1000.
  static void advance_ms(int64_t ms) { game_clock_advance(ms * 1000, ms * 1000); }
  audio_services saved_audio_{};
  vehicle_tweak_values saved_tweaks_{};
};

TEST_F(vehicle_sounds, the_limiter_rpm_keeps_rising_past_the_maximum_without_a_clamp) {
  automobile* a = car();
  ASSERT_NE(a, nullptr);
  hk_custom_vehicle_instance* i = a->physics.instance;
  i->max_speed = 2.0f;  // the car at rest is at the limiter (limit - 2)
  a->throttle_request = 1.0f;
  a->veh_flags |= VEH_F_MOST_WHEELS_TOUCH;
  const float r = i->rpm();
  const float top = a->info->max_rpm;
  // The raise is a share of the gap between these two, so the checks below need a gap above zero.
  ASSERT_GT(top, r);
  // This first call starts the count, with nothing added yet.
  EXPECT_FLOAT_EQ(automobile_engine_sound_rpm(a), r) << "the limiter is reached now";
  // t is the total time while each pass advances 3000 ms. The raise is half the gap at 3000, the
  // whole gap at 6000 and one and a half gaps at 9000, which is past the maximum.
  for (int64_t t : {3000, 6000, 9000}) {
    advance_ms(3000);
    EXPECT_NEAR(automobile_engine_sound_rpm(a), r + t * (top - r) / 6000.0f, 0.01f * top) << t << " ms";
  }
  EXPECT_GT(automobile_engine_sound_rpm(a), top);
  EXPECT_FLOAT_EQ(i->rpm(), r) << "the kit's own rpm is unchanged";
  a->throttle_request = 0.5f;
  EXPECT_FLOAT_EQ(automobile_engine_sound_rpm(a), r) << "off the throttle the raise ends";
  // The start time is dropped, not just ignored.
  EXPECT_FALSE(timestamp_valid(a->peel_time));
}

TEST_F(vehicle_sounds, a_landing_plays_on_the_frame_after_the_peak_and_once_in_150_ms) {
  automobile* a = car();
  ASSERT_NE(a, nullptr);
  a->info->chassis_land_low = LAND_LOW;
  a->info->chassis_land_high = LAND_HIGH;
  vehicle_tweak_values& t = g_vehicle_tweaks;
  // With the linear scale at 1 and the angular one at 0, the impact is the change of velocity
  // alone and can be compared directly with the limits 1 and 5.
  t.vehicle_chassis_linear_stress_scale = 1.0f;
  t.vehicle_chassis_angular_stress_scale = 0.0f;
  t.vehicle_chassis_minimum_impact_low = 1.0f;
  t.vehicle_chassis_minimum_impact_high = 5.0f;
  t.vehicle_chassis_maximum_impact_high = 0.0f;  // a divisor still 0: the volume stays finite
  // Each frame's impact is the change of the vertical speed over one second.
  auto frame_with_impact = [&](float impact) {
    // The car's stored velocity stands for the last frame and the body's for this one. An impact
    // of 8 is thus a fall at 8 stopped dead within the one second passed in. Both are set on each
    // call, so no frame depends on what the one before left.
    a->linear_velocity = vector3{0.0f, -impact, 0.0f};
    a->angular_velocity = vector3{};
    physkit_body_set_linear_velocity(a->body, vector3{});
    physkit_body_set_angular_velocity(a->body, vector3{});
    const int before = vehicle_foley_record_get().foley_plays;
    automobile_landing_sounds(a, 1.0f);
    return vehicle_foley_record_get().foley_plays - before;
  };
  EXPECT_EQ(frame_with_impact(3.0f), 0);
  EXPECT_EQ(frame_with_impact(8.0f), 0) << "still rising";
  EXPECT_EQ(frame_with_impact(4.0f), 1) << "the peak of 8 was last frame";
  const vehicle_foley_instance& played = vehicle_foley_record_get().foley[a->land_sound];
  // The frame that triggers the sound has an impact of 4, under the high limit of 5, so LAND_HIGH
  // shows that the remembered peak of 8 makes the choice.
  EXPECT_EQ(played.sound, LAND_HIGH);
  EXPECT_TRUE(std::isfinite(played.volume));
  EXPECT_FLOAT_EQ(played.volume, 1.0f);
  // The clock has not moved since the landing that played.
  EXPECT_EQ(frame_with_impact(9.0f) + frame_with_impact(2.0f), 0) << "within 150 ms";
  advance_ms(150);
  EXPECT_EQ(frame_with_impact(9.0f), 0);
  EXPECT_EQ(frame_with_impact(2.0f), 1);
}

TEST_F(vehicle_sounds, the_pass_by_plays_after_approach_then_recede_close_and_fast) {
  struct case_row {
    const char* what;
    float z;       // the lane's distance from the listener
    float speed;   // along x
    float last_x;  // where the run ends
    bool plays;
  } const cases[] = {{"passes close and fast", 5.0f, 15.0f, 10.0f, true},
                     {"still approaching", 5.0f, 15.0f, -1.0f, false},
                     {"too slow", 5.0f, 8.0f, 10.0f, false},
                     {"beyond 30 m", 31.0f, 15.0f, 10.0f, false}};
  for (const case_row& c : cases) {
    SCOPED_TRACE(c.what);
    // A new car for each row, so no approach remembered from the last run can carry over.
    automobile* a = car();
    ASSERT_NE(a, nullptr);
    a->info->pass_by = PASS_BY;
    game_camera().position = vector3{};
    a->linear_velocity = vector3{c.speed, 0.0f, 0.0f};
    // The positions are -20, -14.5, -9, -3.5, 2 and 7.5. In the lane at 5 the distance falls to
    // about 5.4 at x = 2 and grows to about 9 at 7.5, which is the receding step. The run that
    // ends at -1 stops at -3.5, still approaching.
    for (float x = -20.0f; x <= c.last_x + 0.01f; x += 5.5f) {
      a->position = vector3{x, 0.0f, c.z};
      vehicle_passby_check(a);
    }
    EXPECT_EQ(vehicle_foley_playing_count(PASS_BY) > 0, c.plays);
    vehicle_foley_record_clear();
    object_destroy(a, w_, false);
  }
}

TEST_F(vehicle_sounds, five_seconds_at_rest_stop_the_tyre_sounds_once_and_motion_restarts_them) {
  automobile* a = car();
  ASSERT_NE(a, nullptr);
  physkit_body_set_linear_velocity(a->body, vector3{});
  int32_t& skid = a->wheel_states[0].handles[AUTOMOBILE_WHEEL_SKID_SOUND];
  // Fills the wheel's handle by hand, so the rest rule has a playing sound to stop.
  skid = audio_services_get().vehicle_foley_play(7, &a->position);
  automobile_tyre_effects(a);
  // The call before started the rest time. 4990 ms is just short of the limit, and the 10 ms added
  // later reach exactly 5000.
  advance_ms(4990);
  automobile_tyre_effects(a);
  EXPECT_EQ(a->effects_stopped, 0);
  advance_ms(10);
  automobile_tyre_effects(a);
  EXPECT_EQ(a->effects_stopped, 1);
  EXPECT_EQ(skid, -1);
  const int stops = vehicle_foley_record_get().foley_stops;
  EXPECT_EQ(stops, 1);
  automobile_tyre_effects(a);
  EXPECT_EQ(vehicle_foley_record_get().foley_stops, stops) << "stopped once";
  physkit_body_set_linear_velocity(a->body, vector3{0.0f, 0.0f, 3.0f});
  automobile_tyre_effects(a);
  EXPECT_EQ(a->effects_stopped, 0);
  // With the rest time cleared, the next stop has to last the full five seconds again.
  EXPECT_FALSE(timestamp_valid(a->at_rest_time));
}

}  // namespace
