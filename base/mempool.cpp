/*
 * Hands out memory linearly: an allocation advances a used count, and space comes back by moving
 * that count to an earlier mark, not block by block. The static pools check lock and owner thread
 * before allocating, while the async pool relies on an atomic counter instead. The dynamic pool
 * takes its block from the heap manager, and the split pool pairs two buffers that marks save and
 * restore together.
 */
#include "base/mempool.h"

#include <cstring>

#include "base/heap_manager.h"
#include "base/message.h"
#include "base/thread.h"
#include "platform/os_thread.h"

mempool_base::mempool_base(const char* name) { set_name(name); }

void mempool_base::set_name(const char* name) {
  name_[0] = 0;
  if (name) strncpy(name_, name, sizeof name_ - 1);
}

// A pool without an owner may be unlocked from any thread.
bool mempool_base::unlock() {
  if (owner_ && owner_ != os_thread_current_id()) {
    msg_set("mempool \"%s\": only its owner thread may unlock it", name_);
    return false;
  }
  locked_ = false;
  return true;
}

// A lock stops the owner thread too. Each refusal sets a message, so can_allocate can also leave
// one.
bool mempool_base::usable() const {
  if (locked_) {
    msg_set("mempool \"%s\" is locked", name_);
    return false;
  }
  if (owner_ && owner_ != os_thread_current_id()) {
    msg_set("mempool \"%s\" belongs to another thread", name_);
    return false;
  }
  return true;
}

static_mempool_base::static_mempool_base(void* buffer, size_t size, const char* name, size_t alignment)
    : mempool_base(name) {
  set_block(buffer, size, alignment);
}

void static_mempool_base::set_block(void* buffer, size_t size, size_t alignment) {
  base_ = static_cast<uint8_t*>(buffer);
  // A null buffer counts as size 0, so every non-empty request fails instead of writing through
  // null.
  size_ = buffer ? size : 0;
  used_ = 0;
  alignment_ = alignment ? alignment : 1;
}

size_t static_mempool_base::fit(size_t size, size_t alignment) const {
  if (!alignment) alignment = alignment_;
  if (alignment & (alignment - 1)) return SIZE_MAX;
  uintptr_t start = reinterpret_cast<uintptr_t>(base_);
  // The address is aligned, not the offset: with the base at 0x1004 and 3 bytes used, alignment 16
  // gives 0x1010, offset 12.
  size_t offset = align_up(start + used_, alignment) - start;
  // Testing the offset first keeps the subtraction from wrapping, and no sum with size can
  // overflow.
  if (offset > size_ || size > size_ - offset) return SIZE_MAX;
  return offset;
}

void* static_mempool_base::allocate(size_t size, size_t alignment) {
  if (!usable()) return nullptr;
  // Zero passes and later selects the pool's default; 12 fails because 12 & 11 is 8.
  if (alignment & (alignment - 1)) {
    msg_set("mempool \"%s\": alignment %zu is not a power of two", name(), alignment);
    return nullptr;
  }
  size_t offset = fit(size, alignment);
  if (offset == SIZE_MAX) {
    msg_set("mempool \"%s\" is full (%zu of %zu bytes used, %zu asked)", name(), used_, size_, size);
    return nullptr;
  }
  used_ = offset + size;
  return base_ + offset;
}

bool static_mempool_base::can_allocate(size_t size, size_t alignment) const {
  return usable() && fit(size, alignment) != SIZE_MAX;
}

void static_mempool_base::release_to_mark(size_t mark) {
  // A mark above the current use is ignored, so a stale mark, or the SIZE_MAX of a missing
  // partner, cannot enlarge the pool.
  if (mark <= used_) used_ = mark;
}

// Covers the whole block, including bytes not yet handed out.
bool static_mempool_base::contains(const void* address) const {
  auto* byte = static_cast<const uint8_t*>(address);
  return base_ && byte >= base_ && byte < base_ + size_;
}

mempool::mempool(void* buffer, size_t size, const char* name, size_t alignment, uint32_t flags) {
  attach(buffer, size, name, alignment, flags);
}

void mempool::attach(void* buffer, size_t size, const char* name, size_t alignment, uint32_t flags) {
  set_name(name);
  set_block(buffer, size, alignment);
  flags_ = flags;
}

bool dynamic_mempool::create(size_t size, const char* name, size_t alignment) {
  // Frees the earlier block first, so pointers into it end here even if the new allocation fails.
  destroy();
  set_name(name);
  void* block = heap_manager::alloc(size, name, alignment);
  set_block(block, size, 1);
  return block != nullptr;
}

void dynamic_mempool::destroy() {
  // Must come before set_block, which clears the start address.
  heap_manager::free(start());
  set_block(nullptr, 0, 1);
}

async_mempool::async_mempool(void* buffer, size_t size, const char* name, size_t alignment)
    : mempool_base(name),
      base_(static_cast<uint8_t*>(buffer)),
      size_(buffer ? size : 0),
      alignment_(alignment ? alignment : 1) {}

void* async_mempool::allocate(size_t size, size_t alignment) {
  // Rounding every size keeps all blocks aligned without a compare-and-swap loop.
  if (!alignment) alignment = alignment_;
  size_t rounded = align_up(size, alignment);
  // The atomic add returns the previous count, so concurrent callers get separate ranges.
  size_t old = used_.fetch_add(rounded);
  // A refused request still advances the counter: at 96 of 100 bytes, asking for 16 fails and
  // leaves 112, so a later request for 4 fails too.
  if (old > size_ || rounded > size_ - old) {
    msg_set("async_mempool \"%s\" overflowed (%zu bytes asked)", name(), size);
    return nullptr;
  }
  return base_ + old;
}

void zvk_split_mempool::attach_split(const char* name, void* buffer, size_t size, void* partner_buffer,
                                     size_t partner_size, size_t alignment, uint32_t flags) {
  // The caller's partner flag is dropped and set again only for a real, non-empty partner buffer.
  flags &= ~MEMPOOL_FLAG_PARTNER;
  if (partner_buffer && partner_size) flags |= MEMPOOL_FLAG_PARTNER;
  attach(buffer, size, name, alignment, flags);
  partner_.attach(partner_buffer, partner_size, name, alignment, 0);
}

size_t zvk_split_mempool::get_partner_mark() const { return has_partner() ? partner_.get_mark() : SIZE_MAX; }

void zvk_split_mempool::release_partner_to_mark(size_t mark) {
  if (has_partner()) partner_.release_to_mark(mark);
}

void mempool_reset_both(zvk_split_mempool* pool) {
  pool->reset();
  if (mempool_base* partner = pool->partner()) partner->reset();
}

void mempool_mark_init(mempool_mark* mark, mempool_base* pool) {
  // A null pool means the calling thread's scratch pool; if that is null too, the later release
  // does nothing.
  if (!pool) pool = thread_scratch_pool();
  mark->pool = pool;
  mark->mark = pool ? pool->get_mark() : 0;
  mempool_base* partner = pool ? pool->partner() : nullptr;
  mark->partner_mark = partner ? partner->get_mark() : 0;
}

void mempool_mark_release(mempool_mark* mark) {
  if (!mark->pool) return;
  mark->pool->release_to_mark(mark->mark);
  if (mempool_base* partner = mark->pool->partner()) partner->release_to_mark(mark->partner_mark);
  // Clearing the pool makes a second release harmless. Nested marks should be released innermost
  // first.
  mark->pool = nullptr;
}
