/*
 * Keeps a fixed list of object handles that zone loads ask about for each record. The list is
 * replaced as a whole: the text of the switch is parsed word by word, and the first bad word
 * empties it again, so a refused text leaves nothing out.
 */
#include "world/zone_left_out.h"

#include <cerrno>
#include <cstdlib>

#include "base/command_line.h"
#include "base/message.h"

namespace {

object_handle g_handles[ZONE_LEFT_OUT_MAX];
int g_count = 0;

bool refuse(const char* text, const char* why) {
  g_count = 0;
  msg_set("-leave_out \"%s\": %s", text, why);
  return false;
}

}  // namespace

bool zone_left_out_set(const char* text) {
  g_count = 0;
  if (!text) return true;
  const char* p = text;
  while (*p) {
    if (*p == ',') return refuse(text, "an empty word between commas");
    // A repeated handle takes a place again, and a seventeenth word is refused even if it repeats
    // one.
    if (g_count == ZONE_LEFT_OUT_MAX) return refuse(text, "more than 16 handles");
    char* end = nullptr;
    errno = 0;
    // Base 0 takes the radix from the prefix, so 0x10 and 16 give the same handle.
    const unsigned long long value = std::strtoull(p, &end, 0);
    // strtoull would skip a leading space and accept a sign, so those are refused here.
    if (end == p || errno != 0 || value >= OBJECT_HANDLE_NONE || (*end != ',' && *end != '\0') || *p == '-' ||
        *p == '+' || *p == ' ')
      return refuse(text, "a word that is not an object handle");
    const auto handle = static_cast<object_handle>(value);
    if (handle_is_runtime(handle)) return refuse(text, "a run-time handle names no zone-file object");
    g_handles[g_count++] = handle;
    p = end;
    if (*p == ',' && p[1] == '\0') return refuse(text, "an empty word after the last comma");
    if (*p == ',') ++p;
  }
  return true;
}

void zone_left_out_clear() { g_count = 0; }

bool zone_left_out(object_handle handle) {
  for (int i = 0; i < g_count; ++i)
    if (g_handles[i] == handle) return true;
  return false;
}

int zone_left_out_count() { return g_count; }

bool zone_left_out_from_command_line() {
  const command_line_option* option = command_line_option_find("-leave_out");
  if (!option || !option->found) {
    g_count = 0;
    return true;
  }
  return zone_left_out_set(option->argument);
}
