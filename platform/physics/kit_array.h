#pragma once
// A growable array of plain records through the kit's counting allocator: the scratch arrays that
// casts, queries and collectors fill. Pushing past what the heap gives refuses (false).

#include <cstring>

#include "platform/physics/kit_memory.h"

template <class T>
class kit_array {
 public:
  kit_array() = default;
  ~kit_array() { kit_memory_free(data_); }
  kit_array(const kit_array&) = delete;
  kit_array& operator=(const kit_array&) = delete;

  bool push(const T& value) {
    if (count_ == capacity_ && !reserve(capacity_ ? capacity_ * 2 : 16)) return false;
    data_[count_++] = value;
    return true;
  }
  bool reserve(int capacity) {
    if (capacity <= capacity_) return true;
    T* grown = static_cast<T*>(kit_memory_alloc(sizeof(T) * size_t(capacity), 16));
    if (!grown) return false;
    if (count_) std::memcpy(static_cast<void*>(grown), data_, sizeof(T) * size_t(count_));
    kit_memory_free(data_);
    data_ = grown;
    capacity_ = capacity;
    return true;
  }
  void clear() { count_ = 0; }
  int count() const { return count_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](int i) { return data_[i]; }
  const T& operator[](int i) const { return data_[i]; }

 private:
  T* data_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
};
