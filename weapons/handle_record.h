#pragma once
// A four-word entry that ties up to three world objects together by handle and carries one more
// word: the convoy activity's entries and the list of humans holding an ambient prop are made of
// these. An entry whose first word is -1 holds nothing.

#include <cstdint>

#include "world/object_handle.h"

struct handle_record {
  object_handle first = OBJECT_HANDLE_NONE;   // the squad, or the human holding the prop
  object_handle second = OBJECT_HANDLE_NONE;  // the convoy vehicle, or the prop object
  int32_t state = -1;                         // the activity's state word, or the prop's effect handle
  // The activity's flag bits, or the index of the prop's row in the ambient prop table (-1 none);
  // never an address.
  int32_t word = 0;
};

// Writes the empty state (-1, -1, -1, 0) into the entry and returns it.
handle_record* handle_record_init(handle_record* entry);
