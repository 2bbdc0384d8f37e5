#pragma once
// The one clock of the input devices (repeat ticks, double clicks): milliseconds, wrapping.
// Defaults to the performance counter; tests install their own.

#include <cstdint>

using input_clock_fn = uint32_t (*)();

uint32_t input_time_ms();
// Installs the clock; null restores the performance counter.
void input_set_clock(input_clock_fn clock);
// True once `now` has reached `due` (wrap-safe).
inline bool input_time_reached(uint32_t now, uint32_t due) { return static_cast<int32_t>(now - due) >= 0; }

// Auto-repeat shared by mouse buttons, mouse axes and pad inputs: a tick on the frame the
// input turns on, the next after 501 ms held, then one every 151 ms.
constexpr uint32_t INPUT_REPEAT_FIRST_MS = 501;
constexpr uint32_t INPUT_REPEAT_NEXT_MS = 151;

struct input_repeat {
  bool active;
  uint32_t next;
};

// Advances one frame with the input on or off; true when a tick fires this frame.
bool input_repeat_step(input_repeat* repeat, bool on, uint32_t now);
