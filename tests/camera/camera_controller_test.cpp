/*
 * Drives the camera controller through its public calls and checks the record they share, which
 * camera_record() returns by reference. Most cases put the camera in external mode, write a
 * transform or desired values, run camera_update with a chosen frame time, then read the record
 * back. Two go on to camera_publish, which carries the result to the renderer's camera and the
 * world position. Because that state outlives a test, the fixture clears the record around each
 * one.
 */
#include "camera/camera_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "camera/camera_modes.h"
#include "camera/camera_shake.h"
#include "camera/demo_camera.h"
#include "render/scene/game_camera.h"
#include "render/scene/render_world.h"
#include "tests/camera/vector_near.h"
#include "world/camera_position.h"

namespace {

class camera_controller_test : public ::testing::Test {
 protected:
  void SetUp() override {
    camera_record_clear();
    camera_shake_table_clear();
  }
  void TearDown() override { camera_record_clear(); }
};

// The third Euler angle is the turn about the vertical, so two headings differ by exactly the
// angle the camera turned.
matrix33 heading(float radians) { return matrix33_make_euler(0.0f, 0.0f, radians); }

TEST_F(camera_controller_test, a_reset_without_target_puts_the_camera_at_the_origin) {
  camera_controller& c = camera_record();
  // The record is dirtied first, so the checks below show that the reset writes these values
  // rather than finding them already there.
  camera_set_transform({5, 6, 7}, heading(1.0f));
  c.fov = c.desired_fov = 70.0f;
  camera_reset_to_player();
  EXPECT_EQ(c.target_handle, OBJECT_HANDLE_NONE);
  EXPECT_EQ(c.mode, 0);
  EXPECT_EQ(c.mode_stack_depth, 0);
  EXPECT_TRUE(vector_near(c.position, vector3{}));
  EXPECT_TRUE(matrix33_nearly_equal(c.orientation, matrix33{}, 1e-6f));
  EXPECT_FLOAT_EQ(c.fov, 45.0f);
  EXPECT_TRUE(vector_near(c.published_position, vector3{}));
  EXPECT_EQ(c.flags & CAMERA_FLAG_BLEND, 0u);
}

TEST_F(camera_controller_test, a_second_init_leaves_the_first_ones_state) {
  camera_controller& c = camera_record();
  camera_init();
  EXPECT_TRUE(c.camera_initialised);
  EXPECT_FLOAT_EQ(c.far_clip, 475.0f);
  // Mode, field of view and far clip are all moved off what the first init left. A second init
  // that ran its setup again would put the far clip back to 475.
  camera_mode_push(CAMERA_MODE_EXTERNAL);
  c.fov = 60.0f;
  c.far_clip = 300.0f;
  camera_init();
  EXPECT_EQ(c.mode, CAMERA_MODE_EXTERNAL);
  EXPECT_EQ(c.mode_stack_depth, 1);
  EXPECT_FLOAT_EQ(c.fov, 60.0f);
  EXPECT_FLOAT_EQ(c.far_clip, 300.0f);
}

TEST_F(camera_controller_test, turn_blur_follows_the_turn_rate) {
  // The points lie on a line that leaves 0 at 2 rad/s and rises 0.06 per rad/s: 7 gives 5 * 0.06 =
  // 0.3. It reaches 1 near 18.67 and is held there, while 18.5 gives 0.99, still below full.
  const struct {
    float rate, blur;
  } cases[] = {{0.0f, 0.0f}, {2.0f, 0.0f}, {7.0f, 0.3f}, {12.0f, 0.6f}, {18.67f, 1.0f}, {25.3f, 1.0f}, {100.0f, 1.0f}};
  for (const auto& k : cases) EXPECT_NEAR(camera_turn_blur(k.rate), k.blur, 1e-3f) << k.rate;
  EXPECT_LT(camera_turn_blur(18.5f), 1.0f);
}

TEST_F(camera_controller_test, a_fast_turn_blurs_and_a_zero_frame_time_does_not) {
  camera_controller& c = camera_record();
  camera_mode_push(CAMERA_MODE_EXTERNAL);
  // Turned 0.7 rad since the last update: 7 rad/s over 0.1 s.
  camera_update(0.1f);
  camera_set_orientation(heading(0.7f));
  camera_update(0.1f);
  EXPECT_EQ(camera_blur_switches().motion_blur, 1);
  EXPECT_NEAR(render_motion_blur_amount(), 0.3f, 1e-3f);
  // Another 0.7 rad turn, but over no time: a rate cannot be formed by dividing by the frame time,
  // so the blur must switch off instead of becoming infinite.
  camera_set_orientation(heading(1.4f));
  camera_update(0.0f);
  EXPECT_EQ(camera_blur_switches().motion_blur, 0);
  EXPECT_FLOAT_EQ(render_motion_blur_amount(), 0.0f);
  EXPECT_TRUE(std::isfinite(c.position.x));
}

TEST_F(camera_controller_test, turret_and_empty_mode_seven_take_the_desired_transform_even_when_easing) {
  camera_controller& c = camera_record();
  const struct {
    int mode;
    bool eased;
  } cases[] = {{CAMERA_MODE_EXTERNAL, true}, {7, false}, {CAMERA_MODE_TURRET, false}};
  for (const auto& k : cases) {
    // Each case starts from a cleared record. The reference stays good because clearing resets the
    // same object, but the fields must be set after it.
    camera_record_clear();
    c.mode = k.mode;
    c.flags = CAMERA_FLAG_EASE;
    c.desired_position = {10, 0, 0};
    c.desired_orientation = heading(1.0f);
    // Modes 5 and 7 have no update; the turret mode's leaves the desired values when no turret
    // is operated.
    camera_update(0.05f);
    if (k.eased) {
      // The eased camera covers half of the 10 m in this 0.05 s frame; the other two modes arrive
      // at once despite the same flag.
      EXPECT_NEAR(c.position.x, 5.0f, 1e-4f) << k.mode;
    } else {
      EXPECT_NEAR(c.position.x, 10.0f, 1e-4f) << k.mode;
      EXPECT_TRUE(matrix33_nearly_equal(c.orientation, heading(1.0f), 1e-4f)) << k.mode;
    }
  }
}

TEST_F(camera_controller_test, a_blend_without_restart_has_advanced_one_frame_and_ends_when_eased_to_one) {
  camera_controller& c = camera_record();
  camera_mode_push(CAMERA_MODE_EXTERNAL);
  c.frame_time = 0.1f;
  camera_set_position({0, 0, 0});
  // Without restart the blend begins with the current frame time already elapsed, so frame_time
  // has to be set before this call.
  camera_start_blend(0.4f, false);
  EXPECT_FLOAT_EQ(c.blend.elapsed, 0.1f);
  EXPECT_TRUE(camera_blend_running());
  c.desired_position = {8, 0, 0};
  // External: the update leaves the desired place at 8 m; the blend shows eased fractions.
  const float expected[] = {8.0f * 0.125f, 8.0f * 0.5f, 8.0f * 0.875f, 8.0f};
  // The first update shows 0.1 / 0.4 = 0.25 of the blend, eased to 2 * 0.25 * 0.25 = 0.125, or 1 m
  // of 8. The fourth reaches the end, and the blend flag drops in that same update.
  for (int frame = 0; frame < 4; ++frame) {
    c.desired_position = {8, 0, 0};
    camera_update(0.1f);
    EXPECT_NEAR(c.position.x, expected[frame], 1e-4f) << frame;
    EXPECT_EQ((c.flags & CAMERA_FLAG_BLEND) != 0, frame < 3) << frame;
  }
  EXPECT_FALSE(camera_blend_running());
  EXPECT_EQ(c.blend.kind, -1);
  // With the blend over and no ease flag set, the camera takes a new desired place in a single
  // update.
  c.desired_position = {9, 0, 0};
  camera_update(0.1f);
  EXPECT_FLOAT_EQ(c.position.x, 9.0f);
}

TEST_F(camera_controller_test, publish_hands_the_transform_to_the_renderer_world_and_frustum) {
  camera_controller& c = camera_record();
  camera_mode_push(CAMERA_MODE_EXTERNAL);
  camera_set_transform({1, 2, 3}, heading(0.5f));
  c.fov = c.desired_fov = 50.0f;
  camera_update(1.0f / 30.0f);
  (void)camera_frustum();
  EXPECT_TRUE(c.frustum_valid);
  camera_publish();
  // The frustum is kept once asked for; publishing drops it, so the next request cannot get one
  // built from an older transform.
  EXPECT_FALSE(c.frustum_valid);
  EXPECT_TRUE(vector_near(c.published_position, vector3{1, 2, 3}));
  EXPECT_TRUE(vector_near(game_camera().position, vector3{1, 2, 3}));
  EXPECT_TRUE(matrix33_nearly_equal(game_camera().orientation, heading(0.5f), 1e-5f));
  EXPECT_FLOAT_EQ(game_camera().field_of_view, 50.0f);
  EXPECT_FLOAT_EQ(game_camera().near_distance, 0.1f);
  EXPECT_FLOAT_EQ(game_camera().far_distance, 475.0f);
  EXPECT_FLOAT_EQ(game_camera().second_far_distance, 320.0f) << "the render distance";
  EXPECT_TRUE(vector_near(camera_world_position(), vector3{1, 2, 3}));
  EXPECT_FLOAT_EQ(camera_dof_params().focal[0], -1.0f);
  EXPECT_FLOAT_EQ(camera_dof_params().focal[3], 1001.0f);
}

// With the drawn view held at the demo pose (picture tests of scripted scenes), the renderer's
// record takes the pose and everything else keeps the camera's own transform.
TEST_F(camera_controller_test, a_held_drawn_view_reaches_the_renderer_alone) {
  vector3 position;
  matrix33 orientation;
  float fov = 0.0f;
  // Cleared first so that a value inherited from the environment cannot hold the view. The
  // variable is read on each call, as the two opposite answers show.
  unsetenv("ZVK_DEMO_VIEW");
  EXPECT_FALSE(game_camera_demo_view(&position, &orientation, &fov)) << "not held without the variable";
  setenv("ZVK_DEMO_VIEW", "1", 1);
  ASSERT_TRUE(game_camera_demo_view(&position, &orientation, &fov));
  // If the demo pose were at the camera's own place, the checks below could not tell which of the
  // two was used.
  ASSERT_FALSE(vector_near(position, vector3{1, 2, 3}));
  camera_controller& c = camera_record();
  camera_mode_push(CAMERA_MODE_EXTERNAL);
  camera_set_transform({1, 2, 3}, heading(0.5f));
  c.fov = c.desired_fov = 50.0f;
  camera_update(1.0f / 30.0f);
  camera_publish();
  // The pose was copied during the publish, so the variable can go before the checks. The fixture
  // does not reset the environment, and later tests need their own view drawn.
  unsetenv("ZVK_DEMO_VIEW");
  EXPECT_TRUE(vector_near(game_camera().position, position));
  EXPECT_TRUE(vector_near(game_camera().base_position, position));
  EXPECT_TRUE(matrix33_nearly_equal(game_camera().orientation, orientation, 1e-5f));
  EXPECT_FLOAT_EQ(game_camera().field_of_view, fov);
  EXPECT_TRUE(vector_near(c.published_position, vector3{1, 2, 3})) << "aim and sound keep the camera's own";
  EXPECT_TRUE(vector_near(camera_world_position(), vector3{1, 2, 3})) << "streaming keeps the camera's own";
}

TEST_F(camera_controller_test, flat_forward_drops_the_height_and_falls_back_when_vertical) {
  camera_set_orientation(matrix33_make_euler(0.5f, 0.0f, 0.0f));
  const vector3 f = camera_flat_forward();
  // Pitched by 0.5 rad, the forward has a z of only cos 0.5, about 0.88; getting 1 shows that the
  // flattened vector is scaled back to unit length.
  EXPECT_NEAR(f.z, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(f.y, 0.0f);
  matrix33 down;
  // Straight down leaves nothing once the height is dropped, and a zero vector has no direction to
  // normalise, so the fixed x axis is returned.
  down.forward = {0, -1, 0};
  camera_record().orientation = down;
  EXPECT_TRUE(vector_near(camera_flat_forward(), vector3{1, 0, 0}));
}

}  // namespace
