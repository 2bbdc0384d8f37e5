// The post chain's tables and pure rules: the diamond blur table, the Gaussian weight and kernels,
// the bloom level sizes, the blend kinds of the generic pass, the outline layer values, the
// ambient-occlusion random texels and the motion blur's matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/post/compositor.h"
#include "render/post/hdr_compositor.h"
#include "render/post/outline_compositor.h"
#include "render/post/post_effects.h"

namespace {

TEST(post_tables, the_diamond_table_for_1280_by_720) {
  rl_blur_table table;
  rl_blur_table_build_diamond(&table, 1280, 720);
  ASSERT_EQ(table.count, 13);
  const int taps[13][2] = {{-2, 0}, {-1, -1}, {-1, 0}, {-1, 1}, {0, -2}, {0, -1}, {0, 0},
                           {0, 1},  {0, 2},   {1, -1}, {1, 0},  {1, 1},  {2, 0}};
  float sum = 0.0f;
  for (int k = 0; k < 13; ++k) {
    const int i = taps[k][0], j = taps[k][1];
    EXPECT_FLOAT_EQ(table.entries[k][0], float(i) * float(1.0 / 1280.0)) << k;
    EXPECT_FLOAT_EQ(table.entries[k][1], float(j) * float(1.0 / 720.0)) << k;
    const int d = i * i + j * j;
    const float expected = d == 0 ? 0.18385795f : d == 1 ? 0.11151548f : d == 2 ? 0.06763756f : 0.02488247f;
    EXPECT_NEAR(table.entries[k][3], expected, 2e-8f) << k;
    sum += table.entries[k][3];
  }
  EXPECT_NEAR(sum, 1.0f, 1e-6f);
}

TEST(post_tables, the_gaussian_weight_is_the_one_dimensional_formula_for_y_0_and_kernels_sum_to_1) {
  for (float sigma : {0.75f, 2.0f, 3.0f}) {
    for (float x : {0.0f, 1.0f, 2.5f, -4.0f, 8.0f}) {
      const double expected = std::exp(-double(x) * x / (2.0 * sigma * sigma)) / std::sqrt(2.0 * M_PI * sigma * sigma);
      EXPECT_NEAR(rl_gaussian_weight(x, 0.0f, sigma), expected, 1e-6 * expected + 1e-9) << sigma << " " << x;
    }
    EXPECT_FLOAT_EQ(rl_gaussian_weight(3.0f, 4.0f, sigma), rl_gaussian_weight(5.0f, 0.0f, sigma));
  }
  rl_blur_kernel kernel;
  rl_blur_kernel_build(&kernel, 320, 180, 2.0f);
  float sum = 0.0f;
  for (int i = 0; i < RL_BLUR_KERNEL_ENTRIES; ++i) sum += kernel.entries[i][3];
  EXPECT_NEAR(sum, 1.0f, 1e-6f);
  // Nine taps mirrored about the centre; the rest repeat the last with no weight.
  EXPECT_EQ(kernel.entries[4][0], 0.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(kernel.entries[i][0], -kernel.entries[8 - i][0]);
    EXPECT_FLOAT_EQ(kernel.entries[i][3], kernel.entries[8 - i][3]);
  }
  // The outer pair (-8, -7) merges at a position between its taps, nearer the heavier -7.
  const float outer = kernel.entries[0][0] * 320.0f;
  EXPECT_GT(outer, -7.5f);
  EXPECT_LT(outer, -7.0f);
  for (int i = 9; i < RL_BLUR_KERNEL_ENTRIES; ++i) {
    EXPECT_EQ(kernel.entries[i][0], kernel.entries[8][0]);
    EXPECT_EQ(kernel.entries[i][3], 0.0f);
  }
}

TEST(post_tables, bloom_levels_of_a_1280_by_720_scene) {
  uint32_t sizes[RL_HDR_LEVELS][2];
  rl_hdr_level_sizes(1280, 720, sizes);
  const uint32_t expected[RL_HDR_LEVELS][2] = {{20, 12}, {40, 23}, {80, 45}, {160, 90}, {320, 180}};
  for (int k = 0; k < RL_HDR_LEVELS; ++k) {
    EXPECT_EQ(sizes[k][0], expected[k][0]) << k;
    EXPECT_EQ(sizes[k][1], expected[k][1]) << k;
  }
}

TEST(post_tables, the_blend_kinds_of_the_generic_pass) {
  const rl_state_word caller = 0xFFFFFFFFu;
  struct row {
    int32_t kind;
    bool depth_stencil;
    rl_state_word low_bits;  // bits 0..14 of the result
    uint32_t clear;
  };
  const row rows[] = {
      {0, false, 0x2020u & 0x7FFF & ~0x61C0u, 8},
      {1, false, 0x22, 0},
      {2, false, 0x21, 0},
      {3, false, 0x32, 0},
      {4, false, 0x2D, 0},
      {5, false, 0x3F, 0},
      {6, false, 0x2A, 0},
      {7, false, 0x420, 8},
      {9, false, 0x20, 8},
      {1, true, 0xE2, 6},
      {7, true, 0x420, 8},
      {0, true, 0xE0, 14},
  };
  for (const row& r : rows) {
    uint32_t clear = 99;
    const rl_state_word word = rl_compositor_draw_word(caller, r.kind, r.depth_stencil, &clear);
    EXPECT_EQ(word & 0x7FFFu, r.low_bits & 0x7FFFu) << r.kind << " " << r.depth_stencil;
    EXPECT_EQ(word & ~0x7FFFu, caller & ~0x7FFFu) << r.kind;
    EXPECT_EQ(clear, r.clear) << r.kind << " " << r.depth_stencil;
  }
  // Kind 5 keeps whatever blend bits the caller had.
  EXPECT_EQ(rl_compositor_draw_word(0x0D, 5, false, nullptr) & 0x1F, 0x0Du);
}

TEST(post_tables, outline_layer_values_in_both_modes) {
  for (int32_t layer = 0; layer < RL_OUTLINE_LAYERS; ++layer) {
    float v[4];
    uint32_t variant = 0;
    rl_outline_layer_value(layer, 1, v, &variant);
    EXPECT_FLOAT_EQ(v[0], 0.25f * float(layer + 1));
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(variant, 6u);
    rl_outline_layer_value(layer, 2, v, &variant);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_FLOAT_EQ(v[1], 0.25f * float(layer + 1));
    EXPECT_EQ(variant, 7u);
  }
}

TEST(post_tables, the_random_texture_follows_its_seed) {
  static int16_t a[RL_SSAO_RANDOM_SIZE * RL_SSAO_RANDOM_SIZE][4], b[RL_SSAO_RANDOM_SIZE * RL_SSAO_RANDOM_SIZE][4];
  rl_ssao_random_texels(7, a);
  rl_ssao_random_texels(7, b);
  EXPECT_EQ(memcmp(a, b, sizeof(a)), 0);
  rl_ssao_random_texels(8, b);
  EXPECT_NE(memcmp(a, b, sizeof(a)), 0);
  // Angles within one sixteenth of a turn: cos and sin both non-negative; the fourth is 0.
  for (const auto& t : a) {
    EXPECT_GE(t[0], 23170);  // cos(2 pi / 16) x 32768
    EXPECT_GE(t[1], 0);
    EXPECT_GE(t[2], 0);
    EXPECT_EQ(t[3], 0);
  }
}

TEST(post_tables, the_first_motion_blur_frame_measures_the_movement_from_the_origin) {
  rl_motion_blur record;
  rl_motion_blur_init(&record);  // no shader library: the handles stay -1
  rl_post_camera camera;
  camera.position = {3.0f, 0.0f, -2.0f};  // identity rotation and projection
  rl_post_target target;
  target.width = 64;
  target.height = 32;
  rl_motion_blur_render(&record, nullptr, camera, {}, {}, &target);
  EXPECT_FALSE(record.has_previous);  // nothing drawn without a compositor
  rl_compositor* post = rl_compositor::create();
  rl_motion_blur_render(&record, post, camera, {}, {}, &target);
  // Current clip space back to the previous: moved by the camera's position from the origin.
  EXPECT_FLOAT_EQ(record.curr_to_prev_value[0][3], 3.0f);
  EXPECT_FLOAT_EQ(record.curr_to_prev_value[2][3], -2.0f);
  EXPECT_FLOAT_EQ(record.curr_to_prev_value[0][0], 1.0f);
  EXPECT_EQ(record.previous_position.x, 3.0f);
  // A camera that stays put: the second frame maps every point onto itself.
  rl_motion_blur_render(&record, post, camera, {}, {}, &target);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(record.curr_to_prev_value[i][j], i == j ? 1.0f : 0.0f, 1e-6f);
  post->release();
}

TEST(post_tables, the_camera_based_blur_is_idle_only_while_the_view_projection_is_last_frames) {
  rl_compositor* post = rl_compositor::create();
  rl_post_target target;
  target.width = 64;
  target.height = 32;
  rl_post_camera drawn;
  drawn.position = {3.0f, 1.0f, -2.0f};
  struct idle_case {
    const char* what;
    void (*change)(rl_post_camera&);
    bool idle;
  };
  const idle_case cases[] = {
      {"the camera as drawn", [](rl_post_camera&) {}, true},
      {"moved a millimetre", [](rl_post_camera& c) { c.position.x += 0.001f; }, false},
      {"turned",
       [](rl_post_camera& c) {
         c.rotation.forward = {0.6f, 0.0f, 0.8f};
       },
       false},
      {"zoomed", [](rl_post_camera& c) { c.projection.m[0][0] = 2.0f; }, false},
      {"the radial blur", [](rl_post_camera& c) { c.motion_camera_based = false; }, false},
      {"the blur's strength changed", [](rl_post_camera& c) { c.blur_scale = 3.0f; }, true},
  };
  rl_motion_blur record;
  rl_motion_blur_init(&record);
  EXPECT_FALSE(rl_motion_blur_idle(&record, drawn)) << "the first frame measures the movement from the origin";
  EXPECT_FALSE(rl_motion_blur_idle(nullptr, drawn));
  rl_motion_blur_render(&record, post, drawn, {}, {}, &target);
  for (const idle_case& c : cases) {
    rl_post_camera camera = drawn;
    c.change(camera);
    EXPECT_EQ(rl_motion_blur_idle(&record, camera), c.idle) << c.what;
  }
  // After a frame drawn with the moved camera, that camera is the still one.
  rl_post_camera moved = drawn;
  moved.position.x += 0.5f;
  rl_motion_blur_render(&record, post, moved, {}, {}, &target);
  EXPECT_TRUE(rl_motion_blur_idle(&record, moved));
  EXPECT_FALSE(rl_motion_blur_idle(&record, drawn));
  post->release();
}

}  // namespace
