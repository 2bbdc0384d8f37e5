/*
 * Serves two separate allocators. General blocks come from posix_memalign and are counted in one
 * atomic byte total. Interface blocks come from a fixed region inside a heap object built on first
 * use, and each ui_alloc function holds that object's lock for its whole operation. A block must
 * go back to the allocator that gave it.
 */
#include "base/heap_manager.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/message.h"
#include "base/sync.h"
#include "base/tlsf_heap.h"

namespace {
std::atomic<size_t> g_heap_bytes{0};
}  // namespace

void* heap_manager::alloc(size_t size, const char* tag, size_t alignment) {
  if (alignment < 16) alignment = 16;
  void* block = nullptr;
  // The power-of-two test runs first, so alignment 24 fails here (24 & 23 is 16). Size 0 requests
  // 1 byte.
  if ((alignment & (alignment - 1)) || posix_memalign(&block, alignment, size ? size : 1) != 0) {
    msg_set("heap_manager: cannot allocate %zu bytes for %s", size, tag ? tag : "(no tag)");
    return nullptr;
  }
  // Counts the usable size, which can exceed the request, because free can read the same figure
  // back from the block.
  g_heap_bytes += malloc_usable_size(block);
  return block;
}

void heap_manager::free(void* block) {
  if (!block) return;
  g_heap_bytes -= malloc_usable_size(block);
  ::free(block);
}

size_t heap_manager::bytes_in_use() { return g_heap_bytes.load(); }

namespace {

// Two-level segregated fit over the region: each block is a run of 16-byte units with an 8-byte
// header, found in constant time whatever the fill. The lock covers one heap update at a time.
struct ui_heap {
  short_lock lock;
  alignas(16) uint8_t region[DLMALLOC_REGION_SIZE];
  tlsf_heap heap;

  ui_heap() { heap.init(region, sizeof region, "ui_alloc"); }
};

ui_heap& heap() {
  static ui_heap instance;
  return instance;
}

}  // namespace

void* ui_alloc_realloc(void* block, size_t size) {
  ui_heap& h = heap();
  short_lock_guard hold(h.lock);
  if (!size) {
    h.heap.free(block);
    return nullptr;
  }
  if (!block) return h.heap.allocate(size);
  if (h.heap.resize(block, size)) return block;
  // The old block is freed only after the copy, so a failed allocation leaves it intact.
  void* moved = h.heap.allocate(size);
  if (!moved) return nullptr;
  size_t old_size = h.heap.block_size(block);
  memcpy(moved, block, old_size < size ? old_size : size);
  h.heap.free(block);
  return moved;
}

void ui_alloc_free(void* block) {
  ui_heap& h = heap();
  short_lock_guard hold(h.lock);
  h.heap.free(block);
}

size_t ui_alloc_bytes_used() {
  ui_heap& h = heap();
  short_lock_guard hold(h.lock);
  return h.heap.bytes_used();
}

void ui_alloc_reset() {
  ui_heap& h = heap();
  short_lock_guard hold(h.lock);
  h.heap.reset();
}
