// The compositors on the GL device in a virtual X server, checked on the pixels: the box
// downsample's average, the separable blur's spread, the tone mapping of a known HDR value with
// eye adaptation, a bloom halo about a bright square, the light-shaft mask and shafts, an
// outlined square, the ambient occlusion of a valley against a per-pixel reference, and the
// distortion stage over a neutral distortion target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/cfile.h"
#include "base/message.h"
#include "platform/gfx/gl/gl_device.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_tables.h"
#include "render/device/rl_gfx_device.h"
#include "render/post/compositor.h"
#include "render/post/hdr_compositor.h"
#include "render/post/outline_compositor.h"
#include "render/post/post_effects.h"
#include "render/resources/material.h"
#include "tests/build_paths.h"
#include "tests/render/gl_suite.h"
#include "tools/png_image.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;

rl_device* make_gl_device() { return render_test::make_gl_device(WIDTH, HEIGHT); }

class post_capture : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    suite.open(make_gl_device, "rl_hdr");
    skip_reason = suite.skip_reason;
    renderer = suite.renderer;
    device = suite.device;
    gfx = suite.gfx;
    library = suite.library;
  }
  static void TearDownTestSuite() { suite.close(); }

  void SetUp() override {
    if (!skip_reason.empty()) GTEST_SKIP() << skip_reason;
    post_ = rl_compositor::create();
    ASSERT_TRUE(rl_compositor_init(post_, renderer, WIDTH, HEIGHT));
    renderer->frame_count = 1;
    rl_state_set_base_color(1, 1, 1, 1);
    rl_state_set_tint(1, 1, 1, 1);
  }
  void TearDown() override {
    if (!skip_reason.empty()) return;
    for (rl_texture_handle& t : textures_) rl_device_release_texture(device, t);
    textures_.clear();
    post_->release();
  }

  rl_texture_handle texture_rgba8(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba) {
    textures_.push_back(device->create_texture(w, h, 1, 8, 1, 0, rgba.data()));
    return textures_.back();
  }
  // Four floats per texel (format 16).
  rl_texture_handle texture_float(uint32_t w, uint32_t h, const std::vector<float>& rgba) {
    textures_.push_back(device->create_texture(w, h, 1, 16, 1, 0, rgba.data()));
    return textures_.back();
  }
  gfx_image picture(const rl_post_target& target, const char* name) {
    rl_device_commit_state(device);
    gfx_image image;
    EXPECT_TRUE(gfx_gl_capture(gfx, &target.view, &image)) << gfx->failure();
    png_write((std::string("/tmp/zvk_post_") + name + ".png").c_str(), {image.width, image.height, image.rgba});
    return image;
  }
  static const uint8_t* at(const gfx_image& image, int x, int y) {
    return &image.rgba[(size_t(y) * image.width + size_t(x)) * 4];
  }

  static inline render_test::gl_suite suite;
  static inline std::string skip_reason;
  static inline rl_renderer* renderer = nullptr;
  static inline rl_device* device = nullptr;
  static inline gfx_device* gfx = nullptr;
  static inline rl_shader_library* library = nullptr;
  rl_compositor* post_ = nullptr;
  std::vector<rl_texture_handle> textures_;
};

TEST_F(post_capture, the_box_downsample_averages_each_4_by_4_block) {
  // Red lit in every fourth column, green in the top half of every block: averages 1/4 and 1/2.
  std::vector<uint8_t> texels(WIDTH * HEIGHT * 4, 0);
  for (uint32_t y = 0; y < HEIGHT; ++y) {
    for (uint32_t x = 0; x < WIDTH; ++x) {
      uint8_t* t = &texels[(y * WIDTH + x) * 4];
      t[0] = x % 4 == 0 ? 255 : 0;
      t[1] = y % 4 < 2 ? 255 : 0;
      t[3] = 255;
    }
  }
  rl_post_target target;
  ASSERT_TRUE(rl_post_target_create(&target, WIDTH / 4, HEIGHT / 4, 8));
  rl_compositor_downsample(post_, texture_rgba8(WIDTH, HEIGHT, texels), &target, RL_DOWNSAMPLE_BOX, {});
  gfx_image image = picture(target, "downsample");
  for (int y : {0, 20, 44}) {
    for (int x : {0, 33, 79}) {
      EXPECT_NEAR(at(image, x, y)[0], 64, 2) << x << "," << y;
      EXPECT_NEAR(at(image, x, y)[1], 128, 2) << x << "," << y;
    }
  }
  rl_post_target_release(&target);
}

TEST_F(post_capture, the_separable_blur_spreads_a_line_by_the_gaussian) {
  // A lit column x = 32 and a lit row y = 16 on black.
  constexpr uint32_t N = 64;
  std::vector<uint8_t> texels(N * N * 4, 0);
  for (uint32_t y = 0; y < N; ++y) {
    for (uint32_t x = 0; x < N; ++x) {
      uint8_t* t = &texels[(y * N + x) * 4];
      if (x == 32 || y == 16) t[0] = t[1] = t[2] = 255;
      t[3] = 255;
    }
  }
  rl_post_target first, second;
  ASSERT_TRUE(rl_post_target_create(&first, N, N, 8));
  ASSERT_TRUE(rl_post_target_create(&second, N, N, 8));
  rl_blur_kernel kernel;
  rl_blur_kernel_build(&kernel, N, N, 2.0f);
  rl_compositor_blur(&first, &second, post_, texture_rgba8(N, N, texels), kernel);
  gfx_image blurred = picture(first, "blur");
  gfx_image horizontal = picture(second, "blur_horizontal");
  // Normalised 17-tap weights of deviation 2 at distances 0..4, times 255.
  const double expected[5] = {50.9, 44.9, 30.9, 16.5, 6.9};
  for (int d = 0; d < 5; ++d) {
    EXPECT_NEAR(at(blurred, 32 + d, 48)[0], expected[d], 2.5) << d;
    EXPECT_NEAR(at(blurred, 32 - d, 48)[0], expected[d], 2.5) << d;
    EXPECT_NEAR(at(blurred, 8, 16 + d)[0], expected[d], 2.5) << d;
    EXPECT_NEAR(at(blurred, 8, 16 - d)[0], expected[d], 2.5) << d;
  }
  EXPECT_LE(at(blurred, 44, 48)[0], 1);
  // The second target holds the horizontal pass: the row is not spread yet.
  EXPECT_GE(at(horizontal, 8, 16)[0], 253);
  EXPECT_LE(at(horizontal, 8, 18)[0], 1);
  EXPECT_NEAR(at(horizontal, 33, 48)[0], expected[1], 2.5);
  rl_post_target_release(&first);
  rl_post_target_release(&second);
}

struct hdr_capture : post_capture {
  rl_hdr_compositor* hdr = nullptr;
  rl_post_target destination;
  hdr_settings settings;
  void SetUp() override {
    post_capture::SetUp();
    if (IsSkipped()) return;
    hdr_settings_defaults(settings);
    ASSERT_TRUE(rl_post_target_create(&destination, WIDTH, HEIGHT, 8));
    fresh({});
  }
  void TearDown() override {
    if (hdr) hdr->release();
    if (skip_reason.empty()) rl_post_target_release(&destination);
    post_capture::TearDown();
  }
  void fresh(const rl_hdr_switches& switches) {
    if (hdr) hdr->release();
    hdr = rl_hdr_compositor::create();
    ASSERT_TRUE(rl_hdr_compositor_init(renderer, hdr, WIDTH, HEIGHT, switches, 1)) << thread_scratch_text();
  }
  rl_texture_handle uniform_scene(float value) {
    std::vector<float> texels(WIDTH * HEIGHT * 4, value);
    for (size_t i = 3; i < texels.size(); i += 4) texels[i] = 1.0f;
    return texture_float(WIDTH, HEIGHT, texels);
  }
  gfx_image frame(const rl_texture_handle& scene, const char* name) {
    rl_hdr_frame_inputs in;
    in.scene_color = scene;
    in.destination = &destination;
    rl_hdr_compositor_render(hdr, post_, in, settings);
    ++renderer->frame_count;
    return picture(destination, name);
  }
};

TEST_F(hdr_capture, a_known_hdr_value_is_tone_mapped_and_the_eye_adapts) {
  // Uniform 2.0: the average is 2.0, so the pixel is exposed to HDR_level 0.5 and mapped to
  // 0.5 / 1.5 = 1/3 (85).
  gfx_image bright = frame(uniform_scene(2.0f), "tonemap_2");
  EXPECT_NEAR(at(bright, 160, 90)[0], 85, 3);
  EXPECT_NEAR(at(bright, 5, 170)[1], 85, 3);
  // The scene drops to 0.5: the eye has not adapted yet, the frame is darker.
  gfx_image adapting = frame(uniform_scene(0.5f), "tonemap_adapting");
  EXPECT_LT(at(adapting, 160, 90)[0], 70);
  // A fresh compositor adapts at once: 0.5 gives the same grey as 2.0 did.
  fresh({});
  gfx_image adapted = frame(uniform_scene(0.5f), "tonemap_05");
  EXPECT_NEAR(at(adapted, 160, 90)[0], 85, 3);
  // HDR off: the scene as it is (0.5 -> 128).
  settings.hdr_enabled = false;
  gfx_image plain = frame(uniform_scene(0.5f), "no_tonemap");
  EXPECT_NEAR(at(plain, 160, 90)[0], 128, 3);
}

TEST_F(hdr_capture, a_bright_square_gets_a_bloom_halo_and_the_corners_stay_dark) {
  std::vector<float> texels(WIDTH * HEIGHT * 4, 0.0f);
  for (uint32_t y = 0; y < HEIGHT; ++y) {
    for (uint32_t x = 0; x < WIDTH; ++x) {
      float* t = &texels[(y * WIDTH + x) * 4];
      if (x >= 150 && x < 170 && y >= 80 && y < 100) t[0] = t[1] = t[2] = 50.0f;
      t[3] = 1.0f;
    }
  }
  const rl_texture_handle scene = texture_float(WIDTH, HEIGHT, texels);
  gfx_image image = frame(scene, "bloom");
  EXPECT_GE(at(image, 160, 90)[0], 250);
  // Just outside the square the halo is lit, fading with distance.
  const int near_halo = at(image, 174, 90)[0];
  const int far_halo = at(image, 185, 90)[0];
  EXPECT_GT(near_halo, 60);
  EXPECT_GT(near_halo, far_halo);
  EXPECT_GT(at(image, 160, 104)[1], 60);
  for (auto [x, y] : {std::pair{2, 2}, std::pair{317, 2}, std::pair{2, 177}, std::pair{317, 177}}) {
    EXPECT_LE(at(image, x, y)[0], 6) << x << "," << y;
  }
  // Without the bloom switch there is no halo.
  fresh({false, true});
  gfx_image plain = frame(scene, "no_bloom");
  EXPECT_LE(at(plain, 174, 90)[0], 6);
}

TEST_F(hdr_capture, light_shafts_add_light_about_the_sun_and_the_stencil_mask_marks_the_sky) {
  // The sky marks the stencil of the left half (depth mode 1 replaces it with 1); the colour is
  // cleared again, and the mask pass whitens only the marked half.
  rl_post_target mask;
  ASSERT_TRUE(rl_post_target_create(&mask, WIDTH, HEIGHT, 8));
  const rl_depth_target stencil = device->create_depth_stencil_target(WIDTH, HEIGHT, 0);
  const float black[4] = {0, 0, 0, 0};
  auto clear_mask = [&](uint32_t flags) {
    rl_device_set_render_targets_cached(device, mask.view, stencil);
    rl_device_set_viewport(device, {0, 0, int32_t(WIDTH), int32_t(HEIGHT)});
    rl_device_commit_state(device);
    device->clear(black, flags, 1.0f, 0);
  };
  clear_mask(RL_CLEAR_COLOR | RL_CLEAR_DEPTH | RL_CLEAR_STENCIL);
  rl_compositor_select(post_, post_->mask_stencil_shader, 0);
  rl_compositor_pass(post_, mask.view, stencil, WIDTH / 2, HEIGHT, (rl_compositor_default_word() & ~0x7FFFu) | 0x220u,
                     0);
  clear_mask(RL_CLEAR_COLOR);
  rl_compositor_mask_stencil(post_, mask.view, WIDTH, HEIGHT, stencil);
  gfx_image marked = picture(mask, "shaft_mask");
  EXPECT_GE(at(marked, 40, 90)[0], 250);
  EXPECT_LE(at(marked, 280, 90)[0], 2);
  rl_device_set_render_targets_cached(device, device->get_default_color_target(), device->get_default_depth_target());
  rl_device_release_depth_stencil_view(device, stencil);

  // Shafts from a sun in the middle of the screen through an all-white mask.
  std::vector<uint8_t> white(WIDTH * HEIGHT * 4, 255);
  const rl_texture_handle sky = texture_rgba8(WIDTH, HEIGHT, white);
  // A bright sky (4.0, the most the measurement takes): the shafts carry its colour.
  const rl_texture_handle scene = uniform_scene(4.0f);
  rl_state_manager* state = rl_context_state_manager();
  state->view_projection = matrix44{};
  rl_state_upload_view_projection();
  settings.sun_position = {0.0f, 0.0f, 0.5f};
  gfx_image without = frame(scene, "shafts_off");
  fresh({});
  rl_hdr_frame_inputs in;
  in.scene_color = scene;
  in.destination = &destination;
  in.light_shaft_mask = sky;
  rl_hdr_compositor_render(hdr, post_, in, settings);
  gfx_image with = picture(destination, "shafts_on");
  EXPECT_GT(at(with, 160, 90)[0], at(without, 160, 90)[0] + 30);
  EXPECT_GE(at(with, 160, 90)[0], at(with, 5, 5)[0]);
  rl_post_target_release(&mask);
}

// The "cube" seen face on: a square of clip-space half size 0.5 in both windings.
void draw_square(void* context, int32_t layer, uint32_t) {
  auto* renderer = static_cast<rl_renderer*>(context);
  rl_device* device = nullptr;
  rl_state_manager* state = nullptr;
  if (!rl_context_get(&device, &state)) return;
  state->shader_type = 1;
  state->shader_variant = 0;
  rl_material_handle_bind(0, 0);  // the forced layer material
  struct vertex {
    float x, y, z;
    uint8_t normal[4];
    int16_t uv[2], uv1[2];
  };
  const float s = 0.5f;
  const vertex strip[8] = {
      {-s, s, 0.5f, {128, 128, 255, 0}, {0, 0}, {0, 0}},  {s, s, 0.5f, {128, 128, 255, 0}, {0, 0}, {0, 0}},
      {-s, -s, 0.5f, {128, 128, 255, 0}, {0, 0}, {0, 0}}, {s, -s, 0.5f, {128, 128, 255, 0}, {0, 0}, {0, 0}},
      {s, s, 0.5f, {128, 128, 255, 0}, {0, 0}, {0, 0}},   {-s, s, 0.5f, {128, 128, 255, 0}, {0, 0}, {0, 0}},
      {s, -s, 0.5f, {128, 128, 255, 0}, {0, 0}, {0, 0}},  {-s, -s, 0.5f, {128, 128, 255, 0}, {0, 0}, {0, 0}}};
  (void)layer;
  rl_state_set_vertex_format(18, renderer);
  rl_state_word word = state->state_word;
  rl_state_apply(&word, renderer, true);
  rl_state_select_rasterizer(renderer);
  rl_device_commit_state(device);
  device->draw_user(0, 2, &strip[0], sizeof(vertex));
  device->draw_user(0, 2, &strip[4], sizeof(vertex));
}

double srgb_to_linear(uint8_t byte) {
  const double c = byte / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

TEST_F(post_capture, outlined_square_shows_the_layer_colour_on_its_silhouette_only) {
  rl_outline_compositor* outline = rl_outline_compositor::create();
  ASSERT_EQ(rl_outline_compositor_init(outline, WIDTH, HEIGHT, -1), 0) << thread_scratch_text();
  rl_state_manager* state = rl_context_state_manager();
  state->view_projection = matrix44{};
  rl_state_upload_view_projection();
  rl_outline_layer_source layers;
  layers.draw = draw_square;
  layers.context = renderer;
  rl_post_target edge;
  ASSERT_TRUE(rl_post_target_create(&edge, WIDTH / 4, HEIGHT / 4, 8));

  // Each layer alone in mode 1 writes (layer + 1) / 4 into the mask's first channel.
  for (int32_t layer = 0; layer < RL_OUTLINE_LAYERS; ++layer) {
    rl_outline_settings settings;
    settings.layer_mode[layer] = 1;
    rl_outline_compositor_render_mask(outline, settings, post_, nullptr, nullptr, &edge, layers);
    gfx_image mask = picture(outline->mask, "outline_mask");
    EXPECT_NEAR(srgb_to_linear(at(mask, 40, 22)[0]), 0.25 * (layer + 1), 0.01) << layer;
    EXPECT_EQ(at(mask, 40, 22)[1], 0) << layer;
    EXPECT_EQ(at(mask, 4, 4)[0], 0) << layer;
  }

  // The scene: a grey square where the mask's square lies, copied in with a one-tap table.
  std::vector<uint8_t> texels(WIDTH * HEIGHT * 4, 0);
  for (uint32_t y = 0; y < HEIGHT; ++y) {
    for (uint32_t x = 0; x < WIDTH; ++x) {
      uint8_t* t = &texels[(y * WIDTH + x) * 4];
      if (x >= 80 && x < 240 && y >= 45 && y < 135) t[0] = t[1] = t[2] = 128;
      t[3] = 255;
    }
  }
  rl_post_target scene;
  ASSERT_TRUE(rl_post_target_create(&scene, WIDTH, HEIGHT, 8));
  rl_blur_table copy;
  copy.count = 13;
  copy.entries[0][3] = 1.0f;
  rl_compositor_simple_blur(post_, texture_rgba8(WIDTH, HEIGHT, texels), &scene, copy.table());

  rl_outline_settings settings;
  settings.layer_mode[0] = 1;
  settings.color[0][0] = 1.0f;
  settings.color[0][3] = 1.0f;
  rl_outline_compositor_render_mask(outline, settings, post_, nullptr, nullptr, &edge, layers);
  rl_outline_compositor_composite(outline, post_, scene.view, WIDTH, HEIGHT, settings, edge.texture);
  gfx_image image = picture(scene, "outline");
  // On the silhouette the red of colour 0; inside the grey of the square; outside black.
  EXPECT_GE(at(image, 80, 90)[0], 200);
  EXPECT_LE(at(image, 80, 90)[1], 140);
  EXPECT_GE(at(image, 160, 44)[0], 200);
  EXPECT_NEAR(at(image, 160, 90)[0], 128, 3);
  EXPECT_NEAR(at(image, 160, 90)[1], 128, 3);
  EXPECT_LE(at(image, 20, 90)[0], 2);
  rl_post_target_release(&scene);
  rl_post_target_release(&edge);
  rl_outline_compositor_shutdown(outline);
  outline->release();
}

// The horizon search of the ambient occlusion as a plain loop, each direction's angle taken from
// the random texel's with an arc tangent and turned by sine and cosine: the reference the shader's
// pixels are held to. The random texture tiles the target; depth is read from the linear depth
// texture as the device filters it (bilinear, clamped at the edges).
struct ssao_reference {
  const std::vector<float>& depth;
  uint32_t width, height;
  float far_distance, focal;
  const int16_t (*random)[4];

  float texel(int x, int y) const {
    x = std::clamp(x, 0, int(width) - 1);
    y = std::clamp(y, 0, int(height) - 1);
    return depth[size_t(y) * width + size_t(x)];
  }
  // Bilinear between the four nearest texels, the edges clamped.
  float depth_at(float u, float v) const {
    const float x = u * float(width) - 0.5f, y = v * float(height) - 0.5f;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    const float top = texel(x0, y0) + (texel(x0 + 1, y0) - texel(x0, y0)) * fx;
    const float bottom = texel(x0, y0 + 1) + (texel(x0 + 1, y0 + 1) - texel(x0, y0 + 1)) * fx;
    return (top + (bottom - top) * fy) * far_distance;
  }
  float at(uint32_t px, uint32_t py, uint32_t out_width, uint32_t out_height) const {
    const float u = (float(px) + 0.5f) / float(out_width), v = (float(py) + 0.5f) / float(out_height);
    const float z = depth_at(u, v);
    const int16_t* texel = random[(py % RL_SSAO_RANDOM_SIZE) * RL_SSAO_RANDOM_SIZE + px % RL_SSAO_RANDOM_SIZE];
    const float rx = float(texel[0]) / 32767.0f, ry = float(texel[1]) / 32767.0f, rz = float(texel[2]) / 32767.0f;
    const int dirs = 8, steps = 4;
    const float radius = 1.0f, bias = 0.52359f;
    const float step_uv = radius * focal * 0.5f / z / float(steps);
    const float step_distance = step_uv * z / (focal * 0.5f);
    float occlusion = 0.0f;
    for (int d = 0; d < dirs; ++d) {
      const float angle = 6.2831853f / float(dirs) * float(d) + std::atan2(ry, rx);
      float best = std::tan(bias);
      for (int s = 1; s <= steps; ++s) {
        const float t = (float(s) + rz) * step_uv;
        const float dz = z - depth_at(u + std::cos(angle) * t, v + std::sin(angle) * t);
        if (dz < radius) best = std::max(best, dz / (step_distance * float(s)));
      }
      occlusion += std::max(best / std::sqrt(1.0f + best * best) - std::sin(bias), 0.0f) *
                   (1.5f / (1.0f - std::sin(bias))) / 3.0f;
    }
    return std::clamp(1.0f - occlusion * 1.25f / float(dirs), 0.0f, 1.0f);
  }
};

TEST_F(post_capture, ambient_occlusion_darkens_a_valley_as_the_horizon_search_says) {
  // A valley along the screen's x: nearest at the sides (10 m), farthest in the middle (20 m).
  const rl_post_camera camera;  // 60 degrees high, far at 1000 m
  std::vector<float> depth(WIDTH * HEIGHT);
  for (uint32_t y = 0; y < HEIGHT; ++y)
    for (uint32_t x = 0; x < WIDTH; ++x)
      depth[y * WIDTH + x] = (20.0f - 10.0f * std::fabs(float(x) + 0.5f - WIDTH / 2.0f) / (WIDTH / 2.0f)) / 1000.0f;
  textures_.push_back(device->create_texture(WIDTH, HEIGHT, 1, 27, 1, 0, depth.data()));
  constexpr uint32_t SEED = 1234;
  rl_ssao ssao;
  ASSERT_TRUE(rl_ssao_init(&ssao, SEED));
  static int16_t random[RL_SSAO_RANDOM_SIZE * RL_SSAO_RANDOM_SIZE][4];
  rl_ssao_random_texels(SEED, random);
  rl_post_target target;
  ASSERT_TRUE(rl_post_target_create(&target, WIDTH / 2, HEIGHT / 2, 8));
  rl_ssao_render(camera, &ssao, post_, &target, nullptr, textures_.back());  // no blur after
  gfx_image image = picture(target, "ambient_occlusion");
  const ssao_reference reference{
      depth, WIDTH, HEIGHT, camera.far_distance, 1.0f / std::tan(camera.fov_vertical * 0.017453f * 0.5f), random};
  int worst = 0;
  // Every pixel, the random texture's tiling past its 64 texels among them.
  for (uint32_t y = 0; y < HEIGHT / 2; ++y)
    for (uint32_t x = 0; x < WIDTH / 2; ++x) {
      const int want = int(std::lround(reference.at(x, y, WIDTH / 2, HEIGHT / 2) * 255.0f));
      worst = std::max(worst, std::abs(int(at(image, int(x), int(y))[0]) - want));
    }
  EXPECT_LE(worst, 3);
  // The valley's floor is occluded: the comparison is not over a white image.
  EXPECT_LT(at(image, WIDTH / 4, HEIGHT / 4)[0], 235);
  rl_post_target_release(&target);
  rl_ssao_release(&ssao);
}

TEST_F(post_capture, a_neutral_distortion_target_leaves_the_image_as_it_is) {
  // Columns of alternating black and white: a shift of a fraction of a pixel greys them.
  std::vector<uint8_t> image(WIDTH * HEIGHT * 4, 255), neutral(WIDTH * HEIGHT * 4, 0);
  for (uint32_t i = 0; i < WIDTH * HEIGHT; ++i) {
    const uint8_t v = (i % WIDTH) % 2 == 0 ? 0 : 255;
    image[i * 4] = image[i * 4 + 1] = image[i * 4 + 2] = v;
    // The neutral store of the distortion target: red and green 128, alpha 255.
    neutral[i * 4] = neutral[i * 4 + 1] = 128;
    neutral[i * 4 + 3] = 255;
  }
  rl_distortion distortion;
  rl_distortion_init(&distortion);
  rl_post_camera camera;
  camera.distortion[0] = 1.0f;
  rl_post_target target;
  ASSERT_TRUE(rl_post_target_create(&target, WIDTH, HEIGHT, 8));
  const rl_texture_handle source = texture_rgba8(WIDTH, HEIGHT, image);
  rl_distortion_render(&distortion, post_, camera, source, texture_rgba8(WIDTH, HEIGHT, neutral), source, &target,
                       false);
  gfx_image out = picture(target, "distortion_neutral");
  for (int y : {0, 90, 179})
    for (int x : {0, 1, 160, 161, 318, 319}) EXPECT_NEAR(at(out, x, y)[0], x % 2 == 0 ? 0 : 255, 1) << x << "," << y;
  rl_post_target_release(&target);
}

}  // namespace
