#pragma once
// The list of spawn entries that the population's spawners fill and hand on (the vehicle hostage
// spawns, the character spawn nodes, the ambient population): up to ten entries of an object with
// its place, plus a value the caller gives the list.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

constexpr int SPAWN_REQUEST_ENTRIES = 10;

struct spawn_request_entry {
  object_handle object = OBJECT_HANDLE_NONE;
  object_handle second = OBJECT_HANDLE_NONE;
  uint32_t flags = 0;
  vector3 position;
  matrix33 orientation;
};

struct spawn_request_list {
  spawn_request_entry entries[SPAWN_REQUEST_ENTRIES];
  int32_t count = 0;
  int32_t capacity = SPAWN_REQUEST_ENTRIES;
  int32_t value = 0;
};

// Every entry at its start, no entries counted, room for ten, and the caller's value.
void spawn_request_list_init(spawn_request_list* list, int32_t value);
// One entry for the object: no second object, no flags, at the origin, unturned.
void spawn_request_entry_init(spawn_request_entry* entry, object_handle object);
// Appends a copy of the entry; its index, or -1 when the list is full.
int spawn_request_list_push(spawn_request_list* list, const spawn_request_entry& entry);
