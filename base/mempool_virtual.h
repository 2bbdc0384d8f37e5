#pragma once
// Pools over reserved address space: pages are committed as allocations reach them, in steps of
// VIRTUAL_MEMPOOL_COMMIT_STEP, and decommitted when the pool is released below them. A pool that
// keeps its pages holds on to the highest commitment until an explicit trim, so that refilling it
// costs no page faults. Managers hand out such pools by name within a byte budget.

#include <cstddef>

#include "base/mempool.h"

// Commitment grows by at least this much at a time (never past the reserve).
constexpr size_t VIRTUAL_MEMPOOL_COMMIT_STEP = 1u << 20;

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
  // Sets the offset back; decommits whole pages above it unless the pool keeps its pages.
  void release_to_mark(size_t mark) override;
  void reset() override { release_to_mark(0); }
  // Sets the offset back and keeps every committed page, for a caller that refills the pool at
  // once (a search taking its scratch many times a frame): no decommit now, no page faults next.
  void release_to_mark_keeping_pages(size_t mark) { static_mempool_base::release_to_mark(mark); }
  size_t committed() const { return committed_; }
  // A pool that keeps its pages only gives them back through trim (or destroy).
  void set_keep_pages(bool keep) { keep_pages_ = keep; }
  // Decommits the pages above the current offset.
  void trim();

 private:
  void* reserved_ = nullptr;
  size_t reserved_size_ = 0;
  size_t committed_ = 0;
  bool keep_pages_ = false;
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
