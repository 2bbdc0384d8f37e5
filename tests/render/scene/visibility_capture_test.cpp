// GPU visibility queries on GL in a virtual X server: a cube behind a wall gets occlusion-query
// results of zero pixels and leaves the frame's drawn instances on the fourth frame that reads
// them; a cube beside the wall gets visible pixels and stays.
#include <gtest/gtest.h>

#include "base/message.h"
#include "base/random.h"
#include "render/resources/mesh_instance.h"
#include "render/scene/game_camera.h"
#include "render/scene/scene.h"
#include "render/scene/scene_renderer.h"
#include "render/scene/visibility_queries.h"
#include "tests/render/gl_render_world.h"
#include "world/level/demo_scene.h"

namespace {

void place(rl_mesh_instance* instance, const vector3& at, const vector3& scale) {
  matrix43 t;
  t.orientation.right = {scale.x, 0.0f, 0.0f};
  t.orientation.up = {0.0f, scale.y, 0.0f};
  t.orientation.forward = {0.0f, 0.0f, scale.z};
  t.position = at;
  instance->set_transform(t);
  rl_mesh_instance_refresh_bounds(instance);
  rl_scene_entity_moved(instance);
}

bool drawn(const rl_scene_renderer* r, const rl_scene_entity* e) {
  for (int32_t i = 0; i < r->visible.count; ++i)
    if (r->visible.entities[i] == e) return (e->layer_mask & r->main_view_bit) != 0;
  return false;
}

// A seed of the records' jitter whose first two draws are 0 (mod 3): the two cubes' visible reads
// of a frame then set countdown 3.
uint32_t countdown_three_seed() {
  for (uint32_t seed = 1;; ++seed) {
    mt_random_generator g(seed);
    if (g.next() % 3u == 0 && g.next() % 3u == 0) return seed;
  }
}

struct visibility_capture : testing::Test {
  render_test::gl_render_world world;

  void SetUp() override {
    if (!world.open()) {
      if (!world.skip_reason.empty()) GTEST_SKIP() << world.skip_reason;
      FAIL() << world.failure;
    }
    ASSERT_TRUE(demo_scene_create()) << thread_scratch_text();
  }
  void TearDown() override {
    demo_scene_release();
    world.close();
  }
};

TEST_F(visibility_capture, a_cube_behind_a_wall_leaves_the_drawn_instances_after_four_zero_reads) {
  rl_renderer* renderer = world.renderer;
  ASSERT_EQ(demo_scene_instance_count(), 4);
  // The wall (never queried) 10 m ahead, the hidden cube behind it, the open cube to the right;
  // the ground out of sight.
  rl_mesh_instance* wall = demo_scene_instance(2);
  rl_mesh_instance* hidden = demo_scene_instance(1);
  rl_mesh_instance* open = demo_scene_instance(3);
  place(demo_scene_instance(0), {0.0f, -500.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
  place(wall, {0.0f, 1.0f, 10.0f}, {6.0f, 6.0f, 0.2f});
  wall->set_flags(uint16_t(wall->flags | RL_ENTITY_NO_QUERIES));
  place(hidden, {0.0f, 1.0f, 20.0f}, {1.0f, 1.0f, 1.0f});
  place(open, {14.0f, 1.0f, 20.0f}, {1.0f, 1.0f, 1.0f});
  game_camera() = game_camera_record{};
  game_camera().position = {0.0f, 1.0f, 0.0f};
  game_camera().far_distance = 200.0f;

  rl_scene_renderer* r = rl_scene_renderer_of(render_world_scene());
  const uint32_t seed = countdown_three_seed();
  int zero_reads = 0;
  int gone_after = -1;
  int open_visible_reads = 0;
  for (int frame = 0; frame < 60 && gone_after < 0; ++frame) {
    rl_vis_query_seed(seed);
    render_world_update();
    rl_begin_frame(renderer);
    gameplay_render(true);
    rl_vis_query record;
    if (hidden->visibility_slot >= 0 && rl_vis_query_get(hidden->visibility_slot, &record) && record.result == 0)
      ++zero_reads;
    if (open->visibility_slot >= 0 && rl_vis_query_get(open->visibility_slot, &record) && record.result > 0 &&
        record.result != RL_VIS_QUERY_INITIAL_RESULT)
      ++open_visible_reads;
    ASSERT_TRUE(drawn(r, open)) << "frame " << frame;
    ASSERT_TRUE(drawn(r, wall)) << "frame " << frame;
    if (!drawn(r, hidden)) gone_after = zero_reads;
  }
  EXPECT_EQ(gone_after, 4) << "zero reads before the cube left the drawn instances";
  EXPECT_GT(open_visible_reads, 0) << "the open cube's queries counted pixels";
}

}  // namespace
