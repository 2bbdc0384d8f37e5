/*
 * Runs whole frames on a fake clock and checks what a frame does, in what order and with what time
 * step. Lambdas in the hooks write a word to g_steps, so that list becomes the trace of the frames
 * run so far. The tests steer the next frame_run through g_focus, the quit flag and
 * shell_test::g_now_us, then compare the trace, the timer and the state stack.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/frame_timer.h"
#include "services/interface_services.h"
#include "shell_fixture.h"

namespace {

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
    hooks.controls_update = [] { g_steps.push_back("controls"); };
    interface_services_get().videos_update = [] { g_steps.push_back("videos"); };
    hooks.controller_reset = [] { g_steps.push_back("controller"); };
    hooks.render_handoff = [] { g_steps.push_back("handoff top " + std::to_string(game_state_top())); };
    game_state_register_all();
    // This only queues the switch; the first frame_run applies it, so that frame's handoff already
    // reports top 0.
    game_state_switch(GAME_STATE_FRONT_END);
  }
  void TearDown() override {
    shell_test::reset_shell();
    interface_services_reset();
  }
};

TEST_F(frame_order, runs_its_steps_in_order_and_limits_time) {
  frame_run();  // the first frame starts the measurement and counts 1/30 s
  EXPECT_EQ(g_steps,
            (std::vector<std::string>{"system", "metrics", "controls", "videos", "controller", "handoff top 0"}));
  EXPECT_NEAR(frame_time_step(), 1.0f / 30.0f, 1e-6);
  int64_t start = shell_test::g_now_us;
  shell_test::g_now_us += 1000;  // a fast frame: waits to 1/300 s
  frame_run();
  EXPECT_EQ(shell_test::g_now_us, start + 3333);
  // 3333 us is 0.003333 s, slightly less than 1/300, hence the tolerance.
  EXPECT_NEAR(frame_time_step(), 1.0f / 300.0f, 1e-6);
  shell_test::g_now_us += 40000;
  frame_run();
  EXPECT_FLOAT_EQ(frame_time_step(), 0.04f);
  shell_test::g_now_us += 900000;  // a stall counts as 0.1 s
  frame_run();
  EXPECT_FLOAT_EQ(frame_time_step(), 0.1f);
  EXPECT_EQ(frame_timer_get().frame_count, 4u);
  EXPECT_EQ(frame_timer_get().play_time_ms, 33u + 3u + 40u + 100u);
}

TEST_F(frame_order, focus_changes_release_and_restore_capture) {
  // Only a change counts: focus starts as true, so the first frame records neither word, and the
  // repeated values add nothing.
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
  // The handoff comes last and sees 57 in the very frame that found the flag, so the switch is
  // applied within that frame.
  EXPECT_EQ(g_steps.back(), "handoff top 57");
  frame_run();
  EXPECT_EQ(game_state_queue_count(), 0);
  EXPECT_EQ(game_state_depth(), 1);
}

}  // namespace
