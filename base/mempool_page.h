#pragma once
// Pools of whole pages over a caller's block. A run of pages starts with an 8-byte header
// (page count, free-list link) and its data follows the header. Free runs form a list in address
// order; allocation is first fit and freeing merges neighbouring free runs.

#include <cstddef>
#include <cstdint>

#include "base/mempool.h"

class page_mempool : public mempool_base {
 public:
  static constexpr size_t RUN_HEADER_SIZE = 8;

  page_mempool() = default;
  page_mempool(void* buffer, size_t size, size_t page_size, const char* name, size_t alignment = 1, uint32_t flags = 0);

  // With alignment > 1 the start moves forward (the size shrinks as much) until the data of the first
  // page is aligned; page count = remaining size / page size. All pages then form one free run.
  void init_pages(void* buffer, size_t size, size_t page_size, const char* name, size_t alignment = 1,
                  uint32_t flags = 0);

  // A run of whole pages holding `size` bytes with aligned data, or null.
  void* allocate(size_t size, size_t alignment = 0) override;
  bool can_allocate(size_t size, size_t alignment = 0) const;
  // Gives the block's pages back; anything not a live block of this pool is ignored with a warning.
  void free(void* block);
  // Grows or shrinks the block in place; null (block untouched) when the pages after it are not free.
  void* resize(void* block, size_t size);
  // Usable bytes of a live block, 0 for anything else.
  size_t block_size(const void* block) const;

  // A page pool has no bump offset: the only mark is the empty pool.
  size_t get_mark() const override { return 0; }
  void release_to_mark(size_t mark) override { reset(); }
  void reset() override;

  uint8_t* start() const { return base_; }
  uint32_t page_count() const { return page_count_; }
  size_t page_size() const { return page_size_; }
  size_t total_size() const { return static_cast<size_t>(page_count_) * page_size_; }
  uint32_t free_pages() const { return free_pages_; }
  bool contains(const void* address) const;

 private:
  struct fit_result {
    uint32_t previous;  // free run before the chosen one, or NONE
    uint32_t run;       // chosen free run, or NONE
    uint32_t skip;      // pages left in front for alignment
    uint32_t pages;     // pages taken
  };
  fit_result find_fit(size_t size, size_t alignment) const;
  uint8_t* page(uint32_t index) const { return base_ + static_cast<size_t>(index) * page_size_; }
  uint32_t run_pages(uint32_t run) const;
  uint32_t run_link(uint32_t run) const;
  void set_run(uint32_t run, uint32_t pages, uint32_t link);
  // Page index of a live block's run, or NONE.
  uint32_t run_of(const void* block) const;
  // Puts a run in the free list (address order), merging with free neighbours.
  void insert_free(uint32_t run, uint32_t pages);
  void unlink_free(uint32_t previous, uint32_t run);
  uint32_t pages_for(size_t size) const;

  uint8_t* base_ = nullptr;
  size_t page_size_ = 0;
  size_t alignment_ = 1;
  uint32_t page_count_ = 0;
  uint32_t free_head_ = 0;
  uint32_t free_pages_ = 0;
  uint32_t flags_ = 0;
};

// A page pool with a partner page pool (the CPU and GPU halves); without a partner buffer only the
// first half exists.
class split_page_mempool : public page_mempool {
 public:
  void init_split(const char* name, void* buffer, size_t size, void* partner_buffer, size_t partner_size,
                  size_t page_size, size_t alignment = 1);
  mempool_base* partner() override { return has_partner_ ? &partner_ : nullptr; }
  page_mempool* partner_pages() { return has_partner_ ? &partner_ : nullptr; }

 private:
  page_mempool partner_;
  bool has_partner_ = false;
};
