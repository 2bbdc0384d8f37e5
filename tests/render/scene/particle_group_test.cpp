// The render group of a particle effect: members ordered by sort id, the pool of 512 and a release
// deferred while the render thread draws.
#include "render/scene/particle_group.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/core/rl_render_command.h"
#include "render/scene/particle_renderer.h"
#include "render/scene/particles_instance.h"

namespace {

// Members are only compared by address here.
rl_renderable_particles_instance* fake(uintptr_t n) { return reinterpret_cast<rl_renderable_particles_instance*>(n); }

TEST(particle_group, members_stay_ordered_by_sort_id_with_equal_ids_newest_first) {
  rl_renderable_particles_instance_group* g = rl_renderable_particles_instance_group_new();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->debug_tag, RL_PARTICLES_GROUP_TAG);
  EXPECT_EQ(g->tint[3], 1.0f);
  ASSERT_TRUE(rl_particles_group_add_instance(g, fake(0x10), 5));
  ASSERT_TRUE(rl_particles_group_add_instance(g, fake(0x20), 9));
  ASSERT_TRUE(rl_particles_group_add_instance(g, fake(0x30), 5));
  ASSERT_EQ(g->member_count, 3);
  EXPECT_EQ(g->members[0].renderable, fake(0x20));
  EXPECT_EQ(g->members[1].renderable, fake(0x30)) << "the second 5 before the first";
  EXPECT_EQ(g->members[2].renderable, fake(0x10));
  rl_particles_group_remove_instance(g, fake(0x30));
  rl_particles_group_remove_instance(g, fake(0x40));
  ASSERT_EQ(g->member_count, 2);
  EXPECT_EQ(g->members[1].renderable, fake(0x10));
  for (int i = 2; i < RL_PARTICLES_GROUP_MEMBERS; ++i)
    ASSERT_TRUE(rl_particles_group_add_instance(g, fake(0x100 + i), 1));
  EXPECT_FALSE(rl_particles_group_add_instance(g, fake(0x50), 1)) << "a full group refuses";
  g->release();
}

TEST(particle_group, a_release_while_the_render_thread_draws_waits_for_the_queued_command) {
  const int32_t free = rl_particles_groups_available();
  rl_renderable_particles_instance_group* g = rl_renderable_particles_instance_group_new();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(rl_particles_groups_available(), free - 1);
  rl_render_commands_set_deferred(true);
  g->release();
  g->release();
  EXPECT_EQ(rl_particles_groups_available(), free - 1) << "deferred until the hand-off";
  EXPECT_EQ(rl_render_commands_queued(), 1) << "queued once";
  rl_run_render_commands();
  EXPECT_EQ(rl_particles_groups_available(), free);
}

TEST(particle_group, the_pool_holds_512_groups) {
  std::vector<rl_renderable_particles_instance_group*> taken;
  while (rl_renderable_particles_instance_group* g = rl_renderable_particles_instance_group_new()) taken.push_back(g);
  EXPECT_EQ(taken.size() + 0u, size_t(RL_PARTICLES_GROUP_POOL));
  for (rl_renderable_particles_instance_group* g : taken) g->release();
  EXPECT_EQ(rl_particles_groups_available(), RL_PARTICLES_GROUP_POOL);
}

TEST(particle_group, a_draw_hands_the_pass_list_only_systems_with_an_emitter_and_live_particles) {
  particle_system_record live, prebuilt, empty;
  live.particle_count = 4;
  prebuilt.prebuilt_count = 2;
  rl_renderable_particles_instance with_live, with_prebuilt, without_particles, without_emitter;
  with_live.owner = &live;
  with_prebuilt.owner = &prebuilt;
  without_particles.owner = &empty;
  rl_renderable_particles_instance_group* g = rl_renderable_particles_instance_group_new();
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(rl_particles_group_add_instance(g, &with_live, 3));
  ASSERT_TRUE(rl_particles_group_add_instance(g, &without_particles, 4));
  ASSERT_TRUE(rl_particles_group_add_instance(g, &with_prebuilt, 5));
  ASSERT_TRUE(rl_particles_group_add_instance(g, &without_emitter, 6));
  g->render_settings[0] = 7;
  g->render_settings[1] = 9;
  g->pass_value = PARTICLE_LIST_B;
  rl_particle_renderer* renderer = rl_particle_renderer::get();
  ASSERT_NE(renderer, nullptr);
  rl_particle_renderer_clear_lists(renderer);

  EXPECT_EQ(rl_particles_group_draw(g), 2);
  const particle_draw_list& list = renderer->lists[PARTICLE_LIST_B];
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.items[0], &prebuilt) << "in the ring's order";
  EXPECT_EQ(list.items[1], &live);
  EXPECT_EQ(renderer->lists[PARTICLE_LIST_A].count, 0);
  for (const rl_renderable_particles_instance* i : {&with_live, &without_particles, &with_prebuilt, &without_emitter}) {
    EXPECT_EQ(i->words[0], 7);
    EXPECT_EQ(i->words[1], 9);
  }
  g->release();
  renderer->release();
}

// The group's renderable filters take its pass value when it is drawn and join the particle
// renderer's filter list while that list has room; the group itself holds a fixed number.
TEST(particle_group, a_draw_hands_its_filters_the_pass_value_while_the_filter_list_has_room) {
  rl_renderable_particles_instance_group* g = rl_renderable_particles_instance_group_new();
  ASSERT_NE(g, nullptr);
  particle_filter_entry filters[RL_PARTICLES_GROUP_FILTERS + 1];
  for (int32_t i = 0; i < RL_PARTICLES_GROUP_FILTERS; ++i) ASSERT_TRUE(rl_particles_group_add_filter(g, &filters[i]));
  EXPECT_FALSE(rl_particles_group_add_filter(g, &filters[RL_PARTICLES_GROUP_FILTERS])) << "a full group refuses";
  rl_particles_group_remove_filter(g, &filters[1]);
  rl_particles_group_remove_filter(g, &filters[RL_PARTICLES_GROUP_FILTERS]);  // not there: nothing
  ASSERT_EQ(g->filter_count, RL_PARTICLES_GROUP_FILTERS - 1);
  g->pass_value = PARTICLE_LIST_C;
  rl_particle_renderer* renderer = rl_particle_renderer::get();
  ASSERT_NE(renderer, nullptr);
  rl_particle_renderer_clear_lists(renderer);
  struct room_case {
    int32_t taken_before;  // entries the renderer's list holds already
    int32_t listed_after;
  };
  particle_filter_entry other;
  for (const room_case c :
       {room_case{0, RL_PARTICLES_GROUP_FILTERS - 1}, room_case{PARTICLE_FILTER_CAPACITY - 3, PARTICLE_FILTER_CAPACITY},
        room_case{PARTICLE_FILTER_CAPACITY, PARTICLE_FILTER_CAPACITY}}) {
    rl_particle_renderer_clear_lists(renderer);
    for (int32_t i = 0; i < c.taken_before; ++i) ASSERT_TRUE(rl_particle_renderer_add_filter(renderer, &other));
    for (particle_filter_entry& f : filters) f.pass_value = -1;
    rl_particles_group_draw(g);
    EXPECT_EQ(renderer->filter_count, c.listed_after) << c.taken_before;
    EXPECT_EQ(filters[0].pass_value, PARTICLE_LIST_C) << c.taken_before;
    EXPECT_EQ(filters[1].pass_value, -1) << "a removed filter is left alone";
  }
  rl_particle_renderer_clear_lists(renderer);
  EXPECT_EQ(renderer->filter_count, 0);
  g->release();
  renderer->release();
}

}  // namespace
