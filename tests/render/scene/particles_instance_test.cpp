// The particles instance class: its descriptor in the class registry, its pool of 1,600 with the
// exhaustion count, the release deferred while the render thread draws, the shared render records
// and the owners' flag 8, the per-frame particle memory; and the particle render records.
#include "render/scene/particles_instance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/message.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/resources/object_pool.h"
#include "render/scene/particle_renderer.h"

namespace {

struct particles_instance : testing::Test {
  rl_renderer renderer;
  // Declared before memory, so it is destroyed after the pool that hands out its bytes.
  std::unique_ptr<uint8_t[]> block;
  mempool memory;

  void SetUp() override {
    renderer.metrics = rl_renderer_metrics::create();
    // Allows 16 bytes beyond each instance's size, plus 4,096 bytes over the whole block, so that
    // all 1,600 aligned instances fit.
    const size_t size = size_t(RL_PARTICLES_INSTANCE_CAPACITY) * (sizeof(rl_renderable_particles_instance) + 16) + 4096;
    block.reset(new uint8_t[size]);
    memory.attach(block.get(), size, "rl factory", 16);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a pool that was
    // not set up.
    ASSERT_TRUE(rl_particles_instance_pool_setup(&memory)) << thread_scratch_text();
  }
  // The order matters: deferral goes off and queued releases run while the pool still exists, and
  // then the pool is reset. The particle renderer is released as well, where a test has made one,
  // so the next test starts without it.
  void TearDown() override {
    rl_render_commands_set_deferred(false);
    rl_run_render_commands();
    rl_particles_instance_pool_reset();
    if (rl_particle_renderer* pr = rl_particle_renderer::instance()) pr->release();
  }
  uint32_t exhausted() const { return renderer.metrics->exhausted_pools; }
};

TEST_F(particles_instance, its_descriptor_sits_in_the_registry_ring) {
  rl_factory_class_desc* d = rl_particles_instance_desc();
  EXPECT_STREQ(d->name, "rl_renderable_particles_instance");
  EXPECT_EQ(d->debug_tag, 0x68F93FD7u);
  EXPECT_EQ(d->capacity, 1600);
  EXPECT_EQ(d->record_size, int32_t(sizeof(rl_renderable_particles_instance)));
  ASSERT_NE(d->next, nullptr);
  EXPECT_EQ(d->next->previous, d);
  EXPECT_EQ(d->previous->next, d);
  EXPECT_NE(d->item_list, nullptr) << "the set-up records the free stack";
}

TEST_F(particles_instance, instances_come_constructed_and_the_1601st_take_is_null) {
  rl_renderable_particles_instance* first = rl_particles_instance_new();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->debug_tag, 0x68F93FD7u);
  EXPECT_EQ(first->scale, 1.0f);
  EXPECT_EQ(first->one, 1);
  EXPECT_EQ(first->render_record, nullptr);
  // An empty block's pointer is all ones, not null, so a null check does not detect it; the
  // capacity of 0 does.
  EXPECT_EQ(first->vertices.pointer, reinterpret_cast<void*>(~uintptr_t(0)));
  EXPECT_EQ(first->vertices.capacity, 0);
  EXPECT_EQ(first->minus_one, -1);
  EXPECT_EQ(first->orientation.forward.z, 1.0f);
  EXPECT_EQ(first->owner, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
  // Read with the first instance already live, hence the later sum of this count plus 1,600 - 1.
  const int32_t live_before = rl_particles_instance_desc()->live_count;
  std::vector<rl_renderable_particles_instance*> taken{first};
  for (int i = 1; i < RL_PARTICLES_INSTANCE_CAPACITY; ++i) {
    taken.push_back(rl_particles_instance_new());
    ASSERT_NE(taken.back(), nullptr) << i;
  }
  EXPECT_EQ(rl_particles_instance_new(), nullptr);
  // The null take just above adds nothing: the count stays at 1 for one empty pool, and the
  // release below brings it back to 0.
  EXPECT_EQ(exhausted(), 1u) << "the take that emptied the pool is counted";
  EXPECT_EQ(rl_particles_instance_desc()->live_count, live_before + RL_PARTICLES_INSTANCE_CAPACITY - 1);
  taken.back()->release();
  EXPECT_EQ(exhausted(), 0u);
  EXPECT_EQ(rl_particles_instance_new(), taken.back()) << "the released object is taken again";
  // The instance released above was taken again, so the list once more names 1,600 live instances
  // and each is released once.
  for (rl_renderable_particles_instance* i : taken) i->release();
  EXPECT_EQ(rl_particles_instance_available(), RL_PARTICLES_INSTANCE_CAPACITY);
  // The low water mark keeps the lowest level reached: it stays at 0 although the pool is full
  // again.
  EXPECT_EQ(rl_particles_instance_low_water(), 0);
}

TEST_F(particles_instance, a_release_while_the_renderer_draws_waits_for_the_hand_off) {
  rl_renderable_particles_instance* instance = rl_particles_instance_new();
  ASSERT_NE(instance, nullptr);
  // A null owner still gives the instance a render record, which the counts below rely on; both
  // are read after this call.
  rl_particles_attach_owner(nullptr, instance);
  const int32_t records = rl_particles_records_in_use();
  const int32_t available = rl_particles_instance_available();
  rl_render_commands_set_deferred(true);
  instance->release();
  instance->release();  // already queued: nothing more
  EXPECT_EQ(rl_particles_instance_available(), available) << "still alive while the render thread draws";
  EXPECT_EQ(instance->debug_tag, 0x68F93FD7u);
  EXPECT_EQ(rl_particles_records_in_use(), records);
  rl_base_object* as_base = instance;
  rl_run_render_commands();  // the hand-off
  // Exactly one more, although release was called twice: an instance queued twice would go back to
  // the pool twice.
  EXPECT_EQ(rl_particles_instance_available(), available + 1);
  EXPECT_EQ(rl_particles_records_in_use(), records - 1) << "the destructor gave the record back";
  as_base->release();
  // A slot returned a second time could later be handed to two callers at once, so the count must
  // not move.
  EXPECT_EQ(rl_particles_instance_available(), available + 1) << "a second release is ignored";
}

TEST_F(particles_instance, an_owner_flagged_8_detaches_the_render_record) {
  rl_renderable_particles_instance* instance = rl_particles_instance_new();
  particle_system_record plain, flagged;
  flagged.flags = PARTICLE_SYSTEM_NO_RENDER_RECORD;
  const int32_t before = rl_particles_records_in_use();
  rl_particles_attach_owner(&plain, instance);
  ASSERT_NE(instance->render_record, nullptr);
  EXPECT_EQ(instance->owner, &plain);
  EXPECT_EQ(rl_particles_records_in_use(), before + 1);
  // Attaching a new owner replaces the old one without a detach step, and the flag gives the
  // record back at once, before the instance is released.
  rl_particles_attach_owner(&flagged, instance);
  EXPECT_EQ(instance->render_record, nullptr);
  EXPECT_EQ(rl_particles_records_in_use(), before);
  rl_particles_attach_owner(&plain, instance);
  EXPECT_NE(instance->render_record, nullptr) << "an owner without the flag takes a new one";
  instance->release();
  EXPECT_EQ(rl_particles_records_in_use(), before);
}

TEST(particles_records, the_shared_pool_holds_1400_records) {
  std::vector<rl_particles_render_record*> taken;
  // Records may already be in use when this test starts, so the totals are measured against this
  // count and not against zero.
  const int32_t before = rl_particles_records_in_use();
  while (rl_particles_render_record* r = rl_particles_record_take()) taken.push_back(r);
  EXPECT_EQ(int32_t(taken.size()) + before, RL_PARTICLES_RECORD_CAPACITY);
  rl_particles_record_give(taken[0]);
  // Accepting this would lower the count to 1,398 and leave the same record free twice.
  rl_particles_record_give(taken[0]);  // refused: not in use
  EXPECT_EQ(rl_particles_records_in_use(), RL_PARTICLES_RECORD_CAPACITY - 1);
  for (size_t i = 1; i < taken.size(); ++i) rl_particles_record_give(taken[i]);
  EXPECT_EQ(rl_particles_records_in_use(), before);
}

TEST_F(particles_instance, per_frame_memory_lasts_until_the_hand_off) {
  // Set before the first allocation, because that is what makes the renderer.
  rl_particle_renderer_set_limits({4, 2, 2});  // room for four particles
  rl_renderable_particles_instance* instance = rl_particles_instance_new();
  EXPECT_FALSE(rl_particles_alloc_vertices(0, instance));
  ASSERT_NE(rl_particle_renderer::instance(), nullptr) << "the allocation makes the particle renderer";
  ASSERT_TRUE(rl_particles_alloc_vertices(3, instance));
  EXPECT_EQ(instance->vertices.count, 3);
  EXPECT_EQ(instance->vertices.capacity, 3);
  EXPECT_EQ(instance->vertices.owned, 0);
  std::memset(instance->vertices.pointer, 0, 3 * 128);
  // A copy of the block's fields, not of its memory, kept to compare the pointer after the failed
  // allocation and after the hand-off.
  const rl_particle_block kept = instance->vertices;
  EXPECT_FALSE(rl_particles_alloc_vertices(2, instance)) << "only one particle's room is left";
  EXPECT_EQ(instance->vertices.pointer, kept.pointer) << "a failed allocation leaves the block";
  // Four indices fit although the vertex side has room for one particle, so the two are counted
  // apart.
  ASSERT_TRUE(rl_particles_alloc_indices(4, instance));
  EXPECT_EQ(instance->indices.count, 4);
  rl_particle_renderer_reset_frame_pools();  // the hand-off
  EXPECT_TRUE(rl_particles_alloc_vertices(4, instance));
  // The same address is given out again, so a block kept from an earlier frame would see its
  // contents overwritten.
  EXPECT_EQ(instance->vertices.pointer, kept.pointer) << "the pool starts again at its beginning";
  instance->release();
  // The limits outlast the fixture, so they are put back for the tests that follow.
  rl_particle_renderer_set_limits(PARTICLE_SYSTEM_LIMITS);
}

TEST_F(particles_instance, particle_render_records_start_with_their_values) {
  const uint64_t size = rl_factory_pool_size();
  std::unique_ptr<uint8_t[]> factory(new uint8_t[size + 16]);
  mempool pool(factory.get(), size + 16, "rl factory", 16);
  rl_object_pools_setup(&pool);
  rl_renderable_particles* r = rl_renderable_particles_new();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->tag, 0x53A86A0Cu);
  EXPECT_EQ(r->flags, 1u);
  EXPECT_EQ(r->words[1], 0u);
  EXPECT_EQ(r->value, 0.0f);
  for (float v : r->ones) EXPECT_EQ(v, 1.0f);
  EXPECT_FLOAT_EQ(r->last, 0.8f);
  int32_t taken = 1;
  rl_renderable_particles* last = r;
  // Takes until the pool returns null and remembers the last record, so that one can be given back
  // below.
  while (rl_renderable_particles* next = rl_renderable_particles_new()) {
    last = next;
    ++taken;
  }
  // 2,000, or 1,900 once a render world has started in this process.
  EXPECT_TRUE(taken == int32_t(RL_POOL_RENDERABLE_PARTICLES.default_capacity) ||
              taken == int32_t(RL_POOL_RENDERABLE_PARTICLES.render_world_capacity))
      << taken;
  EXPECT_EQ(exhausted(), 1u);
  rl_render_commands_set_deferred(true);
  // No render commands are run between this release and the check, so the count could not fall if
  // the release had been queued.
  last->release();  // not deferred: back at once
  rl_render_commands_set_deferred(false);
  EXPECT_EQ(exhausted(), 0u);
  EXPECT_NE(rl_renderable_particles_new(), nullptr);
  // The pools live in this test's local factory block, so they are reset before it is freed at the
  // end of the scope.
  rl_object_pools_reset();
}

}  // namespace
