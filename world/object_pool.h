#pragma once
// The pool of one object class: raw storage for N objects of T under a locked pool (records,
// then 16-bit link pairs, then state bytes). Objects are constructed when taken and destroyed
// when given back; giving back anything that is not a used record of the pool does nothing.

#include <cstdint>
#include <new>

#include "base/locked_pool.h"
#include "world/object.h"

template <typename T, uint16_t N>
class object_class_pool {
 public:
  explicit object_class_pool(const char* name) { pool_.attach(storage_, links_, states_, sizeof(T), N, name); }
  object_class_pool(const object_class_pool&) = delete;
  object_class_pool& operator=(const object_class_pool&) = delete;

  T* take() {
    void* slot = pool_.take();
    return slot ? new (slot) T() : nullptr;
  }
  void give_back(object* obj) {
    if (!pool_.is_used(obj)) return;
    obj->~object();
    pool_.free(obj);
  }
  const locked_pool& pool() const { return pool_; }
  locked_pool& pool() { return pool_; }

  // Bytes the pool takes (records, links and state bytes).
  static constexpr int32_t BYTES = static_cast<int32_t>((sizeof(T) + sizeof(index_link) + 1) * N);

 private:
  locked_pool pool_;
  alignas(T) uint8_t storage_[sizeof(T) * N];
  index_link links_[N];
  uint8_t states_[N];
};
