// Shadow-map fitting on the null device: the slice ranges and fade table, the up hint, the
// stabilisation grid, the receiver matrix against the caster matrix, the drop shadow of a camera
// looking straight down, and the caster volumes as plane sets.
#include "render/shadows/shadow_fit.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "render/core/camera.h"
#include "render/core/frustum_tests.h"
#include "render/core/rl_state_manager.h"
#include "render/resources/light.h"
#include "render/shadows/shadow_render.h"
#include "render/shadows/shadow_system.h"
#include "tests/render/render_fixture.h"

namespace {

using render_test::renderer_fixture;

struct shadow_fit_test : renderer_fixture {
  rl_camera* camera = nullptr;
  rl_light sun;

  void SetUp() override {
    renderer_fixture::SetUp();
    rl_state_set_screen_size(1280, 720);
    camera = rl_camera_new();
    ASSERT_NE(camera, nullptr);
    sun.light_type = RL_LIGHT_DIRECTIONAL;
    set_sun({0.3f, -0.8f, 0.5f});
    look({10.0f, 5.0f, -20.0f}, {0.0f, -0.2f, 1.0f}, 1.0f, 300.0f);
  }
  void TearDown() override {
    rl_shadow_system::m_shadow_map_uniform_stabilize = false;
    rl_camera_make_current(nullptr);
    camera->release();
    renderer_fixture::TearDown();
  }
  void set_sun(vector3 travel) {
    vector3_normalize(travel);
    sun.direction[0] = travel.x;
    sun.direction[1] = travel.y;
    sun.direction[2] = travel.z;
  }
  void look(const vector3& position, const vector3& forward, float near_distance, float far_distance) {
    matrix33 o;
    matrix33_from_forward_up(o, vector3_normalized(forward), {0, 1, 0});
    camera->set_orientation(o);
    camera->set_position(position);
    camera->near_distance = near_distance;
    camera->far_distance = camera->second_far_distance = far_distance;
    ASSERT_TRUE(rl_camera_set(camera));
  }
};

TEST_F(shadow_fit_test, split_ranges_with_near_one_and_the_fade_table) {
  const struct {
    int split;
    float near_distance, far_distance;
  } ranges[] = {{0, 0.0f, 8.25f}, {1, 6.75f, 26.706f}, {2, 23.214f, 60.0f}, {4, 60.0f, 240.0f}};
  for (const auto& r : ranges) {
    float n = -1, f = -1;
    shadow_split_range(r.split, &n, &f);
    EXPECT_NEAR(n, r.near_distance, 1e-4f) << "split " << r.split;
    EXPECT_NEAR(f, r.far_distance, 1e-4f) << "split " << r.split;
  }
  // The fit raises cascade 0 to the near clip (1.0); cascade 1 still starts at 6.75.
  const struct {
    int split;
    float near_distance, far_distance;
  } fitted[] = {{0, 1.0f, 8.25f}, {1, 6.75f, 26.706f}, {2, 23.214f, 60.0f}, {4, 60.0f, 240.0f}};
  for (const auto& r : fitted) {
    float n = -1, f = -1;
    shadow_fit_range(r.split, camera, &n, &f);
    EXPECT_NEAR(n, r.near_distance, 1e-4f) << "split " << r.split;
    EXPECT_NEAR(f, r.far_distance, 1e-4f) << "split " << r.split;
  }
  matrix44 caster;
  rl_shadow_params params;
  bbox box;
  ASSERT_TRUE(shadow_split_fit(caster, params, camera, &sun, {}, 0, 0, &box));
  EXPECT_EQ(params.shadow_switch, 1);
  EXPECT_EQ(params.screen_mask_switch, 0);
  EXPECT_EQ(params.split, 60.0f);
  EXPECT_EQ(params.scale, 0.8f);
  EXPECT_EQ(params.fitted, 1);

  // Near, far, near fade, far fade (a camera far clip of 300, beyond 240).
  const struct {
    int split;
    float near_distance, far_distance, near_fade, far_fade;
  } fades[] = {{0, 0.0f, 6.75f, FLT_MIN, 1.5f},
               {1, 6.75f, 23.214f, 1.5f, 3.492f},
               {2, 23.214f, 56.496f, 3.492f, 7.008f},
               {4, 56.496f, 240.0f, 7.008f, 6.0f}};
  for (const auto& r : fades) {
    float out[4];
    shadow_fade_range(r.split, camera, out);
    EXPECT_NEAR(out[0], r.near_distance, 1e-3f) << "split " << r.split;
    EXPECT_NEAR(out[1], r.far_distance, 1e-3f) << "split " << r.split;
    EXPECT_NEAR(1.0f / out[2], r.near_fade, 1e-3f) << "split " << r.split;
    EXPECT_NEAR(1.0f / out[3], r.far_fade, 1e-3f) << "split " << r.split;
  }
  // With a far clip of 240 the far map does not fade out.
  camera->far_distance = 240.0f;
  float far_map[4];
  shadow_fade_range(4, camera, far_map);
  EXPECT_EQ(far_map[3], 1.0f / FLT_MIN);
}

TEST_F(shadow_fit_test, the_up_hint_turns_to_z_only_for_a_direction_along_y) {
  const struct {
    float y;
    vector3 want;
  } cases[] = {{1.0f, {0, 0, 1}}, {-1.0f, {0, 0, 1}}, {0.9995f, {0, 0, 1}}, {0.998f, {0, 1, 0}}, {0.0f, {0, 1, 0}}};
  for (const auto& c : cases) {
    const float side = std::sqrt(1.0f - c.y * c.y);
    vector3 up;
    shadow_up_hint({side, c.y, 0.0f}, up);
    EXPECT_EQ(up.x, c.want.x) << c.y;
    EXPECT_EQ(up.y, c.want.y) << c.y;
    EXPECT_EQ(up.z, c.want.z) << c.y;
  }
}

TEST_F(shadow_fit_test, the_fit_holds_its_slice_and_stabilisation_puts_the_origin_on_the_grid) {
  const vector3 origin{4.0f, 0.0f, -8.0f};
  for (int split : {0, 1, 2, 4}) {
    matrix44 caster;
    rl_shadow_params params;
    bbox box;
    rl_shadow_system::m_shadow_map_uniform_stabilize = false;
    ASSERT_TRUE(shadow_split_fit(caster, params, camera, &sun, origin, split == 4 ? 3 : split, split, &box));
    // Every corner of the slice lands inside the clip box: x, y in -1..1, depth in 0..1.
    float n = 0, f = 0;
    shadow_split_range(split, &n, &f);
    const vector3 p = camera->transform.position + camera->transform.orientation.forward * ((n + f) * 0.5f);
    vector4 clip;
    vector4_transform(clip, {p.x - origin.x, p.y - origin.y, p.z - origin.z, 1.0f}, caster);
    EXPECT_LE(std::fabs(clip.x), 1.0f) << split;
    EXPECT_LE(std::fabs(clip.y), 1.0f) << split;
    EXPECT_GT(clip.z, 0.0f) << split;
    EXPECT_LT(clip.z, 1.0f) << split;
    // The receiver matrix is the caster matrix after a step of 0.06 toward the light and the
    // texture bias.
    vector4 texel;
    const vector3 toward{-sun.direction[0], -sun.direction[1], -sun.direction[2]};
    const vector3 q = p - origin;
    vector4_transform(texel, {q.x, q.y, q.z, 1.0f}, params.matrix);
    vector4 moved;
    const vector3 r = q + toward * 0.06f;
    vector4_transform(moved, {r.x, r.y, r.z, 1.0f}, caster);
    EXPECT_NEAR(texel.x, moved.x * 0.5f + 0.5f, 1e-5f) << split;
    EXPECT_NEAR(texel.y, moved.y * -0.5f + 0.5f, 1e-5f) << split;
    EXPECT_NEAR(texel.z, moved.z, 1e-5f) << split;

    rl_shadow_system::m_shadow_map_uniform_stabilize = true;
    ASSERT_TRUE(shadow_split_fit(caster, params, camera, &sun, origin, 0, split, nullptr));
    vector4 o;
    vector4_transform(o, {0, 0, 0, 1}, caster);
    EXPECT_NEAR(o.x * 480.0f, std::round(o.x * 480.0f), 2e-3f) << split;
    EXPECT_NEAR(o.y * 480.0f, std::round(o.y * 480.0f), 2e-3f) << split;
  }
}

TEST_F(shadow_fit_test, a_camera_looking_straight_down_gives_a_finite_drop_shadow_fit) {
  look({3.0f, 20.0f, 4.0f}, {0.0f, -1.0f, 0.0f}, 0.5f, 300.0f);
  ASSERT_EQ(camera->transform.orientation.forward.x, 0.0f);
  ASSERT_EQ(camera->transform.orientation.forward.z, 0.0f);
  const vector3 light = camera->transform.position + vector3{0.225f, 1.5f, 0.225f};
  matrix44 caster;
  rl_shadow_params params;
  bbox box;
  ASSERT_TRUE(drop_shadow_fit({}, caster, params, camera, light, &box));
  for (const auto& row : caster.m)
    for (float v : row) EXPECT_TRUE(std::isfinite(v));
  for (const auto& row : params.matrix.m)
    for (float v : row) EXPECT_TRUE(std::isfinite(v));
  // The box is 20 units across, 5 units from the light along the flattened camera up.
  EXPECT_NEAR(box.max.x - box.min.x, 20.0f, 1e-4f);
  const vector3 centre = (box.min + box.max) * 0.5f;
  vector3 up = camera->transform.orientation.up;
  up.y = 0.0f;
  vector3_normalize(up);
  EXPECT_NEAR(vector3_length(centre - (light + up * 5.0f)), 0.0f, 1e-4f);
  // Its culling box: six outward planes through the box's faces, changed flag clear.
  view_frustum volume;
  drop_shadow_caster_volume(volume, camera, light);
  EXPECT_EQ(volume.plane_count, 6);
  EXPECT_FALSE(volume.changed);
  EXPECT_TRUE(view_frustum_contains_point(centre, volume));
  EXPECT_FALSE(view_frustum_contains_point(centre + vector3{0.0f, 10.5f, 0.0f}, volume));
}

TEST_F(shadow_fit_test, a_slice_caster_volume_keeps_casters_toward_the_light_and_drops_those_away) {
  set_sun({0.0f, -1.0f, 0.0f});
  look({0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.5f, 300.0f);
  view_frustum volume;
  shadow_split_caster_volume(volume, camera, &sun, 1);
  ASSERT_GT(volume.plane_count, 0);
  ASSERT_LE(volume.plane_count, VIEW_FRUSTUM_MAX_PLANES);
  EXPECT_FALSE(volume.changed);
  // Above the slice (toward the sun) a caster can shade it; below the ground or beyond the slice
  // it cannot.
  EXPECT_TRUE(view_frustum_contains_point({0.0f, 40.0f, 15.0f}, volume));
  EXPECT_FALSE(view_frustum_contains_point({0.0f, -40.0f, 15.0f}, volume));
  EXPECT_FALSE(view_frustum_contains_point({0.0f, 2.0f, 100.0f}, volume));
  // A point light's direction runs from the camera to its position.
  rl_light lamp;
  lamp.light_type = RL_LIGHT_POINT;
  lamp.set_position({0.0f, 10.0f, 0.0f});
  const vector3 toward = shadow_toward_light(&lamp, camera->transform.position);
  EXPECT_NEAR(toward.y, 1.0f, 1e-6f);
}

TEST_F(shadow_fit_test, projector_parameters_of_a_1024_map_and_a_camera_from_0_5_to_2000) {
  look({0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.5f, 2000.0f);
  rl_shadow_params params;
  params.strength = 0.4f;
  rl_projector_values v;
  rl_clb_projector_values(v, camera, {}, 1024, 1024, params, 4);
  const float near_far[4] = {2.0f, 1000.0f, 1999.5f, 0.0f};
  const float dimensions[4] = {1024.0f, 1024.0f, 0.0009765625f, 0.0009765625f};
  const float low[4] = {-0.0009765625f, -0.0009765625f, 0.0009765625f, -0.0009765625f};
  const float hi[4] = {-0.0009765625f, 0.0009765625f, 0.0009765625f, 0.0009765625f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v.near_far_depth[i], near_far[i]) << i;
    EXPECT_FLOAT_EQ(v.dimensions[i], dimensions[i]) << i;
    EXPECT_FLOAT_EQ(v.low_offsets[i], low[i]) << i;
    EXPECT_FLOAT_EQ(v.hi_offsets[i], hi[i]) << i;
  }
  EXPECT_EQ(v.percent[0], 0.4f);
  // The far map's fade: in from 56.496 over 7.008, out after 240 over 6; the terms stay finite.
  EXPECT_NEAR(v.fade[0], 1.0f / 7.008f, 1e-5f);
  EXPECT_NEAR(v.fade[1], 1.0f / 6.0f, 1e-5f);
  EXPECT_NEAR(v.fade[2], 56.496f / 7.008f, 1e-4f);
  EXPECT_NEAR(v.fade[3], 40.0f, 1e-4f);
  // Split type 0 has no near fade: its reciprocal is held finite.
  rl_clb_projector_values(v, camera, {}, 1024, 1024, params, 0);
  EXPECT_TRUE(std::isfinite(v.fade[0]) && std::isfinite(v.fade[2]));
  // The map matrix takes camera space to the receiver's: the camera position maps like the
  // render-origin-relative camera position under the receiver matrix.
  matrix44 m;
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) m.m[r][k] = v.matrix[r][k];
  vector4 a, b;
  vector4_transform(a, {0, 0, 0, 1}, m);
  vector4_transform(b, {0, 2, 0, 1}, params.matrix);
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
}

}  // namespace
