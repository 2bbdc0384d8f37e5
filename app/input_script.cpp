/*
 * Turns a text script into a list of input events sorted by frame, and replays them into the
 * keyboard, mouse and virtual pad. Parsing cuts each line into words, lets the device's parser
 * fill one event, and appends it after checks on order and count. The replay lives in one global
 * state: a script is armed first, a level start sets it running, and each input_script_frame call
 * then posts one frame's events. Refusals leave their reason in the thread's message buffer, and
 * outer calls wrap it with the line number and the file name.
 */
#include "app/input_script.h"

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/command_line.h"
#include "base/file_bytes.h"
#include "base/gamepad.h"
#include "base/keyboard.h"
#include "base/mempool_virtual.h"
#include "base/message.h"
#include "base/mouse.h"
#include "base/path.h"
#include "base/text.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

// A key line spends three words on the frame, "key" and the direction, which leaves up to five for
// the key's name.
constexpr int WORDS_MAX = 8;
constexpr size_t SCRIPT_POOL_SIZE = 1u << 20;

// One line cut into its blank-separated words (at most WORDS_MAX; more is an error).
struct line_words {
  // `words` points into this buffer, so the words live only as long as the struct, and a copy
  // would still point into the first one.
  char text[INPUT_SCRIPT_LINE_MAX + 1];
  const char* words[WORDS_MAX];
  int count = 0;
  bool too_many = false;
};

// The length must not exceed INPUT_SCRIPT_LINE_MAX, which input_script_parse checks before the
// call. Blanks are overwritten with zeros, so each word becomes a string of its own: "12 key L
// Shift down" gives five.
void split_words(const char* line, size_t length, line_words* out) {
  std::memcpy(out->text, line, length);
  out->text[length] = 0;
  char* at = out->text;
  while (*at) {
    while (*at == ' ' || *at == '\t') *at++ = 0;
    if (!*at) break;
    // Reached only when another word follows the eighth, so trailing blanks do no harm.
    if (out->count == WORDS_MAX) {
      out->too_many = true;
      return;
    }
    out->words[out->count++] = at;
    while (*at && *at != ' ' && *at != '\t') ++at;
  }
}

// Takes the whole word or nothing: "12x" is refused because the conversion stops at the x. `out`
// is written only on success.
bool read_integer(const char* word, long low, long high, long* out) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  const long value = std::strtol(word, &end, 10);
  if (errno != 0 || end == word || *end != 0 || value < low || value > high) return false;
  *out = value;
  return true;
}

bool read_down(const char* word, bool* down) {
  if (std::strcmp(word, "down") == 0) return *down = true, true;
  if (std::strcmp(word, "up") == 0) return *down = false, true;
  return false;
}

// The key code whose name (as key_name gives it, in any case) is `name`; -1 for none.
int key_code_named(const char* name) {
  char candidate[32];
  // Codes are tried from 0 upward, so the lowest one wins if two share a name.
  for (int code = 0; code < KEY_COUNT; ++code)
    if (key_name(code, candidate, sizeof candidate) && strcasecmp(candidate, name) == 0) return code;
  return -1;
}

// "key NAME down|up": the name may hold blanks ("L Shift"), so it is every word between the two.
bool parse_key(const line_words& w, input_event* e) {
  if (w.count < 4) return msg_set("a key line is FRAME key NAME down|up"), false;
  char name[INPUT_SCRIPT_LINE_MAX + 1] = "";
  for (int i = 2; i < w.count - 1; ++i) {
    // Words are joined with a single blank, so extra blanks or tabs inside a key's name do not
    // matter.
    if (i > 2) std::strncat(name, " ", sizeof name - std::strlen(name) - 1);
    std::strncat(name, w.words[i], sizeof name - std::strlen(name) - 1);
  }
  const int code = key_code_named(name);
  if (code < 0) return msg_set("no key is named \"%s\"", name), false;
  if (!read_down(w.words[w.count - 1], &e->down)) return msg_set("a key goes down or up"), false;
  e->kind = INPUT_EVENT_KEY;
  e->index = static_cast<int16_t>(code);
  return true;
}

// "mouse DX DY" or "mouse button N down|up".
bool parse_mouse(const line_words& w, input_event* e) {
  long a = 0, b = 0;
  // The word count is tested first because words past `count` are not set.
  if (w.count == 5 && std::strcmp(w.words[2], "button") == 0) {
    if (!read_integer(w.words[3], 0, MOUSE_BUTTON_COUNT - 1, &a))
      return msg_set("a mouse button is 0 to %d", MOUSE_BUTTON_COUNT - 1), false;
    if (!read_down(w.words[4], &e->down)) return msg_set("a mouse button goes down or up"), false;
    e->kind = INPUT_EVENT_MOUSE_BUTTON;
    e->index = static_cast<int16_t>(a);
    return true;
  }
  if (w.count != 4) return msg_set("a mouse line is FRAME mouse DX DY or FRAME mouse button N down|up"), false;
  if (!read_integer(w.words[2], -INPUT_SCRIPT_MOUSE_MAX, INPUT_SCRIPT_MOUSE_MAX, &a) ||
      !read_integer(w.words[3], -INPUT_SCRIPT_MOUSE_MAX, INPUT_SCRIPT_MOUSE_MAX, &b))
    return msg_set("a mouse movement is two whole counts within %d", INPUT_SCRIPT_MOUSE_MAX), false;
  e->kind = INPUT_EVENT_MOUSE_MOVE;
  e->dx = static_cast<int32_t>(a);
  e->dy = static_cast<int32_t>(b);
  return true;
}

// "pad axis N VALUE" or "pad button N down|up", in the pad layout's numbers.
bool parse_pad(const line_words& w, input_event* e) {
  long n = 0;
  if (w.count != 5) return msg_set("a pad line is FRAME pad axis N VALUE or FRAME pad button N down|up"), false;
  if (std::strcmp(w.words[2], "axis") == 0) {
    if (!read_integer(w.words[3], 0, 3, &n)) return msg_set("a pad axis is 0 to 3"), false;
    char* end = nullptr;
    const float value = std::strtof(w.words[4], &end);
    // The finite test is needed for "nan", which strtof accepts and which passes both range
    // comparisons.
    if (end == w.words[4] || *end != 0 || !std::isfinite(value) || value < -1.0f || value > 1.0f)
      return msg_set("a pad axis value is -1 to 1, not \"%s\"", w.words[4]), false;
    e->kind = INPUT_EVENT_PAD_AXIS;
    e->value = value;
  } else if (std::strcmp(w.words[2], "button") == 0) {
    if (!read_integer(w.words[3], 0, 15, &n)) return msg_set("a pad button is 0 to 15"), false;
    if (!read_down(w.words[4], &e->down)) return msg_set("a pad button goes down or up"), false;
    e->kind = INPUT_EVENT_PAD_BUTTON;
  } else {
    return msg_set("a pad line names an axis or a button"), false;
  }
  e->index = static_cast<int16_t>(n);
  return true;
}

bool parse_line(const line_words& w, input_event* e) {
  if (w.too_many) return msg_set("too many words"), false;
  long frame = 0;
  if (w.count < 2 || !read_integer(w.words[0], 0, INPUT_SCRIPT_FRAME_MAX, &frame))
    return msg_set("a line starts with a frame number from 0 to %u", INPUT_SCRIPT_FRAME_MAX), false;
  e->frame = static_cast<uint32_t>(frame);
  if (std::strcmp(w.words[1], "key") == 0) return parse_key(w, e);
  if (std::strcmp(w.words[1], "mouse") == 0) return parse_mouse(w, e);
  if (std::strcmp(w.words[1], "pad") == 0) return parse_pad(w, e);
  return msg_set("\"%s\" is not key, mouse or pad", w.words[1]), false;
}

// Appends the event; keys of one frame must fit the keyboard's message queue, which takes them all
// before the frame reads it.
bool add_event(input_script* out, const input_event& e, int* keys_in_frame) {
  // Equal frames are allowed, and their events keep the order of the lines. The replay relies on
  // this sorting, since it walks the list with a single index.
  if (out->count > 0 && e.frame < out->events[out->count - 1].frame)
    return msg_set("frame %u comes after frame %u", e.frame, out->events[out->count - 1].frame), false;
  if (out->count == INPUT_SCRIPT_EVENTS_MAX) return msg_set("more than %d lines", INPUT_SCRIPT_EVENTS_MAX), false;
  // The count starts again with each new frame. This has to happen before the event is appended,
  // while the last entry still belongs to the line before.
  if (out->count == 0 || e.frame != out->events[out->count - 1].frame) *keys_in_frame = 0;
  if (e.kind == INPUT_EVENT_KEY && ++*keys_in_frame > KEY_QUEUE_SIZE)
    return msg_set("more than %d key lines in frame %u", KEY_QUEUE_SIZE, e.frame), false;
  if (e.kind == INPUT_EVENT_PAD_AXIS || e.kind == INPUT_EVENT_PAD_BUTTON) out->uses_pad = true;
  out->events[out->count++] = e;
  return true;
}

// The script is held by value, so the replay does not depend on the caller's copy.
struct replay_state {
  input_script script;
  bool armed = false;
  bool running = false;
  bool started = false;  // a level start has begun a replay in this run
  // Index of the first event not yet posted.
  int next = 0;
  uint32_t frame = 0;
};
replay_state g_replay;

void post(const input_event& e) {
  bool posted = true;
  switch (e.kind) {
    case INPUT_EVENT_KEY: posted = keyboard_post(e.index, e.down, 0); break;
    case INPUT_EVENT_MOUSE_MOVE: {
      int x = 0, y = 0;
      // A script line gives only a movement, so the pointer's present position is passed on
      // unchanged next to it.
      mouse_get_position(&x, &y, nullptr);
      mouse_post_move(x, y, e.dx, e.dy);
      break;
    }
    case INPUT_EVENT_MOUSE_BUTTON: mouse_post_button(e.index, e.down); break;
    case INPUT_EVENT_PAD_AXIS: posted = os_pad_virtual_set_axis(e.index, e.value); break;
    case INPUT_EVENT_PAD_BUTTON: posted = os_pad_virtual_set_button(e.index, e.down); break;
  }
  // A refused event is only reported; the replay goes on with the next one.
  if (!posted) debug_printf("zvk: input script, frame %u: an event was not taken\n", e.frame);
}

// The script "-input NAME" names, read and armed unless one is armed already; false when refused.
bool arm_named() {
  const command_line_option* option = command_line_option_find("-input");
  // A script that is already armed wins over the switch, so one read by input_script_prepare is
  // not read again at the level start. Without the switch there is nothing to do, which counts as
  // success.
  if (g_replay.armed || !option || !option->found || !option->argument) return true;
  if (!input_script_load(option->argument, &g_replay.script)) return false;
  g_replay.armed = true;
  return true;
}

// The scripted pad stands in for a pad in the first slot.
bool attach_pad() {
  if (!os_pad_virtual_attach()) return msg_set("the scripted pad could not attach: %s", os_last_error()), false;
  // The pads are looked for again after the attachment, so that the new one is found.
  pads_enumerate();
  return true;
}

}  // namespace

// After a failure `out` still holds the events of the lines before the bad one, so it should be
// used only when the result is true.
bool input_script_parse(const char* text, size_t size, input_script* out) {
  out->count = 0;
  out->uses_pad = false;
  int keys_in_frame = 0;
  int number = 0;
  for (size_t at = 0; at < size;) {
    const char* line = text + at;
    const void* newline = std::memchr(line, '\n', size - at);
    size_t length = newline ? static_cast<size_t>(static_cast<const char*>(newline) - line) : size - at;
    // The step is taken before the carriage return is dropped: "5 key A down\r\n" moves on by 14
    // bytes, yet 12 characters are parsed.
    at += length + (newline ? 1 : 0);
    ++number;
    if (length > 0 && line[length - 1] == '\r') --length;
    if (length > INPUT_SCRIPT_LINE_MAX)
      return msg_set("line %d: longer than %d characters", number, INPUT_SCRIPT_LINE_MAX), false;
    // A zero would end the copied line early in split_words and hide the words after it.
    if (std::memchr(line, 0, length)) return msg_set("line %d: a zero byte", number), false;
    size_t first = 0;
    while (first < length && (line[first] == ' ' || line[first] == '\t')) ++first;
    // Blank and comment lines still count in `number`, so messages match a text editor's
    // numbering. A # starts a comment only as the first character after blanks.
    if (first == length || line[first] == '#') continue;
    line_words words;
    split_words(line, length, &words);
    input_event e;
    if (!parse_line(words, &e) || !add_event(out, e, &keys_in_frame)) {
      // Copied out first, because msg_set writes its new text to the same buffer the reason is
      // read from.
      char reason[256];
      str_ncopy(reason, thread_scratch_text(), sizeof reason);
      return msg_set("line %d: %s", number, reason), false;
    }
  }
  return true;
}

bool input_script_load(const char* name, input_script* out) {
  if (!path_is_safe_relative(name)) return msg_set("\"%s\" is not a name inside the data folder", name), false;
  // Holds the file's bytes during parsing only; the events keep numbers and no pointers into the
  // text.
  virtual_mempool pool;
  char* text = nullptr;
  size_t size = 0;
  if (!pool.create("input script", SCRIPT_POOL_SIZE)) return false;
  const bool parsed =
      xml_load_file_bytes(name, &pool, &text, &size) == file_bytes_result::ok && input_script_parse(text, size, out);
  if (!parsed) {
    char reason[256];
    str_ncopy(reason, thread_scratch_text(), sizeof reason);
    msg_set("input script \"%s\": %s", name, reason);
  }
  return parsed;
}

// Replaces a script armed earlier. The replay itself begins in input_script_start.
void input_script_arm(const input_script& script) {
  g_replay.script = script;
  g_replay.armed = true;
}

bool input_script_prepare() {
  if (!arm_named()) return false;
  return !g_replay.armed || !g_replay.script.uses_pad || attach_pad();
}

bool input_script_start() {
  // Later level starts do not begin the replay again until input_script_end clears the mark. It is
  // set only once a script is armed, so a start without one leaves the next free to begin a
  // replay.
  if (g_replay.started) return true;
  if (!arm_named()) return false;
  if (!g_replay.armed) return true;
  g_replay.started = true;
  if (g_replay.script.uses_pad && !attach_pad()) return false;
  g_replay.running = true;
  g_replay.next = 0;
  g_replay.frame = 0;
  return true;
}

// With events at frames 0, 0 and 3, the first call posts two, the next two calls none and the
// fourth the last. The exact match suffices because frames are sorted and the counter rises by one
// per call.
void input_script_frame() {
  if (!g_replay.running) return;
  const input_script& s = g_replay.script;
  while (g_replay.next < s.count && s.events[g_replay.next].frame == g_replay.frame) post(s.events[g_replay.next++]);
  // Counting goes on after the last event, so input_script_frame_number stays valid until the
  // replay is ended.
  ++g_replay.frame;
}

int64_t input_script_frame_number() { return g_replay.running ? static_cast<int64_t>(g_replay.frame) : -1; }

void input_script_end() {
  if (os_pad_virtual_attached()) {
    os_pad_virtual_detach();
    gamepad_release_all();
  }
  // With `armed` cleared, the next prepare or start reads the script named by the switch afresh.
  g_replay.armed = g_replay.running = g_replay.started = false;
  g_replay.next = 0;
  g_replay.frame = 0;
}
