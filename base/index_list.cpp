/*
 * Keeps rings of 16-bit indices in a link array owned by the caller. The tail is not stored: it is
 * the first element's previous link, so appending means linking in just before the first.
 */
#include "base/index_list.h"

void index_list_init(index_list* list) {
  list->first = INDEX_NONE;
  list->count = 0;
}

namespace {

void link_before(index_link* links, uint16_t position, uint16_t index) {
  uint16_t previous = links[position].previous;
  links[index] = {previous, position};
  links[previous].next = index;
  links[position].previous = index;
}

}  // namespace

void index_list_append(index_list* list, index_link* links, uint16_t index) {
  if (list->first == INDEX_NONE) {
    // A lone element points at itself both ways, so link_before needs no case for a ring of one.
    links[index] = {index, index};
    list->first = index;
  } else {
    link_before(links, list->first, index);
  }
  ++list->count;
}

void index_list_insert(index_list* list, index_link* links, uint16_t position, uint16_t index) {
  link_before(links, position, index);
  if (list->first == position) list->first = index;
  ++list->count;
}

uint16_t index_list_pop_front(index_list* list, index_link* links) {
  uint16_t index = list->first;
  if (index != INDEX_NONE) index_list_unlink(list, links, index);
  return index;
}

void index_list_unlink(index_list* list, index_link* links, uint16_t index) {
  // Unchecked, so the index must be in this list; the last one out leaves its links stale.
  if (--list->count == 0) {
    list->first = INDEX_NONE;
    return;
  }
  index_link link = links[index];
  links[link.previous].next = link.next;
  links[link.next].previous = link.previous;
  if (list->first == index) list->first = link.next;
}

uint16_t index_list_next(const index_list* list, const index_link* links, uint16_t index) {
  uint16_t next = links[index].next;
  return next == list->first ? INDEX_NONE : next;
}
