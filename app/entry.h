#pragma once
// The game's entry: start-up, the main loop until the quit state is on top, shut-down.

#include <cstdint>

struct app_options {
  uint32_t quit_after_frames = 0;  // >0: a quit is requested after that many frames
  bool headless = false;           // the null renderer, no window
  const char* display = nullptr;   // the display variable's value; null when unset or empty
  int64_t frame_time_us = 0;       // >0: every frame lasts exactly this long and the run repeats
  bool verbose = false;            // the developers' diagnostics are printed too
  // >0: frames before this one run without being drawn (no draw submissions, no present): the
  // world moves on as in a drawn run, and the frames from this one on are drawn.
  uint32_t draw_from_frame = 0;
};

// Reads the values of ZVK_QUIT_AFTER_FRAMES, ZVK_VIDEO and the display variable (null when
// unset). False, with a reason, when the frame count is not a positive number.
bool app_options_read(const char* quit_after_frames, const char* video, const char* display, app_options* out);

// Reads a frame count (ZVK_QUIT_AFTER_FRAMES, ZVK_DRAW_FROM_FRAME) into `out`. `source` names the
// value in the reason of a refusal: false when the text is not a positive whole number of frames.
bool app_frame_count_read(const char* text, const char* source, uint32_t* out);

// Reads a fixed frame time in seconds (ZVK_FRAME_TIME, the "-frame_time" switch) into
// microseconds. `source` names where the text came from in the reason of a refusal: false when
// the text is not a number of seconds within a measured frame's limits (1/300 s to 0.1 s).
bool app_frame_time_read(const char* text, const char* source, int64_t* out_us);

struct app_run_summary {
  uint32_t frames = 0;
  double mean_frame_ms = 0.0;
};

// The text the entry refuses with inside a remote session (never the case on Linux).
extern const char* const APP_REMOTE_REFUSAL;

// The exit code of a refused command line or environment value.
constexpr int APP_USAGE_EXIT_CODE = 2;

// Reads the command line: the display switches (display_settings.h) are registered, parsed and
// applied to the program's display settings; "-frame_time SECONDS" and "-verbose" go into the
// run's options. Unknown switches are skipped with a warning. False, with a reason, when a switch
// lacks its value or has a bad one.
bool app_command_line_read(int argc, char** argv);

// Runs the game: the command line, start-up steps, seeding, state 0, the main loop through the
// render thread, shut-down. Returns the process exit code (APP_USAGE_EXIT_CODE, with the reason
// on stderr, for a refused command line). With a fixed frame time the clock is the stepped one
// and the generators get a fixed seed, so that two runs with the same data and script repeat.
// The frame count's quit waits while the first state changes are still on their way and the game
// has not been shown: a count too small to reach the level starts and draws it first.
int app_run(int argc, char** argv, const app_options& options, app_run_summary* summary);

// Ends the run after the current frame with a failure exit code: for a fault that nothing in the
// game can take over from, once its reason has been shown. app_run returns `code`.
void app_exit_request(int code);

// The options of the current run.
const app_options& app_run_options();
// True when the run prints the developers' diagnostics ("-verbose").
bool app_verbose();
// True when the run chose the null renderer and no window (for the window's start-up step);
// the window step falls back to it when the display cannot be reached.
bool app_is_headless();
void app_set_headless(bool headless);

// The command line the game was started with.
int app_argument_count();
const char* app_argument(int index);
