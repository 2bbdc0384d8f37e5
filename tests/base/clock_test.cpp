#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/frame_timer.h"
#include "base/profile_zone.h"
#include "base/random.h"
#include "base/timestamp.h"

namespace {

// A clock the test drives: sleeping moves it on instead of waiting.
struct fake_clock {
  int64_t now = 0;
  std::vector<int64_t> sleeps;

  clock_source source() {
    return {[](void* self) { return static_cast<fake_clock*>(self)->now; },
            [](void* self, int64_t us) {
              auto* clock = static_cast<fake_clock*>(self);
              clock->sleeps.push_back(us);
              clock->now += us;
            },
            this};
  }
};

class clock_test : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_source s = fake_.source();
    clock_set_source(&s);
    timer_init();
    game_clock_reset();
    frame_timer_reset();
  }
  void TearDown() override {
    clock_set_source(nullptr);
    game_clock_reset();
    frame_timer_reset();
  }
  static void advance_ms(int64_t game_ms, int64_t real_ms) { game_clock_advance(game_ms * 1000, real_ms * 1000); }
  // Runs one frame whose real length is `us`.
  void frame(int64_t us) {
    fake_.now += us;
    frame_timer_tick();
  }

  fake_clock fake_;
};

}  // namespace

TEST_F(clock_test, timer_counts_from_start_up_in_any_unit) {
  clock_set_source(nullptr);
  EXPECT_EQ(timer_get_time(1000), 0);  // not set up yet
  clock_source s = fake_.source();
  clock_set_source(&s);
  fake_.now = 5000000;
  timer_init();
  fake_.now += 2500123;
  EXPECT_EQ(timer_get_time(1000), 2500);
  EXPECT_EQ(timer_get_time(1000000), 2500123);
  EXPECT_EQ(timer_elapsed(1000, 1000), 1500);
  sleep_ms(3);
  sleep_us(0);  // nothing to wait for
  sleep_us(250);
  EXPECT_EQ(fake_.sleeps, (std::vector<int64_t>{3000, 250}));
}

TEST_F(clock_test, pause_stops_only_the_game_clock_and_never_goes_below_zero) {
  advance_ms(100, 100);
  game_clock_resume();  // no pause to undo: stays at 0
  game_clock_pause();
  game_clock_pause();
  advance_ms(50, 50);
  game_clock_resume();
  EXPECT_TRUE(game_clock_paused());
  advance_ms(50, 50);
  game_clock_resume();
  EXPECT_FALSE(game_clock_paused());
  advance_ms(10, 10);
  EXPECT_EQ(game_clock_ms(), 110u);
  EXPECT_EQ(real_clock_ms(), 210u);
  // Sub-millisecond steps add up.
  for (int i = 0; i < 3; ++i) game_clock_advance(400, 400);
  EXPECT_EQ(game_clock_ms(), 111u);

  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([] {
      for (int k = 0; k < 1000; ++k) game_clock_pause();
      for (int k = 0; k < 1000; ++k) game_clock_resume();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(game_clock_paused());
}

TEST_F(clock_test, timestamps_elapse_and_count_on_the_game_clock) {
  timestamp t;
  EXPECT_FALSE(timestamp_valid(t));
  EXPECT_FALSE(timestamp_elapsed(t));
  EXPECT_EQ(timestamp_time_left(t), TIMESTAMP_WRAP);
  EXPECT_EQ(timestamp_time_since(t), -TIMESTAMP_WRAP);
  advance_ms(1000000000, 0);  // unset never elapses, however far the clock runs
  EXPECT_FALSE(timestamp_elapsed(t));

  game_clock_reset();
  timestamp_set(t, 0);
  EXPECT_TRUE(timestamp_elapsed(t));  // 0 ms elapses at once
  timestamp_set(t, 500);
  EXPECT_TRUE(timestamp_valid(t));
  EXPECT_FALSE(timestamp_elapsed(t));
  EXPECT_EQ(timestamp_time_left(t), 500);
  EXPECT_EQ(timestamp_time_since(t), -500);
  advance_ms(499, 499);
  EXPECT_FALSE(timestamp_elapsed(t));
  advance_ms(1, 1);
  EXPECT_TRUE(timestamp_elapsed(t));
  advance_ms(250, 250);
  EXPECT_EQ(timestamp_time_left(t), -250);  // negative once passed
  EXPECT_EQ(timestamp_time_since(t), 250);

  timestamp_shift(t, 100);
  EXPECT_EQ(timestamp_time_since(t), 350);
  timestamp unset;
  timestamp_shift(unset, 100);
  EXPECT_FALSE(timestamp_valid(unset));

  // While paused the game timestamp holds; a real one runs on.
  timestamp game, real;
  timestamp_set(game, 100);
  timestamp_set_real(real, 100);
  game_clock_pause();
  advance_ms(100, 100);
  EXPECT_FALSE(timestamp_elapsed(game));
  EXPECT_TRUE(timestamp_elapsed_real(real));
  EXPECT_EQ(timestamp_time_left_real(real), 0);
  EXPECT_EQ(timestamp_time_since_real(real), 0);
  EXPECT_EQ(timestamp_time_since_real(unset), -TIMESTAMP_WRAP);
  EXPECT_EQ(timestamp_time_left_real(unset), TIMESTAMP_WRAP);
  EXPECT_FALSE(timestamp_elapsed_real(unset));
  game_clock_resume();

  random_seed(3);
  for (int i = 0; i < 100; ++i) {
    timestamp_set_random(t, 200, 300);
    ASSERT_GE(timestamp_time_left(t), 200);
    ASSERT_LE(timestamp_time_left(t), 300);
  }
}

TEST_F(clock_test, timestamps_compare_across_the_wrap) {
  advance_ms(TIMESTAMP_WRAP - 100, TIMESTAMP_WRAP - 100);
  EXPECT_EQ(game_clock_ms(), static_cast<uint32_t>(TIMESTAMP_WRAP - 100));
  timestamp t;
  timestamp_set(t, 300);
  EXPECT_EQ(t.value, 200);  // wrapped into range
  EXPECT_FALSE(timestamp_elapsed(t));
  EXPECT_EQ(timestamp_time_left(t), 300);
  advance_ms(150, 150);  // the clock itself wraps to 50
  EXPECT_EQ(game_clock_ms(), 50u);
  EXPECT_EQ(timestamp_time_left(t), 150);
  advance_ms(200, 200);
  EXPECT_TRUE(timestamp_elapsed(t));
  EXPECT_EQ(timestamp_time_since(t), 50);

  // A timestamp just behind the wrap has passed for a clock just after it.
  timestamp before;
  before.value = TIMESTAMP_WRAP - 10;
  EXPECT_TRUE(timestamp_elapsed(before));
  EXPECT_EQ(timestamp_time_since(before), 260);

  // Half the range or more counts the other way; since and left always agree.
  game_clock_reset();
  timestamp far;
  far.value = TIMESTAMP_HALF_RANGE - 1;
  EXPECT_FALSE(timestamp_elapsed(far));
  EXPECT_EQ(timestamp_time_left(far), TIMESTAMP_HALF_RANGE - 1);
  far.value = TIMESTAMP_HALF_RANGE;
  EXPECT_TRUE(timestamp_elapsed(far));
  EXPECT_EQ(timestamp_time_left(far), -TIMESTAMP_HALF_RANGE);
  EXPECT_EQ(timestamp_time_since(far), TIMESTAMP_HALF_RANGE);
  far.value = TIMESTAMP_HALF_RANGE + 1;
  EXPECT_EQ(timestamp_time_since(far), TIMESTAMP_HALF_RANGE - 1);

  timestamp negative_offset;
  timestamp_set(negative_offset, -20);  // before a clock at 0: wraps to the top of the range
  EXPECT_EQ(negative_offset.value, TIMESTAMP_WRAP - 20);
  EXPECT_EQ(timestamp_time_since(negative_offset), 20);
}

TEST_F(clock_test, percent_timers) {
  timestamp_percent p;
  EXPECT_EQ(timestamp_percent_left(p), 1.0f);  // unset
  timestamp_percent_set(p, 200);
  EXPECT_EQ(p.duration, 200);
  EXPECT_EQ(timestamp_percent_left(p), 1.0f);
  advance_ms(50, 50);
  EXPECT_FLOAT_EQ(timestamp_percent_left(p), 0.75f);
  EXPECT_EQ(timestamp_percent_elapsed_ms(p.time, p.duration), 50);
  timestamp_shift(p.time, 100);  // reverse blend starting from the fraction reached
  EXPECT_FLOAT_EQ(timestamp_percent_left(p), 0.25f);
  advance_ms(500, 500);
  EXPECT_EQ(timestamp_percent_left(p), 0.0f);
  EXPECT_EQ(timestamp_percent_elapsed_ms(p.time, p.duration), 650);
  EXPECT_EQ(timestamp_percent_elapsed_ms(timestamp{}, 100), 0);
  timestamp_percent zero;
  timestamp_percent_set(zero, 0);
  EXPECT_EQ(timestamp_percent_left(zero), 0.0f);
}

TEST_F(clock_test, frame_timer_limits_scales_and_totals) {
  const frame_timer& ft = frame_timer_get();
  EXPECT_FLOAT_EQ(ft.frame_seconds, 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(frame_time_step(), 1.0f / 30.0f);

  frame(0);  // the first tick starts the measurement with the start frame time
  EXPECT_EQ(ft.frame_count, 1u);
  EXPECT_NEAR(ft.frame_seconds, 1.0f / 30.0f, 1e-6);
  EXPECT_EQ(game_clock_ms(), 33u);

  // A short frame is held to the minimum by an injected sleep, never a real one.
  frame(1000);
  EXPECT_EQ(fake_.sleeps, (std::vector<int64_t>{2333}));
  EXPECT_NEAR(ft.real_frame_seconds, 1.0f / 300.0f, 1e-6);
  EXPECT_NEAR(ft.frame_seconds, 1.0f / 300.0f, 1e-6);

  // A long frame is limited for the game but measured for real.
  frame(2000000);
  EXPECT_NEAR(ft.frame_seconds, 0.1f, 1e-6);
  EXPECT_NEAR(ft.real_frame_seconds, 2.0f, 1e-6);

  frame_timer_set_time_divisor(2.0f);
  uint32_t game_before = game_clock_ms(), real_before = real_clock_ms();
  frame(20000);
  EXPECT_NEAR(ft.frame_seconds, 0.01f, 1e-6);
  EXPECT_EQ(game_clock_ms() - game_before, 10u);
  EXPECT_EQ(real_clock_ms() - real_before, 20u);
  frame_timer_set_time_divisor(0.0f);  // refused: back to 1
  EXPECT_EQ(ft.time_divisor, 1.0f);
  frame_timer_set_time_divisor(1e-30f);
  EXPECT_EQ(ft.time_divisor, 0.001f);
  frame_timer_set_time_divisor(1.0f);

  // Paused: the game frame time stops, the real one runs; play time stops while suspended.
  uint64_t play_before = ft.play_time_ms, total_before = ft.total_elapsed_ms;
  game_clock_pause();
  frame_timer_suspend_play_time();
  game_before = game_clock_ms();
  frame(50000);
  EXPECT_EQ(ft.frame_seconds, 0.0f);
  EXPECT_NEAR(ft.real_frame_seconds, 0.05f, 1e-6);
  EXPECT_EQ(game_clock_ms(), game_before);
  EXPECT_EQ(ft.play_time_ms, play_before);
  EXPECT_EQ(ft.total_elapsed_ms, total_before + 50);
  game_clock_resume();
  frame_timer_resume_play_time();
  frame_timer_resume_play_time();  // not below 0
  frame(50000);
  EXPECT_EQ(ft.play_time_ms, play_before + 50);
  EXPECT_EQ(ft.frame_count, 6u);
}

// A fixed frame time on the stepped clock: every frame, the first too, lasts exactly that long
// whatever the machine took, nothing sleeps, and every timer reading moves with the frames only.
TEST_F(clock_test, a_fixed_frame_time_steps_the_clock_by_the_frames_alone) {
  clock_set_stepped_source();
  timer_init();
  frame_timer_set_fixed(20000);
  const frame_timer& ft = frame_timer_get();
  for (int i = 1; i <= 3; ++i) {
    sleep_us(50000);  // no time passes on the stepped clock
    frame_timer_tick();
    EXPECT_EQ(timer_get_time(1000000), i * 20000);
    EXPECT_EQ(timer_get_time(1000000), i * 20000) << "a second reading in the same frame";
    EXPECT_NEAR(ft.frame_seconds, 0.02f, 1e-7);
    EXPECT_NEAR(ft.real_frame_seconds, 0.02f, 1e-7);
  }
  EXPECT_EQ(game_clock_ms(), 60u);
  EXPECT_EQ(ft.play_time_ms, 60u);
  // The limits do not apply; slow motion still divides the game's time.
  frame_timer_set_fixed(200000);
  frame_timer_set_time_divisor(2.0f);
  frame_timer_tick();
  EXPECT_NEAR(ft.frame_seconds, 0.1f, 1e-7);
  EXPECT_EQ(real_clock_ms(), 260u);
  frame_timer_set_time_divisor(1.0f);
  EXPECT_TRUE(fake_.sleeps.empty());
  frame_timer_reset();
  EXPECT_EQ(frame_timer_fixed(), 0) << "a reset measures frames again";
}

TEST_F(clock_test, frame_rate_averages_the_last_sixteen_frames) {
  const frame_timer& ft = frame_timer_get();
  frame(0);
  for (int i = 0; i < FRAME_RATE_SAMPLES; ++i) frame(10000);
  EXPECT_NEAR(ft.frame_rate, 100.0f, 0.01f);  // the start frame has left the window
  for (int i = 0; i < FRAME_RATE_SAMPLES / 2; ++i) frame(30000);
  EXPECT_NEAR(ft.frame_rate, 16.0f / 0.32f, 0.01f);
}

TEST(profile_zone, ring_records_zones_and_drops_when_full) {
  profile_entry out[4];
  while (profile_drain(out, 4) > 0) {
  }
  { profile_zone zone("TtWatchDog:FreeMem"); }
  ASSERT_EQ(profile_drain(out, 4), 2u);
  EXPECT_STREQ(out[0].label, "TtWatchDog:FreeMem");
  EXPECT_STREQ(out[1].label, "Et");

  for (size_t i = 0; i < PROFILE_RING_SIZE; ++i) ASSERT_TRUE(profile_mark("Ttfill"));
  EXPECT_FALSE(profile_mark("Ttlost"));
  EXPECT_EQ(profile_dropped(), 1u);
  // Another thread has its own ring.
  bool other_ok = false;
  std::thread([&] { other_ok = profile_mark("Ttother"); }).join();
  EXPECT_TRUE(other_ok);
  size_t total = 0, n = 0;
  while ((n = profile_drain(out, 4)) > 0) {
    total += n;
    for (size_t i = 0; i < n; ++i) ASSERT_STREQ(out[i].label, "Ttfill");
  }
  EXPECT_EQ(total, PROFILE_RING_SIZE);
}
