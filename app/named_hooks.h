#pragma once
// An ordered list of named hooks of fixed capacity: the start-up steps and the shut-down hooks.
// Subsystems append their hook, put it before a named one, or put their function in place of a
// stand-in of the same name.

#include <cstring>

#include "base/message.h"

template <typename Fn, int N>
class named_hook_list {
 public:
  // `what` names the hooks in reasons ("start-up hook").
  explicit named_hook_list(const char* what) : what_(what) {}

  // Appends a hook; false when the list is full or the hook is null.
  bool add(const char* name, Fn hook) { return insert_at(count_, name, hook); }
  // Puts a hook right before the one named `before`; false when none has that name.
  bool insert_before(const char* before, const char* name, Fn hook) {
    int at = find(before);
    if (at < 0) {
      msg_set("No %s \"%s\" to put \"%s\" before", what_, before ? before : "", name ? name : "");
      return false;
    }
    return insert_at(at, name, hook);
  }
  // Puts a subsystem's function in place of the named hook; false when none has that name.
  bool replace(const char* name, Fn hook) {
    int at = find(name);
    if (at < 0 || !hook) {
      msg_set("No %s \"%s\" to replace", what_, name ? name : "");
      return false;
    }
    hooks_[at].hook = hook;
    return true;
  }
  // Index of the first hook of that name, -1 when none.
  int find(const char* name) const {
    for (int i = 0; name && i < count_; ++i)
      if (strcmp(hooks_[i].name, name) == 0) return i;
    return -1;
  }
  int count() const { return count_; }
  const char* name(int index) const { return index >= 0 && index < count_ ? hooks_[index].name : nullptr; }
  Fn hook(int index) const { return index >= 0 && index < count_ ? hooks_[index].hook : nullptr; }
  void clear() { count_ = 0; }

 private:
  struct entry {
    const char* name;
    Fn hook;
  };

  bool insert_at(int at, const char* name, Fn hook) {
    if (!hook || !name) {
      msg_set("Bad %s \"%s\"", what_, name ? name : "");
      return false;
    }
    if (count_ >= N) {
      msg_set("Too many %ss (%d): \"%s\" refused", what_, N, name);
      return false;
    }
    for (int i = count_; i > at; --i) hooks_[i] = hooks_[i - 1];
    hooks_[at] = {name, hook};
    ++count_;
    return true;
  }

  const char* what_;
  entry hooks_[N] = {};
  int count_ = 0;
};
