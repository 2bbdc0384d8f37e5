#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "shell_fixture.h"

namespace {

TEST(frame_limit, holds_frame_time_between_limits) {
  struct limit_case {
    double elapsed;
    double sleep;
    float frame_time;
  } cases[] = {
      {0.0, 1.0 / 300, 1.0f / 300},
      {0.002, 1.0 / 300 - 0.002, 1.0f / 300},
      {1.0 / 300, 0.0, 1.0f / 300},
      {0.05, 0.0, 0.05f},
      {0.1, 0.0, 0.1f},
      {2.5, 0.0, 0.1f},
      {-0.01, 1.0 / 300, 1.0f / 300},  // counter ran backwards
      {NAN, 1.0 / 300, 1.0f / 300},
      {INFINITY, 0.0, 0.1f},
  };
  for (const limit_case& c : cases) {
    frame_limit_result r = frame_limit(c.elapsed);
    EXPECT_NEAR(r.sleep_seconds, c.sleep, 1e-12) << c.elapsed;
    EXPECT_FLOAT_EQ(r.frame_time, c.frame_time) << c.elapsed;
  }
}

std::vector<std::string> g_steps;
bool g_focus = true;

class frame_order : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_test::reset_shell();
    g_steps.clear();
    g_focus = true;
    frame_hooks& hooks = frame_hooks_get();
    hooks.system_requests = [] { g_steps.push_back("system"); };
    hooks.window_has_focus = [] { return g_focus; };
    hooks.input_capture = [](bool on) { g_steps.push_back(on ? "capture" : "release"); };
    hooks.metrics_send = [] { g_steps.push_back("metrics"); };
    hooks.play_time_add = [](float s) { g_steps.push_back("play " + std::to_string(static_cast<int>(std::lround(s * 1e4)))); };
    hooks.controls_update = [] { g_steps.push_back("controls"); };
    hooks.videos_update = [] { g_steps.push_back("videos"); };
    hooks.controller_reset = [] { g_steps.push_back("controller"); };
    hooks.render_handoff = [] { g_steps.push_back("handoff top " + std::to_string(game_state_top())); };
    game_state_register_all();
    game_state_switch(GAME_STATE_FRONT_END);
    frame_timer_start();
  }
  void TearDown() override { shell_test::reset_shell(); }
};

TEST_F(frame_order, runs_its_steps_in_order_and_limits_time) {
  shell_test::g_now_us += 1000;  // a fast frame: waits to 1/300 s
  frame_run();
  EXPECT_EQ(g_steps, (std::vector<std::string>{"system", "metrics", "play 33", "controls", "videos", "controller",
                                               "handoff top 0"}));
  EXPECT_EQ(shell_test::g_now_us, 1000 + 3334);
  shell_test::g_now_us += 40000;
  frame_run();
  shell_test::g_now_us += 900000;  // a stall counts as 0.1 s
  frame_run();
  EXPECT_FLOAT_EQ(frame_stats_get().frame_time, 0.1f);
  EXPECT_EQ(frame_stats_get().frame_number, 3u);
  EXPECT_NEAR(frame_stats_get().total_time, 1.0 / 300 + 0.04 + 0.1, 1e-6);
}

TEST_F(frame_order, focus_changes_release_and_restore_capture) {
  const bool focus[] = {true, false, false, true, true};
  for (bool f : focus) {
    g_focus = f;
    frame_run();
  }
  std::vector<std::string> capture;
  for (const std::string& s : g_steps) {
    if (s == "capture" || s == "release") capture.push_back(s);
  }
  EXPECT_EQ(capture, (std::vector<std::string>{"release", "capture"}));
}

TEST_F(frame_order, quit_request_switches_to_the_quit_state_once) {
  frame_run();
  quit_requested_flag = true;
  frame_run();
  EXPECT_EQ(game_state_top(), GAME_STATE_QUIT);
  EXPECT_EQ(g_steps.back(), "handoff top 57");
  frame_run();
  EXPECT_EQ(game_state_queue_count(), 0);
  EXPECT_EQ(game_state_depth(), 1);
}

}  // namespace
