/*
 * Hands out runs of whole pages from a caller's block and keeps its books inside that block: a
 * run's header holds its page count and either the index of the next free run or the USED mark.
 * allocate picks a run with find_fit, unlinks it, puts the spare pages at either end back and
 * marks the rest used. free and resize turn the pointer back into a run with run_of, then move
 * pages through insert_free and unlink_free. Nothing here takes a lock, so threads sharing a pool
 * must take turns.
 */
#include "base/mempool_page.h"

#include <cstring>

#include "base/message.h"

namespace {
constexpr uint32_t NONE = 0xffffffff;  // end of the free list
constexpr uint32_t USED = 0xfffffffe;  // link word of a run in use
}  // namespace

page_mempool::page_mempool(void* buffer, size_t size, size_t page_size, const char* name, size_t alignment,
                           uint32_t flags) {
  init_pages(buffer, size, page_size, name, alignment, flags);
}

void page_mempool::init_pages(void* buffer, size_t size, size_t page_size, const char* name, size_t alignment,
                              uint32_t flags) {
  set_name(name);
  flags_ = flags;
  alignment_ = alignment ? alignment : 1;
  page_size_ = page_size;
  base_ = static_cast<uint8_t*>(buffer);
  page_count_ = 0;
  if (buffer && page_size > RUN_HEADER_SIZE) {
    uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
    // The data behind the header gets aligned, not the page start. For 4096 bytes at 0x1000,
    // alignment 16 and 256-byte pages, the shift is 8: the first data lies at 0x1010 and (4096 -
    // 8) / 256 gives 15 pages.
    size_t shift = align_up(start + RUN_HEADER_SIZE, alignment_) - RUN_HEADER_SIZE - start;
    base_ += shift;
    size_t pages = shift < size ? (size - shift) / page_size : 0;
    // Page indexes share the link word with NONE and USED, so the count is capped below both.
    page_count_ = static_cast<uint32_t>(pages < USED ? pages : USED - 1);
  } else {
    msg_set("page_mempool \"%s\": no buffer or page size %zu too small", name ? name : "", page_size);
  }
  reset();
}

void page_mempool::reset() {
  free_pages_ = page_count_;
  free_head_ = page_count_ ? 0 : NONE;
  if (page_count_) set_run(0, page_count_, NONE);
}

uint32_t page_mempool::run_pages(uint32_t run) const {
  uint32_t pages;
  // memcpy because a header can sit at an odd address when the alignment is 1.
  memcpy(&pages, page(run), 4);
  return pages;
}

uint32_t page_mempool::run_link(uint32_t run) const {
  uint32_t link;
  memcpy(&link, page(run) + 4, 4);
  return link;
}

void page_mempool::set_run(uint32_t run, uint32_t pages, uint32_t link) {
  memcpy(page(run), &pages, 4);
  memcpy(page(run) + 4, &link, 4);
}

uint32_t page_mempool::pages_for(size_t size) const {
  // One page more than the pool has is a count no run can meet, so the search fails. Testing first
  // also keeps the sum below from overflowing and an empty pool from reaching the division. With
  // 256-byte pages, 248 bytes need one page and 249 need two.
  if (size >= total_size()) return page_count_ + 1;
  size_t pages = (size + RUN_HEADER_SIZE + page_size_ - 1) / page_size_;
  return pages > page_count_ ? page_count_ + 1 : static_cast<uint32_t>(pages);
}

page_mempool::fit_result page_mempool::find_fit(size_t size, size_t alignment) const {
  if (!alignment) alignment = alignment_;
  uint32_t need = pages_for(size);
  uint32_t previous = NONE;
  for (uint32_t run = free_head_; run != NONE; previous = run, run = run_link(run)) {
    uint32_t pages = run_pages(run);
    uint32_t skip = 0;
    // Only page starts are candidates, so a large alignment skips pages: with 256-byte pages, data
    // at 0x1100 and alignment 1024, three pages are passed to reach 0x1400. A run with no aligned
    // page is rejected.
    while (skip < pages && align_up(reinterpret_cast<uintptr_t>(page(run + skip)) + RUN_HEADER_SIZE, alignment) !=
                               reinterpret_cast<uintptr_t>(page(run + skip)) + RUN_HEADER_SIZE)
      ++skip;
    if (skip < pages && need <= pages - skip) return {previous, run, skip, need};
  }
  return {NONE, NONE, 0, 0};
}

bool page_mempool::can_allocate(size_t size, size_t alignment) const {
  return usable() && find_fit(size, alignment).run != NONE;
}

void* page_mempool::allocate(size_t size, size_t alignment) {
  if (!usable()) return nullptr;
  fit_result fit = find_fit(size, alignment);
  if (fit.run == NONE) {
    msg_set("page_mempool \"%s\": no free run for %zu bytes (%u of %u pages free)", name(), size, free_pages_,
            page_count_);
    return nullptr;
  }
  // Read the length before the headers are rewritten. Taking 3 pages with a skip of 1 from a free
  // run of 10 at page 4 uses pages 5 to 7 and returns page 4 and pages 8 to 13.
  uint32_t pages = run_pages(fit.run);
  unlink_free(fit.previous, fit.run);
  uint32_t taken = fit.run + fit.skip;
  uint32_t rest = pages - fit.skip - fit.pages;
  if (fit.skip) insert_free(fit.run, fit.skip);
  if (rest) insert_free(taken + fit.pages, rest);
  set_run(taken, fit.pages, USED);
  return page(taken) + RUN_HEADER_SIZE;
}

// `previous` must be the run's direct predecessor in the list, and the run's header must still
// hold its free link.
void page_mempool::unlink_free(uint32_t previous, uint32_t run) {
  uint32_t next = run_link(run);
  if (previous == NONE)
    free_head_ = next;
  else
    set_run(previous, run_pages(previous), next);
  free_pages_ -= run_pages(run);
}

void page_mempool::insert_free(uint32_t run, uint32_t pages) {
  // Count the pages before merging: `pages` later grows by neighbours that are already counted.
  free_pages_ += pages;
  uint32_t previous = NONE;
  uint32_t next = free_head_;
  while (next != NONE && next < run) {
    previous = next;
    next = run_link(next);
  }
  uint32_t link = next;
  // The following run is absorbed first, so that a merge with the previous run carries both. With
  // pages 2-3 and 7-9 free, returning 4-6 first makes 6 pages, then one run of 8 at page 2.
  if (next != NONE && run + pages == next) {
    pages += run_pages(next);
    link = run_link(next);
  }
  if (previous != NONE && previous + run_pages(previous) == run) {
    set_run(previous, run_pages(previous) + pages, link);
    return;
  }
  set_run(run, pages, link);
  if (previous == NONE)
    free_head_ = run;
  else
    set_run(previous, run_pages(previous), run);
}

uint32_t page_mempool::run_of(const void* block) const {
  auto* byte = static_cast<const uint8_t*>(block);
  // The range is checked before any header is read, so a foreign pointer is never followed.
  if (!block || !page_count_ || byte < base_ + RUN_HEADER_SIZE || byte >= base_ + total_size()) return NONE;
  size_t offset = static_cast<size_t>(byte - base_) - RUN_HEADER_SIZE;
  if (offset % page_size_) return NONE;
  uint32_t run = static_cast<uint32_t>(offset / page_size_);
  uint32_t pages = run_pages(run);
  // Comparing with `page_count_ - run` avoids the overflow that `run + pages` could have.
  if (run_link(run) != USED || pages == 0 || pages > page_count_ - run) return NONE;
  return run;
}

void page_mempool::free(void* block) {
  uint32_t run = run_of(block);
  if (run == NONE) {
    if (block) debug_printf("*** Warning: page_mempool \"%s\": %p is not a block of this pool ***", name(), block);
    return;
  }
  insert_free(run, run_pages(run));
}

void* page_mempool::resize(void* block, size_t size) {
  uint32_t run = run_of(block);
  if (run == NONE) {
    msg_set("page_mempool \"%s\": resize of a pointer that is not a block of this pool", name());
    return nullptr;
  }
  uint32_t pages = run_pages(run);
  uint32_t need = pages_for(size);
  if (need <= pages) {
    set_run(run, need, USED);
    // The tail may join a free run right behind it.
    if (need < pages) insert_free(run + need, pages - need);
    return block;
  }
  uint32_t next = run + pages;
  uint32_t previous = NONE;
  uint32_t free_run = free_head_;
  while (free_run != NONE && free_run < next) {
    previous = free_run;
    free_run = run_link(free_run);
  }
  // The order matters: the length at `next` is read only once a free run is known to start there,
  // which also covers a block at the pool's end. A block is never moved, so its data keeps its
  // alignment.
  if (free_run != next || pages + run_pages(next) < need) {
    msg_set("page_mempool \"%s\": cannot grow a block to %zu bytes in place", name(), size);
    return nullptr;
  }
  uint32_t total = pages + run_pages(next);
  unlink_free(previous, next);
  set_run(run, need, USED);
  if (total > need) insert_free(run + need, total - need);
  return block;
}

size_t page_mempool::block_size(const void* block) const {
  uint32_t run = run_of(block);
  // Can exceed the size asked for: 249 bytes in 256-byte pages give 504.
  return run == NONE ? 0 : static_cast<size_t>(run_pages(run)) * page_size_ - RUN_HEADER_SIZE;
}

bool page_mempool::contains(const void* address) const {
  auto* byte = static_cast<const uint8_t*>(address);
  return byte >= base_ && byte < base_ + total_size();
}

void split_page_mempool::init_split(const char* name, void* buffer, size_t size, void* partner_buffer,
                                    size_t partner_size, size_t page_size, size_t alignment) {
  init_pages(buffer, size, page_size, name, alignment);
  has_partner_ = partner_buffer && partner_size;
  // Without a partner this still runs, leaving the partner with zero pages even if an earlier call
  // had given it some.
  partner_.init_pages(has_partner_ ? partner_buffer : nullptr, has_partner_ ? partner_size : 0, page_size, name,
                      alignment);
}
