#pragma once
// Named foley sounds: one-shots and loops that follow a character (ladders, movers).

#include "base/vector.h"

// Starts a loop (at the position when `positioned`, else heard everywhere); its handle or -1.
int foley_loop_start(const char* name, const vector3& position, bool positioned);
// Moves a running loop and sets its volume (0..1).
void foley_loop_update(int handle, const vector3& position, float volume);
void foley_loop_stop(int handle);
// Plays a one-shot at the position.
void foley_play(const char* name, const vector3& position);

// MINIMAL: the audio subsystem is not built: loops and one-shots are only recorded.
struct foley_log {
  int loops_running = 0;
  int loops_started = 0;
  int one_shots = 0;
  float last_volume = 0.0f;
  char last_one_shot[48] = {};
};
const foley_log& foley_calls();
void foley_calls_clear();
