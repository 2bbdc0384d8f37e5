// Decals: the group registry (reserved ids, removal, destruction, tint, fade-out and ageing), the
// requests kept for the hand-off or applied at once, planar decals with their live ring and its
// recycling, and the shader constants of registers 45..51 over the null device.
#include "render/scene/decals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/mempool.h"
#include "base/message.h"
#include "render/core/rl_frame_clock.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/resources/object_pool.h"
#include "render/resources/renderable_instance.h"
#include "render/scene/decal_request.h"
#include "render/scene/scene.h"
#include "tests/render/render_fixture.h"

namespace {

struct plain_instance final : rl_renderable_instance {
  void draw(rl_draw_context*, const rl_view*, uint32_t) override {}
  void release() override { delete this; }
};

// A decal that is not a planar decal, counting its releases.
struct counted_decal final : rl_decal {
  int released = 0;
  void release() override { ++released; }
};

decal_request box_request(float size = 2.0f) {
  decal_request r;
  decal_request_init(&r);
  r.kind = 0;
  r.size_x = r.size_y = r.size_z = size;
  r.depth_fade_start = 0.4f;
  r.depth_fade_end = 0.5f;
  r.slope_fade_start = 60.0f;
  r.slope_fade_end = 80.0f;
  r.material = 7;
  return r;
}

struct decals : render_test::renderer_fixture {
  static_mempool memory{1u << 20, "rl factory"};
  rl_scene scene;

  void SetUp() override {
    renderer_fixture::SetUp();
    if (renderer.metrics == nullptr) renderer.metrics = rl_renderer_metrics::create();
    rl_scene_set_default(&scene);
    ASSERT_TRUE(rl_planar_decal_pool().init(&memory));
    rl_decal_registry_reset();
    rl_decal_hooks_get() = rl_decal_hooks{};
    rl_frame_time_set(1000);
  }
  void TearDown() override {
    rl_render_commands_set_deferred(false);
    rl_run_render_commands();
    rl_decal_registry_reset();
    rl_planar_decal_pool().reset();
    rl_scene_set_default(nullptr);
    renderer_fixture::TearDown();
  }
  uint32_t overflow() const { return renderer.metrics ? renderer.metrics->overflow : 0; }
};

TEST_F(decals, group_ids_reserve_fill_and_empty) {
  counted_decal a, b, c;
  // An id reserved with -1 is filled by the first decal added under it.
  const int32_t id = rl_decal_group_add(-1, nullptr);
  ASSERT_NE(rl_decal_group_find(id), nullptr);
  EXPECT_EQ(*rl_decal_group_find(id), nullptr);
  EXPECT_EQ(rl_decal_group_add(id, &a), id);
  EXPECT_EQ(*rl_decal_group_find(id), &a);
  EXPECT_EQ(a.group_next, &a);

  // Three in the ring: removing the first makes the second the group's first.
  rl_decal_group_add(id, &b);
  rl_decal_group_add(id, &c);
  EXPECT_EQ(a.group_next, &c);  // each joins right after the first
  EXPECT_EQ(c.group_next, &b);
  rl_decal_group_remove(&a);
  EXPECT_EQ(*rl_decal_group_find(id), &c);
  EXPECT_EQ(a.group_next, nullptr);
  EXPECT_EQ(a.group_id, -1);

  // Removing the last ones removes the id; a later add under it makes the group anew.
  rl_decal_group_remove(&c);
  rl_decal_group_remove(&b);
  EXPECT_EQ(rl_decal_group_find(id), nullptr);
  EXPECT_EQ(rl_decal_group_add(id, &a), id);
  EXPECT_EQ(*rl_decal_group_find(id), &a);
  rl_decal_group_remove(&a);

  // Ids not in the registry are ignored by every group operation.
  const float tint[4] = {1, 0, 0, 1};
  rl_decal_group_set_tint(12345, tint);
  rl_decal_group_fade_out(12345, 10);
  rl_decal_group_destroy(12345);
  EXPECT_EQ(rl_decal_group_count(), 0);
}

TEST_F(decals, destroying_a_group_releases_every_decal_and_empties_the_owners_rings) {
  auto* instance = new plain_instance;
  decal_request r = box_request();
  const int32_t id = instance->add_material_effect(&r, -1);
  ASSERT_GE(id, 0) << thread_scratch_text();
  EXPECT_EQ(instance->add_material_effect(&r, id), id);
  EXPECT_EQ(instance->add_material_effect(&r, id), id);
  EXPECT_EQ(instance->effect_count(), 3);
  EXPECT_EQ(rl_planar_decal_live_count(), 3);
  const float tint[4] = {0.5f, 0.25f, 1.0f, 0.75f};
  rl_decal_group_set_tint(id, tint);
  EXPECT_EQ(instance->effects->tint[1], 0.25f);

  // While the render thread draws, the destruction waits for the hand-off.
  rl_render_commands_set_deferred(true);
  rl_decal_group_destroy(id);
  EXPECT_EQ(instance->effect_count(), 3);
  rl_run_render_commands();
  EXPECT_EQ(instance->effect_count(), 0);
  EXPECT_EQ(rl_planar_decal_live_count(), 0);
  EXPECT_EQ(rl_decal_group_find(id), nullptr);
  EXPECT_EQ(rl_planar_decal_pool().available(), uint32_t(RL_PLANAR_DECAL_POOL_SIZE));
  instance->release();
}

TEST_F(decals, ageing_fading_and_fade_out) {
  struct ageing_case {
    const char* what;
    int32_t lifetime, fade, fade_out;  // fade_out: -1 none
    uint32_t at;                       // ms after birth
    float alpha;                       // -1: released
  };
  const ageing_case cases[] = {
      {"lifetime -1 never ages", -1, 500, -1, 1000000, 1.0f},
      {"fade 0 keeps alpha 1", 1000, 0, -1, 999, 1.0f},
      {"fade 0 dies at its time", 1000, 0, -1, 1000, -1.0f},
      {"inside the fade", 1000, 400, -1, 800, 0.5f},
      {"fade-out from forever, a quarter in", -1, 0, 1000, 250, 0.75f},
      {"fade-out from forever, done", -1, 0, 1000, 1000, -1.0f},
  };
  for (const ageing_case& c : cases) {
    auto* instance = new plain_instance;
    decal_request r = box_request();
    r.lifetime_ms = c.lifetime;
    r.fade_ms = c.fade;
    rl_frame_time_set(1000);
    const int32_t id = instance->add_material_effect(&r, -1);
    ASSERT_GE(id, 0) << c.what;
    if (c.fade_out >= 0) {
      rl_decal_group_fade_out(id, c.fade_out);
      EXPECT_TRUE(instance->effects->flags & RL_DECAL_FLAG_FADING) << c.what;
    }
    rl_frame_time_set(1000 + c.at);
    instance->on_visible(nullptr);
    if (c.alpha < 0) {
      EXPECT_EQ(instance->effects, nullptr) << c.what;
      EXPECT_EQ(rl_decal_group_find(id), nullptr) << c.what;
    } else {
      ASSERT_NE(instance->effects, nullptr) << c.what;
      EXPECT_NEAR(instance->effects->alpha, c.alpha, 1e-5) << c.what;
    }
    instance->release();
  }
  EXPECT_EQ(rl_planar_decal_pool().available(), uint32_t(RL_PLANAR_DECAL_POOL_SIZE));
}

TEST_F(decals, requests_wait_for_the_hand_off_or_apply_at_once) {
  auto* instance = new plain_instance;
  decal_request r = box_request();

  // Not deferred (loading, the hand-off): made at once instead of being lost.
  int32_t id = -1;
  EXPECT_TRUE(rl_decal_create(&r, &id, instance));
  EXPECT_GE(id, 0);
  EXPECT_EQ(instance->effect_count(), 1);

  // Deferred: a reserved id now, the decal at the hand-off under it.
  rl_render_commands_set_deferred(true);
  int32_t later = -1;
  EXPECT_TRUE(rl_decal_create(&r, &later, instance));
  ASSERT_NE(rl_decal_group_find(later), nullptr);
  EXPECT_EQ(*rl_decal_group_find(later), nullptr);
  EXPECT_EQ(instance->add_material_effect(&r, later), later);  // the instance queues the same way
  EXPECT_EQ(rl_decal_requests_queued(), 2);
  EXPECT_EQ(instance->effect_count(), 1);
  rl_run_render_commands();
  EXPECT_EQ(rl_decal_requests_queued(), 0);
  EXPECT_EQ(instance->effect_count(), 3);
  EXPECT_EQ(instance->effects->effect_next->group_id, later);

  // An instance destroyed before the hand-off: its request is dropped, not applied to freed memory.
  rl_scene_set_default(nullptr);  // outside a scene, so its deletion queues nothing
  auto* gone = new plain_instance;
  rl_scene_set_default(&scene);
  rl_render_commands_set_deferred(true);
  int32_t dropped = -1;
  EXPECT_TRUE(rl_decal_create(&r, &dropped, gone));
  gone->release();
  rl_run_render_commands();
  EXPECT_EQ(rl_decal_requests_queued(), 0);

  instance->release();
}

TEST_F(decals, an_empty_pool_recycles_the_oldest_linked_decal_but_never_a_no_ring_one) {
  auto* instance = new plain_instance;
  decal_request unlinked = box_request();
  unlinked.no_ring = 1;
  for (int i = 0; i < RL_PLANAR_DECAL_POOL_SIZE - 3; ++i) ASSERT_GE(instance->add_material_effect(&unlinked, -1), 0);
  decal_request r = box_request();
  rl_decal* linked[3];
  for (rl_decal*& d : linked) {
    ASSERT_GE(instance->add_material_effect(&r, -1), 0);
    d = instance->effects->effect_previous;
  }
  EXPECT_EQ(rl_planar_decal_pool().available(), 0u);
  EXPECT_EQ(rl_planar_decal_live_head(), linked[0]);

  // The fourth takes the first one's place, re-filled, at the tail of the ring.
  decal_request bigger = box_request(4.0f);
  const int32_t id = instance->add_material_effect(&bigger, -1);
  ASSERT_GE(id, 0);
  rl_decal* fourth = instance->effects->effect_previous;
  EXPECT_EQ(fourth, linked[0]);
  EXPECT_EQ(fourth->group_id, id);
  EXPECT_FLOAT_EQ(static_cast<rl_planar_decal*>(fourth)->box_max.x, 2.0f);
  EXPECT_EQ(rl_planar_decal_live_head(), linked[1]);
  EXPECT_EQ(rl_planar_decal_live_count(), 3);
  EXPECT_EQ(instance->effect_count(), RL_PLANAR_DECAL_POOL_SIZE);

  // Releasing the head of the ring of three makes the second the head.
  instance->remove_material_effect(linked[1]);
  rl_decal_group_remove(linked[1]);
  linked[1]->release();
  EXPECT_EQ(rl_planar_decal_live_head(), linked[2]);
  EXPECT_EQ(rl_planar_decal_live_count(), 2);

  // Only no-ring decals left: nothing to recycle, the instance raises its overflow flag.
  while (rl_planar_decal_live_head() != nullptr) {
    rl_decal* d = rl_planar_decal_live_head();
    instance->remove_material_effect(d);
    rl_decal_group_remove(d);
    d->release();
  }
  for (int i = 0; i < 3; ++i) ASSERT_GE(instance->add_material_effect(&unlinked, -1), 0);
  EXPECT_EQ(rl_planar_decal_pool().available(), 0u);
  renderer.metrics->overflow = 0;
  EXPECT_EQ(instance->add_material_effect(&r, -1), -1);
  EXPECT_TRUE(overflow() & RL_OVERFLOW_PROJECTORS);
  EXPECT_EQ(instance->effect_count(), RL_PLANAR_DECAL_POOL_SIZE);
  instance->release();
  EXPECT_EQ(rl_planar_decal_pool().available(), uint32_t(RL_PLANAR_DECAL_POOL_SIZE));
}

TEST_F(decals, filling_places_the_decal_relative_to_its_owner_and_refuses_an_empty_box) {
  rl_planar_decal* d = rl_planar_decal_new();
  ASSERT_NE(d, nullptr);
  decal_request r = box_request();
  r.position = {12.0f, 3.0f, 5.0f};
  matrix33_rotation_y(r.orientation, 1.0f);
  matrix33 owner;
  matrix33_rotation_y(owner, 0.25f);
  ASSERT_TRUE(planar_decal_fill(d, &r, {10.0f, 3.0f, 5.0f}, owner));
  // Placed back through the owner, the decal is where it was asked for and turned as asked.
  const vector3 world = vector3_to_world(d->local_position, {10.0f, 3.0f, 5.0f}, owner);
  EXPECT_NEAR(world.x, 12.0f, 1e-5);
  EXPECT_NEAR(world.z, 5.0f, 1e-5);
  matrix33 turned;
  matrix33_multiply(turned, d->local_orientation, owner);
  EXPECT_TRUE(matrix33_nearly_equal(turned, r.orientation, 1e-5f));
  EXPECT_FLOAT_EQ(d->box_min.y, -1.0f);
  EXPECT_EQ(d->material_handle, 7u);

  for (float size : {0.0f, -1.0f}) {
    decal_request flat = box_request();
    flat.size_z = size;
    EXPECT_FALSE(planar_decal_fill(d, &flat, {}, owner));
    EXPECT_EQ(planar_decal_from_effect(&flat, {}, matrix43{}), nullptr);
  }
  decal_request sphere = box_request();
  sphere.kind = 1;
  EXPECT_EQ(planar_decal_from_effect(&sphere, {}, matrix43{}), nullptr);
  d->release();
}

// One logged upload of vertex constants.
std::string line(int first, int count, std::array<float, 4> v) {
  char text[160];
  snprintf(text, sizeof(text), "set_vs_float_constants %d %d %.9g %.9g %.9g %.9g", first, count, double(v[0]),
           double(v[1]), double(v[2]), double(v[3]));
  return text;
}

TEST_F(decals, registers_45_46_and_51_hold_tint_ramps_and_sizes) {
  rl_planar_decal* d = rl_planar_decal_new();
  decal_request r = box_request();
  r.size_x = 2.0f;
  r.size_y = 4.0f;
  r.size_z = 0.5f;
  r.tint[0] = 1.0f;
  r.tint[1] = 0.5f;
  r.tint[2] = 0.25f;
  r.tint[3] = 0.8f;
  r.position = {1.0f, 2.0f, 3.0f};
  ASSERT_TRUE(planar_decal_fill(d, &r, {}, matrix33{}));
  d->alpha = 0.5f;
  rl_frame_time_set(1750);
  gfx->clear_log();
  planar_decal_set_vertex_constants(d);
  planar_decal_set_placement_constants(d);
  // k = 0.8 x 0.5; ramps 0.4..0.5 and 80..60; age 750 ms.
  const float k = 0.8f * 0.5f, ab = 0.5f - 0.4f;
  const std::vector<std::string> want = {
      line(45, 1, {1.0f * k, 0.5f * k, 0.25f * k, 0.8f * k}), line(46, 1, {1.0f / ab, -0.4f / ab, -0.05f, 4.0f}),
      line(51, 1, {0.5f, 0.25f, 2.0f, 750.0f}), line(47, 4, {1.0f, 2.0f, 3.0f, 0.0f})};
  EXPECT_EQ(log(gfx_op::set_vs_float_constants), want);

  // Equal ramp ends give a step at that value (width 0.0001) rather than a division by zero.
  float c45[4], c46[4], c51[4];
  d->params[3] = d->params[4] = 0.5f;
  d->params[5] = d->params[6] = 90.0f;
  planar_decal_vertex_constants(d, 1750, c45, c46, c51);
  for (float v : c46) EXPECT_TRUE(std::isfinite(v));
  EXPECT_NEAR(c46[0] * 0.5f + c46[1], 0.0f, 1e-3);
  EXPECT_NEAR(c46[2] * 90.0f + c46[3], 0.0f, 1e-2);
  d->release();
}

TEST_F(decals, the_decal_state_word) {
  // Depth variant 1, bias 1, scissor on request, blend 5 under state flag bit 3, else 2.
  EXPECT_EQ(rl_decal_state_word(0xFFFFFFFFu, 0x8, true), 0xFF9FFE7Fu & ~0x1Au);
  EXPECT_EQ(rl_decal_state_word(0, 0, true), (1u << 6) | (1u << 20) | (1u << 18) | 2u);
  EXPECT_EQ(rl_decal_state_word(0, 0, false), (1u << 6) | (1u << 20) | 2u);
}

}  // namespace
