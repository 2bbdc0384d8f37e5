/*
 * Checks the order of steps when the main thread hands a frame to the render thread, and which
 * thread performs them. A recording render interface takes the place of the real one and notes the
 * calls with a letter for their thread. Hooks and game state callbacks add their own marks through
 * g_render, so the whole sequence lands in one list. The tests compare it per thread, both with a
 * render thread running and without one.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/thread.h"
#include "shell_fixture.h"

namespace {

// Records each call with the thread it came from ('m' main, 'r' render).
class recording_render final : public render_interface {
 public:
  // Both threads append here, so note, clear and of take lock_ before touching it.
  std::vector<std::string> calls;

  void note(const std::string& what) {
    std::lock_guard<std::mutex> hold(lock_);
    // Any thread other than the one that built the recorder counts as the render thread. The mark
    // is two characters long, which is what of cuts away.
    calls.push_back((std::this_thread::get_id() == main_ ? "m " : "r ") + what);
  }
  void clear() {
    std::lock_guard<std::mutex> hold(lock_);
    calls.clear();
  }
  // How the two threads interleave varies from run to run, so the tests compare the calls of one
  // thread at a time.
  std::vector<std::string> of(char thread) {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> picked;
    for (const std::string& c : calls) {
      if (c[0] == thread) picked.push_back(c.substr(2));
    }
    return picked;
  }

  void recompile_hold() override { note("hold"); }
  void recompile_release() override { note("release"); }
  void main_context_return() override { note("main context"); }
  void deferred_releases() override { note("deferred releases"); }
  bool check_device() override {
    note("check device");
    return true;
  }
  void run_deferred_commands() override { note("commands"); }
  void deferred_mode_begin() override { note("deferred mode"); }
  void copy_camera() override { note("camera"); }
  void primitive_frame_begin() override { note("prim begin"); }
  void render_state_callbacks() override { note("state callbacks"); }
  void primitive_frame_end() override { note("prim end"); }
  void bind_thread_context() override { note("bind"); }
  void release_thread_context() override { note("unbind"); }
  void begin_scene() override { note("begin scene"); }
  void draw_world(bool draw) override { note(draw ? "world" : "no world"); }
  void end_frame(bool present) override { note(present ? "end frame" : "end frame unshown"); }

 private:
  std::mutex lock_;
  // Taken when the fixture is built, on the thread that later runs the test body.
  std::thread::id main_ = std::this_thread::get_id();
};

// The hook lambdas capture nothing and reach the recorder through this pointer. It refers to a
// member of the running fixture and is valid from SetUp to TearDown.
recording_render* g_render = nullptr;

class render_glue : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_test::reset_shell();
    g_render = &render_;
    render_glue_set(&render_);
    render_glue_hooks_get().release_queued_objects = [] { g_render->note("release objects"); };
    render_glue_hooks_get().stream_pump = [] { g_render->note("stream pump"); };
    game_state_desc gameplay;
    // The mark tells whether render changes were being deferred at the moment the setup ran.
    gameplay.render_setup = [] { g_render->note(render_changes_deferred() ? "setup deferred" : "setup"); };
    gameplay.draw = [] { g_render->note("overlays"); };
    game_state_register(GAME_STATE_GAMEPLAY, gameplay);
    game_state_desc menu;
    menu.pumps_stream = 1;
    game_state_register(GAME_STATE_FRONT_END, menu);
    game_state_register(GAME_STATE_QUIT, game_state_desc{});
  }
  void TearDown() override {
    // Comes before g_render is cleared, since a hook called during the reset would go through that
    // pointer.
    shell_test::reset_shell();
    g_render = nullptr;
  }
  recording_render render_;
};

TEST_F(render_glue, handoff_runs_its_steps_in_order) {
  game_state_switch(GAME_STATE_GAMEPLAY);
  game_state_process();
  ASSERT_TRUE(thread_render_unset());
  render_handoff();
  // Deferral covers only a stretch of the hand-off: the setup below sees it on, and it is off
  // again on return.
  EXPECT_FALSE(render_changes_deferred());
  EXPECT_EQ(render_.of('m'),
            (std::vector<std::string>{"release objects", "hold", "main context", "deferred releases", "check device",
                                      "commands", "setup deferred", "stream pump", "deferred mode", "camera",
                                      "prim begin", "release", "state callbacks", "prim end"}));

  // A state that pumps the stream itself keeps the hand-off from pumping.
  game_state_switch(GAME_STATE_FRONT_END);
  game_state_process();
  render_.clear();
  render_handoff();
  for (const std::string& call : render_.of('m')) EXPECT_NE(call, "stream pump");
}

TEST_F(render_glue, render_thread_draws_each_handed_off_frame) {
  ASSERT_TRUE(render_thread_begin());
  EXPECT_FALSE(thread_render_unset());
  // The main thread lets the context go before the render thread takes it.
  EXPECT_EQ(render_.of('m'), (std::vector<std::string>{"unbind"}));
  // The bind is already recorded here, so render_thread_begin returns only after the render thread
  // has taken the context.
  EXPECT_EQ(render_.of('r'), (std::vector<std::string>{"bind"}));

  game_state_switch(GAME_STATE_GAMEPLAY);
  game_state_process();
  render_handoff();
  // Nothing waits between the two hand-offs, yet neither frame may be lost: the count below
  // expects 4 from four hand-offs.
  render_handoff();
  game_state_switch(GAME_STATE_FRONT_END);
  game_state_process();
  render_handoff();
  // A frame drawn once the game quits is not shown: the window keeps the last picture (and a capture).
  game_state_switch(GAME_STATE_QUIT);
  game_state_process();
  render_handoff();
  // The last frame has to be finished before the count is read.
  render_wait_frame_done();
  render_wait_frame_done();  // once per frame: a second wait returns at once
  EXPECT_EQ(render_frames_drawn(), 4u);
  render_thread_end();
  EXPECT_TRUE(thread_render_unset());
  // Two gameplay frames show the world and the overlays, the menu frame has neither, and the quit
  // frame ends unshown. The closing "unbind" is there because render_thread_end returns only after
  // the thread has let go.
  EXPECT_EQ(render_.of('r'),
            (std::vector<std::string>{"bind", "begin scene", "world", "overlays", "end frame", "begin scene", "world",
                                      "overlays", "end frame", "begin scene", "no world", "end frame", "begin scene",
                                      "no world", "end frame unshown", "unbind"}));
  // Once the render thread has let go, the main thread takes the context back for shut-down.
  EXPECT_EQ(render_.of('m').back(), "bind");
}

TEST_F(render_glue, loading_pump_meets_the_render_thread_and_stops_on_abort) {
  app_set_pump([] { g_render->note("window messages"); });
  ASSERT_TRUE(render_thread_begin());
  game_state_switch(GAME_STATE_GAMEPLAY);
  game_state_process();
  render_handoff();
  // Drops the marks of the hand-off. The render thread may still be drawing and add more, which
  // does not matter since only main thread calls are compared below.
  render_.clear();
  struct pump_case {
    const char* name;
    void (*arrange)();
    bool go_on;
  } cases[] = {
      {"loading", [] {}, true},
      {"loading screen abort", [] { loading_abort_requested = 1; }, false},
      {"window closes", [] { quit_requested_flag = true; }, false},
  };
  for (const pump_case& c : cases) {
    SCOPED_TRACE(c.name);
    // A stopped pump leaves the abort flag at 1, so both flags are lowered before the next row
    // raises its own.
    loading_abort_requested = 0;
    quit_requested_flag = false;
    c.arrange();
    EXPECT_EQ(pump_and_rendezvous(), c.go_on);
    // Closing the window also ends up as a loading abort: that row sets only the quit flag, and
    // the pump raises the other.
    EXPECT_EQ(loading_abort_requested, c.go_on ? 0 : 1);
  }
  // The first pump waited for the frame the render thread was drawing; later ones do not wait.
  EXPECT_EQ(render_frames_drawn(), 1u);
  std::vector<std::string> round = {"window messages", "check device", "stream pump"};
  // Three full rounds are expected, as the two pumps that tell the caller to stop still run all
  // their steps first.
  std::vector<std::string> expected;
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), round.begin(), round.end());
  EXPECT_EQ(render_.of('m'), expected);
  // Has to happen before the fixture goes away, because the render thread draws through its
  // recorder.
  render_thread_end();
}

}  // namespace
