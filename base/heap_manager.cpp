#include "base/heap_manager.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/mempool_page.h"
#include "base/message.h"
#include "base/sync.h"

namespace {
std::atomic<size_t> g_heap_bytes{0};
}  // namespace

void* heap_manager::alloc(size_t size, const char* tag, size_t alignment) {
  if (alignment < 16) alignment = 16;
  void* block = nullptr;
  if ((alignment & (alignment - 1)) || posix_memalign(&block, alignment, size ? size : 1) != 0) {
    msg_set("heap_manager: cannot allocate %zu bytes for %s", size, tag ? tag : "(no tag)");
    return nullptr;
  }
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

// The region is carved in 16-byte pages, so each block is a first-fit run with an 8-byte header.
struct ui_heap {
  critical_section lock;
  alignas(16) uint8_t region[dlmalloc_region_size];
  page_mempool pool;

  ui_heap() {
    critical_section_init(&lock);
    pool.init_pages(region, sizeof region, 16, "ui_alloc", 16);
  }
  size_t used() const { return (pool.page_count() - pool.free_pages()) * pool.page_size(); }
};

ui_heap& heap() {
  static ui_heap instance;
  return instance;
}

}  // namespace

void* ui_alloc_realloc(void* block, size_t size) {
  ui_heap& h = heap();
  critical_section_guard hold(&h.lock);
  if (!size) {
    h.pool.free(block);
    return nullptr;
  }
  if (!block) return h.pool.allocate(size);
  if (h.pool.resize(block, size)) return block;
  void* moved = h.pool.allocate(size);
  if (!moved) return nullptr;
  size_t old_size = h.pool.block_size(block);
  memcpy(moved, block, old_size < size ? old_size : size);
  h.pool.free(block);
  return moved;
}

void ui_alloc_free(void* block) {
  ui_heap& h = heap();
  critical_section_guard hold(&h.lock);
  h.pool.free(block);
}

size_t ui_alloc_bytes_used() {
  ui_heap& h = heap();
  critical_section_guard hold(&h.lock);
  return h.used();
}

void ui_alloc_reset() {
  ui_heap& h = heap();
  critical_section_guard hold(&h.lock);
  h.pool.reset();
}
