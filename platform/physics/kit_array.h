#pragma once
// A growable array of plain records through the kit's counting allocator: the scratch arrays that
// casts, queries and collectors fill. Pushing past what the heap gives refuses (false).

#include <cstring>

#include "platform/physics/kit_memory.h"

template <class T>
class kit_array {
 public:
  kit_array() = default;
  ~kit_array() { kit_memory_free(m_data); }
  kit_array(const kit_array&) = delete;
  kit_array& operator=(const kit_array&) = delete;

  bool push(const T& value) {
    if (m_count == m_capacity && !reserve(m_capacity ? m_capacity * 2 : 16)) return false;
    m_data[m_count++] = value;
    return true;
  }
  bool reserve(int capacity) {
    if (capacity <= m_capacity) return true;
    T* grown = static_cast<T*>(kit_memory_alloc(sizeof(T) * size_t(capacity), 16));
    if (!grown) return false;
    if (m_count) std::memcpy(static_cast<void*>(grown), m_data, sizeof(T) * size_t(m_count));
    kit_memory_free(m_data);
    m_data = grown;
    m_capacity = capacity;
    return true;
  }
  void clear() { m_count = 0; }
  int count() const { return m_count; }
  T* data() { return m_data; }
  const T* data() const { return m_data; }
  T& operator[](int i) { return m_data[i]; }
  const T& operator[](int i) const { return m_data[i]; }

 private:
  T* m_data = nullptr;
  int m_count = 0;
  int m_capacity = 0;
};
