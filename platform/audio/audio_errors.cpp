/*
 * Formats each refusal into a buffer per thread, cut at 511 bytes; a later success leaves the text
 * standing.
 */
#include "platform/audio/audio_errors.h"

#include <cstdarg>
#include <cstdio>

namespace {

thread_local char g_error[512];

}  // namespace

const char* audio_last_error() { return g_error; }

bool audio_fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(g_error, sizeof g_error, format, args);
  va_end(args);
  return false;
}
