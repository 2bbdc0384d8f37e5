// Immediate drawing on the GL device in a virtual X server, checked on the pixels: flat shapes in
// pixels, a wire box under a test view-projection, a textured quad from a texture container, and
// text in a font built from DejaVu Sans.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "base/bitmap.h"
#include "base/cfile.h"
#include "base/font.h"
#include "base/message.h"
#include "platform/gfx/gl/gl_device.h"
#include "render/core/bitmap_texture.h"
#include "render/core/draw.h"
#include "render/core/primitive_renderer.h"
#include "render/core/rl_context.h"
#include "render/core/rl_draw_state.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/core/text.h"
#include "render/device/rl_gfx_device.h"
#include "render/scene/rl_render_interface.h"
#include "tests/base/scratch_dir.h"
#include "tests/build_paths.h"
#include "tests/render/gl_suite.h"
#include "tools/font_writer.h"
#include "tools/peg_writer.h"
#include "tools/png_image.h"

namespace {

// The expected positions in the tests are worked out for this size, so a change here moves them:
// clip x -0.5 lands at (-0.5 + 1) / 2 * 320 = 80.
constexpr uint32_t WIDTH = 320, HEIGHT = 180;
const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Fixes the size in a function without parameters, the form in which suite.open takes the device
// maker.
rl_device* make_gl_device() { return render_test::make_gl_device(WIDTH, HEIGHT); }

// One X server, renderer and GL device for the suite (a second device would open its window at
// the desktop's size); each test clears the target and starts with an empty bitmap manager.
class draw_capture : public testing::Test {
 protected:
  // The skip reason is copied before the device check because SetUp reads it for each test.
  // Without a device, prim and the target stay unset, which TearDownTestSuite allows for.
  static void SetUpTestSuite() {
    suite.open(make_gl_device, nullptr);
    skip_reason = suite.skip_reason;
    renderer = suite.renderer;
    device = suite.device;
    gfx = suite.gfx;
    library = suite.library;
    if (!device) return;
    prim = rl_primitive_renderer::create();
    prim->init();
    texture = gfx->create_render_texture(WIDTH, HEIGHT, 1, 8, 1, 0);
    target = gfx->create_render_target_view(texture);
  }
  static void TearDownTestSuite() {
    if (prim) prim->release();
    if (device != nullptr) {
      // The default targets are bound and committed first, so the device no longer draws to the
      // view and texture released next. The suite closes last because these calls still need its
      // device.
      rl_device_set_render_targets_cached(device, device->get_default_color_target(),
                                          device->get_default_depth_target());
      rl_device_commit_state(device);
      rl_device_release_render_target_view(device, target);
      rl_device_release_render_texture(device, texture);
    }
    suite.close();
  }

  void SetUp() override {
    // A skip ends SetUp and the test body does not run, but gtest still calls TearDown, which
    // therefore makes the same check before it undoes anything.
    if (!skip_reason.empty()) GTEST_SKIP() << skip_reason;
    bitmap_init();
    rl_bitmap_install_texture_hooks(true);
    rl_device_set_render_targets_cached(device, target, {});
    rl_device_set_viewport(device, {0, 0, int32_t(WIDTH), int32_t(HEIGHT)});
    rl_state_set_screen_size(WIDTH, HEIGHT);
    const float black[4] = {0, 0, 0, 1};
    // The clear is called on the device itself, so the target and viewport set above are committed
    // first; otherwise it could hit the target bound before.
    rl_device_commit_state(device);
    device->clear(black, RL_CLEAR_COLOR | RL_CLEAR_DEPTH, 1.0f, 0);
  }

  void TearDown() override {
    if (!skip_reason.empty()) return;
    // Fonts are unloaded while the bitmap manager is still up, and the texture hooks stay
    // installed until it has shut down.
    font_unload_all();
    bitmap_shutdown();
    rl_bitmap_install_texture_hooks(false);
  }

  gfx_image picture(const char* name) {
    gfx_image image;
    // EXPECT rather than ASSERT, since gtest's fatal checks need a function returning void. The
    // image is also kept as a PNG, for example /tmp/zvk_draw_shapes.png, to look at after a
    // failure.
    EXPECT_TRUE(gfx_gl_capture(gfx, &target, &image)) << gfx->failure();
    png_write((std::string("/tmp/zvk_draw_") + name + ".png").c_str(), {image.width, image.height, image.rgba});
    return image;
  }
  static const uint8_t* at(const gfx_image& image, int x, int y) {
    // Rows are packed with four bytes a pixel: (10, 10) at width 320 starts at byte (10 * 320 +
    // 10) * 4 = 12840. There is no range check, so callers must stay inside the image.
    return &image.rgba[(size_t(y) * image.width + size_t(x)) * 4];
  }
  static bool is(const gfx_image& image, int x, int y, uint8_t r, uint8_t g, uint8_t b, int tolerance = 2) {
    const uint8_t* p = at(image, x, y);
    // The bytes promote to int before the subtraction, so a difference may go negative. With the
    // default tolerance 253 matches 255 and 252 does not; alpha is not compared.
    return abs(p[0] - r) <= tolerance && abs(p[1] - g) <= tolerance && abs(p[2] - b) <= tolerance;
  }
  // Looks at red alone, so it suits white lines but would miss pure green ones.
  static bool lit(const gfx_image& image, int x, int y) { return at(image, x, y)[0] > 100; }

  // Static because gtest builds a new fixture object for each test, while these must last for the
  // whole suite.
  static inline render_test::gl_suite suite;
  static inline std::string skip_reason;
  static inline rl_renderer* renderer = nullptr;
  static inline rl_device* device = nullptr;
  static inline gfx_device* gfx = nullptr;
  static inline rl_shader_library* library = nullptr;
  static inline rl_primitive_renderer* prim = nullptr;
  static inline gfx_texture texture;
  static inline gfx_color_target target;
};

TEST_F(draw_capture, a_rectangle_a_line_and_a_wire_box_land_on_their_pixels) {
  rl_draw_set_color(255, 0, 0, 255);
  rl_draw_solid_rect(10, 10, 40, 20);
  rl_draw_set_color(255, 255, 255, 255);
  // y = 40.5 is the centre of row 40; a whole number would fall on the border between two rows.
  rl_draw_solid_line_f(60, 40.5f, 200, 40.5f);
  // The box under a view-projection that passes world x and y through as clip space.
  matrix44 identity;
  rl_state_manager* state = rl_context_state_manager();
  state->view_projection = identity;
  rl_state_upload_view_projection();
  rl_state_set_world(matrix43{});
  rl_state_commit_transforms();
  // Both corners have z = 0.5, so the box is flat and its front and back edges coincide. It is
  // drawn in the white set for the line.
  rl_draw_bbox_3d({-0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f});
  gfx_image image = picture("shapes");
  // Fatal, because the pixel reads below index the image unchecked.
  ASSERT_EQ(image.width, WIDTH);

  // The rectangle covers exactly pixels 10..49 by 10..29.
  EXPECT_TRUE(is(image, 10, 10, 255, 0, 0));
  EXPECT_TRUE(is(image, 49, 29, 255, 0, 0));
  EXPECT_TRUE(is(image, 9, 10, 0, 0, 0));
  EXPECT_TRUE(is(image, 50, 10, 0, 0, 0));
  EXPECT_TRUE(is(image, 10, 9, 0, 0, 0));
  EXPECT_TRUE(is(image, 10, 30, 0, 0, 0));
  // One pixel wide: row 40 only.
  EXPECT_TRUE(is(image, 100, 40, 255, 255, 255));
  EXPECT_TRUE(is(image, 100, 39, 0, 0, 0));
  EXPECT_TRUE(is(image, 100, 41, 0, 0, 0));
  // Box edges at clip +-0.5: columns 80 and 240, rows 45 and 135; nothing inside.
  auto near_lit = [&](int x, int y) { return lit(image, x - 1, y) || lit(image, x, y) || lit(image, x, y - 1); };
  // An edge at x = 80 runs exactly between columns 79 and 80, so either may be lit; near_lit
  // accepts both, and likewise the row above.
  EXPECT_TRUE(near_lit(80, 90));
  EXPECT_TRUE(near_lit(240, 90));
  EXPECT_TRUE(near_lit(160, 45));
  EXPECT_TRUE(near_lit(160, 135));
  EXPECT_FALSE(lit(image, 160, 90));
  EXPECT_FALSE(lit(image, 260, 150));
}

TEST_F(draw_capture, a_textured_quad_shows_the_texels_of_a_container_bitmap) {
  peg_source source;
  source.name = "quad.tga";
  source.image = {2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
  std::vector<uint8_t> cpu, gpu;
  ASSERT_TRUE(peg_build({source}, cpu, gpu));
  ASSERT_TRUE(peg_register("quads", cpu.data(), cpu.size(), gpu.data(), gpu.size(), nullptr, true));
  bitmap_handle quad = bitmap_find_or_create("quad.tga");
  // Checked before drawing, so that a bitmap without a texture is reported here and not as wrong
  // colours below.
  ASSERT_NE(rl_bitmap_texture_handle(quad).texture, 0u);
  rl_draw_set_color(255, 255, 255, 255);
  rl_draw_set_texture(quad);
  rl_state_word word = rl_render_state_pack(RL_STATE_DESCS[RL_STATE_DESC_2D_DEFAULT]);
  // Two texels across 40 pixels give each 20: the left column covers x 200 to 219, with its centre
  // at 210.
  rl_draw_rect(200, 100, 40, 40, &word);
  gfx_image image = picture("texture");
  // Texel centres, half a pixel from the pixel centres: the filter mixes in a little of the
  // neighbours.
  EXPECT_TRUE(is(image, 210, 110, 255, 0, 0, 16));
  EXPECT_TRUE(is(image, 230, 110, 0, 255, 0, 16));
  EXPECT_TRUE(is(image, 210, 130, 0, 0, 255, 16));
  EXPECT_TRUE(is(image, 230, 130, 255, 255, 255, 16));
  EXPECT_TRUE(is(image, 199, 110, 0, 0, 0));
  ASSERT_TRUE(peg_release("quads"));
}

// Columns with any lit pixel between two rows.
void lit_columns(const gfx_image& image, int top, int bottom, int* left, int* right) {
  *left = int(image.width);
  *right = -1;
  // Rows run from top up to but not including bottom. Byte 1 is green, which white text also
  // lights. If nothing is lit, left stays at the image width and right at -1.
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < int(image.width); ++x) {
      if (image.rgba[(size_t(y) * image.width + size_t(x)) * 4 + 1] < 100) continue;
      *left = std::min(*left, x);
      *right = std::max(*right, x);
    }
  }
}

TEST_F(draw_capture, text_lands_within_its_measure_centres_and_a_long_string_stays_in_bounds) {
  if (access(DEJAVU, R_OK) != 0) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  scratch_dir dir;
  ASSERT_TRUE(font_write_files((dir.path + "dejavu").c_str(), DEJAVU, 16)) << thread_scratch_text();
  int32_t index = rl_font_load((dir.path + "dejavu").c_str());
  ASSERT_GE(index, 0) << thread_scratch_text();
  const font* f = font_get(index);
  ASSERT_NE(f, nullptr);
  const char* text = "Hello, zvk";
  float width = 0, height = 0;
  font_measure(&width, &height, text, -1, index, true);

  rl_draw_set_color(255, 255, 255, 255);
  rl_draw_text(20, 10, text, index);
  rl_draw_text(RL_TEXT_CENTRE, 60, text, index);
  // 3,000 glyphs: far more than one immediate buffer holds; drawn in pieces, never past it.
  std::string long_text(3000, 'W');
  // Only the difference counts, as the counter carries over from earlier drawing. The long string
  // sits at row 150, below the rows measured for the other two.
  uint32_t calls = rl_draw_call_count();
  rl_draw_text(0, 150, long_text.c_str(), index);
  EXPECT_GT(rl_draw_call_count() - calls, 1u);
  gfx_image image = picture("text");

  int left = 0, right = 0;
  lit_columns(image, 10, 10 + f->line_height, &left, &right);
  EXPECT_GE(left, 20);
  EXPECT_LE(right, 20 + int(width));
  // The last glyph may end short of its advance, hence a range: a measured width of 80 would allow
  // 84 to 100.
  EXPECT_GE(right, 20 + int(width * 0.8f)) << "measured width " << width;
  lit_columns(image, 0, 9, &left, &right);
  EXPECT_EQ(right, -1) << "nothing above the pen";
  lit_columns(image, 60, 60 + f->line_height, &left, &right);
  float centre = (float(WIDTH) - width) * 0.5f;
  // The slack leaves room for blank columns beside the first glyph.
  EXPECT_NEAR(left, centre, 3.0f);
  EXPECT_LE(right, int(centre + width) + 1);
  EXPECT_NEAR(rl_text_centre_x(text, 1.0f, index), centre, 0.01f);
}

// What a game state draws each frame: a red rectangle and a line of text.
struct state_drawing {
  int32_t font = -1;
  // Static, so it can be registered as a plain function; data must point to a state_drawing.
  static void draw(void* data) {
    rl_draw_set_color(255, 0, 0, 255);
    rl_draw_solid_rect(10, 120, 60, 30);
    rl_draw_set_color(0, 255, 0, 255);
    rl_draw_text(100, 130, "Frame", static_cast<state_drawing*>(data)->font);
  }
};

TEST_F(draw_capture, the_hand_off_records_the_states_drawing_and_the_render_thread_replays_it) {
  if (access(DEJAVU, R_OK) != 0) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  scratch_dir dir;
  ASSERT_TRUE(font_write_files((dir.path + "dejavu").c_str(), DEJAVU, 16)) << thread_scratch_text();
  state_drawing drawing;
  drawing.font = rl_font_load((dir.path + "dejavu").c_str());
  ASSERT_GE(drawing.font, 0);
  rl_state_draw_clear();
  // The list holds the address of a local, so it is cleared again before this test returns.
  ASSERT_TRUE(rl_state_draw_add(state_drawing::draw, &drawing));

  // The main thread's part of the hand-off, while this thread (the render thread) holds the
  // device; nothing reaches the device until the replay.
  rl_render_interface handoff;
  uint32_t calls = rl_draw_call_count();
  std::thread main_thread([&] {
    handoff.deferred_mode_begin();
    handoff.primitive_frame_begin();
    handoff.render_state_callbacks();
    handoff.primitive_frame_end();
    // Called on the recording thread itself, as its last step, since the context belongs to the
    // thread.
    rl_release_thread_context(renderer);
  });
  // The join makes sure the recording is complete and visible to this thread before the replay
  // reads it.
  main_thread.join();
  rl_render_commands_set_deferred(false);
  EXPECT_EQ(rl_draw_call_count(), calls) << "the main thread only records";
  rl_prim_replay_deferred(renderer);
  rl_state_draw_clear();
  gfx_image image = picture("handoff");
  // The rectangle covers 10 to 69 by 120 to 149; the two points lie just inside opposite corners.
  EXPECT_TRUE(is(image, 12, 122, 255, 0, 0));
  EXPECT_TRUE(is(image, 68, 148, 255, 0, 0));
  int green = 0;
  // Counts green pixels in a window at the pen instead of naming some, so the check does not
  // depend on exact glyph shapes.
  for (int y = 130; y < 150; ++y) {
    for (int x = 100; x < 160; ++x) green += at(image, x, y)[1] > 100 ? 1 : 0;
  }
  EXPECT_GT(green, 20) << "the text shows";
  // After the replay no recorded frame may be left waiting, nor vertices that a later frame would
  // draw again.
  EXPECT_EQ(prim->frames_pending.load(), 0);
  EXPECT_TRUE(prim->vertex.empty());
}

}  // namespace
