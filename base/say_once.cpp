#include "base/say_once.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/message.h"

namespace {

constexpr size_t CAUSE_TEXT = 288;  // the start of a cause, enough to match its group
constexpr size_t LINE_TEXT = 320;   // the first line, said again by the summary
constexpr size_t LINE_SIZE = 1024;

struct cause_slot {
  uint64_t key = 0;
  uint32_t order = 0;  // when the cause was first met: the summary keeps that order
  int count = 0;       // 0 while the slot is free
  bool gone = false;   // a forgotten cause: searches go on past it, a new cause may take it
  char cause[CAUSE_TEXT] = {};
  char line[LINE_TEXT] = {};
};

struct cause_table {
  std::mutex lock;
  cause_slot slots[SAY_ONCE_CAUSES];
  uint32_t next_order = 0;
};

cause_table& table() {
  static cause_table t;
  return t;
}

// FNV-1a over the cause text; a cause of zero key is moved off zero so a free slot stays apart.
uint64_t cause_key(const char* cause) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const char* c = cause ? cause : ""; *c; ++c) h = (h ^ static_cast<uint8_t>(*c)) * 0x100000001b3ull;
  return h ? h : 1;
}

// The slot of a key (open addressing); null when the key is absent and `add` is false or the
// table is full. A new key takes the first forgotten slot on its way.
cause_slot* find_slot(cause_table& t, uint64_t key, bool add) {
  const uint32_t start = static_cast<uint32_t>(key % SAY_ONCE_CAUSES);
  cause_slot* reusable = nullptr;
  for (int i = 0; i < SAY_ONCE_CAUSES; ++i) {
    cause_slot& s = t.slots[(start + i) % SAY_ONCE_CAUSES];
    if (s.count > 0 && s.key == key) return &s;
    if (s.count > 0) continue;
    if (s.gone) {
      if (!reusable) reusable = &s;
      continue;
    }
    if (!reusable) reusable = &s;
    break;
  }
  if (!add || !reusable) return nullptr;
  *reusable = cause_slot{};
  reusable->key = key;
  return reusable;
}

bool alnum(char c) { return isalnum(static_cast<unsigned char>(c)) != 0; }

// The end of the quoted text opened at `open` (the closing quote), or null when `open` opens
// none. An apostrophe inside a word ("renderer's") opens nothing.
const char* quote_end(const char* line, const char* open) {
  if (*open == '"') return strchr(open + 1, '"');
  if (*open != '\'' || (open > line && alnum(open[-1]))) return nullptr;
  for (const char* c = strchr(open + 1, '\''); c; c = strchr(c + 1, '\''))
    if (!alnum(c[1])) return c;
  return nullptr;
}

// "GROUP: " and the line's shape: runs of digits become '#', quoted text is emptied.
void cause_of_line(char* out, size_t size, const char* group, const char* line) {
  size_t n = static_cast<size_t>(snprintf(out, size, "%s: ", group ? group : ""));
  for (const char* c = line; *c && n + 3 < size; ++c) {
    if (isdigit(static_cast<unsigned char>(*c))) {
      out[n++] = '#';
      while (isdigit(static_cast<unsigned char>(c[1])) || (c[1] == '.' && isdigit(static_cast<unsigned char>(c[2]))))
        ++c;
    } else if (const char* end = quote_end(line, c)) {
      out[n++] = *c;
      out[n++] = *end;
      c = end;
    } else {
      out[n++] = *c;
    }
  }
  out[n < size ? n : size - 1] = 0;
}

// Keeps the start of the cause and the line (without its line end) for the summary.
void remember(cause_slot& s, const char* cause, const char* line) {
  snprintf(s.cause, sizeof s.cause, "%s", cause);
  size_t length = strcspn(line, "\r\n");
  if (length >= sizeof s.line) {
    memcpy(s.line, line, sizeof s.line - 4);
    memcpy(s.line + sizeof s.line - 4, "...", 4);
  } else {
    memcpy(s.line, line, length);
    s.line[length] = 0;
  }
}

// Counts the cause; true when this is its first time (or no slot is left for it).
bool first_time(const char* cause, const char* line) {
  cause_table& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  cause_slot* slot = find_slot(t, cause_key(cause), true);
  if (!slot) return true;
  if (slot->count++ > 0) return false;
  slot->order = t.next_order++;
  remember(*slot, cause, line);
  return true;
}

bool say_line(const char* cause, const char* line) {
  if (!first_time(cause, line)) return false;
  debug_printf("%s", line);
  return true;
}

bool in_group(const cause_slot& s, const char* group) {
  if (!group) return true;
  size_t length = strlen(group);
  return strncmp(s.cause, group, length) == 0 && (s.cause[length] == 0 || s.cause[length] == ':');
}

// The first line with the count: inside a "*** ... ***" warning's closing stars.
void say_repeats(const cause_slot& s) {
  const int repeats = s.count - 1;
  const size_t length = strlen(s.line);
  constexpr const char* STARS = " ***";
  if (length > 4 && strcmp(s.line + length - 4, STARS) == 0)
    debug_printf("%.*s (and %d more like it)%s\n", static_cast<int>(length - 4), s.line, repeats, STARS);
  else
    debug_printf("%s (and %d more like it)\n", s.line, repeats);
}

}  // namespace

bool say_once(const char* cause, const char* format, ...) {
  char line[LINE_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return say_line(cause, line);
}

bool say_once_like(const char* group, const char* format, ...) {
  char line[LINE_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  char cause[LINE_SIZE];
  cause_of_line(cause, sizeof cause, group, line);
  return say_line(cause, line);
}

int say_once_count(const char* cause) {
  cause_table& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  const cause_slot* slot = find_slot(t, cause_key(cause), false);
  return slot ? slot->count : 0;
}

int say_once_summary(const char* group) {
  cause_table& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  cause_slot* ended[SAY_ONCE_CAUSES];
  int count = 0;
  for (cause_slot& s : t.slots)
    if (s.count > 0 && in_group(s, group)) ended[count++] = &s;
  std::sort(ended, ended + count, [](const cause_slot* a, const cause_slot* b) { return a->order < b->order; });
  int said = 0;
  for (int i = 0; i < count; ++i) {
    if (ended[i]->count > 1) {
      say_repeats(*ended[i]);
      ++said;
    }
    ended[i]->count = 0;
    ended[i]->gone = true;
  }
  return said;
}

void say_once_reset() {
  cause_table& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  for (cause_slot& s : t.slots) s = cause_slot{};
}
