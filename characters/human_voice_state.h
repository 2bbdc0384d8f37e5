#pragma once
// The voice fields of a human (characters/human_voice.h): its persona and the line in progress.
// One record inside every human.

#include <cstdint>

#include "base/timestamp.h"

class human;
struct voice_persona;

// The test asked when a line's delay ends; false cancels the line.
using voice_line_callback = bool (*)(human* h, void* data);

// The voice fields of a human (the current line, its priority and its sound are the record's
// `voice_line_id`, `voice_priority` and `voice_sound`).
struct human_voice_state {
  voice_persona* persona = nullptr;  // null: the human cannot speak
  int32_t progress = -1;
  int32_t kind = -1;
  uint16_t radio_message = 0;
  timestamp idle_time;  // set when a line ends or fails; unset while one is pending or playing
  int32_t mouth = -1;
  timestamp start_delay;
  voice_line_callback callback = nullptr;
  void* callback_data = nullptr;
  bool speaking = false;      // the speaking bit of the animation flags
  timestamp collision_timer;  // shared with the collision-damage window
};
