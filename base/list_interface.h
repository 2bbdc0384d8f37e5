#pragma once
// Intrusive doubly linked lists and queues: records embed a `list_node` and the list only links
// them, so adding and removing never allocate. A node is in at most one list at a time.

#include <cstdint>

struct list_node {
  list_node* previous = nullptr;
  list_node* next = nullptr;
};

class list_interface {
 public:
  list_interface() { head_.previous = head_.next = &head_; }
  list_interface(const list_interface&) = delete;
  list_interface& operator=(const list_interface&) = delete;

  bool empty() const { return head_.next == &head_; }
  uint32_t count() const { return count_; }
  // A node that already sits in a list is left where it is.
  void push_back(list_node* node) { link_before(&head_, node); }
  void push_front(list_node* node) { link_before(head_.next, node); }
  // Adds `node` before `position` (a node of this list).
  void insert_before(list_node* position, list_node* node) { link_before(position, node); }
  void remove(list_node* node) {
    if (!node->next) return;
    node->previous->next = node->next;
    node->next->previous = node->previous;
    node->previous = node->next = nullptr;
    --count_;
  }
  // Null when empty.
  list_node* pop_front() {
    list_node* node = first();
    if (node) remove(node);
    return node;
  }
  list_node* first() const { return empty() ? nullptr : head_.next; }
  list_node* last() const { return empty() ? nullptr : head_.previous; }
  // Null after the last node.
  list_node* next(const list_node* node) const { return node->next == &head_ ? nullptr : node->next; }
  static bool linked(const list_node* node) { return node->next != nullptr; }

 private:
  void link_before(list_node* position, list_node* node) {
    if (node->next) return;  // already in a list: refused rather than corrupting both
    node->previous = position->previous;
    node->next = position;
    position->previous->next = node;
    position->previous = node;
    ++count_;
  }

  list_node head_;
  uint32_t count_ = 0;
};
