#pragma once
// Input scripts: keys, mouse movement and pad values at given frames of a level, replayed through
// the same calls the window and the pads feed ("-input NAME"), so that a run without hands drives
// the game as a player would. The text format is in docs/formats.md ("Input scripts").

#include <cstddef>
#include <cstdint>

constexpr int INPUT_SCRIPT_EVENTS_MAX = 4096;
constexpr int INPUT_SCRIPT_LINE_MAX = 255;
// The last frame a line may name (an hour at 300 frames a second).
constexpr uint32_t INPUT_SCRIPT_FRAME_MAX = 1080000;
// The largest mouse movement of one line, in counts.
constexpr int INPUT_SCRIPT_MOUSE_MAX = 10000;

enum input_event_kind : uint8_t {
  INPUT_EVENT_KEY,
  INPUT_EVENT_MOUSE_MOVE,
  INPUT_EVENT_MOUSE_BUTTON,
  INPUT_EVENT_PAD_AXIS,
  INPUT_EVENT_PAD_BUTTON,
};

struct input_event {
  uint32_t frame = 0;
  input_event_kind kind = INPUT_EVENT_KEY;
  bool down = false;
  int16_t index = 0;  // key code, mouse button, pad axis or pad button
  int32_t dx = 0, dy = 0;
  float value = 0.0f;  // pad axis, -1..1
};

struct input_script {
  input_event events[INPUT_SCRIPT_EVENTS_MAX];
  int count = 0;
  bool uses_pad = false;
};

// Parses the text (not zero-terminated) into `out`, the events in the order of the lines; frames
// never go back. False, with "line N: ..." as the reason, for the first bad line.
bool input_script_parse(const char* text, size_t size, input_script* out);
// Reads and parses a script of the data folder; the reason of a refusal names the file.
bool input_script_load(const char* name, input_script* out);

// Arms a parsed script: its replay starts with the next level start.
void input_script_arm(const input_script& script);
// At start-up, before the pads are looked for: arms the script "-input NAME" names (read now) and,
// when the armed script uses the pad, plugs the scripted pad in, so that the game finds it as the
// pad a player had plugged in before starting (a new profile then takes the pad's controls). False,
// with the reason, when the named script was refused or the pad could not attach.
bool input_script_prepare();
// The level has started: a script armed, or the one "-input NAME" names (read now), starts its
// replay at the next frame, counted as frame 0; one that uses the pad attaches the scripted pad
// first. False, with the reason, when the named script was refused or the pad could not attach.
bool input_script_start();
// Once a frame, before the controls read the devices: posts the events of this frame.
void input_script_frame();
// The frame number the next input_script_frame posts, -1 while no replay runs.
int64_t input_script_frame_number();
// Ends the replay and detaches the scripted pad.
void input_script_end();
