#pragma once
// An intrusive doubly linked list over records that carry their own links (named by member
// pointers), oldest first: the particle engine's rings of particles, tail points, emitter and
// filter instances. Nothing is allocated; a record is in at most one list per pair of links.

#include <cstdint>

template <class T>
struct vfx_list {
  T* head = nullptr;
  T* tail = nullptr;
  int32_t count = 0;
};

template <class T, T* T::*NEXT, T* T::*PREVIOUS>
struct vfx_links {
  static void push_back(vfx_list<T>& list, T* item) {
    item->*NEXT = nullptr;
    item->*PREVIOUS = list.tail;
    if (list.tail)
      list.tail->*NEXT = item;
    else
      list.head = item;
    list.tail = item;
    ++list.count;
  }
  // Links `item` right after `after`, which is in the list.
  static void insert_after(vfx_list<T>& list, T* after, T* item) {
    item->*PREVIOUS = after;
    item->*NEXT = after->*NEXT;
    if (after->*NEXT)
      (after->*NEXT)->*PREVIOUS = item;
    else
      list.tail = item;
    after->*NEXT = item;
    ++list.count;
  }
  static void remove(vfx_list<T>& list, T* item) {
    if (item->*PREVIOUS)
      (item->*PREVIOUS)->*NEXT = item->*NEXT;
    else
      list.head = item->*NEXT;
    if (item->*NEXT)
      (item->*NEXT)->*PREVIOUS = item->*PREVIOUS;
    else
      list.tail = item->*PREVIOUS;
    item->*NEXT = item->*PREVIOUS = nullptr;
    --list.count;
  }
};
