#include "base/message.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
thread_local char t_message[THREAD_MESSAGE_SIZE];
std::atomic<debug_sink_fn> g_debug_sink{nullptr};
}  // namespace

char* thread_message_buffer() { return t_message; }

const char* thread_scratch_text() { return t_message; }

// Formats into a buffer of its own first: a reason that quotes the buffer's own text ("npc_place:
// %s" with the text before it) would otherwise be read while it is overwritten.
void msg_set(const char* format, ...) {
  char text[THREAD_MESSAGE_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  memcpy(t_message, text, sizeof text);
}

void msg_clear() { t_message[0] = 0; }

void debug_set_sink(debug_sink_fn sink) { g_debug_sink.store(sink); }

void debug_printf(const char* format, ...) {
  char line[2048];
  va_list args;
  va_start(args, format);
  int length = vsnprintf(line, sizeof line - 1, format, args);
  va_end(args);
  // Each call is one line: text taken from the message buffer often has no newline of its own.
  size_t end = length < 0 ? 0 : std::min(static_cast<size_t>(length), sizeof line - 2);
  if (end > 0 && line[end - 1] != '\n') {
    line[end] = '\n';
    line[end + 1] = 0;
  }
  debug_sink_fn sink = g_debug_sink.load();
  if (sink) {
    sink(line);
  } else {
    fputs(line, stderr);
  }
}
