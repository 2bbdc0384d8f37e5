/*
 * Exercises a fixed-capacity record pool: the order of its free and used lists, its refusals, its
 * callbacks and its use from several threads. Taking a record runs the construct callback and
 * appends the record to a used list; freeing runs the release callback and puts it at the end of
 * the free list. The callbacks receive only the record, so the tests observe them through
 * file-level counters and a pool pointer, which each test sets before its first take.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "base/locked_pool.h"
#include "base/mempool.h"
#include "base/thread.h"

namespace {

struct navpoint_region {
  int handle;
  int zone;
  int payload[9];
};

int g_constructed = 0;
int g_released = 0;

void construct_region(void* record) {
  auto* region = static_cast<navpoint_region*>(record);
  region->handle = -1;
  region->zone = -1;
  ++g_constructed;
}

void release_region(void*) { ++g_released; }

}  // namespace

TEST(locked_pool, takes_in_order_frees_to_the_end_and_refuses_when_empty) {
  g_constructed = g_released = 0;
  locked_pool_of<navpoint_region, 4> pool("navpoint regions", construct_region, release_region);
  navpoint_region* taken[4];
  for (auto& record : taken) {
    record = pool.take();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->handle, -1);
    record->handle = 7;
  }
  // Records are contiguous and first handed out in index order, which the slot lookups below rely
  // on.
  EXPECT_EQ(taken[1], taken[0] + 1);
  EXPECT_EQ(pool.take(), nullptr);
  EXPECT_EQ(g_constructed, 4);

  EXPECT_EQ(pool.free(taken[1]), taken[2]);  // answers the record that followed it
  EXPECT_EQ(pool.free(taken[3]), nullptr);   // the last one has none
  EXPECT_EQ(pool.free(taken[3]), nullptr);   // already free: left alone
  // Three calls to free but two releases: the repeated free of taken[3] does not reach the
  // callback.
  EXPECT_EQ(g_released, 2);
  EXPECT_EQ(pool.free_count(), 2);
  // Slots by index: only used ones answer.
  const int slots[] = {-1, 0, 1, 2, 3, 4};
  // Slots 1 and 3 were freed, and -1 and 4 lie outside the four records.
  navpoint_region* in_use[] = {nullptr, taken[0], nullptr, taken[2], nullptr, nullptr};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pool_item_if_used(&pool, slots[i]), in_use[i]) << slots[i];
  EXPECT_EQ(pool_item_if_used(nullptr, 0), nullptr);
  // An address inside a record is not a record, so it is refused and the used count stays at 2.
  EXPECT_EQ(pool.free(reinterpret_cast<navpoint_region*>(reinterpret_cast<char*>(taken[0]) + 4)), nullptr);
  EXPECT_EQ(pool.used_count(), 2);

  // Free records come back in the order they were freed; iteration follows allocation order.
  EXPECT_EQ(pool.take(), taken[1]);
  EXPECT_EQ(pool.take(), taken[3]);
  navpoint_region* expected[] = {taken[0], taken[2], taken[1], taken[3]};
  int n = 0;
  for (navpoint_region* record = pool.first(); record; record = pool.next(record)) EXPECT_EQ(record, expected[n++]);
  EXPECT_EQ(n, 4);
}

TEST(locked_pool, multi_list_records_carry_their_list_and_are_built_in_a_mempool) {
  // Room for three 64-byte records, three 4-byte links and three state bytes, plus 16 spare bytes.
  alignas(16) uint8_t block[64 * 3 + 3 * 4 + 3 + 16];
  mempool object_pool(block, sizeof block, "object pool", 1, 0);
  locked_pool pool;
  ASSERT_TRUE(pool.create_in(&object_pool, 64, 3, "parts"));
  EXPECT_EQ(pool.record(0), block);  // records first, then links, then states
  void* a = pool.take(2);
  void* b = pool.take(5);
  void* c = pool.take(2);
  EXPECT_EQ(pool.used_count(2), 2);
  EXPECT_EQ(pool.first(5), b);
  EXPECT_EQ(pool.next(a), c);
  // The successor is sought within list 2, so b, taken between a and c but into list 5, is passed
  // over.
  EXPECT_EQ(pool.free(a), c);
  EXPECT_EQ(pool.first(2), c);
  // Freeing a left one record available, so this refusal comes from the list number and not from
  // an empty pool.
  EXPECT_EQ(pool.take(LOCKED_POOL_LIST_MAX), nullptr);
  // Covers the same memory as the first pool, which must not be used from here on. Its 64 bytes
  // hold one record, not three.
  mempool too_small(block, 64, "object pool", 1, 0);
  locked_pool refused;
  EXPECT_FALSE(refused.create_in(&too_small, 64, 3, "parts"));
}

namespace {

// A record that owns a second record of the same pool, taken and freed by the callbacks.
struct part_record {
  part_record* part;
  int used_when_built;
};

locked_pool_of<part_record, 8>* g_parts = nullptr;

void build_with_part(void* record) {
  auto* built = static_cast<part_record*>(record);
  built->used_when_built = g_parts->used_count();
  // A reused record may still hold an old pointer; left in place, release_with_part would free a
  // record it does not own.
  built->part = nullptr;
}

void release_with_part(void* record) {
  auto* released = static_cast<part_record*>(record);
  // Re-enters free from within free. The recursion ends at the part, whose own part is null.
  if (released->part) g_parts->free(released->part);
}

}  // namespace

// The callbacks run outside the pool's lock with the record in no list, so they may use the pool.
TEST(locked_pool, callbacks_may_use_their_own_pool) {
  locked_pool_of<part_record, 8> pool("parts", build_with_part, release_with_part);
  g_parts = &pool;
  part_record* whole = pool.take();
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->used_when_built, 0);  // not yet in the used list while being built
  whole->part = pool.take();
  ASSERT_NE(whole->part, nullptr);
  EXPECT_EQ(whole->part->used_when_built, 1);
  part_record* other = pool.take();
  EXPECT_EQ(pool.free(whole), whole->part);  // answers the record that followed it
  // Freeing whole also freed its part through the callback, so three used records drop to one.
  EXPECT_EQ(pool.used_count(), 1);
  EXPECT_EQ(pool.first(), other);
  EXPECT_EQ(pool.free_count(), 7);
  // The pool is local to this test, so the global must not outlive it.
  g_parts = nullptr;
}

namespace {

struct stress_record {
  // Number of threads currently holding the record; above one means the pool gave it out twice.
  std::atomic<int> owners;
  int padding[3];
};

struct pool_stress {
  // Twelve threads with eight slots each can want 96 records, so 64 lets the pool run dry and
  // exercises refusal under contention.
  locked_pool_of<stress_record, 64> pool{"stress"};
  std::atomic<int> double_owned{0};
};

int churn(void* data) {
  auto* stress = static_cast<pool_stress*>(data);
  stress_record* held[8] = {};
  for (int round = 0; round < 20000; ++round) {
    int slot = round % 8;
    if (held[slot]) {
      // Must come before the free: afterwards another thread may take the record at once and would
      // count a false double owner.
      held[slot]->owners.fetch_sub(1);
      stress->pool.free(held[slot]);
      held[slot] = nullptr;
    } else if ((held[slot] = stress->pool.take())) {
      if (held[slot]->owners.fetch_add(1) != 0) stress->double_owned.fetch_add(1);
    }
  }
  // A refused take leaves its slot empty until eight rounds later, so which slots are still full
  // at the end varies.
  for (auto* record : held)
    if (record) {
      record->owners.fetch_sub(1);
      stress->pool.free(record);
    }
  return 0;
}

}  // namespace

TEST(locked_pool, threads_taking_and_freeing_never_share_a_record) {
  auto stress = std::make_unique<pool_stress>();
  thread_handle threads[12];
  for (auto& handle : threads) handle = thread_create(churn, stress.get(), 0, 3, "pool churn");
  // Joining first ensures that all records are back before the totals are read.
  for (auto handle : threads) ASSERT_EQ(thread_join(handle), 0);
  EXPECT_EQ(stress->double_owned.load(), 0);
  EXPECT_EQ(stress->pool.free_count(), 64);
  EXPECT_EQ(stress->pool.used_count(), 0);
}
