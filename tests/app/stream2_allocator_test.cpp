/*
 * Tests the two allocators that hand out a CPU block and a GPU block as a pair: one carves slots
 * of given sizes, the other puts one container in each pool slot. Once the pairs are given back,
 * idle() has to be true and the pools have to be at their earlier level. The last test runs real
 * container loads through the pool allocator.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "base/mempool.h"
#include "tests/app/stream2_fixture.h"

using namespace stream2_test;

TEST(stream2_slot_allocator, best_fit_alignment_and_bad_classes) {
  stream2_slot_allocator slots;
  // CPU size, GPU size and count: 1 + 2 = 3 slots. The large class stands first, so taking the
  // first slot that fits would put the 1000 bytes in the wrong one.
  const stream2_slot_class classes[] = {{8192, 0, 1}, {1024, 256, 2}};
  ASSERT_TRUE(slots.init(64, 16, nullptr, classes, 2, "fit"));
  EXPECT_EQ(slots.slot_count(), 3);
  void* cpu = nullptr;
  void* gpu = nullptr;
  ASSERT_TRUE(slots.allocate_pair(1000, 64, &cpu, 0, 16, &gpu, "small"));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cpu) % 64, 0u);
  EXPECT_EQ(gpu, nullptr);
  EXPECT_EQ(slots.largest_free_block(), 8192u);  // the small one went to a small slot
  void* other = nullptr;
  EXPECT_FALSE(slots.allocate_pair(100, 128, &other, 0, 16, &gpu, "over-aligned"));
  EXPECT_FALSE(slots.can_allocate(9000, 0));
  EXPECT_TRUE(slots.can_allocate(8000, 0));
  slots.free_pair(cpu, nullptr);
  EXPECT_TRUE(slots.idle());
  void* none_cpu = &cpu;
  void* none_gpu = &gpu;
  EXPECT_TRUE(slots.allocate_pair(0, 16, &none_cpu, 0, 16, &none_gpu, "empty"));  // takes no slot
  EXPECT_EQ(none_cpu, nullptr);
  EXPECT_TRUE(slots.idle());

  int blocks = stream2_system_allocator_get()->blocks();
  stream2_slot_allocator bad;
  EXPECT_FALSE(bad.init(3, 16, nullptr, classes, 2, "odd alignment"));
  const stream2_slot_class too_many[] = {{16, 16, STREAM2_MAX_SLOTS + 1}};
  EXPECT_FALSE(bad.init(16, 16, nullptr, too_many, 1, "too many"));
  EXPECT_EQ(bad.slot_count(), 0);
  EXPECT_EQ(stream2_system_allocator_get()->blocks(), blocks);  // the partial carve was given back
}

TEST(stream2_mempool_allocator, one_container_per_pool_slot_and_marks_given_back) {
  dynamic_mempool shared, cpu_pool, gpu_pool;
  ASSERT_TRUE(shared.create(4096, "shared"));
  ASSERT_TRUE(cpu_pool.create(4096, "cpu"));
  ASSERT_TRUE(gpu_pool.create(1024, "gpu"));
  shared.allocate(100);  // what the pool held before stays
  stream2_mempool_allocator pools;
  ASSERT_TRUE(pools.set_slot(0, &shared, nullptr));
  ASSERT_TRUE(pools.set_slot(1, &cpu_pool, &gpu_pool));
  EXPECT_FALSE(pools.set_slot(2, &shared, nullptr));
  EXPECT_TRUE(pools.can_allocate(3000, 900));
  EXPECT_FALSE(pools.can_allocate(4000, 1100));  // neither slot holds both

  void* c1 = nullptr;
  void* g1 = nullptr;
  void* c2 = nullptr;
  void* g2 = nullptr;
  // 2000 + 900 would fit either slot. The second pair needs 4000 bytes, more than the 3996 left in
  // the shared pool, so it fits just the split slot, and the first has to be in the shared one.
  ASSERT_TRUE(pools.allocate_pair(2000, 16, &c1, 900, 16, &g1, "first"));
  ASSERT_TRUE(pools.allocate_pair(3000, 16, &c2, 1000, 16, &g2, "second"));
  EXPECT_NE(c1, c2);
  void* c3 = nullptr;
  void* g3 = nullptr;
  // There is room for 20 more bytes in the shared pool; it is the slots that are taken.
  EXPECT_FALSE(pools.allocate_pair(10, 16, &c3, 10, 16, &g3, "third"));
  EXPECT_FALSE(pools.idle());
  pools.free_pair(c1, g1);
  // The GPU address alone is enough to find the slot and free both sides.
  pools.free_pair(nullptr, g2);
  EXPECT_TRUE(pools.idle());
  EXPECT_EQ(shared.used(), 100u);
  EXPECT_EQ(cpu_pool.used(), 0u);
  EXPECT_EQ(gpu_pool.used(), 0u);
}

using stream2_pool_loads = stream2_fixture;

TEST_F(stream2_pool_loads, a_container_loads_into_a_memory_pool) {
  dynamic_mempool pool;
  ASSERT_TRUE(pool.create(16384, "level pool"));
  stream2_mempool_allocator pools;
  ASSERT_TRUE(pools.set_slot(0, &pool, nullptr));
  stream2_container* a = make("pooled_a", {{"a.cchk_pc", 5000, 3000}}, &pools);
  stream2_container* b = make("pooled_b", {{"b.cchk_pc", 100, 0}}, &pools);
  ASSERT_TRUE(stream2_container_wait(a)) << thread_scratch_text();
  EXPECT_EQ(g_log.bad_bytes, 0);
  // The 8000 bytes of a leave room for b in the pool, so it is the slot that refuses it. This is
  // not a failure: b goes back to not loaded and can be waited for again.
  EXPECT_FALSE(stream2_container_wait(b));  // the only slot is taken: it cannot load now
  EXPECT_EQ(stream2_container_state(b), STREAM2_NOT_LOADED);
  stream2_container_unload_now(a);
  EXPECT_EQ(pool.used(), 0u);
  ASSERT_TRUE(stream2_container_wait(b));
  stream2_container_unload_now(b);
  EXPECT_TRUE(pools.idle());
}
