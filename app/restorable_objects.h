#pragma once
// The restorable objects: for the spawn object of a mission or an activity, the list of objects that
// are put back when what it spawned is reset. Entries whose lists are equal share one stored list;
// the entries and the stored handles have fixed capacities, and a full registry refuses. The scripts
// fill it while a level runs; it empties with the level.

#include <cstdint>

constexpr int RESTORABLE_ENTRY_CAPACITY = 256;
constexpr int RESTORABLE_LIST_MAX = 800;           // handles of one list
constexpr int RESTORABLE_HANDLE_CAPACITY = 16384;  // handles of all stored lists together

// An entry's list; null handles and count 0 when there is none.
struct restorable_list {
  const uint32_t* handles = nullptr;
  int count = 0;
};

// Registers the first `count` handles under the spawn object's handle: the stored list of an entry
// with an equal list is shared, otherwise the handles are copied. False with a reason for a spawn
// handle of -1, an empty list or one longer than RESTORABLE_LIST_MAX, a spawn object that already
// has an entry (which keeps its list), or a full registry.
bool restorable_objects_register(uint32_t spawn, const uint32_t* handles, int count);
restorable_list restorable_objects_find(uint32_t spawn);
// The entries, and the handles stored for them (a shared list counts once).
int restorable_objects_count();
int restorable_objects_handles_stored();
void restorable_objects_clear();
