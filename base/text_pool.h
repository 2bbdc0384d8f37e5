#pragma once
// A named, fixed-capacity bump pool for parsed text: file bytes, XML node records, console
// scripts. A full pool refuses (returns null); reset() gives everything back at once.
// MINIMAL: stands in for the engine's memory pools and the temporary pools of the common
// virtual pool manager; the owners here take and release their own.

#include <cstddef>

class text_pool {
 public:
  text_pool() = default;
  ~text_pool() { release(); }
  text_pool(const text_pool&) = delete;
  text_pool& operator=(const text_pool&) = delete;

  // Reserves `capacity` bytes under `name` (the name must outlive the pool). False when the
  // memory cannot be had.
  bool init(const char* name, size_t capacity);
  // Frees the memory; the pool can be initialised again.
  void release();
  // Null when the pool is not initialised or has fewer than `size` bytes left.
  void* allocate(size_t size, size_t alignment = alignof(max_align_t));
  void reset() { m_used = 0; }
  // Everything allocated after mark() is given back by release_to_mark().
  size_t mark() const { return m_used; }
  void release_to_mark(size_t mark) { m_used = mark < m_used ? mark : m_used; }

  bool valid() const { return m_base != nullptr; }
  const char* name() const { return m_name; }
  size_t used() const { return m_used; }
  size_t capacity() const { return m_capacity; }

 private:
  char* m_base = nullptr;
  size_t m_capacity = 0;
  size_t m_used = 0;
  const char* m_name = "";
};
