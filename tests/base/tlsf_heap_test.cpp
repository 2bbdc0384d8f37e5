#include "base/tlsf_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "base/heap_manager.h"
#include "base/random.h"

namespace {

// The largest block of the interface heap: the whole units after the 8 bytes that align the data,
// less one header.
constexpr size_t UI_LARGEST_BLOCK =
    (DLMALLOC_REGION_SIZE - 8) / tlsf_heap::UNIT * tlsf_heap::UNIT - tlsf_heap::HEADER_SIZE;

// Index of the first of `size` bytes that is not `fill`; `size` when none.
size_t first_changed(const void* block, size_t size, uint8_t fill) {
  const auto* bytes = static_cast<const uint8_t*>(block);
  return static_cast<size_t>(std::find_if(bytes, bytes + size, [fill](uint8_t b) { return b != fill; }) - bytes);
}

struct live_block {
  size_t size;
  uint8_t fill;
  size_t slot;  // in block_book::order
};

// Live blocks by address, and in a list to pick from at random. Every block is filled with its own
// byte so that an overlap, or a header written over data, shows as a changed byte.
struct block_book {
  std::map<uintptr_t, live_block> blocks;
  std::vector<uintptr_t> order;

  void add(void* block, size_t size, uint8_t fill) {
    auto address = reinterpret_cast<uintptr_t>(block);
    ASSERT_EQ(address % 16, 0u);
    auto after = blocks.lower_bound(address);
    if (after != blocks.end()) {
      ASSERT_LE(address + size, after->first) << "overlaps the next block";
    }
    if (after != blocks.begin()) {
      auto before = std::prev(after);
      ASSERT_LE(before->first + before->second.size, address) << "overlaps the previous block";
    }
    memset(block, fill, size);
    blocks[address] = {size, fill, order.size()};
    order.push_back(address);
  }

  // Checks the block's bytes and forgets it.
  void take(void* block) {
    auto it = blocks.find(reinterpret_cast<uintptr_t>(block));
    ASSERT_NE(it, blocks.end());
    ASSERT_EQ(first_changed(block, it->second.size, it->second.fill), it->second.size);
    size_t slot = it->second.slot;
    order[slot] = order.back();
    blocks[order[slot]].slot = slot;
    order.pop_back();
    blocks.erase(it);
  }

  void* pick(uint32_t r) const { return reinterpret_cast<void*>(order[r % order.size()]); }
};

// Mostly script-sized blocks, now and then a large one.
size_t random_size(mt_random_generator& rng) {
  uint32_t r = rng.next();
  return r % 8 ? 1 + r % 96 : 1 + r % 20000;
}

}  // namespace

// Random allocations, frees and resizes through the interface heap: no two live blocks overlap,
// contents survive moves, and once everything is freed the whole region is one block again.
TEST(ui_alloc, soak_with_random_sizes_returns_every_block_and_never_overlaps) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    ui_alloc_reset();
    mt_random_generator rng(seed);
    block_book book;
    int refused = 0;
    for (int step = 0; step < 20000; ++step) {
      uint32_t action = rng.next() % 8;
      uint8_t fill = static_cast<uint8_t>(step);
      if (book.blocks.empty() || action < 4) {
        size_t size = random_size(rng);
        void* block = ui_alloc_realloc(nullptr, size);
        refused += !block;
        if (block) book.add(block, size, fill);
      } else if (action < 6) {
        void* block = book.pick(rng.next());
        book.take(block);
        ui_alloc_free(block);
      } else {
        void* block = book.pick(rng.next());
        live_block old = book.blocks[reinterpret_cast<uintptr_t>(block)];
        book.take(block);  // checked before the heap may reuse its bytes
        size_t size = random_size(rng);
        void* moved = ui_alloc_realloc(block, size);
        if (!moved) {
          ++refused;
          book.add(block, old.size, old.fill);  // a refused resize keeps the block
          continue;
        }
        size_t kept = std::min(old.size, size);
        ASSERT_EQ(first_changed(moved, kept, old.fill), kept) << "resized contents";
        book.add(moved, size, fill);
      }
      if (HasFatalFailure()) return;
    }
    EXPECT_GT(book.blocks.size(), 100u) << "seed " << seed;
    EXPECT_LT(refused, 20000 / 4) << "seed " << seed;
    while (!book.blocks.empty()) {
      void* block = book.pick(rng.next());
      book.take(block);
      ui_alloc_free(block);
    }
    EXPECT_EQ(ui_alloc_bytes_used(), 0u) << "seed " << seed;
    void* whole = ui_alloc_realloc(nullptr, UI_LARGEST_BLOCK);
    EXPECT_NE(whole, nullptr) << "free runs did not merge back, seed " << seed;
    ui_alloc_free(whole);
  }
}

// A block is refused only when no free run is long enough: a lone free run of any length is
// found, also between the steps of the size classes. Each size fills its run exactly.
TEST(ui_alloc, a_lone_free_run_of_any_length_is_found) {
  const size_t sizes[] = {8, 104, 248, 264, 1032, 1048, 5000, 39992, 199992};
  for (size_t size : sizes) {
    ui_alloc_reset();
    void* hole = ui_alloc_realloc(nullptr, size);
    ASSERT_NE(hole, nullptr);
    std::vector<void*> filler;
    for (size_t chunk = UI_LARGEST_BLOCK;; chunk = std::max<size_t>(chunk / 2, 8)) {
      while (void* block = ui_alloc_realloc(nullptr, chunk)) filler.push_back(block);
      if (chunk == 8) break;
    }
    EXPECT_EQ(ui_alloc_realloc(nullptr, 8), nullptr) << "the heap should be full";
    ui_alloc_free(hole);
    EXPECT_EQ(ui_alloc_realloc(nullptr, size + 1), nullptr) << size;
    EXPECT_EQ(ui_alloc_realloc(nullptr, size), hole) << size;
    ui_alloc_free(hole);
    for (void* block : filler) ui_alloc_free(block);
    EXPECT_EQ(ui_alloc_bytes_used(), 0u);
  }
}

// Bad pointers are refused without harm; resizing in place grows into a free neighbour only.
TEST(tlsf_heap, refuses_foreign_pointers_and_grows_into_a_free_neighbour) {
  alignas(16) static uint8_t region[4096];
  tlsf_heap heap;
  heap.init(region + 3, sizeof region - 3, "test heap");
  EXPECT_EQ(heap.total_size(), (sizeof region - 16) / 16 * 16);
  auto* a = static_cast<uint8_t*>(heap.allocate(40));
  void* b = heap.allocate(40);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(heap.block_size(a), 40u);
  for (void* bad : {static_cast<void*>(a + 16), static_cast<void*>(a + 1), static_cast<void*>(region),
                    static_cast<void*>(region + sizeof region)}) {
    EXPECT_EQ(heap.block_size(bad), 0u);
    EXPECT_FALSE(heap.resize(bad, 8));
    heap.free(bad);
  }
  EXPECT_EQ(heap.bytes_used(), 96u);
  EXPECT_FALSE(heap.resize(a, 56));  // b is in the way
  heap.free(b);
  heap.free(b);  // a second free is ignored
  EXPECT_TRUE(heap.resize(a, 1000));
  EXPECT_EQ(heap.block_size(a), 1000u);
  EXPECT_TRUE(heap.resize(a, 8));
  EXPECT_EQ(heap.bytes_used(), 16u);
  EXPECT_EQ(heap.allocate(heap.total_size()), nullptr);
  heap.free(a);
  EXPECT_NE(heap.allocate(heap.total_size() - tlsf_heap::HEADER_SIZE), nullptr);
}
