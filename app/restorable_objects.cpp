/*
 * Maps spawn handles to ranges in one shared array of object handles. Registration refuses bad
 * input, a repeated spawn handle or full storage, then points the new entry at an equal stored
 * range or appends the list. Lookup scans the entries and returns a pointer into that array, so
 * callers do not own the result.
 */
#include "app/restorable_objects.h"

#include <algorithm>

#include "base/message.h"

namespace {

constexpr uint32_t HANDLE_NONE = 0xffffffffu;

struct restorable_entry {
  uint32_t spawn;
  int first;  // the list's place in the handle store
  int count;
};

struct restorable_registry {
  restorable_entry entries[RESTORABLE_ENTRY_CAPACITY];
  int entry_count = 0;
  uint32_t handles[RESTORABLE_HANDLE_CAPACITY];
  int handle_count = 0;
};

restorable_registry g_registry;

const restorable_entry* entry_of(uint32_t spawn) {
  for (int i = 0; i < g_registry.entry_count; ++i)
    if (g_registry.entries[i].spawn == spawn) return &g_registry.entries[i];
  return nullptr;
}

// Order counts: {1, 2} and {2, 1} are different lists. The count is compared first, so std::equal
// stays inside the entry's own range.
const restorable_entry* entry_with_list(const uint32_t* handles, int count) {
  for (int i = 0; i < g_registry.entry_count; ++i) {
    const restorable_entry& e = g_registry.entries[i];
    const uint32_t* stored = g_registry.handles + e.first;
    if (e.count == count && std::equal(handles, handles + count, stored)) return &e;
  }
  return nullptr;
}

}  // namespace

bool restorable_objects_register(uint32_t spawn, const uint32_t* handles, int count) {
  if (spawn == HANDLE_NONE || !handles || count <= 0 || count > RESTORABLE_LIST_MAX) {
    msg_set("restorable objects: no spawn object or a list of %d handles", count);
    return false;
  }
  if (entry_of(spawn)) {
    msg_set("restorable objects: 0x%08x already has its list", spawn);
    return false;
  }
  if (g_registry.entry_count == RESTORABLE_ENTRY_CAPACITY) {
    msg_set("restorable objects: all %d entries are taken", RESTORABLE_ENTRY_CAPACITY);
    return false;
  }
  // Assumes a new list at the end of the store. With one 3-handle list stored at 0, an equal list
  // gets first = 0, a different one first = 3.
  restorable_entry entry{spawn, g_registry.handle_count, count};
  if (const restorable_entry* equal = entry_with_list(handles, count)) {
    entry.first = equal->first;
  } else {
    if (g_registry.handle_count + count > RESTORABLE_HANDLE_CAPACITY) {
      msg_set("restorable objects: no room for %d more handles", count);
      return false;
    }
    std::copy(handles, handles + count, g_registry.handles + g_registry.handle_count);
    g_registry.handle_count += count;
  }
  // Added last, so a refusal above leaves the registry as it was.
  g_registry.entries[g_registry.entry_count++] = entry;
  return true;
}

restorable_list restorable_objects_find(uint32_t spawn) {
  const restorable_entry* e = entry_of(spawn);
  if (!e) return {};
  return {g_registry.handles + e->first, e->count};
}

int restorable_objects_count() { return g_registry.entry_count; }
int restorable_objects_handles_stored() { return g_registry.handle_count; }

// Only the counts are reset; old handles stay in the array until later registrations overwrite
// them.
void restorable_objects_clear() {
  g_registry.entry_count = 0;
  g_registry.handle_count = 0;
}
