#include "base/text_pool.h"

#include <cstdint>
#include <cstdlib>

bool text_pool::init(const char* name, size_t capacity) {
  release();
  // Untouched pages of a large block are not committed, so a generous reserve costs little.
  m_base = static_cast<char*>(malloc(capacity ? capacity : 1));
  if (!m_base) return false;
  m_name = name ? name : "";
  m_capacity = capacity;
  m_used = 0;
  return true;
}

void text_pool::release() {
  free(m_base);
  m_base = nullptr;
  m_capacity = 0;
  m_used = 0;
}

void* text_pool::allocate(size_t size, size_t alignment) {
  if (!m_base) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(m_base) + m_used;
  size_t pad = (alignment - start % alignment) % alignment;
  if (pad > m_capacity - m_used || size > m_capacity - m_used - pad) return nullptr;
  void* result = m_base + m_used + pad;
  m_used += pad + size;
  return result;
}
