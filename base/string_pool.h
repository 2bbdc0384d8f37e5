#pragma once
// Text copies packed one after another in a caller's buffer. Interning finds an equal text
// (case-insensitive) before appending one. A full pool refuses (null).

#include <cstddef>
#include <cstdint>

class string_pool {
 public:
  explicit string_pool(const char* name = nullptr);

  // Uses `buffer` from now on and empties the pool.
  void attach(void* buffer, size_t size, const char* name);
  // The pooled copy equal to `text` (any case), else a new copy; null when full or unattached.
  const char* intern(const char* text);
  // A new copy without looking for an equal one; null when full.
  const char* add(const char* text);
  void reset();
  // Saves the count and offset; releasing drops every text added after it.
  void get_mark();
  void release_to_saved_mark();

  uint32_t count() const { return count_; }
  size_t used() const { return used_; }
  const char* name() const { return name_; }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  size_t used_ = 0;
  uint32_t count_ = 0;
  size_t mark_used_ = 0;
  uint32_t mark_count_ = 0;
  char name_[32] = {};
};
