#pragma once
// The general heap and the interface allocator.

#include <cstddef>

// General heap blocks; the tag names the caller in warnings.
class heap_manager {
 public:
  // Null (with a reason) when the block cannot be had. Alignment 0 means 16.
  static void* alloc(size_t size, const char* tag, size_t alignment = 0);
  static void free(void* block);
  static size_t bytes_in_use();
};

// The interface allocator: a heap over one fixed region behind a lock, handed to the script host.
// Blocks are 16-byte aligned.
constexpr size_t DLMALLOC_REGION_SIZE = 757760;

// Allocates (null block), resizes, or frees (size 0, answers null). Null when the region is full;
// the old block then stays valid.
void* ui_alloc_realloc(void* block, size_t size);
void ui_alloc_free(void* block);
size_t ui_alloc_bytes_used();
// Frees everything (start-up and tests).
void ui_alloc_reset();
