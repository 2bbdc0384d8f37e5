#pragma once
// A two-level segregated-fit heap over a caller's block. Blocks are runs of 16-byte units; each run
// starts with an 8-byte header (its length, the length of the run before it, free or used) and its
// data follows, 16-byte aligned. Free runs wait in lists by size class (each power of two split in
// 16 steps) found through two bitmaps, so taking and giving back a block costs the same at any
// fill; neighbouring free runs merge when a block is freed. Not thread-safe: callers lock.

#include <cstddef>
#include <cstdint>

class tlsf_heap {
 public:
  static constexpr size_t UNIT = 16;
  static constexpr size_t HEADER_SIZE = 8;

  // Lays the heap over `size` bytes at `buffer` (the start moves forward until data is aligned);
  // everything is one free run.
  void init(void* buffer, size_t size, const char* name);
  // Everything free again.
  void reset();

  // A block of at least `size` usable bytes, or null (with a reason) when no free run is long
  // enough; null is never answered while a long enough run is free.
  void* allocate(size_t size);
  // Gives a live block back; anything else is ignored with a warning.
  void free(void* block);
  // Grows or shrinks a live block without moving it; false (block untouched) when the run after
  // it is not free and long enough, or `block` is not a live block.
  bool resize(void* block, size_t size);
  // Usable bytes of a live block, 0 for anything else.
  size_t block_size(const void* block) const;

  size_t total_size() const { return static_cast<size_t>(unit_count_) * UNIT; }
  size_t bytes_used() const { return static_cast<size_t>(unit_count_ - free_units_) * UNIT; }
  const char* name() const { return name_; }

 private:
  static constexpr uint32_t SL_BITS = 4;
  static constexpr uint32_t SL_COUNT = 1u << SL_BITS;
  static constexpr uint32_t FL_COUNT = 32 - SL_BITS + 1;
  static constexpr uint32_t NONE = 0xffffffff;

  uint8_t* at(uint32_t run) const { return base_ + static_cast<size_t>(run) * UNIT; }
  uint32_t word(uint32_t run, int index) const;
  void set_word(uint32_t run, int index, uint32_t value);
  uint32_t units_of(uint32_t run) const { return word(run, 0); }
  uint32_t previous_units(uint32_t run) const;
  bool is_free(uint32_t run) const;
  void set_run(uint32_t run, uint32_t units, uint32_t previous, bool free);
  // Tells the run after [run, run + units) how long its predecessor is.
  void link_next(uint32_t run, uint32_t units);

  static void class_of(uint32_t units, uint32_t* fl, uint32_t* sl);
  void insert_free(uint32_t run);
  void remove_free(uint32_t run);
  // The head of the first non-empty list at class (fl, sl) or above, NONE when there is none.
  uint32_t first_at_or_above(uint32_t fl, uint32_t sl) const;
  // A free run of at least `units`, NONE when there is none.
  uint32_t find_free(uint32_t units) const;
  // Marks the run free, merges it with free neighbours and files it.
  void release(uint32_t run);
  // Cuts a used run down to `units`, releasing the rest.
  void shrink(uint32_t run, uint32_t units);
  // Run of a live block, or NONE.
  uint32_t run_of(const void* block) const;
  // Units for `size` data bytes, or NONE when more than the heap holds.
  uint32_t units_for(size_t size) const;

  uint8_t* base_ = nullptr;
  uint32_t unit_count_ = 0;
  uint32_t free_units_ = 0;
  uint32_t fl_bitmap_ = 0;
  uint32_t sl_bitmap_[FL_COUNT] = {};
  uint32_t heads_[FL_COUNT][SL_COUNT] = {};
  char name_[32] = {};
};
