// Input scripts ("-input NAME"): text parsed into frame-ordered events; every accepted event is
// within the ranges the replay posts.
#include <cmath>

#include "app/input_script.h"
#include "base/keyboard.h"
#include "base/mouse.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

// One parsed script is reused from run to run, and run reads it back only after the parser accepts
// the text. The count is checked before the loop because it bounds the indexing of events.
input_script g_script;

// A kind outside the listed ones falls through to false, so run traps on it. A NaN axis value
// fails too, since its comparison with 1 is false.
bool event_in_range(const input_event& e) {
  switch (e.kind) {
    case INPUT_EVENT_KEY: return e.index >= 0 && e.index < KEY_COUNT;
    case INPUT_EVENT_MOUSE_MOVE:
      return std::abs(e.dx) <= INPUT_SCRIPT_MOUSE_MAX && std::abs(e.dy) <= INPUT_SCRIPT_MOUSE_MAX;
    case INPUT_EVENT_MOUSE_BUTTON: return e.index >= 0 && e.index < MOUSE_BUTTON_COUNT;
    case INPUT_EVENT_PAD_AXIS: return e.index >= 0 && e.index < 4 && std::fabs(e.value) <= 1.0f;
    case INPUT_EVENT_PAD_BUTTON: return e.index >= 0 && e.index < 16;
  }
  return false;
}

void run(const uint8_t* data, size_t size) {
  if (!input_script_parse(reinterpret_cast<const char*>(data), size, &g_script)) return;
  if (g_script.count < 0 || g_script.count > INPUT_SCRIPT_EVENTS_MAX) __builtin_trap();
  for (int i = 0; i < g_script.count; ++i) {
    const input_event& e = g_script.events[i];
    if (!event_in_range(e) || e.frame > INPUT_SCRIPT_FRAME_MAX) __builtin_trap();
    // Equal frames pass and only a step backwards traps, as with the seed's 0, 2, 4, 4.
    if (i > 0 && e.frame < g_script.events[i - 1].frame) __builtin_trap();
  }
}

void seeds(fuzz_seed_list& out) {
  fuzz_input walk = fuzz_source_file("content/demo/demo_walk.txt");
  if (!walk.empty()) out.push_back(walk);
  out.push_back(fuzz_bytes("0 key L Shift down\r\n2 mouse button 1 down\n4 pad axis 3 -1\n4 pad button 6 up\n"));
}

}  // namespace

ZVK_FUZZ_TARGET(input_script, seeds, run, nullptr);
