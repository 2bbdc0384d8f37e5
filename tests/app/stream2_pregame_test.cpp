/*
 * Walks one pregame pool through its whole life: created, filled by a stream container, lent to a
 * borrower, handed back when the container has reloaded, and destroyed. The steps build on each
 * other: acquiring unloads the container, a new request starts the reload, and polling ends the
 * loan. The load and reference counts at the end show that nothing stayed behind.
 */
#include <gtest/gtest.h>

#include "app/stream2_pregame.h"
#include "base/mempool.h"
#include "tests/app/stream2_fixture.h"

using namespace stream2_test;

using stream2_pregame = stream2_fixture;

TEST_F(stream2_pregame, the_pool_is_lent_out_and_free_again_once_its_container_reloads) {
  EXPECT_EQ(pregame_pool_size(true), 6291456u);
  EXPECT_EQ(pregame_pool_acquire(), nullptr);  // no pool yet
  EXPECT_EQ(pregame_split_pool_create(0), nullptr);
  static_mempool_base* pool = pregame_split_pool_create(8192);
  ASSERT_NE(pool, nullptr);
  // A second create returns null while a pool exists; the first pool stays in use.
  EXPECT_EQ(pregame_split_pool_create(8192), nullptr);
  stream2_container* effects =
      make("effects", {{"spark.cchk_pc", 3000, 1000}, {"smoke.cchk_pc", 2000, 500}}, pregame_pool_allocator(), 2);
  ASSERT_NE(effects, nullptr);
  ASSERT_TRUE(pregame_container_set(effects));
  ASSERT_TRUE(pregame_container_request());
  ASSERT_TRUE(pregame_container_request());  // held once
  ASSERT_TRUE(pump_until([&] { return stream2_container_state(effects) == STREAM2_LOADED; }));
  EXPECT_EQ(effects->ref_count, 1);
  EXPECT_TRUE(pool->contains(effects->cpu_block));
  EXPECT_TRUE(pool->contains(effects->gpu_block));
  EXPECT_EQ(g_log.bad_bytes, 0);
  EXPECT_TRUE(pregame_pool_poll());  // not lent

  static_mempool_base* lent = pregame_pool_acquire();
  ASSERT_EQ(lent, pool) << thread_scratch_text();
  // Lending unloads the container first, so the borrower gets a pool with nothing in use.
  EXPECT_EQ(stream2_container_state(effects), STREAM2_NOT_LOADED);
  EXPECT_EQ(pool->used(), 0u);
  EXPECT_TRUE(pregame_pool_taken());
  EXPECT_EQ(pregame_pool_acquire(), nullptr);
  EXPECT_FALSE(pregame_pool_poll());  // not requested again yet

  // The borrower fills the pool, empties it and asks for the container again.
  size_t mark = pool->get_mark();
  // Needs the whole 8192 bytes, which works only with the container gone: its files ask for 5000 +
  // 1500 bytes.
  EXPECT_NE(pool->allocate(8192), nullptr);
  pool->release_to_mark(mark);
  ASSERT_TRUE(pregame_container_request());
  // The request alone does not end the loan; the poll does, once the container is loaded.
  EXPECT_TRUE(pregame_pool_taken());
  ASSERT_TRUE(pump_until([] { return pregame_pool_poll(); }));
  EXPECT_FALSE(pregame_pool_taken());
  EXPECT_EQ(stream2_container_state(effects), STREAM2_LOADED);
  EXPECT_FALSE(pregame_container_set(nullptr));  // still referenced

  // A container larger than the pool fails for good.
  stream2_container* huge = make("huge", {{"big.cchk_pc", 9000, 0}}, pregame_pool_allocator(), 2);
  ASSERT_TRUE(stream2_container_add_ref(huge));
  ASSERT_TRUE(pump_until([&] { return stream2_container_state(huge) == STREAM2_FAILED; }));
  stream2_container_release(huge);

  // Held elsewhere, the pool cannot go.
  ASSERT_TRUE(stream2_container_add_ref(effects));
  // The reference added above still holds the container, so destroy refuses until unload_now has
  // run.
  EXPECT_FALSE(pregame_split_pool_destroy());
  stream2_container_unload_now(effects);
  EXPECT_TRUE(pregame_split_pool_destroy()) << thread_scratch_text();
  EXPECT_EQ(pregame_pool_get(), nullptr);
  EXPECT_EQ(g_log.unloads, g_log.loads);
  EXPECT_EQ(stream2_references_held(), 0);
}
