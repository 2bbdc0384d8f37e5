#pragma once
// The game's entry: start-up, the main loop until the quit state is on top, shut-down.

#include <cstdint>

struct app_options {
  uint32_t quit_after_frames = 0;  // >0: a quit is requested after that many frames
  bool headless = false;           // the null renderer, no window
};

// Reads the values of ZVK_QUIT_AFTER_FRAMES, ZVK_VIDEO and the display variable (null when
// unset). False, with a reason, when the frame count is not a positive number.
bool app_options_read(const char* quit_after_frames, const char* video, const char* display,
                      app_options* out);

struct app_run_summary {
  uint32_t frames = 0;
  double mean_frame_ms = 0.0;
};

// The text the entry refuses with inside a remote session (never the case on Linux).
extern const char* const APP_REMOTE_REFUSAL;

// Runs the game: start-up steps, seeding, state 0, the main loop through the render thread,
// shut-down. Returns the process exit code.
int app_run(int argc, char** argv, const app_options& options, app_run_summary* summary);

// True when the run chose the null renderer and no window (for the window's start-up step).
bool app_is_headless();

// The command line the game was started with.
int app_argument_count();
const char* app_argument(int index);
