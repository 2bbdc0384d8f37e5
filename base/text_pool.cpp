#include "base/text_pool.h"

#include <cstdint>
#include <sys/mman.h>

bool text_pool::init(const char* name, size_t capacity) {
  release();
  // Address space only: pages are committed when first touched, so a generous reserve costs
  // little, and giving it back is immediate.
  void* base = mmap(nullptr, capacity ? capacity : 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return false;
  m_base = static_cast<char*>(base);
  m_name = name ? name : "";
  m_capacity = capacity;
  m_used = 0;
  return true;
}

void text_pool::release() {
  if (m_base) munmap(m_base, m_capacity ? m_capacity : 1);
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
