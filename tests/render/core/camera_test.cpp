// The camera on the null device: projections, making a camera current, projecting points and
// boxes to the screen, and the hand-off copy.
#include "render/core/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/core/frustum.h"
#include "render/core/rl_state_manager.h"
#include "tests/render/render_fixture.h"

namespace {

using render_test::renderer_fixture;

// Every test starts with a new camera and a 1280 by 720 screen, which fixes the aspect at 16:9 and
// the screen centre at (640, 360). The fixture owns the camera's reference; the state manager is
// only borrowed from the thread context.
struct camera_test : renderer_fixture {
  rl_camera* camera = nullptr;
  rl_state_manager* state = nullptr;

  // The base fixture goes first because the state manager is then read from the thread context.
  void SetUp() override {
    renderer_fixture::SetUp();
    state = rl_context_state_manager();
    rl_state_set_screen_size(1280, 720);
    camera = rl_camera_new();
    ASSERT_NE(camera, nullptr);
  }
  // The camera stops being the current one before its reference is given up, so no pointer to a
  // released camera stays behind. The base fixture goes last, while the renderer is no longer
  // needed by the camera.
  void TearDown() override {
    rl_camera_make_current(nullptr);
    camera->release();
    renderer_fixture::TearDown();
  }
  // Both far distances get the same value, so a test that needs them to differ must change the
  // second one afterwards. The up vector is fixed at +y, so the forward vector must not be
  // parallel to it.
  void look(const vector3& position, const vector3& forward, float near_distance, float far_distance) {
    matrix33 o;
    matrix33_from_forward_up(o, forward, {0, 1, 0});
    camera->set_orientation(o);
    camera->set_position(position);
    camera->near_distance = near_distance;
    camera->far_distance = camera->second_far_distance = far_distance;
    ASSERT_TRUE(rl_camera_set(camera));
  }
};

TEST_F(camera_test, default_perspective_and_orthographic_projections) {
  ASSERT_FLOAT_EQ(device->data().aspect, 16.0f / 9.0f);
  ASSERT_TRUE(rl_camera_set(camera));
  const matrix44& p = camera->projection;
  // 1 / tan(45 / 2 degrees) = 2.4142, the vertical scale of the default 45 degree field of view.
  // The horizontal scale is that divided by the aspect.
  EXPECT_NEAR(p.m[1][1], 2.4142f, 1e-3f);
  EXPECT_NEAR(p.m[0][0], p.m[1][1] / (16.0f / 9.0f), 1e-4f);
  // With near 0.01 and far 10, this term and the one in row 3 map the near plane to depth 0 and
  // the far plane to 1 after the division by w, which is the view z.
  EXPECT_FLOAT_EQ(p.m[2][2], 10.0f / (10.0f - 0.01f));
  EXPECT_EQ(p.m[2][3], 1.0f);
  EXPECT_FLOAT_EQ(p.m[3][2], -0.01f * 10.0f / (10.0f - 0.01f));
  EXPECT_EQ(p.m[3][3], 0.0f);
  float vertical, horizontal;
  rl_camera_get_fov(camera, &vertical, &horizontal);
  EXPECT_EQ(vertical, 45.0f);
  // The tangents scale with the aspect, not the angles: 2 * atan(tan(22.5 degrees) * 16 / 9) =
  // 72.73, where 45 * 16 / 9 would give 80.
  EXPECT_NEAR(horizontal, 72.73f, 0.01f);

  camera->orthographic = 1;
  // In orthographic mode this field is half the visible height in world units and not an angle. It
  // gives the y scale 1 / 5 = 0.2, and the depth scale is 1 / (11 - 1) = 0.1.
  camera->field_of_view = 5.0f;
  camera->near_distance = 1.0f;
  camera->far_distance = 11.0f;
  ASSERT_TRUE(rl_camera_set(camera));
  const float a = 16.0f / 9.0f;
  const float expected[4][4] = {{1 / (a * 5), 0, 0, 0}, {0, 0.2f, 0, 0}, {0, 0, 0.1f, 0}, {0, 0, -0.1f, 1}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(camera->projection.m[r][c], expected[r][c], 1e-6f) << r << "," << c;
  }
  rl_camera_get_fov(camera, &vertical, &horizontal);
  // The half width, 16 / 9 * 5 = 8.89, comes back in place of an angle.
  EXPECT_FLOAT_EQ(horizontal, a * 5);
  EXPECT_TRUE(camera->frustum.planes[0].normal.x < 0 && camera->frustum.planes[0].d == -a * 5);
}

// The view is relative to the render origin; the state manager gets the matrices, registers 0-3
// the view-projection and register 4 the camera vector.
TEST_F(camera_test, set_hands_the_matrices_to_the_state_manager_and_uploads_them) {
  state->render_origin = {100, 0, 0};
  gfx->clear_log();
  look({103, 2, 0}, {0, 0, 1}, 1, 100);
  EXPECT_EQ(rl_camera_current(), camera);
  // World x 103 less the render origin's 100 is 3, and the view translation is its negative.
  EXPECT_FLOAT_EQ(camera->view.m[3][0], -3.0f);
  EXPECT_FLOAT_EQ(camera->view.m[3][1], -2.0f);
  EXPECT_EQ(state->view.m[3][0], camera->view.m[3][0]);
  EXPECT_EQ(state->projection.m[1][1], camera->projection.m[1][1]);
  EXPECT_TRUE(state->flags & RL_STATE_DIRTY);
  std::vector<std::string> uploads = log(gfx_op::set_vs_float_constants);
  ASSERT_EQ(uploads.size(), 2u);
  // Register 4 is sent before the matrix and holds the camera position relative to the render
  // origin: (103 - 100, 2, 0).
  EXPECT_EQ(uploads[0], "set_vs_float_constants 4 1 3 2 0 0");
  // A search limited to position 0 acts as a prefix test: start register and count are checked,
  // the sixteen values are not.
  EXPECT_EQ(uploads[1].rfind("set_vs_float_constants 0 4 ", 0), 0u) << uploads[1];
  // Frustums are world planes through the camera position.
  EXPECT_NEAR(camera->frustum.planes[VIEW_FRUSTUM_SLOT_FAR].d, -100.0f, 1e-4f);
  // The origin stays at world x 103; the render origin is not subtracted from it as it is from the
  // view.
  EXPECT_TRUE(vector3_nearly_equal(camera->far_frustum.origin, {103, 2, 0}, 0));
}

// The frustums are rebuilt only when something they depend on changed.
TEST_F(camera_test, frustums_are_rebuilt_when_the_camera_changed) {
  look({0, 0, 0}, {0, 0, 1}, 1, 100);
  struct change_case {
    const char* what;
    void (*change)(rl_camera* camera);
    bool rebuilt;
  };
  // The cases run on one camera and their changes add up, so the second far distance of 500 is
  // still set for the check after the loop. The render origin causes no rebuild because the planes
  // are kept in world space.
  const change_case cases[] = {
      {"nothing", [](rl_camera*) {}, false},
      {"the render origin only",
       [](rl_camera*) {
         rl_context_state_manager()->render_origin = {5, 5, 5};
       },
       false},
      {"position",
       [](rl_camera* c) {
         c->set_position({0, 1, 0});
       },
       true},
      {"second far", [](rl_camera* c) { c->second_far_distance = 500; }, true},
      {"field of view", [](rl_camera* c) { c->field_of_view = 30; }, true},
  };
  for (const change_case& c : cases) {
    // Cleared by hand, so a flag found set afterwards can only come from this round. The two flags
    // go together: changing the second far distance alone marks both frustums.
    camera->frustum.changed = camera->far_frustum.changed = false;
    c.change(camera);
    ASSERT_TRUE(rl_camera_set(camera));
    EXPECT_EQ(camera->frustum.changed, c.rebuilt) << c.what;
    EXPECT_EQ(camera->far_frustum.changed, c.rebuilt) << c.what;
  }
  EXPECT_NEAR(camera->far_frustum.planes[VIEW_FRUSTUM_SLOT_FAR].d, -500.0f, 1e-3f);
}

TEST_F(camera_test, points_project_through_the_viewport_and_the_camera_plane_is_behind) {
  look({0, 0, 0}, {0, 0, 1}, 1, 10);
  float x, y, depth;
  ASSERT_TRUE(rl_project_to_screen({0, 0, 5}, false, &x, &y, &depth));
  EXPECT_NEAR(x, 640, 1e-3f);
  EXPECT_NEAR(y, 360, 1e-3f);
  // The depth follows far / (far - near) * (z - near) / z, here 1.1111 * 0.8 = 0.889.
  EXPECT_NEAR(depth, (10.0f / 9.0f) * (5 - 1) / 5, 1e-5f);
  // Clip z is exactly 0 on the near plane: never projected, even off-screen allowed.
  EXPECT_FALSE(rl_project_to_screen({0, 0, 1}, true, &x, &y, &depth));
  EXPECT_FALSE(rl_project_to_screen({0, 0, -3}, true, &x, &y, &depth));
  // This point lies in front of the camera but far to the left of the screen. The second argument
  // decides whether that is a failure or yields a negative x.
  EXPECT_FALSE(rl_project_to_screen({-50, 0, 5}, false, &x, &y, &depth));
  ASSERT_TRUE(rl_project_to_screen({-50, 0, 5}, true, &x, &y, &depth));
  EXPECT_LT(x, 0.0f);
  // A null output pointer makes the call fail, even for a point that projects.
  EXPECT_FALSE(rl_project_to_screen({0, 0, 5}, false, nullptr, &y, &depth));
}

// The render origin follows the camera's zone; re-origining must not move anything on screen.
TEST_F(camera_test, moving_the_render_origin_leaves_projected_points_where_they_were) {
  const vector3 points[] = {{2000, 10, 505}, {2003, 8, 530}, {1990, 12, 600}};
  const vector3 origins[] = {{2000, 0, 500}, {1980, 5, 520}, {2044, -30, 411}};
  float first[3][3];
  // Camera and points stay fixed in the world while the origin moves, so subtracting it from both
  // must cancel out.
  for (int o = 0; o < 3; ++o) {
    state->render_origin = origins[o];
    look({2000, 10, 500}, {0.1f, 0, 1}, 0.5f, 1000);
    for (int i = 0; i < 3; ++i) {
      float p[3];
      ASSERT_TRUE(rl_project_to_screen(points[i], true, &p[0], &p[1], &p[2]));
      for (int k = 0; k < 3; ++k) {
        // The first origin fills the reference, so the comparison has meaning from the second
        // origin on. The tolerances, a hundredth of a pixel and 1e-5 of depth, leave room for
        // float rounding.
        if (o == 0) first[i][k] = p[k];
        EXPECT_NEAR(p[k], first[i][k], k < 2 ? 0.01f : 1e-5f) << "origin " << o << " point " << i;
      }
    }
  }
}

TEST_F(camera_test, boxes_give_their_outline_the_whole_clip_rectangle_or_fail) {
  look({0, 0, 0}, {0, 0, 1}, 1, 100);
  const float clip[4] = {0, 0, 1280, 720};
  float x, y, w, h;

  // In front: the rectangle of the projected outline.
  EXPECT_EQ(rl_project_box_to_screen({-1, -1, 9}, {1, 1, 11}, clip, state->viewport, &x, &y, &w, &h), 1);
  float cx, cy, depth;
  // The near face at z = 9 projects larger than the one at z = 11, so it sets the outline. Screen
  // y runs downward, so the corner with y = +1 is the top left one, and the box's symmetry puts
  // the right edge at 1280 - cx.
  ASSERT_TRUE(rl_project_to_screen({-1, 1, 9}, true, &cx, &cy, &depth));
  EXPECT_NEAR(x, cx, 1e-3f);
  EXPECT_NEAR(y, cy, 1e-3f);
  EXPECT_NEAR(x + w, 1280 - cx, 1e-3f);

  // Around the camera: the whole clip rectangle, result 0, and the classification tells it apart.
  const float small_clip[4] = {10, 20, 110, 220};
  // The clip is given as left, top, right, bottom but the result as position and size: 110 - 10 =
  // 100 wide and 220 - 20 = 200 high.
  EXPECT_EQ(rl_project_box_to_screen({-1, -1, -1}, {1, 1, 1}, small_clip, state->viewport, &x, &y, &w, &h), 0);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 200);
  EXPECT_EQ(rl_project_box_classify({-1, -1, -1}, {1, 1, 1}, small_clip, state->viewport, &x, &y, &w, &h),
            RL_BOX_WHOLE_CLIP);

  // Crossing the near plane on the right: the clipped outline, right of the centre.
  EXPECT_EQ(rl_project_box_classify({0.5f, -1, -5}, {2, 1, 5}, clip, state->viewport, &x, &y, &w, &h),
            RL_BOX_RECTANGLE);
  // The box spans x from 0.5 to 2, so whatever is left beyond the near plane stays right of the
  // centre at 640.
  EXPECT_GT(x, 640);
  EXPECT_GT(w, 0);

  // Wholly behind the camera: nothing to outline, a failure (0 again, told apart by the classifier).
  x = -7;
  // The marker -7 must survive both calls: a failure leaves x unwritten.
  EXPECT_EQ(rl_project_box_to_screen({-1, -1, -9}, {1, 1, -5}, clip, state->viewport, &x, &y, &w, &h), 0);
  EXPECT_EQ(rl_project_box_classify({-1, -1, -9}, {1, 1, -5}, clip, state->viewport, &x, &y, &w, &h), RL_BOX_FAILED);
  EXPECT_EQ(x, -7);
}

TEST_F(camera_test, scissor_rectangles_of_boxes_stay_within_the_scissor) {
  look({0, 0, 0}, {0, 0, 1}, 1, 100);
  state->scissor = {100, 50, 1000, 600};
  struct scissor_case {
    const char* what;
    vector3 min, max;
    int32_t rect[4];
  };
  const scissor_case cases[] = {
      {"around the camera", {-1, -1, -1}, {1, 1, 1}, {100, 50, 1000, 600}},
      {"behind the camera", {-1, -1, -9}, {1, 1, -5}, {100, 50, 1000, 600}},
      {"left of the scissor", {-30, -1, 9}, {-25, 1, 11}, {100, 0, 100, 0}},
  };
  // All three cases succeed. A box behind the camera gets the whole scissor here, although the
  // screen projection fails for it. A box off to the left collapses to 100 in both x values, the
  // scissor's left edge. A 0 in rect[1] marks a row whose y values are not compared.
  for (const scissor_case& c : cases) {
    int32_t out[4];
    ASSERT_TRUE(rl_project_box_to_scissor(c.min, c.max, out));
    EXPECT_EQ(out[0], c.rect[0]) << c.what;
    EXPECT_EQ(out[2], c.rect[2]) << c.what;
    if (c.rect[1] != 0) {
      EXPECT_EQ(out[1], c.rect[1]) << c.what;
      EXPECT_EQ(out[3], c.rect[3]) << c.what;
    }
  }
}

TEST_F(camera_test, the_hand_off_fills_a_fresh_camera_for_the_render_thread) {
  int32_t live = rl_camera_live_count();
  look({5, 6, 7}, {1, 0, 0}, 0.5f, 400);
  // Set after the camera was made current, so its matrices still come from the 45 degree default.
  // The copy must take over both the matrices as they stand and the newer field values.
  camera->second_far_distance = 900;
  camera->field_of_view = 60;
  camera->settings.value_a = 0.75f;
  camera->settings.tail[2] = 3;
  rl_camera_set_main(camera);
  rl_camera_handoff_copy();
  rl_camera* copy = rl_camera_render();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, camera);
  EXPECT_EQ(rl_camera_live_count(), live + 1);
  EXPECT_TRUE(vector3_nearly_equal(copy->transform.position, {5, 6, 7}, 0));
  EXPECT_EQ(copy->view.m[3][2], camera->view.m[3][2]);
  EXPECT_EQ(copy->projection.m[0][0], camera->projection.m[0][0]);
  EXPECT_EQ(copy->frustum.planes[3].d, camera->frustum.planes[3].d);
  EXPECT_EQ(copy->far_distance, 400);
  EXPECT_EQ(copy->second_far_distance, 900);
  EXPECT_EQ(copy->field_of_view, 60);
  EXPECT_EQ(copy->settings.value_a, 0.75f);
  EXPECT_EQ(copy->settings.tail[2], 3);
  // A second hand-off makes another copy, so the live count stays at one extra only if the first
  // is released.
  rl_camera_handoff_copy();
  EXPECT_NE(rl_camera_render(), nullptr);
  EXPECT_EQ(rl_camera_live_count(), live + 1) << "the previous copy is released";
  // With no main camera the hand-off drops the old copy and leaves null, which brings the count
  // back to its starting value.
  rl_camera_set_main(nullptr);
  rl_camera_handoff_copy();
  EXPECT_EQ(rl_camera_render(), nullptr);
  EXPECT_EQ(rl_camera_live_count(), live);
}

}  // namespace
