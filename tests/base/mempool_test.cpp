/*
 * Checks each kind of memory pool by the exact addresses, marks and counts its calls give back:
 * bump pools over a caller's buffer, paged pools, virtual memory pools, the region heap and the
 * pools found by name. Most bump and page tests build their pools over one shared static block, so
 * results can be compared with fixed offsets into it. The steps inside a test depend on each
 * other, because each expectation counts on the marks, holes and free pages left by the calls
 * before it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/heap_manager.h"
#include "base/mempool.h"
#include "base/mempool_page.h"
#include "base/mempool_registry.h"
#include "base/mempool_virtual.h"
#include "base/thread.h"

namespace {
// The 256-byte alignment makes an offset into the block tell the alignment of the address: g_block
// + 16 is 16-aligned and g_block + 128 is 128-aligned. Lower it and the expected addresses below
// no longer hold.
alignas(256) uint8_t g_block[4096];
}

TEST(mempool, bumps_aligned_refuses_when_full_and_releases_to_marks) {
  // The buffer starts at an odd address, which shows that alignment applies to the address and not
  // to the offset. After 3 bytes the next free byte is g_block + 4; rounding up to 16 gives
  // g_block + 16, offset 15, and 8 more bytes make 23 used.
  mempool pool(g_block + 1, 100, "object pool", 1, 0);
  uint8_t* first = static_cast<uint8_t*>(pool.allocate(3));
  EXPECT_EQ(first, g_block + 1);
  size_t mark = pool.get_mark();
  uint8_t* aligned = static_cast<uint8_t*>(pool.allocate(8, 16));
  EXPECT_EQ(aligned, g_block + 16);
  EXPECT_TRUE(pool.contains(aligned));
  // 23 + 100 exceeds the 100 bytes, and the refused call must leave the used count at 23. The 77
  // bytes asked for next then fill the pool to its last byte.
  EXPECT_EQ(pool.allocate(100), nullptr);
  EXPECT_EQ(pool.used(), 23u);
  EXPECT_NE(pool.allocate(100 - 23), nullptr);
  EXPECT_EQ(pool.allocate(1), nullptr);
  pool.release_to_mark(mark);
  EXPECT_EQ(pool.allocate(8, 16), aligned);
  pool.reset();
  EXPECT_EQ(pool.allocate(1), g_block + 1);
  EXPECT_EQ(pool.allocate(1, 3), nullptr);  // not a power of two
}

namespace {
// Runs on a second thread and hands the result back as the thread's exit code, so a join that
// returns 0 means the unlock was refused.
int try_unlock(void* pool) { return static_cast<mempool_base*>(pool)->unlock() ? 1 : 0; }
}  // namespace

TEST(mempool, locked_pool_refuses_and_only_its_owner_unlocks) {
  fixed_mempool<256> pool("rl factory", 32);
  pool.lock();
  EXPECT_EQ(pool.allocate(4), nullptr);
  EXPECT_FALSE(pool.can_allocate(4));
  pool.set_owner(thread_main_id());
  // The last unlock succeeds only if this test runs on the thread just named as owner, so the test
  // stops here otherwise.
  ASSERT_TRUE(thread_is_main());
  EXPECT_EQ(thread_join(thread_create(try_unlock, &pool, 0, 3)), 0);
  EXPECT_TRUE(pool.is_locked());
  EXPECT_TRUE(pool.unlock());
  void* block = pool.allocate(4);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
}

TEST(async_mempool, stays_failed_after_an_overflow_until_reset) {
  async_mempool pool(g_block, 64, "npc sound info pool", 4);
  EXPECT_EQ(pool.allocate(10), g_block);
  // With an alignment of 4 the second block starts at 12, not 10. It ends at 22, so the 48 bytes
  // asked for next cannot fit in 64.
  EXPECT_EQ(pool.allocate(10), g_block + 12);
  EXPECT_EQ(pool.allocate(48), nullptr);
  EXPECT_TRUE(pool.failed());
  EXPECT_EQ(pool.allocate(4), nullptr);  // would have fitted before the overflow
  pool.reset();
  EXPECT_FALSE(pool.failed());
  EXPECT_EQ(pool.allocate(64), g_block);
}

TEST(zvk_split_mempool, marks_cover_the_partner_when_there_is_one) {
  zvk_split_mempool pool;
  pool.attach_split("split", g_block, 256, g_block + 1024, 256, 1, 0);
  ASSERT_TRUE(pool.has_partner());
  EXPECT_EQ(pool.flags() & MEMPOOL_FLAG_PARTNER, MEMPOOL_FLAG_PARTNER);
  pool.allocate(10);
  pool.partner()->allocate(20);
  mempool_mark mark;
  // The mark holds both positions, 10 and 20. With an alignment of 1 nothing is padded, so the
  // marks equal the byte counts.
  mempool_mark_init(&mark, &pool);
  pool.allocate(30);
  pool.partner()->allocate(40);
  mempool_mark_release(&mark);
  EXPECT_EQ(pool.get_mark(), 10u);
  EXPECT_EQ(pool.get_partner_mark(), 20u);
  mempool_reset_both(&pool);
  EXPECT_EQ(pool.get_mark() + pool.get_partner_mark(), 0u);

  zvk_split_mempool empty;
  // Attaching null buffers still sets the name. The missing partner reports SIZE_MAX as its mark,
  // which cannot be mistaken for an empty partner at 0.
  empty.attach_split("registered only", nullptr, 0, nullptr, 0);
  EXPECT_FALSE(empty.has_partner());
  EXPECT_EQ(empty.partner(), nullptr);
  EXPECT_EQ(empty.get_partner_mark(), SIZE_MAX);
  EXPECT_EQ(empty.allocate(1), nullptr);
  EXPECT_STREQ(empty.name(), "registered only");
}

TEST(mempool_mark, null_pool_marks_the_thread_scratch_pool) {
  mempool* scratch = thread_scratch_pool();
  ASSERT_NE(scratch, nullptr);
  // Compared with the value from before, not with zero, because the thread's pool may already be
  // in use.
  size_t before = scratch->get_mark();
  mempool_mark mark;
  mempool_mark_init(&mark, nullptr);
  EXPECT_NE(scratch->allocate(5000), nullptr);
  mempool_mark_release(&mark);
  EXPECT_EQ(scratch->get_mark(), before);
}

// The data of the first page follows an 8-byte run header; the start moves until that data is aligned.
TEST(page_mempool, start_moves_until_first_page_data_is_aligned) {
  // shift is how far the start has to move. For offset 1 and alignment 16, data would begin at 1 +
  // 8 = 9, so the start moves 7 bytes to put it at 16; 1024 - 7 = 1017 bytes then hold 7 whole
  // pages of 128. The last row has 7 bytes, fewer than its shift of 8, and must give no pages
  // instead of wrapping below zero.
  struct {
    size_t offset, size, page, alignment;
    size_t shift;
    uint32_t pages;
  } cases[] = {
      {0, 1024, 128, 1, 0, 8},   {0, 1024, 128, 16, 8, 7},  {8, 1024, 128, 16, 0, 8}, {1, 1024, 128, 16, 7, 7},
      {0, 1100, 216, 64, 56, 4}, {24, 1000, 96, 32, 0, 10}, {0, 7, 128, 16, 8, 0},
  };
  for (const auto& c : cases) {
    page_mempool pool(g_block + c.offset, c.size, c.page, "pages", c.alignment);
    EXPECT_EQ(pool.start(), g_block + c.offset + c.shift) << c.offset << "/" << c.alignment;
    EXPECT_EQ(pool.page_count(), c.pages) << c.offset << "/" << c.alignment;
    EXPECT_EQ(pool.total_size(), c.pages * c.page);
    if (c.pages) {
      void* block = pool.allocate(1);
      EXPECT_EQ(block, pool.start() + 8);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.alignment, 0u);
    }
  }
}

TEST(page_mempool, first_fit_merges_freed_runs_and_resizes_in_place) {
  // A run of n pages holds n * 128 - 8 bytes, as one header serves the whole run. So 120 bytes
  // take one page, 121 take two and 300 take three, which leaves two of the eight free.
  page_mempool pool(g_block, 1024, 128, "prop block pool", 8);
  ASSERT_EQ(pool.page_count(), 8u);
  uint8_t* a = static_cast<uint8_t*>(pool.allocate(120));  // one page
  uint8_t* b = static_cast<uint8_t*>(pool.allocate(121));  // two pages
  uint8_t* c = static_cast<uint8_t*>(pool.allocate(300));  // three pages
  EXPECT_EQ(b, a + 128);
  EXPECT_EQ(c, a + 3 * 128);
  EXPECT_EQ(pool.block_size(b), 2 * 128u - 8);
  // 384 bytes plus the header need four pages, and only two are free.
  EXPECT_FALSE(pool.can_allocate(3 * 128));
  EXPECT_EQ(pool.allocate(3 * 128), nullptr);
  pool.free(b);
  EXPECT_EQ(pool.allocate(100), b);  // first fit takes the hole
  pool.free(b);
  pool.free(a);
  EXPECT_EQ(pool.allocate(3 * 128 - 8), a);  // a and b merged into one run of three
  EXPECT_EQ(pool.free_pages(), 2u);
  EXPECT_EQ(pool.resize(c, 5 * 128 - 8), c);  // grows over the last two pages
  EXPECT_EQ(pool.free_pages(), 0u);
  EXPECT_EQ(pool.resize(a, 10), a);  // shrinks, freeing two pages
  EXPECT_EQ(pool.free_pages(), 2u);
  // 512 bytes plus the header need five pages, but a has one and only two free pages lie between
  // it and c. The refused resize leaves a valid, and it is freed later.
  EXPECT_EQ(pool.resize(a, 4 * 128), nullptr);  // the pages after it are not free enough
  pool.free(c + 8);                             // not a block: ignored
  pool.free(g_block + 2000);
  EXPECT_EQ(pool.free_pages(), 2u);
  pool.free(c);
  pool.free(a);
  EXPECT_EQ(pool.free_pages(), 8u);
  // One block over all eight pages fits only if the freed runs merged back into one.
  EXPECT_EQ(pool.allocate(8 * 128 - 8), a);
}

TEST(page_mempool, skips_pages_to_align_data) {
  // Pages of 64 bytes whose data starts 64-aligned: only every other page has 128-aligned data.
  page_mempool pool(g_block + 56, 1024, 64, "bone pool", 1);
  ASSERT_EQ(pool.page_count(), 16u);
  EXPECT_TRUE(pool.can_allocate(8, 128));
  // The data of page 0 lies at g_block + 64, which is not 128-aligned; that of page 1 lies at
  // g_block + 128.
  EXPECT_EQ(pool.allocate(8, 128), g_block + 128);
  EXPECT_EQ(pool.free_pages(), 15u);
  EXPECT_EQ(pool.allocate(8), g_block + 64);  // the skipped page stays free
}

TEST(virtual_mempool, commits_on_use_and_decommits_above_a_mark) {
  virtual_mempool_manager manager("perfmon pool", 1 << 20);
  virtual_mempool* pool = manager.acquire_pool("video_subtitle_pool", 131072);
  ASSERT_NE(pool, nullptr);
  // Acquiring a pool charges its full size to the budget, though nothing is committed yet. This
  // asks for one byte more than what remains.
  EXPECT_EQ(manager.acquire_pool("too big", (1 << 20) - 131072 + 1), nullptr);
  EXPECT_EQ(pool->committed(), 0u);
  auto* block = static_cast<uint8_t*>(pool->allocate_zeroed(10000));
  ASSERT_NE(block, nullptr);
  // A nonzero byte is needed here: without it, the zero read after the release would prove
  // nothing.
  block[9999] = 7;
  EXPECT_GE(pool->committed(), 10000u);
  EXPECT_EQ(pool->allocate(131072), nullptr);
  pool->release_to_mark(0);
  EXPECT_EQ(pool->committed(), 0u);
  EXPECT_EQ(static_cast<uint8_t*>(pool->allocate(10000))[9999], 0);  // decommitted pages come back zeroed
  manager.release_pool(pool);
  EXPECT_EQ(manager.budget_left(), 1u << 20);
  ASSERT_NE(common_mempool(), nullptr);
  EXPECT_EQ(common_mempool()->size(), COMMON_MEMPOOL_SIZE);
}

TEST(ui_alloc, region_heap_keeps_contents_across_resizes_and_runs_out) {
  ui_alloc_reset();
  EXPECT_EQ(ui_alloc_bytes_used(), 0u);
  auto* text = static_cast<char*>(ui_alloc_realloc(nullptr, 6));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(text) % 16, 0u);
  memcpy(text, "hello", 6);
  void* blocker = ui_alloc_realloc(nullptr, 100);
  text = static_cast<char*>(ui_alloc_realloc(text, 5000));  // has to move past the blocker
  EXPECT_STREQ(text, "hello");
  EXPECT_GT(ui_alloc_bytes_used(), 5000u);
  // Drains the region until it refuses. More than 170 blocks of 4096 bytes means at least 700416
  // bytes were handed out.
  std::vector<void*> blocks;
  while (void* block = ui_alloc_realloc(nullptr, 4096)) blocks.push_back(block);
  EXPECT_GT(blocks.size(), 170u);
  EXPECT_LE(ui_alloc_bytes_used(), DLMALLOC_REGION_SIZE);
  EXPECT_EQ(ui_alloc_realloc(text, 100000), nullptr);
  EXPECT_STREQ(text, "hello");  // a refused resize keeps the block
  for (void* block : blocks) ui_alloc_free(block);
  // Resizing to zero frees the block, so null is no failure here; the count of 0 below confirms
  // it.
  EXPECT_EQ(ui_alloc_realloc(text, 0), nullptr);
  ui_alloc_free(blocker);
  EXPECT_EQ(ui_alloc_bytes_used(), 0u);
}

TEST(named_pools, start_up_pools_are_found_by_name) {
  ASSERT_TRUE(named_pools_create());
  struct pool_case {
    const char* name;  // looked up in another case than it was registered
    size_t size;
    size_t alignment;
    // Null where the row is checked by name alone.
    static_mempool* by_role;
  } cases[] = {
      {"physkit", PHYSKIT_POOL_SIZE, PHYSKIT_POOL_ALIGNMENT, nullptr},
      {"World decompress stream", WORLD_STREAM_POOL_SIZE, 16, nullptr},
      {"WORLD_STATE", 0x500000, 16, world_state_pool()},
      {"Rigs", 475136, 16, rigs_pool()},
      {"static_memory_pool", STATIC_MEMORY_POOL_SIZE, 16, static_memory_pool()},
      {"Audio", AUDIO_POOL_SIZE, 16, nullptr},
  };
  for (const pool_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* pool = static_cast<static_mempool*>(mempool_find(c.name));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->size(), c.size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pool->start()) % c.alignment, 0u);
    if (c.by_role) {
      EXPECT_EQ(pool, c.by_role);
    }
  }
  EXPECT_EQ(mempool_find("Havok"), nullptr);
  // Differs from the registered name only in case, so it counts as a duplicate and is refused.
  fixed_mempool<16> twin("PHYSKIT");
  EXPECT_FALSE(mempool_register(&twin));
  EXPECT_TRUE(named_pools_create());  // a second start-up keeps the pools
  EXPECT_EQ(mempool_find("rigs"), rigs_pool());
  named_pools_destroy();
  EXPECT_EQ(mempool_find("Physkit"), nullptr);
  EXPECT_EQ(world_state_pool(), nullptr);
}

TEST(heap_manager, aligned_blocks_are_counted) {
  size_t before = heap_manager::bytes_in_use();
  void* block = heap_manager::alloc(100, "rbb_dyn_buf", 64);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
  // At least 100, since the count may include padding. After the free it must match exactly,
  // though free is not told the alignment.
  EXPECT_GE(heap_manager::bytes_in_use(), before + 100);
  heap_manager::free(block);
  EXPECT_EQ(heap_manager::bytes_in_use(), before);
}

TEST(dynamic_mempool, owns_a_fixed_heap_block_until_destroyed) {
  size_t before = heap_manager::bytes_in_use();
  dynamic_mempool pool;
  ASSERT_TRUE(pool.create(1000, "deserialize_pool", 64));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pool.start()) % 64, 0u);
  EXPECT_GT(heap_manager::bytes_in_use(), before);
  // All 1000 bytes are usable; the 64-byte alignment of the start takes nothing from them.
  EXPECT_NE(pool.allocate(1000), nullptr);
  EXPECT_EQ(pool.allocate(1), nullptr);  // never grows
  pool.destroy();
  EXPECT_EQ(pool.size(), 0u);
  EXPECT_EQ(heap_manager::bytes_in_use(), before);
}

TEST(split_page_mempool, partner_pages_exist_only_with_a_partner_buffer) {
  split_page_mempool pool;
  pool.init_split("Deformation weights", g_block, 1024, g_block + 2048, 512, 128, 8);
  ASSERT_NE(pool.partner_pages(), nullptr);
  EXPECT_EQ(pool.partner_pages()->page_count(), 4u);
  void* gpu = pool.partner_pages()->allocate(100);
  EXPECT_EQ(gpu, g_block + 2048 + 8);
  mempool_mark mark;
  // The partner's page was taken before the mark, yet all four are free after the release. Here
  // releasing empties the paged partner instead of keeping older blocks, so gpu must not be used
  // afterwards.
  mempool_mark_init(&mark, &pool);
  mempool_mark_release(&mark);
  EXPECT_EQ(pool.partner_pages()->free_pages(), 4u);
  // Initialising the same object again without a second buffer has to drop the old partner.
  pool.init_split("cpu only", g_block, 1024, nullptr, 0, 128, 8);
  EXPECT_EQ(pool.partner(), nullptr);
  EXPECT_EQ(pool.page_count(), 8u);
}
