#include "app/entry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/frame.h"
#include "app/base_steps.h"
#include "app/game_state.h"
#include "app/render_glue.h"
#include "app/stream2.h"
#include "app/startup.h"
#include "app/system_event.h"
#include "app/window_glue.h"
#include "base/clock.h"
#include "base/command_line.h"
#include "base/frame_timer.h"
#include "base/message.h"
#include "base/random.h"

const char* const APP_REMOTE_REFUSAL = "Application may not be launched remotely.";

namespace {

bool g_headless = false;
int g_argc = 0;
char** g_argv = nullptr;

// Start-up refuses remote-desktop sessions; Linux offers no such session flag to ask, so every
// session counts as local.
bool remote_session() { return false; }

// Seeds both generators from the microsecond timer.
void seed_generators() {
  uint32_t microseconds = static_cast<uint32_t>(timer_get_time(1000000));
  random_seed(microseconds);
  srand(microseconds);
}

// Runs frames until the quit state is on top; returns the real microseconds the loop took.
int64_t main_loop(uint32_t quit_after_frames) {
  int64_t start = timer_get_time(1000000);
  do {
    random_uint();
    app_pump();
    if (quit_after_frames > 0 && frame_timer_get().frame_count + 1 >= quit_after_frames) {
      quit_requested_flag = true;
    }
    frame_run();
  } while (game_state_top() != GAME_STATE_QUIT);
  return timer_elapsed(start, 1000000);
}

// The switches the program reads at entry: "-nod3d9", "-nod3d10" and "-display N" (1-based
// adapter); the renderer asks for them by name.
void read_command_line(int argc, char** argv) {
  static const bool registered = command_line_option_create("-nod3d9", false) &&
                                 command_line_option_create("-nod3d10", false) &&
                                 command_line_option_create("-display", true);
  if (!registered) return;
  command_line_reset();
  // Unknown switches are reported as warnings by the parser and otherwise ignored.
  if (argc > 1) command_line_parse(argc, argv);
}

// Shut-down: stop the render thread, the streaming threads and the job workers, then close the
// window.
void shut_down() {
  render_thread_end();
  stream2_shutdown();
  base_steps_shutdown();
  app_window_close();
}

}  // namespace

bool app_options_read(const char* quit_after_frames, const char* video, const char* display,
                      app_options* out) {
  *out = app_options{};
  out->headless = (video && strcmp(video, "null") == 0) || !display || !display[0];
  if (!quit_after_frames || !quit_after_frames[0]) return true;
  char* end = nullptr;
  errno = 0;
  long long frames = strtoll(quit_after_frames, &end, 10);
  if (errno != 0 || *end != 0 || frames <= 0 || frames > UINT32_MAX) {
    msg_set("ZVK_QUIT_AFTER_FRAMES must be a positive frame count, not \"%s\"", quit_after_frames);
    return false;
  }
  out->quit_after_frames = static_cast<uint32_t>(frames);
  return true;
}

int app_run(int argc, char** argv, const app_options& options, app_run_summary* summary) {
  if (remote_session()) {
    app_message_box("Error", APP_REMOTE_REFUSAL);
    return APP_FATAL_EXIT_CODE;
  }
  g_argc = argc;
  g_argv = argv;
  g_headless = options.headless;
  read_command_line(argc, argv);
  timer_init();
  // MINIMAL: no renderer is built yet, so every run draws through the null renderer.
  render_glue_set(nullptr);
  int64_t loop_us = 0;
  startup_result started = startup_run();
  if (started == STARTUP_FAILED) {
    shut_down();
    return APP_FATAL_EXIT_CODE;
  }
  if (started == STARTUP_DONE) {
    seed_generators();
    if (!game_state_switch(GAME_STATE_FRONT_END)) {
      app_message_box("Error", thread_scratch_text());
      shut_down();
      return APP_FATAL_EXIT_CODE;
    }
    if (!render_thread_begin()) {
      app_message_box("Error", "Failed to initialize renderer.");
      shut_down();
      return APP_FATAL_EXIT_CODE;
    }
    loop_us = main_loop(options.quit_after_frames);
  }
  shut_down();
  const frame_timer& timer = frame_timer_get();
  summary->frames = timer.frame_count;
  summary->mean_frame_ms = timer.frame_count > 0 ? loop_us / 1000.0 / timer.frame_count : 0.0;
  return 0;
}

bool app_is_headless() { return g_headless; }

int app_argument_count() { return g_argc; }

const char* app_argument(int index) { return index >= 0 && index < g_argc ? g_argv[index] : nullptr; }
