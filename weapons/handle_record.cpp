/*
 * Puts a caller's entry back to the empty state in place.
 */
#include "weapons/handle_record.h"

handle_record* handle_record_init(handle_record* entry) {
  entry->first = OBJECT_HANDLE_NONE;
  entry->second = OBJECT_HANDLE_NONE;
  entry->state = -1;
  entry->word = 0;
  return entry;
}
