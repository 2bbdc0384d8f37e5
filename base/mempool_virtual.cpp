/*
 * Reserves an address range and lets the base class bump an offset through it, while this class
 * keeps pages committed under that offset. The bytes from the start up to committed_ are backed;
 * allocate raises that limit and trim lowers it. The manager lends pools from a fixed array and
 * charges their sizes to its budget until they are released.
 */
#include "base/mempool_virtual.h"

#include <cstring>

#include "base/message.h"
#include "platform/os_memory.h"

virtual_mempool::~virtual_mempool() { destroy(); }

bool virtual_mempool::create(const char* name, size_t size) {
  destroy();
  set_name(name);
  size_t page = os_memory_page_size();
  // Only the reserve is rounded up. With 4096-byte pages a size of 5000 reserves 8192 bytes, yet
  // allocations stop at 5000.
  size_t reserve = align_up(size ? size : 1, page);
  reserved_ = os_memory_reserve(reserve);
  if (!reserved_) {
    msg_set("virtual_mempool \"%s\": cannot reserve %zu bytes", name, size);
    return false;
  }
  reserved_size_ = reserve;
  committed_ = 0;
  set_block(reserved_, size, 4);
  return true;
}

void virtual_mempool::destroy() {
  if (!reserved_) return;
  os_memory_release(reserved_, reserved_size_);
  reserved_ = nullptr;
  reserved_size_ = 0;
  committed_ = 0;
  set_block(nullptr, 0, 4);
}

void* virtual_mempool::allocate(size_t size, size_t alignment) {
  size_t mark = get_mark();
  void* block = static_mempool_base::allocate(size, alignment);
  if (!block || used() <= committed_) return block;
  size_t needed = align_up(used(), os_memory_page_size());
  if (needed > committed_) {
    // Growing in large steps keeps the number of protection changes small.
    size_t step = align_up(committed_ + VIRTUAL_MEMPOOL_COMMIT_STEP, os_memory_page_size());
    // A first request of 100 bytes commits a full step, or the whole reserve if that is smaller; a
    // first request of 3 MiB commits 3 MiB.
    if (needed < step) needed = step < reserved_size_ ? step : reserved_size_;
    if (!os_memory_commit(static_cast<uint8_t*>(reserved_) + committed_, needed - committed_)) {
      // Takes the offset back, padding included, so a failed commit uses up no space. The base
      // version is called to avoid a trim.
      static_mempool_base::release_to_mark(mark);
      msg_set("virtual_mempool \"%s\": cannot commit pages for %zu bytes", name(), size);
      return nullptr;
    }
    committed_ = needed;
  }
  return block;
}

void* virtual_mempool::allocate_zeroed(size_t size) {
  void* block = allocate(size);
  // Needed because pages that stayed committed still hold old data.
  if (block) memset(block, 0, size);
  return block;
}

void virtual_mempool::release_to_mark(size_t mark) {
  static_mempool_base::release_to_mark(mark);
  if (!keep_pages_) trim();
}

void virtual_mempool::trim() {
  // Rounded up, so the page that the offset lies in stays. If the decommit fails, committed_ keeps
  // its value and the pages still count as backed.
  size_t keep = align_up(used(), os_memory_page_size());
  if (keep < committed_ && os_memory_decommit(static_cast<uint8_t*>(reserved_) + keep, committed_ - keep))
    committed_ = keep;
}

virtual_mempool_manager::virtual_mempool_manager(const char* name, size_t budget) : budget_(budget) {
  if (name) strncpy(name_, name, sizeof name_ - 1);
}

virtual_mempool_manager::~virtual_mempool_manager() = default;

virtual_mempool* virtual_mempool_manager::acquire_pool(const char* name, size_t size) {
  // The subtraction cannot wrap, since reserved_ never exceeds the budget, whereas adding `size`
  // to reserved_ could.
  if (size > budget_ - reserved_) {
    msg_set("%s: no room for pool \"%s\" of %zu bytes (%zu left)", name_, name ? name : "", size, budget_ - reserved_);
    return nullptr;
  }
  for (auto& pool : pools_) {
    if (pool.created()) continue;
    if (!pool.create(name, size)) return nullptr;
    reserved_ += size;
    return &pool;
  }
  msg_set("%s: all %d pools are in use", name_, POOL_COUNT);
  return nullptr;
}

void virtual_mempool_manager::release_pool(virtual_mempool* pool) {
  for (auto& own : pools_) {
    if (&own != pool || !own.created()) continue;
    // Read the size before destroy clears it. Pointers that are not live pools of this manager
    // fall through the loop unchanged.
    reserved_ -= own.size();
    own.destroy();
    return;
  }
}

virtual_mempool* common_mempool() {
  static virtual_mempool_manager manager("common page pool", COMMON_MEMPOOL_SIZE);
  // Acquired once, on the first call; if that fails, every later call returns null too. The pool
  // takes the manager's entire budget.
  static virtual_mempool* pool = manager.acquire_pool("common mempool", COMMON_MEMPOOL_SIZE);
  return pool;
}
