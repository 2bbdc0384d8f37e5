#pragma once
// A fixed pool of N blocks for one class outside the factory pool (state managers, virtual
// devices), taken and given back under a lock. `take` hands out raw storage for a placement new.

#include <cstdint>

#include "base/locked_pool.h"

template <typename T, uint16_t N>
class rl_fixed_pool {
 public:
  explicit rl_fixed_pool(const char* name) : pool_(name) {}

  // Storage for one T, or null when the pool is empty.
  void* take() { return pool_.take(); }
  // Gives back the storage of an object already destroyed.
  void give(T* object) { pool_.free(reinterpret_cast<block*>(object)); }
  int in_use() const { return pool_.used_count(); }

 private:
  struct alignas(16) block {
    unsigned char bytes[sizeof(T)];
  };
  locked_pool_of<block, N> pool_;
};
