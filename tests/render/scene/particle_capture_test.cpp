// The particle passes on the GL device in a virtual X server, checked on the pixels: additive
// quads over a dark plane brighten exactly the pixels they cover (a particle behind the plane
// none), at full and at half resolution, alpha-blended ones cover it by their opacity, and the
// bright pass adds a glow about them after the HDR composite; a corona seen in full until a wall
// comes in front of it fades out within a few frames of its occlusion queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/bitmap.h"
#include "base/message.h"
#include "platform/gfx/gl/gl_device.h"
#include "render/core/bitmap_texture.h"
#include "render/core/rl_context.h"
#include "render/core/rl_query_pool.h"
#include "render/core/rl_state_manager.h"
#include "render/device/rl_gfx_device.h"
#include "render/post/hdr_compositor.h"
#include "render/scene/hdr_settings.h"
#include "render/scene/particle_passes.h"
#include "tests/render/gl_suite.h"
#include "tools/peg_writer.h"
#include "tools/png_image.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr float PLANE_DEPTH = 0.9f;
constexpr float DARK = 0.05f;

rl_device* make_gl_device() { return render_test::make_gl_device(WIDTH, HEIGHT); }

// Billboards in clip space (the view-projection is the identity): two in front of the plane, one
// behind it.
struct quad {
  float x, y, z, size;
};
constexpr quad QUADS[] = {{-0.5f, 0.0f, 0.5f, 0.1f}, {0.4f, 0.0f, 0.5f, 0.15f}, {0.0f, 0.0f, 0.95f, 0.1f}};

struct pixel_rect {
  int x0, x1, y0, y1;
};
pixel_rect rect_of(const quad& q) {
  return {int((q.x - q.size + 1.0f) * 0.5f * WIDTH), int((q.x + q.size + 1.0f) * 0.5f * WIDTH),
          int((1.0f - q.size - q.y) * 0.5f * HEIGHT), int((1.0f + q.size - q.y) * 0.5f * HEIGHT)};
}

struct particle_capture : testing::Test {
  static void SetUpTestSuite() {
    suite.open(make_gl_device, "rl_particle_billboard");
    skip_reason = suite.skip_reason;
  }
  static void TearDownTestSuite() { suite.close(); }

  void SetUp() override {
    if (!skip_reason.empty()) GTEST_SKIP() << skip_reason;
    device = suite.device;
    post = rl_compositor::create();
    ASSERT_TRUE(rl_compositor_init(post, suite.renderer, WIDTH, HEIGHT));
    suite.renderer->frame_count = 1;
    rl_state_set_base_color(1, 1, 1, 1);
    rl_state_set_tint(1, 1, 1, 1);
    rl_state_manager* state = rl_context_state_manager();
    state->view_projection = matrix44{};
    state->render_origin = {};
    rl_state_upload_view_projection();
    pr = rl_particle_renderer::get();
    ASSERT_TRUE(rl_particle_renderer_find_shaders(pr)) << thread_scratch_text();
    ASSERT_TRUE(rl_particle_targets_create(pr, WIDTH / 2, HEIGHT / 2)) << thread_scratch_text();
    rl_particle_set_soft_dots(false);
    ASSERT_TRUE(rl_post_target_create(&first, WIDTH, HEIGHT, 22));
    ASSERT_TRUE(rl_post_target_create(&second, WIDTH, HEIGHT, 22));
    ASSERT_TRUE(rl_post_target_create(&glow, WIDTH / 4, HEIGHT / 4, 22));
    depth = device->create_depth_stencil_target(WIDTH, HEIGHT, 0);
    const std::vector<float> plane(WIDTH * HEIGHT * 4, PLANE_DEPTH);
    depth_texture = device->create_texture(WIDTH, HEIGHT, 1, 16, 1, 0, plane.data());
    make_system(&grey, 0.5f);
    make_system(&white, 1.0f);
  }
  void TearDown() override {
    if (!skip_reason.empty()) return;
    rl_device_set_render_targets_cached(device, device->get_default_color_target(), device->get_default_depth_target());
    rl_device_commit_state(device);
    for (rl_post_target* t : {&first, &second, &glow}) rl_post_target_release(t);
    rl_device_release_depth_stencil_view(device, depth);
    rl_device_release_texture(device, depth_texture);
    rl_particle_set_soft_dots(true);
    rl_particle_renderer_shutdown();
    post->release();
  }

  struct system {
    particle_template templ;
    particle_live particles[3];
    particle_system_record record;
  };
  static void make_system(system* s, float colour) {
    for (int i = 0; i < 3; ++i) {
      particle_live& p = s->particles[i];
      p.position = {QUADS[i].x, QUADS[i].y, QUADS[i].z};
      p.size = QUADS[i].size;
      p.red = p.green = p.blue = colour;
      p.alpha = 1.0f;
    }
    s->record.particles = s->particles;
    s->record.particle_count = 3;
    s->record.templ = &s->templ;
  }

  // The dark plane: colour DARK, depth PLANE_DEPTH.
  void clear_plane() {
    rl_device_set_render_targets_cached(device, first.view, depth);
    rl_device_set_viewport(device, {0, 0, int32_t(WIDTH), int32_t(HEIGHT)});
    rl_device_commit_state(device);
    const float dark[4] = {DARK, DARK, DARK, 1.0f};
    device->clear(dark, RL_CLEAR_COLOR | RL_CLEAR_DEPTH | RL_CLEAR_STENCIL, PLANE_DEPTH, 0);
  }

  void run(int32_t mode, particle_list_id list_of_grey, bool bright) {
    clear_plane();
    rl_particle_renderer_clear_lists(pr);
    rl_particle_renderer_add(pr, list_of_grey, &grey.record);
    if (bright) rl_particle_renderer_add(pr, PARTICLE_LIST_D, &white.record);
    pr->render_mode = mode;
    rl_particle_pass_inputs in;
    in.depth_texture = depth_texture;
    in.textures[0] = scene_depth;
    in.first = {first.view, depth, first.texture, nullptr, WIDTH, HEIGHT};
    in.second = {second.view, depth, second.texture, nullptr, WIDTH, HEIGHT};
    in.brightpass = {glow.view, WIDTH / 4, HEIGHT / 4, bright};
    rl_particle_render_passes(post, in);
  }

  // One system alone over the dark plane, at full resolution in the first pass.
  void draw_alone(particle_system_record* record) {
    clear_plane();
    rl_particle_renderer_clear_lists(pr);
    rl_particle_renderer_add(pr, PARTICLE_LIST_B, record);
    pr->render_mode = PARTICLE_MODE_FULL_RES;
    rl_particle_pass_inputs in;
    in.first = {first.view, depth, first.texture, nullptr, WIDTH, HEIGHT};
    in.second = {second.view, depth, second.texture, nullptr, WIDTH, HEIGHT};
    rl_particle_render_passes(post, in);
  }

  gfx_image picture(const rl_color_target& view, const char* name) {
    rl_device_commit_state(device);
    gfx_image image;
    EXPECT_TRUE(gfx_gl_capture(suite.gfx, &view, &image)) << suite.gfx->failure();
    png_write((std::string("/tmp/zvk_particles_") + name + ".png").c_str(), {image.width, image.height, image.rgba});
    return image;
  }
  static int red(const gfx_image& image, int x, int y) { return image.rgba[(size_t(y) * image.width + size_t(x)) * 4]; }

  // Pixels brightened outside the front quads, or left dark inside them, away from a band of
  // `edge` pixels about each quad's border.
  static int wrong_pixels(const gfx_image& image, int edge) {
    int wrong = 0;
    for (int y = 0; y < int(HEIGHT); ++y) {
      for (int x = 0; x < int(WIDTH); ++x) {
        bool inside = false, near_edge = false;
        for (int i = 0; i < 2; ++i) {
          const pixel_rect r = rect_of(QUADS[i]);
          inside = inside || (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1);
          near_edge = near_edge || (x >= r.x0 - edge && x < r.x1 + edge && y >= r.y0 - edge && y < r.y1 + edge &&
                                    !(x >= r.x0 + edge && x < r.x1 - edge && y >= r.y0 + edge && y < r.y1 - edge));
        }
        if (near_edge) continue;
        const int v = red(image, x, y);
        // Dark plane 0.05 (13); plane plus 0.5 (140).
        if (inside ? (v < 125 || v > 155) : (v > 20)) ++wrong;
      }
    }
    return wrong;
  }

  static inline render_test::gl_suite suite;
  static inline std::string skip_reason;
  rl_device* device = nullptr;
  rl_compositor* post = nullptr;
  rl_particle_renderer* pr = nullptr;
  rl_post_target first, second, glow;
  rl_depth_target depth;
  rl_texture_handle depth_texture;
  system grey, white;
  rl_texture_handle scene_depth;  // sampler 1 of the particle draws (none unless a case sets it)
};

TEST_F(particle_capture, additive_quads_brighten_exactly_the_pixels_they_cover_at_full_resolution) {
  run(PARTICLE_MODE_FULL_RES, PARTICLE_LIST_B, false);
  const gfx_image image = picture(first.view, "full");
  EXPECT_EQ(wrong_pixels(image, 1), 0);
  const pixel_rect a = rect_of(QUADS[0]);
  EXPECT_NEAR(red(image, (a.x0 + a.x1) / 2, (a.y0 + a.y1) / 2), 140, 8);
  EXPECT_NEAR(red(image, WIDTH / 2, HEIGHT / 2), 13, 4) << "the particle behind the plane is hidden";
}

// Effect particles are alpha-blended (their template's blend): a quad of full opacity covers the
// plane with its own colour, one of half opacity mixes the two.
TEST_F(particle_capture, alpha_blended_quads_cover_the_plane_by_their_opacity) {
  struct blend_case {
    float alpha;
    int centre;  // the red channel at the front quad's centre
  } const cases[] = {{1.0f, 128}, {0.5f, 70}};
  for (const blend_case& c : cases) {
    grey.templ.blend = 1;
    for (particle_live& p : grey.particles) p.alpha = c.alpha;
    run(PARTICLE_MODE_FULL_RES, PARTICLE_LIST_B, false);
    const gfx_image image = picture(first.view, "blended");
    const pixel_rect a = rect_of(QUADS[0]);
    EXPECT_NEAR(red(image, (a.x0 + a.x1) / 2, (a.y0 + a.y1) / 2), c.centre, 8) << "opacity " << c.alpha;
    EXPECT_NEAR(red(image, WIDTH / 2, HEIGHT / 2), 13, 4) << "the particle behind the plane is hidden";
    EXPECT_NEAR(red(image, 4, 4), 13, 4) << "the plane away from the quads";
  }
}

TEST_F(particle_capture, the_half_resolution_pass_composites_the_same_quads_back) {
  run(PARTICLE_MODE_HALF_RES, PARTICLE_LIST_A, false);
  const gfx_image image = picture(first.view, "half");
  EXPECT_EQ(wrong_pixels(image, 3), 0);
  EXPECT_NEAR(red(image, WIDTH / 2, HEIGHT / 2), 13, 4) << "hidden by the downsampled depth";
}

TEST_F(particle_capture, the_bright_pass_adds_a_glow_about_the_particles_after_the_hdr_composite) {
  rl_post_target destination;
  ASSERT_TRUE(rl_post_target_create(&destination, WIDTH, HEIGHT, 8));
  hdr_settings settings;
  hdr_settings_defaults(settings);
  auto composite = [&](bool with_glow, const char* name) {
    rl_hdr_compositor* hdr = rl_hdr_compositor::create();
    EXPECT_TRUE(rl_hdr_compositor_init(suite.renderer, hdr, WIDTH, HEIGHT, {}, 1)) << thread_scratch_text();
    rl_hdr_frame_inputs in;
    in.scene_color = first.texture;
    if (with_glow) in.particle_brightpass = glow.texture;
    in.destination = &destination;
    rl_hdr_compositor_render(hdr, post, in, settings);
    hdr->release();
    return picture(destination.view, name);
  };
  run(PARTICLE_MODE_FULL_RES, PARTICLE_LIST_B, true);
  const gfx_image bright = picture(glow.view, "brightpass");
  const pixel_rect b = rect_of(QUADS[1]);
  EXPECT_GT(red(bright, (b.x0 + b.x1) / 8, (b.y0 + b.y1) / 8), 100) << "the white quads pass the threshold";
  EXPECT_LT(red(bright, 2, 2), 5) << "the dark plane does not";
  const gfx_image with = composite(true, "glow");
  const gfx_image without = composite(false, "no_glow");
  // Just outside the quad the glow lights the plane; far away nothing changes.
  const int x = b.x1 + 4, y = (b.y0 + b.y1) / 2;
  EXPECT_GT(red(with, x, y), red(without, x, y) + 8) << x << "," << y;
  EXPECT_NEAR(red(with, 3, 3), red(without, 3, 3), 3);
  rl_post_target_release(&destination);
}

// The glow list's particles reach the screen through the HDR composite: drawn into the second
// target over a copy of the first (or alone in mode 3), they are laid over the tone-mapped scene
// by their cover. An opaque quad shows its own colour wherever the composite runs; the scene
// elsewhere, and where a quad is hidden behind the plane, is the composite without them.
TEST_F(particle_capture, the_glow_lists_particles_are_laid_over_the_hdr_composite) {
  rl_post_target destination;
  ASSERT_TRUE(rl_post_target_create(&destination, WIDTH, HEIGHT, 8));
  hdr_settings settings;
  hdr_settings_defaults(settings);
  auto composite = [&](bool with_particles, bool over_scene, const char* name) {
    rl_hdr_compositor* hdr = rl_hdr_compositor::create();
    EXPECT_TRUE(rl_hdr_compositor_init(suite.renderer, hdr, WIDTH, HEIGHT, {}, 1)) << thread_scratch_text();
    rl_hdr_frame_inputs in;
    in.scene_color = first.texture;
    if (with_particles) in.particle_glow = second.texture;
    in.particle_glow_over_scene = over_scene;
    in.destination = &destination;
    rl_hdr_compositor_render(hdr, post, in, settings);
    hdr->release();
    return picture(destination.view, name);
  };
  grey.templ.blend = 1;
  const pixel_rect a = rect_of(QUADS[0]);
  const int ax = (a.x0 + a.x1) / 2, ay = (a.y0 + a.y1) / 2;
  int covered[2] = {};
  for (const int32_t mode : {PARTICLE_MODE_FULL_RES, PARTICLE_MODE_SECOND_ONLY}) {
    run(mode, PARTICLE_LIST_D, false);
    const bool over_scene = mode != PARTICLE_MODE_SECOND_ONLY;
    const gfx_image with = composite(true, over_scene, "glow_list");
    const gfx_image without = composite(false, over_scene, "no_glow_list");
    covered[over_scene ? 0 : 1] = red(with, ax, ay);
    EXPECT_GT(red(with, ax, ay), red(without, ax, ay) + 40) << "mode " << mode << ": the quad covers the plane";
    EXPECT_NEAR(red(with, 4, 4), red(without, 4, 4), 3) << "mode " << mode << ": the plane away from the quads";
    EXPECT_NEAR(red(with, WIDTH / 2, HEIGHT / 2), red(without, WIDTH / 2, HEIGHT / 2), 3)
        << "mode " << mode << ": the quad behind the plane";
  }
  EXPECT_NEAR(covered[0], covered[1], 3) << "over the copy or alone, a covering quad shows its own colour";
  rl_post_target_release(&destination);
}

// A corona at the screen's centre, its queries issued each frame (with and without the depth test)
// and read back the next: with the depth plane behind it, it shows at full visibility; once a wall
// (the plane's depth in front of it) hides its query square, it fades out within a few frames.
TEST_F(particle_capture, a_corona_behind_a_wall_fades_out_over_a_few_frames) {
  rl_query_pool_create(suite.renderer);
  particle_corona c;
  c.position = {0.0f, 0.0f, 0.5f};
  c.size = 0.2f;
  const auto frame = [&](float plane_depth, const char* name) {
    rl_device_set_render_targets_cached(device, first.view, depth);
    rl_device_set_viewport(device, {0, 0, int32_t(WIDTH), int32_t(HEIGHT)});
    rl_device_commit_state(device);
    const float dark[4] = {DARK, DARK, DARK, 1.0f};
    device->clear(dark, RL_CLEAR_COLOR | RL_CLEAR_DEPTH | RL_CLEAR_STENCIL, plane_depth, 0);
    // The quad at the visibility of the queries read back, then this frame's pair.
    rl_particle_renderer_draw_coronas(pr, 0, &c);
    rl_particle_renderer_draw_coronas(pr, 1, &c);
    rl_particle_renderer_draw_coronas(pr, 2, &c);
    return red(picture(first.view, name), int(WIDTH) / 2, int(HEIGHT) / 2);
  };
  int shown = 0;
  for (int i = 0; i < 6; ++i) shown = frame(PLANE_DEPTH, "corona_open");
  EXPECT_FLOAT_EQ(c.visibility, 1.0f) << "nothing in front of it";
  EXPECT_GT(shown, 200) << "the corona shows at the centre";
  int hidden_after = -1, last = shown;
  for (int i = 0; i < 6; ++i) {
    last = frame(0.3f, "corona_walled");
    if (hidden_after < 0 && c.visibility == 0.0f) hidden_after = i;
  }
  EXPECT_GE(hidden_after, 0) << "the wall hides it";
  EXPECT_LE(hidden_after, 3) << "within a few frames";
  EXPECT_LT(last, 30) << "only the dark plane is left at its place";
  for (rl_query_handle& q : c.queries)
    if (q.index >= 0) rl_query_free(suite.renderer, q);
  rl_query_pool_destroy(suite.renderer);
}

// One soft quad across the screen's centre, 0.3 in size at depth 0.5, over a scene whose depth
// is 0.9 on the left half and 0.55 on the right. Drawn soft, it keeps its full colour where the
// scene stands farther behind it than its size and fades where the scene comes within it
// (0.05 / 0.3 of its colour); drawn with the base technique, or with no scene depth bound, it is
// the same on both halves. In the half-size pass it reads the downsampled depth, which holds the
// depth mapped into the viewport's range (here [0, 0.5]): it fades the same once that is undone.
TEST_F(particle_capture, a_soft_quad_fades_where_the_scene_stands_close_behind_it) {
  std::vector<float> halves(size_t(WIDTH) * HEIGHT * 4);
  for (uint32_t y = 0; y < HEIGHT; ++y)
    for (uint32_t x = 0; x < WIDTH; ++x)
      for (int k = 0; k < 4; ++k) halves[(size_t(y) * WIDTH + x) * 4 + size_t(k)] = x < WIDTH / 2 ? 0.9f : 0.55f;
  const rl_texture_handle stepped = device->create_texture(WIDTH, HEIGHT, 1, 16, 1, 0, halves.data());
  ASSERT_NE(stepped.texture, 0u);
  grey.particles[0].position = {0.0f, 0.0f, 0.5f};
  grey.particles[0].size = 0.3f;
  grey.record.particle_count = 1;
  const int left = int(WIDTH) / 2 - 25, right = int(WIDTH) / 2 + 25, middle = int(HEIGHT) / 2;
  struct soft_case {
    const char* name;
    uint32_t flags;
    bool depth_bound;
    int right_low, right_high;  // the right half's red; the left is always the full 0.5 (140)
    bool half = false;
  } cases[] = {
      {"soft", PARTICLE_RENDER_SOFT, true, 25, 45},
      {"base", 0, true, 125, 155},
      {"soft_without_depth", PARTICLE_RENDER_SOFT, false, 125, 155},
      {"soft_half_size", PARTICLE_RENDER_SOFT, true, 25, 45, true},
  };
  const rl_texture_handle plane = depth_texture;
  for (const soft_case& c : cases) {
    SCOPED_TRACE(c.name);
    grey.record.render_flags = c.flags;
    scene_depth = c.depth_bound ? stepped : rl_texture_handle{};
    depth_texture = c.half ? stepped : plane;
    rl_device_set_depth_range(device, 0.0f, c.half ? 0.5f : 1.0f);
    run(c.half ? PARTICLE_MODE_HALF_RES : PARTICLE_MODE_FULL_RES, c.half ? PARTICLE_LIST_A : PARTICLE_LIST_B, false);
    rl_device_set_depth_range(device, 0.0f, 1.0f);
    EXPECT_STREQ(rl_particle_renderer_last_draw().technique, c.flags != 0 ? "Soft" : "Base");
    const gfx_image image = picture(first.view, c.name);
    EXPECT_NEAR(red(image, left, middle), 140, 15) << "the scene stands far behind it";
    EXPECT_GE(red(image, right, middle), c.right_low);
    EXPECT_LE(red(image, right, middle), c.right_high);
  }
  scene_depth = {};
  depth_texture = plane;
  rl_device_release_texture(device, stepped);
}

// A 2 x 2 frame sheet of four plain colours on the emitter's texture: a white additive quad shows
// the one cell its age picks (the sheet plays once over the life), not the whole texture.
TEST_F(particle_capture, a_frame_sheet_shows_the_cell_of_the_particles_age) {
  bitmap_init();
  rl_bitmap_install_texture_hooks(true);
  peg_source sheet;
  sheet.name = "sheet";
  sheet.frames_across = 2;
  sheet.frames_down = 2;
  sheet.image.width = sheet.image.height = 8;
  sheet.image.pixels.resize(8 * 8 * 4);
  const uint8_t cells[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};  // across, then down
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      const uint8_t* rgb = cells[(y / 4) * 2 + x / 4];
      uint8_t* px = &sheet.image.pixels[(size_t(y) * 8 + x) * 4];
      px[0] = rgb[0], px[1] = rgb[1], px[2] = rgb[2], px[3] = 255;
    }
  std::vector<uint8_t> cpu, gpu;
  ASSERT_TRUE(peg_build({sheet}, cpu, gpu)) << thread_scratch_text();
  ASSERT_TRUE(peg_register("sheet", cpu.data(), cpu.size(), gpu.data(), gpu.size(), nullptr, false))
      << thread_scratch_text();
  const bitmap_handle bitmap = peg_bitmap_handle("sheet", 0);
  ASSERT_TRUE(bitmap_is_loaded(bitmap));
  white.record.material.bitmap = bitmap;
  white.record.material.sampler_slot = 0;
  white.record.particle_count = 1;
  white.particles[0].position = {0.0f, 0.0f, 0.5f};
  white.particles[0].size = 0.3f;
  white.particles[0].lifetime = 1.0f;
  const pixel_rect r = rect_of({0.0f, 0.0f, 0.5f, 0.3f});
  const int cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
  for (int cell = 0; cell < 4; ++cell) {
    SCOPED_TRACE(cell);
    white.record.time = (float(cell) + 0.5f) / 4.0f;  // the age picks this cell
    draw_alone(&white.record);
    const gfx_image image = picture(first.view, "frame_sheet");
    const uint8_t* px = &image.rgba[(size_t(cy) * image.width + size_t(cx)) * 4];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(px[k], cells[cell][k] == 255 ? 255 : 13, 20) << "channel " << k;
  }
  peg_release("sheet");
  bitmap_shutdown();
  rl_bitmap_install_texture_hooks(false);
}

// A ribbon of six points across the screen at depth 0.5, 0.2 wide: one connected band from its
// second point to its last (the first is transparent), the rows above and below it untouched.
TEST_F(particle_capture, a_ribbon_draws_a_connected_band_through_its_points) {
  constexpr int POINTS = 6;
  constexpr float FIRST_X = -0.6f, STEP = 0.24f, WIDTH_CLIP = 0.2f;
  particle_template templ;
  templ.render_type = PARTICLE_TYPE_STRIP;
  particle_live points[POINTS];
  for (int i = 0; i < POINTS; ++i) {
    points[i].position = {FIRST_X + STEP * float(i), 0.0f, 0.5f};
    points[i].size = 0.1f;
    points[i].pv1 = WIDTH_CLIP;
    points[i].red = points[i].green = points[i].blue = 0.5f;
    points[i].alpha = 1.0f;
  }
  particle_system_record ribbon;
  ribbon.templ = &templ;
  ribbon.particles = points;
  ribbon.particle_count = POINTS;
  draw_alone(&ribbon);
  EXPECT_TRUE(rl_particle_renderer_last_draw().drawn);
  const gfx_image image = picture(first.view, "ribbon");
  const auto column = [](float x) { return int((x + 1.0f) * 0.5f * float(WIDTH)); };
  const int middle = int(HEIGHT) / 2;
  const int band_edge = int(WIDTH_CLIP * 0.5f * 0.5f * float(HEIGHT));  // half the width, in rows
  int gaps = 0, spilled = 0;
  for (int x = column(FIRST_X + STEP) + 2; x < column(FIRST_X + STEP * (POINTS - 1)) - 2; ++x) {
    gaps += red(image, x, middle) < 100 ? 1 : 0;
    spilled += red(image, x, middle - band_edge - 4) > 20 ? 1 : 0;
    spilled += red(image, x, middle + band_edge + 4) > 20 ? 1 : 0;
  }
  EXPECT_EQ(gaps, 0) << "the band is connected from the second point to the last";
  EXPECT_EQ(spilled, 0) << "the band keeps to its width";
  EXPECT_LE(red(image, column(FIRST_X + STEP * (POINTS - 1)) + 10, middle), 20) << "it ends at its last point";
}

// A two-point particle (a streak: a particle and the point it was born at) from the right of the
// screen back to the left at depth 0.5: it lights the pixels along its line, brightest at the
// particle and fading toward its second point, and nothing off the line or past its ends. Drawn
// with soft dots (the game's default) it is soft across only, its head as bright; one far thinner
// than a pixel is still drawn as an unbroken line.
TEST_F(particle_capture, a_two_point_particle_draws_a_streak_fading_back_to_its_second_point) {
  constexpr float HEAD_X = 0.6f, BIRTH_X = -0.6f, SLOPE = 0.5f;
  particle_template templ;
  templ.render_type = PARTICLE_TYPE_TWO_POINT;
  particle_live streak;
  streak.position = {HEAD_X, HEAD_X * SLOPE, 0.5f};
  streak.second_point = {BIRTH_X, BIRTH_X * SLOPE, 0.5f};
  streak.red = streak.green = streak.blue = 0.5f;
  streak.alpha = 1.0f;
  particle_system_record record;
  record.templ = &templ;
  record.live = 1;
  record.particles = &streak;
  record.particle_count = 1;
  struct streak_case {
    const char* name;
    bool soft_dots;
    float half_width;  // in clip units: 0.03 is about three pixels, 0.0005 a twentieth of one
  } const cases[] = {{"two_point", false, 0.03f},
                     {"two_point_soft", true, 0.03f},
                     {"two_point_thin", false, 0.0005f},
                     {"two_point_thin_soft", true, 0.0005f}};
  for (const streak_case& c : cases) {
    SCOPED_TRACE(c.name);
    rl_particle_set_soft_dots(c.soft_dots);
    streak.size = c.half_width;
    draw_alone(&record);
    EXPECT_TRUE(rl_particle_renderer_last_draw().drawn);
    const gfx_image image = picture(first.view, c.name);
    // The brightest red within two rows of the line (`rows` below it) at a fraction of the way
    // from the head (0) to the birth point (1).
    const auto at = [&](float along, int rows) {
      const float x = HEAD_X + (BIRTH_X - HEAD_X) * along;
      const int column = int((x + 1.0f) * 0.5f * float(WIDTH)), row = int((1.0f - x * SLOPE) * 0.5f * float(HEIGHT));
      int brightest = 0;
      for (int r = row + rows - 2; r <= row + rows + 2; ++r) brightest = std::max(brightest, red(image, column, r));
      return brightest;
    };
    // Dark plane 0.05 (13), plus 0.5 of the colour times the fade (1 - along), less a soft edge.
    int gaps = 0, spilled = 0;
    for (int k = 1; k < 80; ++k) {
      const float along = float(k) / 100.0f;
      gaps += at(along, 0) < 13 + int(127.0f * (1.0f - along) * 0.7f) - 10 ? 1 : 0;
      spilled += (at(along, -12) > 20 ? 1 : 0) + (at(along, 12) > 20 ? 1 : 0);
    }
    EXPECT_EQ(gaps, 0) << "the streak is unbroken from the head back toward its second point";
    EXPECT_EQ(spilled, 0) << "and keeps to its width";
    EXPECT_GT(at(0.05f, 0), at(0.5f, 0) + 30) << "brightest at the head";
    EXPECT_GT(at(0.5f, 0), at(0.95f, 0) + 30) << "fading toward the second point";
    EXPECT_LE(at(-0.05f, 0), 20) << "nothing past the head";
    EXPECT_LE(at(1.05f, 0), 20) << "nor past the second point";
  }
  rl_particle_set_soft_dots(false);
}

}  // namespace
