// Runs the built game executable the way scripts/run does: headless, and in a real window
// under a virtual X server when one can be started.
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include <csignal>
#include <string>

#include "tests/app/x_window_close.h"
#include "tests/base/run_program.h"
#include "tests/base/x_display.h"

namespace {

// A fatal start-up error would wait on its message box: never let a run hang the suite.
program_result run_game(std::vector<std::string> env, std::vector<std::string> args = {}) {
  args.insert(args.begin(), {"timeout", "120", game_program()});
  env.push_back("ZVK_DATA");
  return run_program(args, env);
}

TEST(game_run, headless_run_quits_after_the_frame_count) {
  program_result r =
      run_game({"DISPLAY", "WAYLAND_DISPLAY", "ZVK_VIDEO=null", "ZVK_QUIT_AFTER_FRAMES=30"}, {"-verbose"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("zvk: 30 frames run"), std::string::npos) << r.out;
  // The demo's static-mesh container was streamed and its meshes found.
  EXPECT_NE(r.out.find("zvk: demo meshes: 3 of 3 static meshes loaded"), std::string::npos) << r.out;
  // The demo tables beside the executable were loaded.
  EXPECT_EQ(r.out.find(" 0 tweak variables set"), std::string::npos) << r.out;
  // Every module's self-registered variables were linked in: the demo tweak table names no unknown one.
  EXPECT_EQ(r.err.find("no variable named"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("zvk: running headless with the null video device, as there is no display"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Ctrl-C quits"), std::string::npos) << r.err;
}

TEST(game_run, help_version_and_refused_values) {
  struct {
    std::vector<std::string> env, args;
    int code;
    const char* out;
    const char* err;
  } cases[] = {
      {{}, {"--help"}, 0, "ZVK_QUIT_AFTER_FRAMES", ""},
      {{}, {"-display", "2", "-h"}, 0, "-display N", ""},
      {{}, {"--version"}, 0, "zvk 0.1.0", ""},
      {{"ZVK_VIDEO=null"},
       {"-display", "abc"},
       2,
       "",
       "\"-display\" needs a display number (1 is the first display), not \"abc\""},
      {{"ZVK_VIDEO=null"}, {"-display"}, 2, "", "The switch \"-display\" needs a value."},
      {{"ZVK_VIDEO=null"}, {"-scirpt", "demo_shot.txt"}, 2, "", "Unknown command-line switch \"-scirpt\"."},
      {{"ZVK_VIDEO=null"}, {"-verbose", "extra"}, 2, "", "usage: zvk [SWITCH...]"},
      {{"ZVK_VIDEO=null", "ZVK_QUIT_AFTER_FRAMES=ten"},
       {},
       2,
       "",
       "ZVK_QUIT_AFTER_FRAMES must be a positive frame count"},
      {{"ZVK_VIDEO=null", "ZVK_FRAME_TIME=0.5"},
       {},
       2,
       "",
       "ZVK_FRAME_TIME must be a frame time in seconds from 0.0034 to 0.1, not \"0.5\""},
      {{"ZVK_VIDEO=null", "ZVK_FRAME_TIME=0.02"},
       {"-frame_time", "fast"},
       2,
       "",
       "-frame_time must be a frame time in seconds from 0.0034 to 0.1, not \"fast\""},
      {{"ZVK_VIDEO=null"}, {"-frame_time", "0.001"}, 2, "", "not \"0.001\""},
      {{"ZVK_VIDEO=null", "ZVK_AMBIENT=no"}, {}, 2, "", "ZVK_AMBIENT must be \"on\" or \"off\", not \"no\""},
  };
  for (const auto& c : cases) {
    program_result r = run_game(c.env, c.args);
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  program_result help = run_game({}, {"--help"});
  for (const char* name :
       {"-display N", "-nod3d9", "-nod3d10", "-script NAME", "-frame_time SECONDS", "-verbose", "ZVK_DATA", "ZVK_HOME",
        "ZVK_VIDEO", "ZVK_FRAME_TIME", "ZVK_AMBIENT", "ZVK_AUDIO ", "ZVK_AUDIO_CHANNELS", "ZVK_AUDIO_CAPTURE"}) {
    EXPECT_NE(help.out.find(name), std::string::npos) << name;
  }
  // A player reads the controls first: moving is among the first lines, before the switches; a
  // switch that does nothing with OpenGL says so.
  const size_t move = help.out.find("  move forward, back");
  ASSERT_NE(move, std::string::npos) << help.out;
  EXPECT_LT(std::count(help.out.begin(), help.out.begin() + static_cast<long>(move), '\n'), 10) << help.out;
  EXPECT_LT(move, help.out.find("switches:")) << help.out;
  EXPECT_NE(help.out.find("-nod3d9                  accepted and ignored"), std::string::npos) << help.out;
}

TEST(game_run, a_display_that_cannot_be_reached_falls_back_to_headless) {
  program_result r = run_game({"DISPLAY=:64999", "WAYLAND_DISPLAY", "ZVK_VIDEO", "ZVK_QUIT_AFTER_FRAMES=10"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("zvk: the display \":64999\" cannot be reached"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("zvk: 10 frames run"), std::string::npos) << r.out;
}

TEST(game_run, opens_and_closes_a_window_on_a_virtual_display) {
  // Our own X server (Xvfb picks a free display itself): xvfb-run's guess of a free display races
  // with other test processes starting theirs.
  x_display display;
  if (!display.start()) GTEST_SKIP() << "no X server could be started";
  program_result r = run_program({"timeout", "120", game_program(), "-display", "1", "-verbose"},
                                 {"ZVK_DATA", "ZVK_VIDEO", "ZVK_QUIT_AFTER_FRAMES=30"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("zvk: 30 frames run"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("zvk: video: a 1280x720 window"), std::string::npos) << r.err;
}

// How a quit reaches the running game: the window's close button, Ctrl-C or SIGTERM. The quit is
// sent once the level has started.
struct quit_watch {
  int signal;  // 0: close the window
  bool sent = false;
};

void quit_once_started(const std::string& out, pid_t child, void* context) {
  auto* w = static_cast<quit_watch*>(context);
  if (w->sent || out.find("zvk: territory demo started") == std::string::npos) return;
  w->sent = w->signal ? kill(child, w->signal) == 0 : x_window_close("zvk");
}

TEST(game_run, quits_cleanly_when_the_window_closes_on_ctrl_c_and_on_sigterm) {
  x_display display;
  if (!display.start()) GTEST_SKIP() << "no X server could be started";
  for (int signal : {0, SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    quit_watch w{signal};
    // timeout hands INT and TERM on to the game.
    program_result r = run_program({"timeout", "120", game_program()},
                                   {"ZVK_DATA", "ZVK_VIDEO", "ZVK_QUIT_AFTER_FRAMES"}, "", quit_once_started, &w);
    EXPECT_TRUE(w.sent);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("zvk: territory demo released"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" frames run, mean frame time"), std::string::npos) << r.out;
  }
}

}  // namespace
