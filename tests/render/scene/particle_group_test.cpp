// The render group of a particle effect: members ordered by sort id, the pool of 512 and a release
// deferred while the render thread draws.
#include "render/scene/particle_group.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/core/rl_render_command.h"
#include "render/scene/particle_renderer.h"
#include "render/scene/particles_instance.h"
#include "render/scene/visibility.h"
#include "tests/render/particle_test_emitter.h"
#include "tests/render/render_world_fixture.h"

namespace {

// Members are only compared by address here.
rl_renderable_particles_instance* fake(uintptr_t n) { return reinterpret_cast<rl_renderable_particles_instance*>(n); }

// Ids 5, 9, 5 go in as 0x10, 0x20, 0x30 and end up as 0x20, 0x30, 0x10: higher ids come first, and
// an add lands ahead of the members that share its id. The member pointers are made-up addresses,
// so add, remove and release must work without reading through them.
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
  // 0x40 was never added, so this removal must change nothing: three members less 0x30 leaves two.
  rl_particles_group_remove_instance(g, fake(0x40));
  ASSERT_EQ(g->member_count, 2);
  EXPECT_EQ(g->members[1].renderable, fake(0x10));
  // Two members remain, so counting from 2 fills the group to exactly its capacity and the add
  // after the loop is the first one too many. The addresses 0x100 + i repeat neither each other
  // nor the two members still there, so no add is a duplicate.
  for (int i = 2; i < RL_PARTICLES_GROUP_MEMBERS; ++i)
    ASSERT_TRUE(rl_particles_group_add_instance(g, fake(0x100 + i), 1));
  EXPECT_FALSE(rl_particles_group_add_instance(g, fake(0x50), 1)) << "a full group refuses";
  g->release();
}

TEST(particle_group, a_release_while_the_render_thread_draws_waits_for_the_queued_command) {
  // Counts are compared with the value on entry, so the test does not depend on how many groups
  // are held elsewhere.
  const int32_t free = rl_particles_groups_available();
  rl_renderable_particles_instance_group* g = rl_renderable_particles_instance_group_new();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(rl_particles_groups_available(), free - 1);
  rl_render_commands_set_deferred(true);
  g->release();
  // The second release arrives while the first is still queued. It must not queue another command,
  // or the same group would go back to the pool twice.
  g->release();
  EXPECT_EQ(rl_particles_groups_available(), free - 1) << "deferred until the hand-off";
  EXPECT_EQ(rl_render_commands_queued(), 1) << "queued once";
  // Running the queue is what returns the group, so the count goes from free - 1 back to free only
  // here.
  rl_run_render_commands();
  EXPECT_EQ(rl_particles_groups_available(), free);
}

// The loop takes groups until the allocation returns null, which is how an exhausted pool shows
// itself.
TEST(particle_group, the_pool_holds_512_groups) {
  std::vector<rl_renderable_particles_instance_group*> taken;
  while (rl_renderable_particles_instance_group* g = rl_renderable_particles_instance_group_new()) taken.push_back(g);
  // Equality needs the pool to be full when the loop starts, so a group still held by an earlier
  // test in the same process makes this fail.
  EXPECT_EQ(taken.size() + 0u, size_t(RL_PARTICLES_GROUP_POOL));
  for (rl_renderable_particles_instance_group* g : taken) g->release();
  EXPECT_EQ(rl_particles_groups_available(), RL_PARTICLES_GROUP_POOL);
}

TEST(particle_group, a_draw_hands_the_pass_list_only_systems_with_an_emitter_and_live_particles) {
  particle_system_record live, prebuilt, empty;
  live.particle_count = 4;
  prebuilt.prebuilt_count = 2;
  // without_emitter never gets an owner below; it stands for a member that has no particle system
  // behind it.
  rl_renderable_particles_instance with_live, with_prebuilt, without_particles, without_emitter;
  with_live.owner = &live;
  with_prebuilt.owner = &prebuilt;
  without_particles.owner = &empty;
  rl_renderable_particles_instance_group* g = rl_renderable_particles_instance_group_new();
  ASSERT_NE(g, nullptr);
  // The ids 3, 4, 5, 6 give the member order without_emitter, with_prebuilt, without_particles,
  // with_live. Leaving out the two that have nothing to draw gives prebuilt before live, the
  // reverse of the order in which they were added.
  ASSERT_TRUE(rl_particles_group_add_instance(g, &with_live, 3));
  ASSERT_TRUE(rl_particles_group_add_instance(g, &without_particles, 4));
  ASSERT_TRUE(rl_particles_group_add_instance(g, &with_prebuilt, 5));
  ASSERT_TRUE(rl_particles_group_add_instance(g, &without_emitter, 6));
  g->render_settings[0] = 7;
  g->render_settings[1] = 9;
  // The pass value chooses the renderer's list that the draw files into, which is why list A is
  // checked to be empty further down.
  g->pass_value = PARTICLE_LIST_B;
  rl_particle_renderer* renderer = rl_particle_renderer::get();
  ASSERT_NE(renderer, nullptr);
  rl_particle_renderer_clear_lists(renderer);
  EXPECT_EQ(rl_particles_group_draw(g), 0) << "nothing published yet";
  // A draw works from what was last published, not from the members as they stand: the same call
  // returns 0 before this line and 2 after it.
  rl_particles_group_publish(g);

  EXPECT_EQ(rl_particles_group_draw(g), 2);
  const particle_draw_list& list = renderer->lists[PARTICLE_LIST_B];
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.items[0], &prebuilt) << "in the ring's order";
  EXPECT_EQ(list.items[1], &live);
  EXPECT_EQ(renderer->lists[PARTICLE_LIST_A].count, 0);
  // All four members receive the two render settings, including the two that were not filed, so
  // the copy must not be tied to having something to draw.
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
  // One entry more than a group can hold; the last one is refused and later serves as the filter
  // that is not there.
  particle_filter_entry filters[RL_PARTICLES_GROUP_FILTERS + 1];
  for (int32_t i = 0; i < RL_PARTICLES_GROUP_FILTERS; ++i) ASSERT_TRUE(rl_particles_group_add_filter(g, &filters[i]));
  EXPECT_FALSE(rl_particles_group_add_filter(g, &filters[RL_PARTICLES_GROUP_FILTERS])) << "a full group refuses";
  rl_particles_group_remove_filter(g, &filters[1]);
  rl_particles_group_remove_filter(g, &filters[RL_PARTICLES_GROUP_FILTERS]);  // not there: nothing
  ASSERT_EQ(g->filter_count, RL_PARTICLES_GROUP_FILTERS - 1);
  g->pass_value = PARTICLE_LIST_C;
  rl_particles_group_publish(g);
  rl_particle_renderer* renderer = rl_particle_renderer::get();
  ASSERT_NE(renderer, nullptr);
  rl_particle_renderer_clear_lists(renderer);
  // The first case has room for all of the group's filters, the second for just three of them, and
  // the third for none. The second expects a full list, so it relies on the group still having at
  // least three filters after the removal.
  struct room_case {
    int32_t taken_before;  // entries the renderer's list holds already
    int32_t listed_after;
  };
  particle_filter_entry other;
  for (const room_case c :
       {room_case{0, RL_PARTICLES_GROUP_FILTERS - 1}, room_case{PARTICLE_FILTER_CAPACITY - 3, PARTICLE_FILTER_CAPACITY},
        room_case{PARTICLE_FILTER_CAPACITY, PARTICLE_FILTER_CAPACITY}}) {
    rl_particle_renderer_clear_lists(renderer);
    // The same entry is added again and again as filler, so the renderer's filter list has to
    // accept duplicates.
    for (int32_t i = 0; i < c.taken_before; ++i) ASSERT_TRUE(rl_particle_renderer_add_filter(renderer, &other));
    // Resetting to -1 before each draw makes sure that a pass value seen afterwards was written by
    // that draw and not by the case before.
    for (particle_filter_entry& f : filters) f.pass_value = -1;
    rl_particles_group_draw(g);
    EXPECT_EQ(renderer->filter_count, c.listed_after) << c.taken_before;
    // This holds in the third case too, where the list is already full: a filter takes the pass
    // value whether or not it finds a place in the list.
    EXPECT_EQ(filters[0].pass_value, PARTICLE_LIST_C) << c.taken_before;
    EXPECT_EQ(filters[1].pass_value, -1) << "a removed filter is left alone";
  }
  rl_particle_renderer_clear_lists(renderer);
  EXPECT_EQ(renderer->filter_count, 0);
  g->release();
  renderer->release();
}

// Groups are entities of the scene: the frame's visibility pass culls them by the bounding sphere
// the hand-off placed, and the scene renderer's translucent step files the published systems and
// coronas of the visible ones with the particle renderer (cleared first, so nothing of an earlier
// frame stays). The camera looks down +z from the origin.
struct particle_groups_in_the_scene : render_test::render_world_fixture {};

TEST_F(particle_groups_in_the_scene, the_scene_files_the_systems_of_the_groups_it_finds_visible) {
  // shown is handed to the place call, while filed is the expected result for both the system and
  // the corona. The last case has its centre about 63 degrees off the view axis, but its sphere
  // spans x from 5 to 35 at depth 10, so culling by the centre alone would lose it.
  struct group_case {
    const char* where;
    vector3 centre;
    float radius;
    bool shown;
    bool filed;
  };
  const group_case cases[] = {
      {"ahead", {0.0f, 0.0f, 10.0f}, 1.0f, true, true},
      {"behind", {0.0f, 0.0f, -10.0f}, 1.0f, true, false},
      {"ahead, hidden", {0.0f, 0.0f, 12.0f}, 1.0f, false, false},
      {"beside, its sphere reaching in", {20.0f, 0.0f, 10.0f}, 15.0f, true, true},
  };
  constexpr int CASES = int(sizeof cases / sizeof cases[0]);
  static particle_test_emitter emitters[CASES];
  rl_renderable_particles_instance members[CASES];
  particle_corona coronas[CASES];
  rl_renderable_particles_instance_group* groups[CASES] = {};
  for (int i = 0; i < CASES; ++i) {
    particle_test_emitter_params params;
    params.seed = uint32_t(i + 1);
    params.count = 4;
    params.centre = cases[i].centre;
    particle_test_emitter_fill(&emitters[i], params, PARTICLE_TYPE_BILLBOARD);
    // The lists hold the address of the owner's system, so the searches below identify each group
    // by &emitters[i].system.
    members[i].owner = &emitters[i].system;
    groups[i] = rl_renderable_particles_instance_group_new();
    ASSERT_NE(groups[i], nullptr);
    EXPECT_EQ(groups[i]->scene, scene) << "a group joins the scene when made";
    ASSERT_TRUE(rl_particles_group_add_instance(groups[i], &members[i], 1));
    rl_particles_group_publish(groups[i]);
    ASSERT_TRUE(rl_particles_group_file_corona(groups[i], &coronas[i]));
    rl_particles_group_place(groups[i], cases[i].centre, cases[i].radius, cases[i].shown);
  }
  rl_particle_renderer* pr = rl_particle_renderer::get();
  ASSERT_NE(pr, nullptr);
  // This system belongs to no group and is filed by hand before the frame. If it were still listed
  // afterwards, the frame would have added to the old lists instead of clearing them.
  particle_test_emitter stale;
  particle_test_emitter_fill(&stale, {}, PARTICLE_TYPE_BILLBOARD);
  ASSERT_TRUE(rl_particle_renderer_add(pr, PARTICLE_LIST_D, &stale.system));
  frame();
  const particle_draw_list& list = pr->lists[PARTICLE_LIST_D];
  for (int i = 0; i < CASES; ++i) {
    // The search ends at count, so pointers left over in the array beyond the filled part are not
    // mistaken for filed systems.
    const bool listed = std::find(list.items, list.items + list.count, &emitters[i].system) != list.items + list.count;
    const bool corona =
        std::find(pr->coronas, pr->coronas + pr->corona_count, &coronas[i]) != pr->coronas + pr->corona_count;
    EXPECT_EQ(listed, cases[i].filed) << cases[i].where;
    EXPECT_EQ(corona, cases[i].filed) << cases[i].where;
  }
  EXPECT_EQ(std::find(list.items, list.items + list.count, &stale.system), list.items + list.count)
      << "the lists start empty every frame";

  // Moved behind the camera at the next hand-off, the first group is no longer filed.
  rl_particles_group_place(groups[0], {0.0f, 0.0f, -10.0f}, 1.0f, true);
  frame();
  // list is a reference into the renderer, so after the second frame it already shows the new
  // contents.
  EXPECT_EQ(std::find(list.items, list.items + list.count, &emitters[0].system), list.items + list.count);
  // The groups refer to members and coronas that are locals of this test, so they are released
  // before those go out of scope.
  for (rl_renderable_particles_instance_group* g : groups) g->release();
  EXPECT_EQ(rl_particles_groups_available(), RL_PARTICLES_GROUP_POOL);
}

}  // namespace
