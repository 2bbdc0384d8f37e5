#pragma once
// Circular doubly linked lists of 16-bit (previous, next) index pairs over a caller's link array,
// with a head {first index, count}.

#include <cstdint>

constexpr uint16_t INDEX_NONE = 0xffff;

struct index_link {
  uint16_t previous;
  uint16_t next;
};

struct index_list {
  uint16_t first = INDEX_NONE;
  uint16_t count = 0;
};

void index_list_init(index_list* list);
// Adds the element at the end (before the first).
void index_list_append(index_list* list, index_link* links, uint16_t index);
// Adds the element before `position` (which must be in the list); it becomes first when
// `position` was first.
void index_list_insert(index_list* list, index_link* links, uint16_t position, uint16_t index);
// Takes the first element out; INDEX_NONE when empty.
uint16_t index_list_pop_front(index_list* list, index_link* links);
void index_list_unlink(index_list* list, index_link* links, uint16_t index);
// The element after `index`, INDEX_NONE at the end of the list.
uint16_t index_list_next(const index_list* list, const index_link* links, uint16_t index);
