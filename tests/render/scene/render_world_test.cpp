// The render-world glue: a second start-up, the callback lists, entity removal, the camera tests
// and distance, the radial blur reaching the camera, the fog record and the HDR values.
#include <gtest/gtest.h>

#include <cmath>

#include "base/clock.h"
#include "render/core/rl_factory.h"
#include "render/core/rl_render_command.h"
#include "render/scene/game_camera.h"
#include "render/scene/hdr_settings.h"
#include "render/scene/render_callbacks.h"
#include "tests/render/partition_fixture.h"
#include "tests/render/render_world_fixture.h"

namespace {

using render_test::render_world_fixture;

TEST_F(render_world_fixture, a_second_start_up_changes_nothing) {
  const int traced = rl_factory_trace_count();
  rl_camera* camera = render_world_main_camera();
  EXPECT_TRUE(render_world_init(rl_display_settings{}));
  EXPECT_EQ(render_world_scene(), scene);
  EXPECT_EQ(render_world_main_camera(), camera);
  EXPECT_EQ(rl_scene_renderer_of(scene), scene_renderer);
  EXPECT_EQ(rl_factory_trace_count(), traced);
  EXPECT_EQ(rl_renderer::instance(), renderer);
}

TEST(render_callbacks, nodes_switched_off_or_without_a_callback_are_skipped) {
  static int calls[3] = {};
  static bool off = false, on = true;
  static game_render_callback nodes[4];
  nodes[0] = {[](void* d) { ++*static_cast<int*>(d); }, &calls[0], &off};
  nodes[1] = {nullptr, &calls[1], nullptr};
  nodes[2] = {[](void* d) { ++*static_cast<int*>(d); }, &calls[2], &on};
  game_render_callback_list list;
  // A private list with the library's append rule: a ring walked once from its head.
  for (int i = 0; i < 3; ++i) {
    nodes[i].next = &nodes[(i + 1) % 3];
    nodes[i].linked = true;
  }
  list.head = &nodes[0];
  list.count = 3;
  render_callback_list_run(list);
  EXPECT_EQ(calls[0], 0);
  EXPECT_EQ(calls[1], 0);
  EXPECT_EQ(calls[2], 1);
  // A node already in a list is refused by the adds.
  EXPECT_FALSE(game_render_callback_add(&nodes[0]));
}

TEST_F(render_world_fixture, removing_an_entity_in_no_scene_does_nothing_and_while_drawing_only_queues) {
  render_test::probe* loose = add_probe(1, {0, 0, 5});
  rl_scene_entity_remove(loose);
  ASSERT_EQ(loose->scene, nullptr);
  const int32_t count = scene->entity_count;
  rl_scene_entity_remove(loose);  // in no scene
  EXPECT_EQ(scene->entity_count, count);

  render_test::probe* placed = add_probe(2, {0, 0, 6});
  ASSERT_EQ(placed->scene, scene);
  const int queued = rl_render_commands_queued();
  rl_render_commands_set_deferred(true);
  rl_scene_entity_remove(placed);
  EXPECT_EQ(rl_render_commands_queued(), queued + 1);
  EXPECT_EQ(placed->scene, scene);  // still there until the hand-off
  rl_run_render_commands();
  EXPECT_EQ(placed->scene, nullptr);
}

// The hand-off's update packs the partitions' stale buckets; the frame's walk then moves no record
// array (the main thread writes into them while the render thread draws).
TEST_F(render_world_fixture, the_hand_off_packs_stale_buckets_and_the_frame_moves_no_record_array) {
  // Inside squares of 32 m (no edge to keep them in upper sectors), in four buckets of 256 m.
  const vector3 places[] = {{5, 0, 7}, {9, 0, 21}, {300, 0, 10}, {-610, 0, 405}, {45, 0, -905}};
  int id = 0;
  for (const vector3& at : places) add_probe(++id, at);
  auto tree = [this](int slot) { return dynamic_cast<rl_quadtree*>(scene->partitions[slot]); };
  auto arrays = [&] {
    std::vector<const rl_partition_item*> out;
    for (int slot = 0; slot < RL_SCENE_PARTITION_COUNT; ++slot) render_test::record_arrays(tree(slot)->root, out);
    return out;
  };
  auto stale = [&] {
    bool any = false;
    for (int slot = 0; slot < RL_SCENE_PARTITION_COUNT; ++slot) any |= render_test::any_bucket_stale(tree(slot)->root);
    return any;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(stale());
    render_world_update();
    EXPECT_FALSE(stale());
    for (const render_test::probe* p : probes) {
      const rl_quadtree_sector* sector = render_test::sector_of(p);
      ASSERT_NE(sector, nullptr);
      ASSERT_NE(sector->bucket, nullptr) << "probe " << p->id;
      EXPECT_TRUE(sector->items_packed) << "probe " << p->id;
      EXPECT_EQ(sector->items[p->partition_link.item].entity, p);
    }
    const std::vector<const rl_partition_item*> before = arrays();
    gameplay_render(true);
    EXPECT_EQ(arrays(), before);
    // A probe refiled into another bucket and one into a bucket of its own leave their buckets stale.
    probes[0]->set_position({-300, 0, -300});
    rl_scene_entity_moved(probes[0]);
    probes[2]->set_position({300 + 600.0f * float(round + 1), 0, 10});
    rl_scene_entity_moved(probes[2]);
  }
}

TEST_F(render_world_fixture, camera_tests_keep_their_senses_and_lod_distance_is_plain_at_45_degrees) {
  game_camera().field_of_view = 45.0f;
  game_camera().base_position = {1, 2, 3};
  render_world_update();
  EXPECT_NEAR(camera_lod_distance({1, 2, 13}), 10.0f, 1e-4f);
  game_camera().field_of_view = 90.0f;
  EXPECT_NEAR(camera_lod_distance({1, 2, 13}), 10.0f / std::tan(0.3926925f), 1e-3f);
  game_camera().eye_flag = true;
  game_camera().eye_position = {1, 2, 8};
  EXPECT_NEAR(camera_lod_distance({1, 2, 13}), 5.0f / std::tan(0.3926925f), 1e-3f);

  // The camera at the origin looking down +z.
  EXPECT_FALSE(camera_frustum_test_sphere({0, 0, 20}, 1.0f));  // in view: not culled
  EXPECT_TRUE(camera_sphere_visible({0, 0, 20}, 1.0f));
  EXPECT_TRUE(camera_frustum_test_sphere({0, 0, -20}, 1.0f));  // behind: culled
  EXPECT_FALSE(camera_sphere_visible({0, 0, -20}, 1.0f));
  EXPECT_TRUE(camera_frustum_test_box({-1, -1, 19}, {1, 1, 21}));
  EXPECT_FALSE(camera_frustum_test_box({-1, -1, -21}, {1, 1, -19}));
  matrix33 identity;
  EXPECT_TRUE(camera_oriented_box_visible({-1, -1, -1}, {1, 1, 1}, identity, {0, 0, 20}));
  EXPECT_TRUE(render_bbox_culled({-1, -1, -1}, {1, 1, 1}, identity, {0, 0, -20}));
}

TEST_F(render_world_fixture, an_active_radial_blur_makes_the_camera_blur_radial_and_enabled) {
  camera_blur_switches().motion_blur = 0;
  render_world_update();
  rl_camera* camera = render_world_main_camera();
  EXPECT_EQ(camera->effects.motion_blur_mode, 1);
  EXPECT_EQ(camera->effects.motion_blur_enabled, 0);
  ASSERT_TRUE(rl_camera_set(camera));
  game_clock_reset();
  radial_blur_start({0, 0, 10}, 50.0f, 0.3f, 2.0f, 100.0f);
  game_clock_advance(500000, 500000);  // a quarter of the way
  radial_blur_update(0.5f);
  // f = 1 - 10 / 100, t = 1 - 0.25: value = 0.9 x 0.75 x 50 x 0.01.
  EXPECT_NEAR(radial_blur_value(), 0.3375f, 1e-4f);
  render_world_update();
  EXPECT_EQ(camera->effects.motion_blur_mode, 0);
  EXPECT_EQ(camera->effects.motion_blur_enabled, 1);
  EXPECT_NEAR(camera->effects.motion_blur_amount, 0.3375f, 1e-4f);
  EXPECT_NEAR(camera->effects.radial_blur_radius, 0.3f, 1e-6f);
  // The blur override lasts one frame.
  render_dof_blur_request(30.0f);
  render_dof_blur_request(20.0f);
  render_world_update();
  EXPECT_EQ(camera->effects.blur_override, 30.0f);
  render_world_update();
  EXPECT_EQ(camera->effects.blur_override, 0.0f);
  game_clock_reset();
}

TEST(render_fog, the_record_follows_the_height_formula) {
  struct {
    bool on, relative;
    float a, b, h, y, lower, upper, zoom;
  } cases[] = {
      {true, false, 0.01f, 0.05f, 0.0f, 10.0f, 0, 0, 1},
      {true, false, 0.02f, 0.1f, 20.0f, 5.0f, 0, 0, 1},
      {true, false, 5000.0f, 1.0f, 100.0f, 0.0f, 0, 0, 1},           // clamped to 1000
      {true, true, 0.01f, 0.05f, 50.0f, 10.0f, -5.0f, 15.0f, 2.0f},  // h kept within Y-5 .. Y+15
      {false, false, 0.01f, 0.05f, 0.0f, 10.0f, 0, 0, 1},
  };
  for (const auto& c : cases) {
    render_fog_inputs in;
    in.fog_on = c.on;
    in.base_density = c.a;
    in.falloff = c.b;
    in.height = c.h;
    in.offset = 0.25f;
    in.camera_relative = c.relative;
    in.lower_offset = c.lower;
    in.upper_offset = c.upper;
    in.camera_height = c.y;
    in.zoom = c.zoom;
    in.colour[0] = 0.5f;
    float out[8];
    render_fog_record(in, out);
    if (!c.on) {
      const float neutral[8] = {0, 0.01f, 0, 0, 1, 1, 1, 1};
      for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], neutral[i]);
      continue;
    }
    const double b = double(c.b) + 0.00001;
    double h = c.h, a = c.a;
    if (c.relative) {
      h = std::max(double(c.y) + c.lower, std::min(double(c.y) + c.upper, double(c.y) + c.h));
      a *= c.zoom;
    }
    const double d = std::clamp(1.442695 * a * std::exp(-(double(c.y) - h) * b), 0.0, 1000.0);
    EXPECT_NEAR(out[0], d, d * 1e-5 + 1e-9) << c.a << " " << c.h;
    EXPECT_NEAR(out[1], b, 1e-7);
    EXPECT_NEAR(out[2], a, 1e-7);
    EXPECT_EQ(out[3], 0.25f);
    EXPECT_EQ(out[4], 0.5f);
  }
}

TEST(hdr_settings, frame_values_over_the_defaults_keep_the_fields_they_do_not_write) {
  hdr_settings r;
  hdr_settings_defaults(r);
  hdr_settings_frame_values(r);
  EXPECT_EQ(r.lum_range, 3.0f);
  EXPECT_EQ(r.lum_offset, 10.0f);
  EXPECT_EQ(r.eye_adaption_base, 0.2f);
  EXPECT_EQ(r.eye_adaption_amount, 0.3f);
  EXPECT_EQ(r.hdr_level, 0.6f);
  EXPECT_EQ(r.brightpass_threshold, 3.0f);
  EXPECT_EQ(r.bloom_amount, 2.5f);
  EXPECT_EQ(r.bloom_curve[0], 1.2f);
  EXPECT_EQ(r.luminance_mask_max, 4.0f);
}

}  // namespace
