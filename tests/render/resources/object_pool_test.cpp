// The renderer's fixed object pools: tags, emptiness, the renderer's count of exhausted pools,
// refused double give-backs and give-backs deferred while the render thread draws.
#include "render/resources/object_pool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/message.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_renderer_metrics.h"

namespace {

// Takes objects from a pool of three and checks what each take and give-back does to the free
// count, the metrics and the destructor count. The test pool is a static shared by the cases, so
// the fixture gives it fresh memory before each one and resets it afterwards. The destructor count
// tells a give-back that ran from one that was refused or still waits in the render command queue.
// The last case covers the other way to build pools: capacities are set first, the factory pool is
// sized from them, and one call then builds them.
int g_destroyed = 0;

// Declared ahead because release() calls it, while its body needs sizeof(pooled), which is known
// once the class is complete.
rl_object_pool& test_pool();

struct pooled final : rl_base_object {
  explicit pooled(int v) : value(v) {}
  ~pooled() override { ++g_destroyed; }
  void release() override { test_pool().give_back(this); }
  // The constructor leaves 0 here, so the tag seen on a taken object was written by make after
  // construction.
  uint32_t tag = 0;
  int value;
};

rl_object_pool& test_pool() {
  static rl_object_pool pool("test objects", 0x5CA1AB1E, sizeof(pooled), 3, false);
  return pool;
}

struct object_pool : testing::Test {
  rl_renderer renderer;
  fixed_mempool<4096> memory{"rl factory", 16};
  rl_object_pool& pool = test_pool();

  void SetUp() override {
    renderer.metrics = rl_renderer_metrics::create();
    ASSERT_TRUE(pool.init(&memory)) << thread_scratch_text();
    g_destroyed = 0;
  }
  void TearDown() override {
    // Queued give-backs run before the reset, so none is left to reach a pool that has lost its
    // storage.
    rl_run_render_commands();
    pool.reset();
  }
  uint32_t exhausted() const { return renderer.metrics->exhausted_pools; }
};

TEST_F(object_pool, takes_in_storage_order_with_the_tag_and_gives_null_when_empty) {
  pooled* a = pool.make<pooled>(1);
  pooled* b = pool.make<pooled>(2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->tag, 0x5CA1AB1Eu);
  EXPECT_EQ(b->value, 2);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  // Neighbours lie element_size() apart, which need not equal sizeof(pooled).
  EXPECT_EQ(reinterpret_cast<uint8_t*>(b) - reinterpret_cast<uint8_t*>(a), int(pool.element_size()));
  EXPECT_NE(pool.make<pooled>(3), nullptr);
  EXPECT_EQ(pool.make<pooled>(4), nullptr);
  EXPECT_EQ(pool.available(), 0u);
  EXPECT_EQ(pool.low_water(), 0u);
}

// The take that empties the pool counts it exhausted once; the give-back that refills it uncounts.
TEST_F(object_pool, exhausted_count_follows_the_take_that_empties_and_the_give_back_that_refills) {
  struct step {
    const char* what;
    int take_or_give;  // +1 take, -1 give back the last taken
    uint32_t available, exhausted;
    bool null_take;
  };
  // The pool of three goes 2, 1, 0, stays at 0 for the refused take, then returns to 1 and 2. The
  // exhausted count is 1 just while nothing is free, and the refused take does not add to it.
  const step steps[] = {
      {"first take", +1, 2, 0, false},         {"second take", +1, 1, 0, false}, {"last object", +1, 0, 1, false},
      {"from the empty pool", +1, 0, 1, true}, {"refill", -1, 1, 0, false},      {"more back", -1, 2, 0, false},
  };
  pooled* taken[4] = {};
  int count = 0;
  for (const step& s : steps) {
    if (s.take_or_give > 0) {
      pooled* p = pool.make<pooled>(count);
      EXPECT_EQ(p == nullptr, s.null_take) << s.what;
      // A null take is not recorded, so the next give-back returns the last real object.
      if (p != nullptr) taken[count++] = p;
    } else {
      EXPECT_TRUE(pool.give_back(taken[--count])) << s.what;
    }
    EXPECT_EQ(pool.available(), s.available) << s.what;
    EXPECT_EQ(exhausted(), s.exhausted) << s.what;
  }
  // Three objects were made and two given back; the third stays taken until the reset.
  EXPECT_EQ(g_destroyed, 2);
}

// Pushing an object twice would hand it out twice; the second give-back is refused.
TEST_F(object_pool, a_second_give_back_is_refused_and_the_pool_stays_right) {
  pooled* a = pool.make<pooled>(1);
  pooled* b = pool.make<pooled>(2);
  EXPECT_TRUE(pool.give_back(a));
  msg_clear();
  EXPECT_FALSE(pool.give_back(a));
  EXPECT_NE(strstr(thread_scratch_text(), "given back twice"), nullptr) << thread_scratch_text();
  // Through the object's own release the given-back stub refuses too.
  rl_base_object* stale = a;
  // The give-back has ended the object's life and left a stub in its place, whose release reports
  // the mistake instead of pushing the place again.
  stale->release();
  EXPECT_NE(strstr(thread_scratch_text(), "released twice"), nullptr) << thread_scratch_text();
  EXPECT_EQ(pool.available(), 2u);
  EXPECT_EQ(g_destroyed, 1);
  // The next two takes are distinct objects.
  pooled* c = pool.make<pooled>(3);
  pooled* d = pool.make<pooled>(4);
  EXPECT_NE(c, d);
  // b was not given back, so with c and d all three places are taken. A doubled free entry would
  // have let this take succeed.
  EXPECT_EQ(pool.make<pooled>(5), nullptr);
  int outside = 0;
  EXPECT_FALSE(pool.give_back(reinterpret_cast<rl_base_object*>(&outside)));
  // An address inside the storage is not enough: 8 bytes into b is not the start of an element, so
  // it is refused like the one outside.
  EXPECT_FALSE(pool.give_back(reinterpret_cast<rl_base_object*>(reinterpret_cast<uint8_t*>(b) + 8)));
}

TEST_F(object_pool, while_deferred_a_give_back_runs_only_at_the_next_hand_off) {
  pooled* a = pool.make<pooled>(1);
  pool.make<pooled>(2);
  pool.make<pooled>(3);
  ASSERT_EQ(exhausted(), 1u);
  rl_render_commands_set_deferred(true);
  a->release();
  EXPECT_EQ(pool.available(), 0u) << "nothing is given back while the render thread draws";
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(exhausted(), 1u);
  EXPECT_EQ(rl_render_commands_queued(), 1);
  // The queued object still looks alive, so the pool has to remember that its give-back is
  // pending; a second command would return the place twice.
  EXPECT_FALSE(pool.give_back(a)) << "a second release while queued is refused";
  EXPECT_EQ(rl_render_commands_queued(), 1);
  rl_run_render_commands();
  EXPECT_EQ(pool.available(), 1u);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(exhausted(), 0u);
}

TEST_F(object_pool, described_pools_are_built_from_the_factory_pool_by_count) {
  static rl_object_pool described("described", 0x1771352C, 40, 5, true);
  EXPECT_FALSE(described.contains(nullptr));
  // The capacity may change while the pool is unbuilt, and the factory size read next includes the
  // new count.
  EXPECT_TRUE(described.set_capacity(7));
  uint64_t size = rl_factory_pool_size();
  EXPECT_GE(size, uint64_t(described.element_size()) * 7) << "the factory pool makes room for every object";
  mempool factory;
  // The 16 spare bytes leave room to move the start of the block up to a 16-byte boundary.
  std::vector<uint8_t> block(size + 16);
  factory.attach(block.data(), block.size(), "rl factory", 16);
  rl_object_pools_setup(&factory);
  EXPECT_EQ(described.available(), 7u);
  size_t used = factory.used();
  rl_object_pools_setup(&factory);
  EXPECT_EQ(factory.used(), used) << "a second description of the same start-up builds nothing again";
  // Once built, the storage is fixed at 7 objects, so a new capacity is refused until a reset.
  EXPECT_FALSE(described.set_capacity(9));
  // The render world raises the family's capacities before its pools are built (counts of objects).
  described.reset();
  rl_object_pools_apply_render_world_capacities();
  EXPECT_EQ(described.capacity(), RL_POOL_MESH.render_world_capacity);
  described.reset();
}

}  // namespace
