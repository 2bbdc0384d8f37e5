#include "app/entry.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/display_settings.h"
#include "app/frame.h"
#include "app/game_state.h"
#include "app/help.h"
#include "app/input_script.h"
#include "app/render_glue.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/stream2.h"
#include "app/system_event.h"
#include "base/clock.h"
#include "base/command_line.h"
#include "base/frame_timer.h"
#include "base/message.h"
#include "base/random.h"
#include "base/say_once.h"
#include "base/step_times.h"

const char* const APP_REMOTE_REFUSAL = "Application may not be launched remotely.";

namespace {

bool g_headless = false;
app_options g_options;
int g_exit_code = 0;
int g_argc = 0;
char** g_argv = nullptr;

// Start-up refuses remote-desktop sessions; Linux offers no such session flag to ask, so every
// session counts as local.
bool remote_session() { return false; }

// The seed of a run with a fixed frame time (the generator's own default).
constexpr uint32_t FIXED_RUN_SEED = 5489u;

// Seeds both generators from the microsecond timer, or with the fixed seed when runs repeat.
void seed_generators() {
  uint32_t seed = static_cast<uint32_t>(timer_get_time(1000000));
  if (g_options.frame_time_us > 0) seed = FIXED_RUN_SEED;
  random_seed(seed);
  srand(seed);
}

// The frame count's quit is held while nothing has shown the game yet and state changes are
// still queued: the first states' requests (front end, level start, gameplay) each take a frame,
// and a quit among them would abort the level's start or end the run before it was drawn.
bool frame_count_quit_held(bool game_shown) { return !game_shown && game_state_queue_count() > 0; }

// Runs frames until the quit state is on top; returns the microseconds the loop took (on the
// stepped clock of a fixed frame time, the frames' own time).
int64_t main_loop(uint32_t quit_after_frames) {
  int64_t start = timer_get_time(1000000);
  bool game_shown = false;
  do {
    random_uint();
    app_pump();
    if (quit_after_frames > 0 && frame_timer_get().frame_count + 1 >= quit_after_frames &&
        !frame_count_quit_held(game_shown)) {
      quit_requested_flag = true;
    }
    frame_run();
    // The hand-off at the end of the frame gave the render thread a frame of the game.
    if (game_state_shows_game()) game_shown = true;
  } while (game_state_top() != GAME_STATE_QUIT);
  return timer_elapsed(start, 1000000);
}

// Turns the fixed frame time of the options on (the stepped clock) or leaves measured frames.
void frame_time_apply() {
  frame_timer_set_fixed(g_options.frame_time_us);
  if (g_options.frame_time_us > 0) clock_set_stepped_source();
  stream2_set_wait_for_reads(g_options.frame_time_us > 0);
}

}  // namespace

bool app_options_read(const char* quit_after_frames, const char* video, const char* display, app_options* out) {
  *out = app_options{};
  out->display = display && display[0] ? display : nullptr;
  out->headless = (video && strcmp(video, "null") == 0) || !out->display;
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

bool app_frame_time_read(const char* text, const char* source, int64_t* out_us) {
  char* end = nullptr;
  errno = 0;
  const double seconds = text ? strtod(text, &end) : 0.0;
  const double microseconds = seconds * 1e6;
  if (!text || !text[0] || errno != 0 || *end != 0 || !std::isfinite(seconds) ||
      microseconds < std::round(FRAME_TIME_MIN * 1e6) || microseconds > std::round(FRAME_TIME_MAX * 1e6)) {
    msg_set("%s must be a frame time in seconds from 0.0034 to 0.1, not \"%s\"", source, text ? text : "");
    return false;
  }
  *out_us = std::llround(microseconds);
  return true;
}

namespace {

// Registers a switch once (a second run in the same process finds it registered).
bool switch_register(const char* name, bool takes_argument) {
  return command_line_option_find(name) || command_line_option_create(name, takes_argument);
}

// "-frame_time SECONDS" (over ZVK_FRAME_TIME) and "-verbose" into the run's options.
bool run_switches_apply() {
  const command_line_option* frame_time = command_line_option_find("-frame_time");
  if (frame_time && frame_time->found &&
      !app_frame_time_read(frame_time->argument, "-frame_time", &g_options.frame_time_us))
    return false;
  const command_line_option* verbose = command_line_option_find("-verbose");
  if (verbose && verbose->found) g_options.verbose = true;
  return true;
}

}  // namespace

bool app_command_line_read(int argc, char** argv) {
  if (!display_switches_register()) return false;
  // "-script NAME": a console script of the data folder run once the first level has started.
  // "-input NAME": an input script of the data folder replayed from the first level start on.
  // "-leave_out HANDLES": zone-file objects the level loads without (world/zone_left_out.h).
  // "-object_at PLACEMENT": a zone-file object the level loads elsewhere (world/zone_placed.h).
  if (!switch_register("-script", true) || !switch_register("-input", true) || !switch_register("-frame_time", true) ||
      !switch_register("-verbose", false) || !switch_register("-leave_out", true) ||
      !switch_register("-object_at", true))
    return false;
  command_line_reset();
  // An unknown switch or a stray word is a usage mistake, as is a switch without its value.
  const bool clean = argc <= 1 || command_line_parse(argc, argv);
  for (int i = 1; i < argc; ++i) {
    const command_line_option* option = command_line_option_find(argv[i]);
    if (option && option->takes_argument && !option->found) {
      msg_set("The switch \"%s\" needs a value.", argv[i]);
      return false;
    }
  }
  if (!clean) return false;
  rl_display_settings& settings = app_display_settings();
  display_settings_init(&settings);
  app_render_backends() = render_backend_flags{};
  return display_settings_apply_switches(&settings, &app_render_backends()) && run_switches_apply();
}

int app_run(int argc, char** argv, const app_options& options, app_run_summary* summary) {
  if (remote_session()) {
    app_message_box("Error", APP_REMOTE_REFUSAL);
    return APP_FATAL_EXIT_CODE;
  }
  g_argc = argc;
  g_argv = argv;
  g_options = options;
  g_headless = options.headless;
  g_exit_code = 0;
  shutdown_sequence_arm();
  if (!app_command_line_read(argc, argv)) {
    fprintf(stderr, "zvk: %s (zvk --help lists the switches)\n%s\n", thread_scratch_text(), APP_USAGE_LINE);
    return APP_USAGE_EXIT_CODE;
  }
  frame_time_apply();
  timer_init();
  int64_t loop_us = 0;
  startup_result started = startup_run();
  if (g_options.verbose) step_times_print(startup_times(), "start-up step");
  if (started == STARTUP_FAILED) {
    shutdown_sequence();
    return APP_FATAL_EXIT_CODE;
  }
  if (started == STARTUP_DONE) {
    seed_generators();
    if (!game_state_switch(GAME_STATE_FRONT_END)) {
      app_message_box("Error", thread_scratch_text());
      shutdown_sequence();
      return APP_FATAL_EXIT_CODE;
    }
    if (!render_thread_begin()) {
      app_message_box("Error", "Failed to initialize renderer.");
      shutdown_sequence();
      return APP_FATAL_EXIT_CODE;
    }
    loop_us = main_loop(options.quit_after_frames);
  }
  input_script_end();
  shutdown_sequence();
  say_once_summary(nullptr);  // the warnings that repeated until the end, each with its count
  const frame_timer& timer = frame_timer_get();
  summary->frames = timer.frame_count;
  summary->mean_frame_ms = timer.frame_count > 0 ? loop_us / 1000.0 / timer.frame_count : 0.0;
  return g_exit_code;
}

void app_exit_request(int code) {
  g_exit_code = code;
  quit_requested_flag = true;
}

const app_options& app_run_options() { return g_options; }

bool app_verbose() { return g_options.verbose; }

bool app_is_headless() { return g_headless; }

void app_set_headless(bool headless) { g_headless = headless; }

int app_argument_count() { return g_argc; }

const char* app_argument(int index) { return index >= 0 && index < g_argc ? g_argv[index] : nullptr; }
