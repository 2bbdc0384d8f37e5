#pragma once
// The per-thread message buffer: every failing base operation leaves its reason here
// (1 KB per thread; the text stays until the next write on that thread).

#include <cstddef>

constexpr size_t THREAD_MESSAGE_SIZE = 1024;

// The calling thread's buffer (writable, always terminated).
char* thread_message_buffer();
// Read side of the same buffer.
const char* thread_scratch_text();

// Replaces the calling thread's reason text (printf-style, truncated to the buffer).
void msg_set(const char* format, ...) __attribute__((format(printf, 1, 2)));
void msg_clear();

// Debug output: warnings during play ("*** Warning: ... ***"). Goes to stderr unless a sink is set.
using debug_sink_fn = void (*)(const char* line);
void debug_set_sink(debug_sink_fn sink);
void debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
