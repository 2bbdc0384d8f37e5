#pragma once
// Pools over reserved address space: pages are committed as allocations reach them and decommitted
// when the pool is released below them. Managers hand out such pools by name within a byte budget.

#include <cstddef>

#include "base/mempool.h"

class virtual_mempool : public static_mempool_base {
 public:
  virtual_mempool() = default;
  ~virtual_mempool() override;

  // Reserves `size` bytes of address space; false when it cannot.
  bool create(const char* name, size_t size);
  void destroy();
  bool created() const { return reserved_ != nullptr; }

  // 4-byte aligned by default; null when the size is exceeded or a page cannot be committed.
  void* allocate(size_t size, size_t alignment = 0) override;
  void* allocate_zeroed(size_t size);
  // Sets the offset back and decommits whole pages above it.
  void release_to_mark(size_t mark) override;
  void reset() override { release_to_mark(0); }
  size_t committed() const { return committed_; }

 private:
  void* reserved_ = nullptr;
  size_t reserved_size_ = 0;
  size_t committed_ = 0;
};

class virtual_mempool_manager {
 public:
  static constexpr int POOL_COUNT = 16;

  // Pools handed out together never reserve more than `budget` bytes.
  virtual_mempool_manager(const char* name, size_t budget);
  ~virtual_mempool_manager();
  virtual_mempool_manager(const virtual_mempool_manager&) = delete;
  virtual_mempool_manager& operator=(const virtual_mempool_manager&) = delete;

  // A pool that gives up to `size` bytes, or null when none is free or the budget is spent.
  virtual_mempool* acquire_pool(const char* name, size_t size);
  void release_pool(virtual_mempool* pool);
  size_t budget_left() const { return budget_ - reserved_; }

 private:
  char name_[MEMPOOL_NAME_SIZE] = {};
  size_t budget_;
  size_t reserved_ = 0;
  virtual_mempool pools_[POOL_COUNT];
};

// The shared temporary pool of the "common page pool" manager.
constexpr size_t COMMON_MEMPOOL_SIZE = 16 * 1024 * 1024;
virtual_mempool* common_mempool();
