#include "base/say_once.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "base/message.h"

namespace {

struct cause_slot {
  uint64_t key = 0;
  int count = 0;  // 0 while the slot is free
};

struct cause_table {
  std::mutex lock;
  cause_slot slots[SAY_ONCE_CAUSES];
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

// The slot of a key (open addressing); null when the key is absent and `add` is false or the table is full.
cause_slot* find_slot(cause_table& t, uint64_t key, bool add) {
  const uint32_t start = static_cast<uint32_t>(key % SAY_ONCE_CAUSES);
  for (int i = 0; i < SAY_ONCE_CAUSES; ++i) {
    cause_slot& s = t.slots[(start + i) % SAY_ONCE_CAUSES];
    if (s.count > 0 && s.key == key) return &s;
    if (s.count == 0) {
      if (!add) return nullptr;
      s.key = key;
      return &s;
    }
  }
  return nullptr;
}

}  // namespace

bool say_once(const char* cause, const char* format, ...) {
  cause_table& t = table();
  {
    std::lock_guard<std::mutex> hold(t.lock);
    cause_slot* slot = find_slot(t, cause_key(cause), true);
    if (slot && slot->count++ > 0) return false;
  }
  char line[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  debug_printf("%s", line);
  return true;
}

int say_once_count(const char* cause) {
  cause_table& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  const cause_slot* slot = find_slot(t, cause_key(cause), false);
  return slot ? slot->count : 0;
}

void say_once_reset() {
  cause_table& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  for (cause_slot& s : t.slots) s = cause_slot{};
}
