#pragma once
// Circular doubly linked lists of 16-bit (previous, next) index pairs over a caller's link array,
// with a head {first index, count}. Defined here so that the pools built on them inline each step.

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

inline void index_list_init(index_list* list) {
  list->first = INDEX_NONE;
  list->count = 0;
}

// Links `index` in before `position`.
inline void index_list_link_before(index_link* links, uint16_t position, uint16_t index) {
  uint16_t previous = links[position].previous;
  links[index] = {previous, position};
  links[previous].next = index;
  links[position].previous = index;
}

// Adds the element at the end (before the first).
inline void index_list_append(index_list* list, index_link* links, uint16_t index) {
  if (list->first == INDEX_NONE) {
    links[index] = {index, index};
    list->first = index;
  } else {
    index_list_link_before(links, list->first, index);
  }
  ++list->count;
}

// Adds the element before `position` (which must be in the list); it becomes first when
// `position` was first.
inline void index_list_insert(index_list* list, index_link* links, uint16_t position, uint16_t index) {
  index_list_link_before(links, position, index);
  if (list->first == position) list->first = index;
  ++list->count;
}

inline void index_list_unlink(index_list* list, index_link* links, uint16_t index) {
  if (--list->count == 0) {
    list->first = INDEX_NONE;
    return;
  }
  index_link link = links[index];
  links[link.previous].next = link.next;
  links[link.next].previous = link.previous;
  if (list->first == index) list->first = link.next;
}

// Takes the first element out; INDEX_NONE when empty.
inline uint16_t index_list_pop_front(index_list* list, index_link* links) {
  uint16_t index = list->first;
  if (index != INDEX_NONE) index_list_unlink(list, links, index);
  return index;
}

// The element after `index`, INDEX_NONE at the end of the list.
inline uint16_t index_list_next(const index_list* list, const index_link* links, uint16_t index) {
  uint16_t next = links[index].next;
  return next == list->first ? INDEX_NONE : next;
}
