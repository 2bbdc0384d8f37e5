#pragma once
// The fixed tables of the navigation obstacles and detours: an array of records made once and never
// grown. Every record begins with two 16-bit links, next and previous, that chain it into exactly
// one circular doubly linked list (0xffff: none). A table keeps a free list and an in-use list,
// each known by the index of its head; other lists (a group's members, an outline ring) are kept by
// their owners as a head index and worked on through the same list operations.
//
// Taking a record removes the head of the free list and appends it at the tail of a list (the
// in-use list unless told otherwise); releasing one unlinks it and appends it at the tail of the
// free list, so released records are reused oldest first.

#include <cstdint>

constexpr uint16_t NAV_LIST_NONE = 0xffff;

template <typename Record, int Capacity>
class nav_fixed_table {
  static_assert(Capacity > 0 && Capacity < NAV_LIST_NONE, "a table's indices fit 16 bits below 0xffff");

 public:
  static constexpr int CAPACITY = Capacity;

  // Every record on the free list in index order; the in-use list empty.
  void reset() {
    for (int i = 0; i < Capacity; ++i) {
      records_[i] = Record{};
      records_[i].next = static_cast<uint16_t>((i + 1) % Capacity);
      records_[i].previous = static_cast<uint16_t>((i + Capacity - 1) % Capacity);
    }
    free_head_ = 0;
    used_head_ = NAV_LIST_NONE;
    free_count_ = Capacity;
  }

  Record& operator[](int index) { return records_[index]; }
  const Record& operator[](int index) const { return records_[index]; }
  // The record at an index; null for none or out of range.
  Record* at(int index) { return index >= 0 && index < Capacity ? &records_[index] : nullptr; }
  const Record* at(int index) const { return index >= 0 && index < Capacity ? &records_[index] : nullptr; }
  // The index of a record of this table; -1 for a pointer outside it.
  int index_of(const Record* record) const {
    if (!record || record < records_ || record >= records_ + Capacity) return -1;
    return static_cast<int>(record - records_);
  }

  uint16_t& free_head() { return free_head_; }
  uint16_t& used_head() { return used_head_; }
  uint16_t used_head() const { return used_head_; }
  int free_count() const { return free_count_; }

  // Takes the free list's head onto the tail of the in-use list; NAV_LIST_NONE when full.
  uint16_t take() { return take_to(used_head_); }
  // Takes the free list's head onto the tail of `list`; NAV_LIST_NONE when full.
  uint16_t take_to(uint16_t& list) {
    const uint16_t index = free_head_;
    if (index == NAV_LIST_NONE) return NAV_LIST_NONE;
    unlink(free_head_, index);
    --free_count_;
    append(list, index);
    return index;
  }
  // Unlinks a record from the in-use list and appends it to the free list.
  void release(uint16_t index) { release_from(used_head_, index); }
  // Unlinks a record from `list` and appends it to the free list.
  void release_from(uint16_t& list, uint16_t index) {
    unlink(list, index);
    append(free_head_, index);
    ++free_count_;
  }

  // Appends a record that is on no list at the tail of `list` (just before its head).
  void append(uint16_t& list, uint16_t index) {
    Record& r = records_[index];
    if (list == NAV_LIST_NONE) {
      r.next = r.previous = index;
      list = index;
      return;
    }
    Record& head = records_[list];
    r.next = list;
    r.previous = head.previous;
    records_[head.previous].next = index;
    head.previous = index;
  }
  // Takes a record out of `list`; the list's head moves on when it was the head.
  void unlink(uint16_t& list, uint16_t index) {
    Record& r = records_[index];
    if (r.next == index) {
      list = NAV_LIST_NONE;
    } else {
      records_[r.previous].next = r.next;
      records_[r.next].previous = r.previous;
      if (list == index) list = r.next;
    }
    r.next = r.previous = NAV_LIST_NONE;
  }
  // Appends the whole ring `other` at the tail of `list`; `other` is left empty.
  void splice(uint16_t& list, uint16_t& other) {
    if (other == NAV_LIST_NONE) return;
    if (list == NAV_LIST_NONE) {
      list = other;
    } else {
      const uint16_t tail = records_[list].previous;
      const uint16_t other_tail = records_[other].previous;
      records_[tail].next = other;
      records_[other].previous = tail;
      records_[other_tail].next = list;
      records_[list].previous = other_tail;
    }
    other = NAV_LIST_NONE;
  }
  // The record after `index` on its list, or NAV_LIST_NONE once the walk from `head` is back there.
  uint16_t next_in(uint16_t head, uint16_t index) const {
    const uint16_t n = records_[index].next;
    return n == head ? NAV_LIST_NONE : n;
  }
  // The number of records on a list.
  int count(uint16_t head) const {
    int n = 0;
    for (uint16_t i = head; i != NAV_LIST_NONE; i = next_in(head, i)) ++n;
    return n;
  }

 private:
  Record records_[Capacity];
  uint16_t free_head_ = NAV_LIST_NONE;
  uint16_t used_head_ = NAV_LIST_NONE;
  int free_count_ = 0;
};
