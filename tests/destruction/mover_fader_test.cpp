/*
 * Takes faders through their life: created from a template, advanced by time steps, rendered into
 * a model instance, then either finished with a callback or stopped without one. The callback
 * record_done() collects the keys of finished faders in g_done, which SetUp empties. TearDown
 * clears what still runs and compares the live instance count with the one taken at the start, so
 * a case need not end its own faders.
 */
#include "destruction/mover_fader.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/geometry.h"
#include "render/resources/destroyable_model_instance.h"
#include "render/scene/render_world.h"

namespace {

std::vector<int32_t> g_done;
void record_done(object_handle, int32_t key) { g_done.push_back(key); }

// A view of everything with x below 100.
view_frustum view_below_x100() {
  // Inside means x - 100 is negative: a start at x 200 gives 100 and is off screen, one at x 0
  // gives -100 and is in view.
  view_frustum f;
  f.plane_count = 1;
  f.planes[0].normal = {1.0f, 0.0f, 0.0f};
  f.planes[0].d = -100.0f;
  f.planes[0].nearest_corner = 0;
  f.planes[0].farthest_corner = 7;
  return f;
}

class mover_fader_test : public ::testing::Test {
 protected:
  void SetUp() override {
    mover_fader_hooks_reset();
    mover_fader_system_init();
    g_done.clear();
    pieces_ = rl_destroyable_piece_live_count();
  }
  void TearDown() override {
    mover_fader_clear_all();
    camera_view_reset();
    EXPECT_EQ(rl_destroyable_piece_live_count(), pieces_) << "instances left behind";
  }
  static mover_fader_template fade_out(float seconds) {
    mover_fader_template t;
    t.duration = seconds;
    t.flags = FADER_FADE_OUT;
    t.done = record_done;
    return t;
  }
  int pieces_ = 0;
};

TEST_F(mover_fader_test, fades_out_over_its_duration_and_calls_back_at_the_end) {
  const int32_t id = mover_fader_create(7, 3, fade_out(0.5f));
  ASSERT_NE(id, -1);
  // Half of the 0.5 s has passed, so alpha is 1 - 0.25 / 0.5 = 0.5. The instance is read after the
  // render call.
  mover_fader_update(0.25f);
  mover_fader_render();
  const mover_fader* f = mover_fader_find(id);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->instance, nullptr);
  EXPECT_FLOAT_EQ(f->instance->alpha, 0.5f);
  EXPECT_TRUE(f->instance->translucent);
  EXPECT_TRUE(g_done.empty());
  // This step reaches the duration exactly; the same update reports key 3 and frees the fader, so
  // the pointer f must not be used after it.
  mover_fader_update(0.25f);
  EXPECT_EQ(mover_fader_find(id), nullptr);
  ASSERT_EQ(g_done.size(), 1u);
  EXPECT_EQ(g_done[0], 3);
  EXPECT_EQ(mover_fader_count(), 0);
}

TEST_F(mover_fader_test, a_stopped_fader_calls_nothing_and_only_its_key_stops) {
  const int32_t a = mover_fader_create(7, 1, fade_out(0.5f));
  const int32_t b = mover_fader_create(7, 2, fade_out(0.5f));
  ASSERT_NE(a, -1);
  ASSERT_NE(b, -1);
  mover_fader_stop(7, 1);
  EXPECT_EQ(mover_fader_find(a), nullptr);
  EXPECT_NE(mover_fader_find(b), nullptr) << "the other key keeps running";
  vector3 position;
  EXPECT_FALSE(mover_fader_transform(7, 1, &position, nullptr));
  EXPECT_TRUE(mover_fader_transform(7, 2, &position, nullptr));
  mover_fader_update(1.0f);
  ASSERT_EQ(g_done.size(), 1u);
  EXPECT_EQ(g_done[0], 2);
}

TEST_F(mover_fader_test, off_screen_faders_are_not_made_and_the_pool_holds_255) {
  camera_view_set(view_below_x100());
  mover_fader_template t = fade_out(1.0f);
  t.start_position = {200.0f, 0.0f, 0.0f};
  EXPECT_EQ(mover_fader_create(1, 0, t), -1);
  t.start_position = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < MOVER_FADER_CAPACITY; ++i) ASSERT_NE(mover_fader_create(1, i, t), -1) << i;
  // Key 255 is unused and the start is in view, so the full pool alone explains the refusal.
  EXPECT_EQ(mover_fader_create(1, 255, t), -1) << "the 256th is refused";
  EXPECT_EQ(mover_fader_count(), MOVER_FADER_CAPACITY);
}

TEST_F(mover_fader_test, moves_between_transforms_and_follows_no_missing_owner) {
  // The duration keeps the template's default, and a step of 0.5 is expected to be half way: x
  // goes from 0 to 2 and reads 1, the turn of 1 radian reads 0.5. Owner 9 is no object of this
  // test, and the fader still moves.
  mover_fader_template t;
  t.flags = FADER_MOVE;
  t.end_position = {2.0f, 0.0f, 0.0f};
  matrix33_from_axis_angle(t.end_orientation, {0.0f, 1.0f, 0.0f}, 1.0f);
  ASSERT_NE(mover_fader_create(9, 0, t), -1);
  mover_fader_update(0.5f);
  vector3 position;
  matrix33 orientation;
  ASSERT_TRUE(mover_fader_transform(9, 0, &position, &orientation));
  EXPECT_NEAR(position.x, 1.0f, 1e-5f);
  matrix33 half;
  matrix33_from_axis_angle(half, {0.0f, 1.0f, 0.0f}, 0.5f);
  EXPECT_NEAR(orientation.right.x, half.right.x, 1e-4f);
  EXPECT_NEAR(orientation.right.z, half.right.z, 1e-4f);
}

}  // namespace
