#include "app/console_on_play.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/entry.h"
#include "app/startup.h"
#include "base/console.h"
#include "base/message.h"

namespace {

// A kept line and where it came from: "FILE:LINE" of the script that kept it, empty when typed.
struct kept_line {
  char line[CONSOLE_MAX_LINE];
  char origin[CONSOLE_MAX_LINE];
};
kept_line g_lines[CONSOLE_ON_PLAY_LINES];
int g_count = 0;

// The lines kept for given play frames, in the order of their frames; the next to run is g_frame_next.
struct frame_line {
  uint32_t frame;
  kept_line kept;
};
frame_line g_frame_lines[CONSOLE_ON_FRAME_LINES];
int g_frame_count = 0, g_frame_next = 0;
uint32_t g_play_frame = 0;  // the play frame the next run is

void keep_into(kept_line* kept, const char* line) {
  std::snprintf(kept->line, sizeof kept->line, "%s", line);
  std::snprintf(kept->origin, sizeof kept->origin, "%s", console_script_position());
}

// Runs a kept line and prints it with its answer. A script's line that fails ends the run with the
// failure code, named with its file and line, as its other lines do; a typed one only answers.
void run_line(const kept_line& kept) {
  msg_clear();
  console_execute(kept.line);
  console_print_answer("on play", kept.line, thread_message_buffer());
  if (!console_last_line_failed() || !kept.origin[0]) return;
  console_print_failed(kept.origin, thread_message_buffer());
  app_exit_request(APP_FATAL_EXIT_CODE);
}

// The command's words back into one line; a word with blanks gets its quotes again.
bool join_arguments(char* out, size_t size) {
  size_t used = 0;
  out[0] = 0;
  for (int i = 0; i < console_arg_count(); ++i) {
    const char* word = console_arg(i);
    const bool quote = std::strpbrk(word, " \t") != nullptr;
    const int n = std::snprintf(out + used, size - used, "%s%s%s%s", i > 0 ? " " : "", quote ? "\"" : "", word,
                                quote ? "\"" : "");
    if (n < 0 || static_cast<size_t>(n) >= size - used) return false;
    used += static_cast<size_t>(n);
  }
  return true;
}

// A kept line must name a known command (after "help" or "status"); false, with the line refused,
// when it does not: a script's misspelt command is known to fail before play begins.
bool names_a_command(const char* line) {
  char first[CONSOLE_MAX_LINE];
  const char* at = line;
  for (int word = 0; word < 2; ++word) {
    while (*at == ' ' || *at == '\t') ++at;
    size_t n = std::strcspn(at, " \t");
    std::snprintf(first, sizeof first, "%.*s", static_cast<int>(n), at);
    at += n;
    if (word == 0 && (strcasecmp(first, "help") == 0 || strcasecmp(first, "status") == 0) && *at) continue;
    break;
  }
  if (console_find(first)) return true;
  msg_set("Unknown command \"%s\": the line is not kept.", first);
  console_refuse_line();
  return false;
}

// Keeps the line by `keep`; a refusal counts as the command's failure.
template <typename keep_fn>
bool keep_checked(const char* line, keep_fn keep) {
  if (!names_a_command(line)) return false;
  if (keep()) return true;
  console_refuse_line();
  return false;
}

void on_play_command() {
  if (console_current_mode() != console_mode::run || console_arg_count() == 0) {
    msg_set(
        "Usage: on_play COMMAND [ARGS]\nRuns the console line at the start of the next gameplay frame "
        "(%d lines wait, at most %d).\n",
        g_count, CONSOLE_ON_PLAY_LINES);
    return;
  }
  char line[CONSOLE_MAX_LINE];
  if (!join_arguments(line, sizeof line)) {
    msg_set("on_play: the line is too long (at most %d characters).", CONSOLE_MAX_LINE - 1);
    console_refuse_line();
    return;
  }
  if (keep_checked(line, [&] { return console_on_play_keep(line); })) msg_set("on_play: kept \"%s\" for play", line);
}

// on_frame FRAME COMMAND [ARGS]: the words after the frame, kept for that play frame.
void on_frame_command() {
  float frame = -1.0f;
  if (console_current_mode() != console_mode::run || console_arg_count() < 2 || !console_arg_float(0, &frame) ||
      frame < 0.0f || frame > 1.0e6f || frame != static_cast<float>(static_cast<uint32_t>(frame))) {
    msg_set(
        "Usage: on_frame FRAME COMMAND [ARGS]\nRuns the console line at the start of that frame of play "
        "(frame 0 is the first; %d lines wait, at most %d).\n",
        g_frame_count - g_frame_next, CONSOLE_ON_FRAME_LINES);
    return;
  }
  // The words after the frame make the line.
  char words[CONSOLE_MAX_LINE];
  if (!join_arguments(words, sizeof words)) {
    msg_set("on_frame: the line is too long (at most %d characters).", CONSOLE_MAX_LINE - 1);
    console_refuse_line();
    return;
  }
  const char* line = std::strchr(words, ' ');
  const uint32_t at = static_cast<uint32_t>(frame);
  if (line && keep_checked(line + 1, [&] { return console_on_frame_keep(at, line + 1); }))
    msg_set("on_frame: kept \"%s\" for frame %u", line + 1, at);
}

}  // namespace

void console_print_answer(const char* prompt, const char* line, const char* answer) {
  const size_t length = std::strlen(answer);
  std::printf("zvk: %s> %s\n%s%s", prompt, line, answer, length && answer[length - 1] != '\n' ? "\n" : "");
}

void console_print_failed(const char* origin, const char* answer) {
  std::printf("zvk: %s: the line failed: %.*s\n", origin, static_cast<int>(std::strcspn(answer, "\n")), answer);
}

bool console_on_play_register() {
  return (console_find("on_play") ||
          console_command_create("on_play", "on_play COMMAND [ARGS]: runs the line once play has begun", 0,
                                 on_play_command)) &&
         (console_find("on_frame") ||
          console_command_create("on_frame", "on_frame FRAME COMMAND [ARGS]: runs the line at that frame of play", 0,
                                 on_frame_command));
}

bool console_on_play_keep(const char* line) {
  if (!line || !line[0]) return msg_set("on_play: no line to keep"), false;
  if (std::strlen(line) >= CONSOLE_MAX_LINE)
    return msg_set("on_play: the line is too long (at most %d characters).", CONSOLE_MAX_LINE - 1), false;
  if (g_count == CONSOLE_ON_PLAY_LINES)
    return msg_set("on_play: %d lines already wait; \"%s\" is dropped", CONSOLE_ON_PLAY_LINES, line), false;
  keep_into(&g_lines[g_count++], line);
  return true;
}

bool console_on_frame_keep(uint32_t frame, const char* line) {
  if (!line || !line[0]) return msg_set("on_frame: no line to keep"), false;
  if (std::strlen(line) >= CONSOLE_MAX_LINE)
    return msg_set("on_frame: the line is too long (at most %d characters).", CONSOLE_MAX_LINE - 1), false;
  if (g_frame_count == CONSOLE_ON_FRAME_LINES)
    return msg_set("on_frame: %d lines already wait; \"%s\" is dropped", CONSOLE_ON_FRAME_LINES, line), false;
  if (g_frame_count > 0 && frame < g_frame_lines[g_frame_count - 1].frame)
    return msg_set("on_frame: frame %u comes before frame %u, kept already", frame,
                   g_frame_lines[g_frame_count - 1].frame),
           false;
  g_frame_lines[g_frame_count].frame = frame;
  keep_into(&g_frame_lines[g_frame_count++].kept, line);
  return true;
}

void console_on_play_run(float) {
  const uint32_t frame = g_play_frame++;
  while (g_frame_next < g_frame_count && g_frame_lines[g_frame_next].frame <= frame)
    run_line(g_frame_lines[g_frame_next++].kept);
  if (g_count == 0) return;
  // A kept line may keep another: the lines of this frame are taken out first.
  static kept_line lines[CONSOLE_ON_PLAY_LINES];
  const int count = g_count;
  std::memcpy(lines, g_lines, sizeof lines);
  g_count = 0;
  for (int i = 0; i < count; ++i) run_line(lines[i]);
}

void console_on_play_clear() {
  g_count = 0;
  g_frame_count = g_frame_next = 0;
  g_play_frame = 0;
}
int console_on_play_waiting() { return g_count; }
