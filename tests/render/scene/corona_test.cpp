// Light coronas: the pool of 300 carved from factory memory, the values a new corona starts with,
// a release deferred as render command 6 while the render thread draws, and occlusion queries
// given back only for the renderer generation that issued them.
#include "render/scene/corona.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/core/rl_render_command.h"
#include "render/resources/object_pool.h"
#include "tests/render/render_fixture.h"

namespace {

struct corona_fixture : render_test::renderer_fixture {
  static_mempool memory{1u << 20, "rl factory"};

  void SetUp() override {
    renderer_fixture::SetUp();
    ASSERT_TRUE(rl_corona_instance_pool().init(&memory));
    rl_query_pool_create(&renderer);
    ASSERT_NE(renderer.queries, nullptr);
  }
  void TearDown() override {
    rl_render_commands_set_deferred(false);
    rl_run_render_commands();
    rl_query_pool_destroy(&renderer);
    rl_corona_instance_pool().reset();
    renderer_fixture::TearDown();
  }
  int queries_out() const { return renderer.queries->slots.used_count(); }
};

TEST_F(corona_fixture, a_new_corona_starts_with_its_defaults_and_the_301st_is_refused) {
  std::vector<rl_corona_instance*> taken;
  while (rl_corona_instance* c = rl_corona_instance::create()) taken.push_back(c);
  ASSERT_EQ(taken.size(), size_t(RL_CORONA_POOL_SIZE));
  const rl_corona_instance* c = taken.front();
  EXPECT_EQ(c->tag, RL_CORONA_TAG);
  for (const rl_query_handle& q : c->queries) {
    EXPECT_EQ(q.index, -1);
    EXPECT_EQ(q.generation, -1);
  }
  EXPECT_EQ(c->orientation.right.x, 1.0f);
  EXPECT_EQ(c->glare_orientation.forward.z, 1.0f);
  EXPECT_EQ(c->position.x, 0.0f);
  for (float v : c->colour) EXPECT_EQ(v, 1.0f);
  for (float v : c->glare_colour) EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(c->scale, 1.0f);
  EXPECT_EQ(c->glare_scale, 1.0f);
  EXPECT_EQ(c->weight, 1.0f);
  EXPECT_EQ(c->visible_weight, 1.0f);
  EXPECT_EQ(c->size, 4.0f);
  EXPECT_EQ(c->fade_distance, 10.0f);
  EXPECT_EQ(c->max_distance, 100.0f);
  EXPECT_EQ(c->query_size, 0.1f);
  for (rl_corona_instance* t : taken) t->release();
  EXPECT_EQ(rl_corona_instance_pool().available(), RL_CORONA_POOL_SIZE);
}

TEST_F(corona_fixture, a_release_while_deferred_goes_through_command_6) {
  rl_corona_instance* c = rl_corona_instance::create();
  ASSERT_NE(c, nullptr);
  const uint32_t free = rl_corona_instance_pool().available();
  rl_render_commands_set_deferred(true);
  c->release();
  EXPECT_EQ(rl_corona_instance_pool().available(), free) << "still out until the hand-off";
  EXPECT_EQ(rl_render_commands_queued(), 1);
  EXPECT_EQ(c->tag, RL_CORONA_TAG);
  rl_run_render_commands();
  EXPECT_EQ(rl_corona_instance_pool().available(), free + 1);
}

TEST_F(corona_fixture, queries_go_back_only_for_the_generation_that_issued_them) {
  // Same generation: both queries are returned.
  rl_corona_instance* live = rl_corona_instance::create();
  ASSERT_NE(live, nullptr);
  live->queries[0] = rl_query_begin(&renderer);
  live->queries[1] = rl_query_begin(&renderer);
  ASSERT_EQ(queries_out(), 2);
  live->release();
  EXPECT_EQ(queries_out(), 0);

  // After a device reset the corona's handles are stale; a query issued since for someone else
  // (it may sit at the same index) stays out.
  rl_corona_instance* stale = rl_corona_instance::create();
  ASSERT_NE(stale, nullptr);
  stale->queries[0] = rl_query_begin(&renderer);
  rl_query_pool_release_all(&renderer);
  std::vector<rl_query_handle> others;
  do {
    others.push_back(rl_query_begin(&renderer));
  } while (others.back().index != stale->queries[0].index && others.size() < RL_QUERY_POOL_SIZE);
  ASSERT_EQ(others.back().index, stale->queries[0].index);
  const int out = queries_out();
  stale->release();
  EXPECT_EQ(queries_out(), out) << "the stale handle returned nothing";
  for (const rl_query_handle& h : others) rl_query_free(&renderer, h);
}

}  // namespace
