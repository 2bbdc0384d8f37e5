#include "app/console_on_play.h"

#include <cstdio>
#include <cstring>

#include "base/console.h"
#include "base/message.h"

namespace {

char g_lines[CONSOLE_ON_PLAY_LINES][CONSOLE_MAX_LINE];
int g_count = 0;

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
    return;
  }
  if (console_on_play_keep(line)) msg_set("on_play: kept \"%s\" for play", line);
}

}  // namespace

bool console_on_play_register() {
  return console_find("on_play") ||
         console_command_create("on_play", "on_play COMMAND [ARGS]: runs the line once play has begun", 0,
                                on_play_command);
}

bool console_on_play_keep(const char* line) {
  if (!line || !line[0]) return msg_set("on_play: no line to keep"), false;
  if (std::strlen(line) >= CONSOLE_MAX_LINE)
    return msg_set("on_play: the line is too long (at most %d characters).", CONSOLE_MAX_LINE - 1), false;
  if (g_count == CONSOLE_ON_PLAY_LINES)
    return msg_set("on_play: %d lines already wait; \"%s\" is dropped", CONSOLE_ON_PLAY_LINES, line), false;
  std::strcpy(g_lines[g_count++], line);
  return true;
}

void console_on_play_run(float) {
  if (g_count == 0) return;
  // A kept line may keep another: the lines of this frame are taken out first.
  char lines[CONSOLE_ON_PLAY_LINES][CONSOLE_MAX_LINE];
  const int count = g_count;
  std::memcpy(lines, g_lines, sizeof lines);
  g_count = 0;
  for (int i = 0; i < count; ++i) {
    msg_clear();
    console_execute(lines[i]);
    const char* answer = thread_message_buffer();
    std::printf("zvk: on play> %s\n%s%s", lines[i], answer,
                answer[0] && answer[std::strlen(answer) - 1] != '\n' ? "\n" : "");
  }
}

void console_on_play_clear() { g_count = 0; }
int console_on_play_waiting() { return g_count; }
