// The render scene: construction values, the set-up and its sun light, the re-origin rule over
// frame numbers, and scene membership with the render commands that defer it.
#include "render/scene/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/core/rl_render_command.h"
#include "tests/render/partition_fixture.h"

namespace {

using render_test::plain_entity;
using render_test::sector_of;

// Records the order of the partition calls it receives.
struct recording_partition final : rl_partition_system {
  // Borrowed from the test body. release() does not touch it, so the partition may outlive the
  // vector.
  std::vector<std::string>* log;
  explicit recording_partition(std::vector<std::string>* l) : log(l) {}
  void insert(rl_scene_entity*) override { log->push_back("insert"); }
  void remove(rl_scene_entity*) override { log->push_back("remove"); }
  void release() override { delete this; }
};

// Stands in for the scene renderer. The count lives outside the object, so a test can still read
// it once release() has deleted the object.
struct released_object final : rl_base_object {
  int* count;
  explicit released_object(int* c) : count(c) {}
  void release() override {
    // Counted before the delete, because the pointer to the count is itself a member.
    ++*count;
    delete this;
  }
};

// Gives each test a default scene with a quadtree in each partition slot and no hooks set, so a
// test installs just the hooks it needs.
struct scene_fixture : render_test::partition_fixture {
  rl_scene* scene = nullptr;
  // Copied by the member initialiser, which runs before SetUp clears the hooks.
  rl_scene_hooks kept_hooks = rl_scene_hooks_get();  // the program's, given back afterwards

  void SetUp() override {
    partition_fixture::SetUp();
    rl_scene_install_command_handlers();  // other tests install their own
    rl_scene_hooks_get() = {};
    scene = rl_scene_new();
    // A failed assertion leaves SetUp here with scene still null, which is why release_partitions
    // checks it.
    ASSERT_NE(scene, nullptr);
    for (rl_partition_system*& partition : scene->partitions) partition = rl_quadtree_new();
    rl_scene_set_default(scene);
  }
  // The order matters: deferral is switched off and the queue is drained while the scene still
  // exists, since queued commands may refer to it. A test that stops early with commands pending
  // is cleaned up the same way.
  void release_partitions() override {
    rl_render_commands_set_deferred(false);
    rl_run_render_commands();
    if (scene != nullptr) scene->release();
    scene = nullptr;
    rl_scene_hooks_get() = kept_hooks;
  }
  // The cast is unchecked, so use it only on slots that still hold the quadtree from SetUp, not on
  // one replaced by another partition type.
  rl_quadtree* tree(int slot) { return static_cast<rl_quadtree*>(scene->partitions[slot]); }
};

TEST_F(scene_fixture, construction_values_and_live_counts) {
  EXPECT_FALSE(scene->setup_done);
  EXPECT_EQ(scene->occluder_capacity, 0);
  // Minus one stands for no move yet, so the first far candidate need not wait for the frame gap.
  EXPECT_EQ(scene->reorigin_frame, -1);
  EXPECT_EQ(scene->explosion, -1);
  EXPECT_FLOAT_EQ(scene->fog[2], 0.01f);
  EXPECT_FLOAT_EQ(scene->ambient.x, 0.3f);
  EXPECT_EQ(scene->far_fade_near, 65.0f);
  EXPECT_EQ(scene->far_fade_far, 75.0f);
  EXPECT_EQ(scene->entity_kind_masks[1], 0xFFFFFFFFu);
  EXPECT_EQ(scene->overlay.flag, 1);
  EXPECT_EQ(scene->overlay.second, 10.0f);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(scene) % 16, 0u);
  EXPECT_EQ(rl_scene_live_count(), 1);
  EXPECT_EQ(rl_quadtree_live_count(), 4);
}

TEST_F(scene_fixture, setup_makes_the_scene_renderer_and_takes_the_sun_out_of_the_light_partition) {
  // The hook lambdas capture nothing, so they reach the test's objects through statics.
  static plain_entity* sun = nullptr;
  static int made_renderers = 0;
  int released = 0;
  static int* released_count = nullptr;
  released_count = &released;
  rl_scene_hooks_get().create_scene_renderer = [](rl_scene*) -> rl_base_object* {
    ++made_renderers;
    return new released_object(released_count);
  };
  rl_scene_hooks_get().create_sun_light = []() -> rl_scene_entity* {
    render_test::place(*sun, vector3{}, vector3{10001, 10001, 10001});
    // With another scene as the default beforehand, the sun reaches the scene being set up only if
    // rl_scene_setup makes that scene the default around this call.
    rl_scene_add_light(rl_scene_default(), sun);  // every light joins the current scene
    return sun;
  };
  entities.push_back(std::make_unique<plain_entity>());
  sun = entities.back().get();
  rl_scene other;
  rl_scene_set_default(&other);
  // A non-zero start value, so that the zero checked later shows the set-up cleared it.
  scene->outline_layers[3] = 5;

  rl_scene_setup(scene);
  EXPECT_TRUE(scene->setup_done);
  EXPECT_EQ(scene->occluder_capacity, RL_SCENE_OCCLUDER_CAPACITY);
  EXPECT_TRUE(scene->owns_occluders);
  EXPECT_EQ(made_renderers, 1);
  EXPECT_EQ(scene->scene_renderer, scene->owned_scene_renderer);
  EXPECT_EQ(scene->sun_light, sun);
  EXPECT_EQ(sun->partition, nullptr);
  EXPECT_EQ(sector_of(sun), nullptr);
  EXPECT_EQ(scene->light_count, 0);
  EXPECT_EQ(scene->outline_layers[3], 0u);
  EXPECT_EQ(rl_scene_default(), &other);  // the remembered default comes back

  rl_scene_setup(scene);  // once only
  EXPECT_EQ(made_renderers, 1);
  // The other scene is a local of this test, so the default must stop pointing at it before the
  // test returns.
  rl_scene_set_default(scene);
  scene->sun_light = nullptr;  // the fixture owns it
  scene->release();
  // Keeps release_partitions from releasing the scene a second time.
  scene = nullptr;
  // scene_renderer and owned_scene_renderer hold the same pointer, so a count of one shows that
  // the object is not released through both.
  EXPECT_EQ(released, 1);
  EXPECT_EQ(rl_quadtree_live_count(), 0);
}

TEST_F(scene_fixture, setup_while_deferred_takes_the_sun_out_at_the_hand_off) {
  static plain_entity* sun = nullptr;
  entities.push_back(std::make_unique<plain_entity>());
  sun = entities.back().get();
  // Filed directly, before deferral starts, so the light is already in the partition when the hook
  // returns it and its removal can be observed.
  rl_scene_add_light(scene, sun);
  ASSERT_EQ(scene->light_count, 1);
  rl_scene_hooks_get().create_sun_light = []() -> rl_scene_entity* { return sun; };

  rl_render_commands_set_deferred(true);
  rl_scene_setup(scene);
  EXPECT_EQ(scene->light_count, 1);
  EXPECT_NE(sector_of(sun), nullptr);
  rl_run_render_commands();
  EXPECT_EQ(scene->light_count, 0);
  EXPECT_EQ(sector_of(sun), nullptr);
  scene->sun_light = nullptr;
}

// Rows run in order on one scene: {frame, candidate x, origin x afterwards}.
TEST_F(scene_fixture, reorigin_moves_far_candidates_at_most_once_in_31_frames) {
  struct row {
    uint32_t frame;
    float candidate;
    float origin;
  };
  // The distance is taken from the current origin, so 215 is only 15 from 200 and stays. The gap
  // is counted from the last move: 130 - 100 = 30 holds, 131 - 100 = 31 moves. A frame number
  // below the last move counts as a wrap and moves at once. The row with frame 3 needs that rule,
  // because the unsigned difference from 0xFFFFFFF0 is only 19.
  const row rows[] = {
      {100, 10.0f, 0.0f},     // within 20 m: never
      {100, 20.0f, 0.0f},     // exactly 20 m: never
      {100, 50.0f, 50.0f},    // far, never moved before: at once
      {110, 200.0f, 50.0f},   // 10 frames later
      {130, 200.0f, 50.0f},   // 30 frames later
      {131, 200.0f, 200.0f},  // 31 frames later
      {140, 215.0f, 200.0f},  // near again
      {5, 400.0f, 400.0f},    // the counter wrapped below the last move
      {20, 600.0f, 400.0f},   // 15 frames after that
      {0xFFFFFFF0u, 600.0f, 600.0f},
      {3, 800.0f, 800.0f},  // wrapped past the top
  };
  for (const row& r : rows) {
    rl_scene_reorigin_at(scene, vector3{r.candidate, 0.0f, 0.0f}, r.frame);
    EXPECT_EQ(scene->render_origin.x, r.origin) << "frame " << r.frame << " candidate " << r.candidate;
  }
  EXPECT_EQ(scene->reorigin_frame, 3);

  // The plain operation reads the renderer's frame counter.
  renderer.frame_count = 40;
  // Frame 40 is 37 after the last move at frame 3, so the gap is met.
  rl_scene_reorigin(scene, vector3{0.0f, 0.0f, 900.0f});
  EXPECT_EQ(scene->render_origin.z, 900.0f);
  EXPECT_EQ(scene->reorigin_frame, 40);
}

TEST_F(scene_fixture, an_entity_added_and_removed_while_deferred_is_both_at_the_hand_off_in_order) {
  std::vector<std::string> log;
  // The slot owns its quadtree, so that one is released before the pointer is overwritten. The
  // scene later releases the replacement.
  scene->partitions[0]->release();
  scene->partitions[0] = new recording_partition(&log);
  plain_entity* e = entity(vector3{}, 1.0f);
  int before = scene->entity_count;

  rl_render_commands_set_deferred(true);
  rl_scene_add_entity(scene, e);
  EXPECT_EQ(e->scene, scene);  // set at once
  rl_scene_remove_entity(scene, e);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(scene->entity_count, before);
  // One command for each call: a removal does not cancel the add still waiting in the queue.
  EXPECT_EQ(rl_render_commands_queued(), 2);

  rl_run_render_commands();
  EXPECT_EQ(log, (std::vector<std::string>{"insert", "remove"}));
  EXPECT_EQ(scene->entity_count, before);
  EXPECT_EQ(e->scene, nullptr);
  EXPECT_EQ(e->partition, nullptr);
}

TEST_F(scene_fixture, direct_membership_files_counts_and_skips_hidden_entities) {
  plain_entity* shown = entity(vector3{10, 0, 10}, 1.0f);
  plain_entity* hidden = entity(vector3{20, 0, 20}, 1.0f);
  // Set before the add, so that the add already sees the entity as hidden.
  hidden->set_flags(uint16_t(hidden->flags | RL_ENTITY_HIDDEN));
  rl_scene_add_entity(scene, shown);
  rl_scene_add_entity(scene, hidden);
  // The hidden entity counts as a member although it is in no sector.
  EXPECT_EQ(scene->entity_count, 2);
  EXPECT_NE(sector_of(shown), nullptr);
  EXPECT_EQ(sector_of(hidden), nullptr);
  EXPECT_EQ(hidden->partition, scene->partitions[0]);  // remembered for when it is shown

  shown->set_position(vector3{3000, 0, 3000});
  rl_scene_entity_moved(shown);
  EXPECT_GT(sector_of(shown)->centre.x, 0.0f);

  rl_scene_entity_remove(shown);
  // A second decrement would show below: two members less one for each entity gives 0, while
  // counting this call would give -1.
  rl_scene_entity_remove(shown);  // in no scene any more: nothing
  rl_scene_remove_entity(scene, hidden);
  EXPECT_EQ(scene->entity_count, 0);
  EXPECT_EQ(sector_of(shown), nullptr);
}

TEST_F(scene_fixture, a_low_detail_instance_removed_while_deferred_leaves_its_partition_at_the_hand_off) {
  plain_entity* piece = entity(vector3{100, 0, 100}, 10.0f, RL_LIST_LOW_LOD);
  plain_entity* landmark = entity(vector3{-100, 0, 100}, 10.0f, RL_LIST_LANDMARKS);
  rl_scene_add_low_lod_instance(scene, piece);
  rl_scene_add_landmark_instance(scene, landmark);
  EXPECT_EQ(piece->partition, scene->partitions[RL_SCENE_PARTITION_LOW_LOD]);
  EXPECT_EQ(landmark->partition, scene->partitions[RL_SCENE_PARTITION_LANDMARKS]);
  EXPECT_EQ(scene->entity_count, 0);  // no count for either

  rl_render_commands_set_deferred(true);
  rl_scene_remove_low_lod_instance(piece);
  rl_scene_remove_landmark_instance(landmark);
  EXPECT_NE(sector_of(piece), nullptr);
  EXPECT_NE(sector_of(landmark), nullptr);
  rl_run_render_commands();
  EXPECT_EQ(piece->partition, nullptr);
  EXPECT_EQ(sector_of(piece), nullptr);
  EXPECT_EQ(sector_of(landmark), nullptr);

  // Added while deferred: filed at the hand-off.
  rl_render_commands_set_deferred(true);
  // The same instance can be added again once its queued removal has run.
  rl_scene_add_low_lod_instance(scene, piece);
  EXPECT_EQ(sector_of(piece), nullptr);
  rl_run_render_commands();
  EXPECT_NE(sector_of(piece), nullptr);
}

TEST_F(scene_fixture, a_move_while_deferred_refiles_at_the_hand_off_in_the_same_partition) {
  plain_entity* light = entity(vector3{10, 0, 10}, 1.0f, RL_LIST_LIGHTS);
  plain_entity* e = entity(vector3{-10, 0, 10}, 1.0f);
  rl_scene_add_light(scene, light);
  rl_scene_add_entity(scene, e);
  // Kept to compare by address, which shows whether the light was refiled before the hand-off.
  rl_quadtree_sector* light_sector = sector_of(light);

  rl_render_commands_set_deferred(true);
  // The two entities go to opposite sides on x, so the sign of each sector centre tells where each
  // was refiled.
  light->set_position(vector3{5000, 0, 5000});
  e->set_position(vector3{-5000, 0, 5000});
  rl_scene_entity_moved(light);
  rl_scene_entity_moved(e);
  EXPECT_EQ(sector_of(light), light_sector);  // the partition is left alone while the render thread draws
  rl_run_render_commands();

  // The move call names no partition, so this checks that the light returns to the lights rather
  // than to the ordinary entities.
  EXPECT_EQ(light->partition, scene->partitions[RL_SCENE_PARTITION_LIGHTS]);
  EXPECT_EQ(sector_of(light)->quadtree, tree(RL_SCENE_PARTITION_LIGHTS));
  EXPECT_GT(sector_of(light)->centre.x, 0.0f);
  EXPECT_EQ(e->partition, scene->partitions[RL_SCENE_PARTITION_ENTITIES]);
  EXPECT_LT(sector_of(e)->centre.x, 0.0f);
  // Refiling must not count as another add, so both counts stay at one.
  EXPECT_EQ(scene->light_count, 1);
  EXPECT_EQ(scene->entity_count, 1);
}

}  // namespace
