#pragma once
// Inside the physics kit: every kit record and container goes through the counting allocator
// (kit_memory.h), one at a time or side by side in pools. Only the kit's own sources include this
// header.

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_memory.h"

// ---- records and containers through the counting allocator ----
template <class T>
struct kit_allocator {
  using value_type = T;
  kit_allocator() = default;
  template <class U>
  kit_allocator(const kit_allocator<U>&) {}
  T* allocate(size_t n) {
    void* p = kit_memory_alloc(n * sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    if (!p) kit_out_of_system_memory(n * sizeof(T));
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { kit_memory_free(p); }
  template <class U>
  bool operator==(const kit_allocator<U>&) const {
    return true;
  }
};

template <class T>
using kit_vector = std::vector<T, kit_allocator<T>>;

template <class T, class... A>
T* kit_new(A&&... args) {
  void* p = kit_memory_alloc(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
  return p ? new (p) T(std::forward<A>(args)...) : nullptr;
}

template <class T>
void kit_delete(T* p) {
  if (!p) return;
  p->~T();
  kit_memory_free(p);
}

// ---- records side by side (kit_pool.cpp) ----
// A kind of record kept in chunks of a few dozen, side by side, instead of one heap block each.
struct kit_pool_chunk;
struct kit_pool {
  // Records of `bytes` each, their places rounded up to 16 bytes (Bullet's alignment).
  explicit constexpr kit_pool(size_t bytes) : record_size((bytes + 15) & ~size_t(15)) {}
  size_t record_size;
  kit_pool_chunk* open = nullptr;  // chunks with a free place, newest first
};
// A place for one record and the chunk it lies in; null with a reason when the heap refuses a chunk.
void* kit_pool_take(kit_pool* pool, kit_pool_chunk** chunk);
void kit_pool_give(kit_pool* pool, kit_pool_chunk* chunk, void* record);

// A record of a type that notes its `pool_chunk`, made in the pool and given back to it.
template <class T, class... A>
T* kit_pool_new(kit_pool* pool, A&&... args) {
  kit_pool_chunk* chunk = nullptr;
  void* place = kit_pool_take(pool, &chunk);
  if (!place) return nullptr;
  T* record = new (place) T(std::forward<A>(args)...);
  record->pool_chunk = chunk;
  return record;
}

template <class T>
void kit_pool_delete(kit_pool* pool, T* record) {
  if (!record) return;
  kit_pool_chunk* chunk = record->pool_chunk;
  record->~T();
  kit_pool_give(pool, chunk, record);
}
