/*
 * Prepares a fixed-size list of spawn entries and appends to it; a list is initialised before the
 * first push.
 */
#include "ai/population/spawn_request_list.h"

void spawn_request_list_init(spawn_request_list* list, int32_t value) {
  if (!list) return;
  *list = spawn_request_list{};
  for (spawn_request_entry& e : list->entries) spawn_request_entry_init(&e, OBJECT_HANDLE_NONE);
  list->value = value;
}

void spawn_request_entry_init(spawn_request_entry* entry, object_handle object) {
  if (!entry) return;
  *entry = spawn_request_entry{};
  entry->object = object;
}

int spawn_request_list_push(spawn_request_list* list, const spawn_request_entry& entry) {
  // Capacity is a writable field, so the array size is tested too: a capacity of 12 still stops at
  // ten.
  if (!list || list->count < 0 || list->count >= list->capacity || list->count >= SPAWN_REQUEST_ENTRIES) return -1;
  list->entries[list->count] = entry;
  return list->count++;
}
