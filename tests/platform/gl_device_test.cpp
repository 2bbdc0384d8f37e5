// The GL device under an X server (Xvfb of our own when no display is set) with Mesa's software
// GL. Every test reads back what was cleared, uploaded or copied.
#include "platform/gfx/gl/gl_device.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <future>
#include <thread>

#include "base/peg_dxt.h"
#include "gl_fixture.h"
#include "platform/window.h"
#include "tools/peg_dxt_encoder.h"
#include "tools/png_image.h"

namespace {

// Drives one GL device through clears, uploads, copies, locks, resets and work from several
// threads, and compares what comes back with bytes known beforehand. The tests share the fixture's
// device, gfx, and mostly follow one path: make a texture or view, act on it, read it back into a
// gfx_image, compare, release. GL calls need a context bound to the calling thread, so a test that
// creates a second device or hands the context to another thread binds the fixture's context again
// before it goes on. Targets changed by a test are set back to the back buffer's.
const float GREEN[4] = {0, 1, 0, 1};
// GREEN as it reads back from an 8-bit target. Since 0 and 1 convert exactly to 0 and 255,
// comparisons with it can use a tolerance of 0.
const uint8_t GREEN8[4] = {0, 255, 0, 255};

TEST_F(gl_device_test, clears_whole_targets_whatever_scissor_and_masks_and_only_what_the_flags_name) {
  gfx_texture texture;
  gfx_color_target color = target(64, 64, 8, 1, &texture);
  const uint8_t black[4] = {0, 0, 0, 0};
  EXPECT_TRUE(all_pixels(capture(color), black, 0, "new_view"));  // new views are cleared to 0

  gfx->set_render_targets(color, {});
  // The rectangle covers 64 of the 4096 pixels, so a clear that obeyed it would leave 4032 pixels
  // at zero and fail the comparison below.
  gfx->set_scissor_rect({0, 0, 8, 8});
  glEnable(GL_SCISSOR_TEST);
  // Set with raw GL, behind the device. With all channels masked a plain glClear would write no
  // colour, so the device has to lift the mask for its clear and put it back afterwards.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  gfx->clear(GREEN, GFX_CLEAR_COLOR, 1.0f, 0);
  EXPECT_TRUE(all_pixels(capture(color), GREEN8, 0, "scissored_clear"));
  // The clear left the caller's GL state as it was.
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_FALSE(mask[0]);
  // Both settings belong to the context, not to the target, so they would carry over into the
  // draws and copies that follow.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  const float red[4] = {1, 0, 0, 1};
  // Red is passed along but only depth is named. If the flags were ignored, the capture would turn
  // from green to red.
  gfx->clear(red, GFX_CLEAR_DEPTH, 0.5f, 0);
  EXPECT_TRUE(all_pixels(capture(color), GREEN8, 0, "depth_only_clear"));

  // The back buffer, and the frame presented from it.
  gfx->set_render_targets(gfx->default_color_target(), gfx->default_depth_target());
  gfx->clear(GREEN, ~0u, 1.0f, 0);
  gfx_image back = capture(gfx->default_color_target());
  EXPECT_EQ(back.width, 320u);
  EXPECT_EQ(back.height, 180u);
  EXPECT_TRUE(all_pixels(back, GREEN8, 0, "back_buffer"));
  EXPECT_FALSE(gfx->present(false));
  gfx_image presented;
  // A null target asks for the presented frame instead of a view.
  ASSERT_TRUE(gfx_gl_capture(gfx, nullptr, &presented));
  EXPECT_TRUE(all_pixels(presented, GREEN8, 0, "presented"));

  gfx->release_render_target_view(color);
  gfx->release_texture(texture);
}

// Texels of the block formats as the peg decoder reads them, through the driver's S3TC decoder
// and through the CPU decoder.
void expect_block_texels(gfx_device* device, const char* label) {
  // Pairs the device's texture format code with the format number the block encoder and decoder
  // take.
  struct block_case {
    uint32_t code;
    uint16_t peg;
  };
  const block_case cases[] = {{2, 400}, {6, 402}, {4, 401}};
  // A ramp that differs in each texel, so swapped texels or channels show up. Texel 5 is red 80,
  // green 175, blue 40, alpha 85; blue jumps from 40 to 200 halfway through the block.
  uint8_t source[64];
  for (int i = 0; i < 16; ++i) {
    source[i * 4 + 0] = uint8_t(i * 16);
    source[i * 4 + 1] = uint8_t(255 - i * 16);
    source[i * 4 + 2] = uint8_t(i < 8 ? 40 : 200);
    source[i * 4 + 3] = uint8_t(i * 17);
  }
  for (const block_case& c : cases) {
    // S3TC packs 16 texels into 8 or 16 bytes, so 16 bytes hold a block of either size.
    uint8_t block[16], expected[64];
    ASSERT_TRUE(dxt_encode_block(c.peg, source, block));
    // Block compression loses detail, so the reference is the decoded block and not the source
    // ramp.
    ASSERT_TRUE(dxt_decode_block(c.peg, block, expected));
    gfx_texture t = device->create_texture(4, 4, 1, c.code, 1, 0, block);
    ASSERT_NE(t.texture, 0u) << label << " code " << c.code << ": " << device->failure();
    gfx_image image;
    ASSERT_TRUE(gfx_gl_read_texture(device, t, 0, 0, &image));
    for (int i = 0; i < 64; ++i) {
      // Decoders may round interpolated colours differently, hence the tolerance of one step.
      EXPECT_NEAR(image.rgba[i], expected[i], 1) << label << " code " << c.code << " byte " << i;
    }
    device->release_texture(t);
  }
}

// The first pass depends on the driver having S3TC. The second always runs, on a separate device
// that has S3TC turned off and so must expand the blocks itself.
TEST_F(gl_device_test, block_formats_read_back_as_the_peg_decoder_decodes_them) {
  if (gfx_gl_has_s3tc(gfx)) expect_block_texels(gfx, "driver");
  gfx_gl_options options;
  // The device is given the same function that produces the expected texels, so this pass checks
  // how the decoded block is uploaded.
  options.decode_block = dxt_decode_block;
  options.no_s3tc = true;
  options.worker_contexts = 0;
  std::unique_ptr<gfx_device> cpu = gfx_gl_device_create(options);
  gfx_display_params params;
  params.width = 64;
  params.height = 64;
  ASSERT_TRUE(cpu->init(params)) << cpu->failure();
  EXPECT_FALSE(gfx_gl_has_s3tc(cpu.get()));
  expect_block_texels(cpu.get(), "cpu");
  // The second device goes first, then the fixture's context is made current again on this thread.
  // Without that, later GL calls here would have no context to work on.
  cpu.reset();
  ASSERT_TRUE(gfx_gl_bind_thread(gfx));
}

TEST_F(gl_device_test, texel_formats_upload_without_touching_the_callers_memory) {
  struct format_case {
    uint32_t code;
    std::vector<uint8_t> texel;  // the caller's bytes of one texel
    uint8_t expected[4];         // red, green, blue, alpha read back
  };
  // The two-byte texels are little-endian words widened by shifting. 0xF800 holds red 31, and 31 *
  // 8 = 248; 0xFFFF gives 31 * 8 = 248 for red and blue and 63 * 4 = 252 for green, so full white
  // does not reach 255.
  const format_case cases[] = {
      {8, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {10, {30, 20, 10, 40}, {10, 20, 30, 40}},  // blue, green, red, alpha in memory
      {11, {30, 20, 10, 40}, {10, 20, 30, 40}},
      {12, {0xFF, 0xFF}, {248, 252, 248, 255}},  // 5-6-5 expanded as the bitmap textures do
      {13, {0x00, 0xF8}, {248, 0, 0, 255}},
      {15, {77}, {77, 0, 0, 255}},
  };
  for (const format_case& c : cases) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 4; ++i) data.insert(data.end(), c.texel.begin(), c.texel.end());  // 2 x 2
    // Kept to show that any reordering of channels happened in a copy and not in the caller's
    // buffer.
    std::vector<uint8_t> before = data;
    gfx_texture t = gfx->create_texture(2, 2, 1, c.code, 1, 0, data.data());
    ASSERT_NE(t.texture, 0u) << "code " << c.code << ": " << gfx->failure();
    EXPECT_EQ(data, before) << "code " << c.code;
    gfx_image image;
    ASSERT_TRUE(gfx_gl_read_texture(gfx, t, 0, 0, &image));
    EXPECT_TRUE(all_pixels(image, c.expected, 0, ("format_" + std::to_string(c.code)).c_str()));
    // update_texture takes rows the given pitch apart.
    std::vector<uint8_t> padded(2 * (2 * c.texel.size() + 3), 0);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) {
        // With a 4-byte texel the pitch is 2 * 4 + 3 = 11, so the second texel of row 1 starts at
        // 11 + 4 = 15. The pad bytes stay zero; an upload that took the rows as adjacent would
        // read them as colour.
        memcpy(&padded[y * (2 * c.texel.size() + 3) + x * c.texel.size()], c.texel.data(), c.texel.size());
      }
    }
    gfx->update_texture(t, padded.data(), uint32_t(2 * c.texel.size() + 3));
    ASSERT_TRUE(gfx_gl_read_texture(gfx, t, 0, 0, &image));
    EXPECT_TRUE(all_pixels(image, c.expected, 0, ("update_" + std::to_string(c.code)).c_str()));
    gfx->release_texture(t);
  }
  // An unknown code yields a zero handle and a message naming the code, even when no texels are
  // passed.
  EXPECT_EQ(gfx->create_texture(2, 2, 1, 29, 1, 0, nullptr).texture, 0u);
  EXPECT_STREQ(gfx->failure(), "Unknown texture format 29.");
}

TEST_F(gl_device_test, depth_textures_multisampling_and_copies_between_targets) {
  gfx_texture depth = gfx->create_render_texture(64, 64, 1, 25, 1, 0);
  ASSERT_NE(depth.texture, 0u) << gfx->failure();
  // A view of a depth texture fills only the depth half, so it can be bound with an empty depth
  // target and still be complete.
  gfx_color_target depth_as_color = gfx->create_render_target_view(depth);
  EXPECT_EQ(depth_as_color.view, 0u);
  EXPECT_NE(depth_as_color.depth_view, 0u);
  EXPECT_TRUE(gfx_gl_targets_complete(gfx, depth_as_color, {}));

  gfx_texture msaa, plain;
  gfx_color_target msaa_view = target(64, 64, 8, 4, &msaa);
  EXPECT_TRUE(msaa.format & GFX_FORMAT_PLACEHOLDER);
  // The placeholder's view is a packed description: the two dimensions at bits 0 and 12, the
  // sample count at bit 24. That makes 64 + 262144 + 67108864 = 67371072.
  EXPECT_EQ(msaa.view, gfx_object(64 | 64 << 12 | 4 << 24));
  gfx_color_target plain_view = target(64, 64, 8, 1, &plain);
  gfx->set_render_targets(msaa_view, {});
  const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  gfx->clear(colour, GFX_CLEAR_COLOR, 1.0f, 0);
  gfx->resolve_target(plain, msaa_view);
  // 0.25 * 255 = 63.75 rounds to 64 and 0.75 * 255 = 191.25 to 191. 0.5 gives 127.5, which may go
  // either way, so the comparison allows 1.
  const uint8_t expected[4] = {64, 128, 191, 255};
  EXPECT_TRUE(all_pixels(capture(plain_view), expected, 1, "resolved"));

  gfx_texture copy = gfx->create_render_texture(64, 64, 1, 8, 1, 0);
  gfx->read_back_target(plain_view, copy);
  // Built by hand from the texture's own name. It owns nothing, so only the texture is released at
  // the end.
  gfx_color_target copy_view{copy.texture, copy.texture, 0};
  EXPECT_TRUE(all_pixels(capture(copy_view), expected, 1, "read_back"));

  // A multisampled colour target with a one-sample depth target is no framebuffer: the binding
  // says so, the draw into it fails, and a capture afterwards still reads its own target.
  gfx_depth_target single_depth = gfx->create_depth_stencil_target(64, 64, 1, 0);
  gfx->set_render_targets(msaa_view, single_depth);
  EXPECT_NE(strstr(gfx->failure(), "do not go together"), nullptr) << gfx->failure();
  gfx->clear(colour, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH, 1.0f, 0);
  EXPECT_TRUE(all_pixels(capture(plain_view), expected, 1, "after_incomplete"));
  // Binds the back buffer first so that the depth target is no longer bound when it is released.
  gfx->set_render_targets(gfx->default_color_target(), gfx->default_depth_target());
  gfx->release_depth_stencil_view(single_depth);

  EXPECT_EQ(gfx->create_render_texture(64, 64, 1, 2, 1, 0).texture, 0u);  // blocks are no target
  for (gfx_color_target* v : {&depth_as_color, &msaa_view, &plain_view}) gfx->release_render_target_view(*v);
  for (gfx_texture* t : {&depth, &msaa, &plain, &copy}) gfx->release_texture(*t);
  gfx->set_render_targets(gfx->default_color_target(), gfx->default_depth_target());
}

TEST_F(gl_device_test, buffer_locks_return_the_bytes_last_written) {
  const uint8_t initial[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  gfx_buffer buffer = gfx->create_vertex_buffer(initial, 16, GFX_BUFFER_DYNAMIC | GFX_BUFFER_WRITE_ONLY);
  ASSERT_NE(buffer.buffer, 0u) << gfx->failure();
  // The buffer was created write-only, yet a plain lock must still hand back its present bytes.
  uint8_t* plain = static_cast<uint8_t*>(gfx->lock_buffer(buffer, 0, 16, GFX_LOCK_PLAIN));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(memcmp(plain, initial, 16), 0);
  EXPECT_EQ(gfx->lock_buffer(buffer, 0, 16, GFX_LOCK_PLAIN), nullptr);  // locked already
  gfx->unlock_buffer(buffer);

  struct lock_case {
    gfx_lock_mode mode;
    uint32_t offset, size;
  };
  // Discard gives up the old contents, so it covers the whole buffer. The other two lock a part,
  // and the bytes around that part have to survive.
  const lock_case cases[] = {{GFX_LOCK_DISCARD, 0, 16}, {GFX_LOCK_NO_OVERWRITE, 8, 8}, {GFX_LOCK_PLAIN, 4, 4}};
  uint8_t expected[16];
  memcpy(expected, initial, 16);
  for (const lock_case& c : cases) {
    uint8_t* p = static_cast<uint8_t*>(gfx->lock_buffer(buffer, c.offset, c.size, c.mode));
    ASSERT_NE(p, nullptr) << "mode " << c.mode << ": " << gfx->failure();
    // Writes the same byte to the locked memory and to the model. The model carries over from case
    // to case, so a later lock that lost an earlier write is caught too.
    for (uint32_t i = 0; i < c.size; ++i) p[i] = expected[c.offset + i] = uint8_t(0xA0 + c.mode * 16 + i);
    gfx->unlock_buffer(buffer);
    uint8_t* back = static_cast<uint8_t*>(gfx->lock_buffer(buffer, 0, 16, GFX_LOCK_PLAIN));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(memcmp(back, expected, 16), 0) << "mode " << c.mode;
    gfx->unlock_buffer(buffer);
  }
  // 12 + 8 = 20 runs past the 16 bytes, although the start lies inside.
  EXPECT_EQ(gfx->lock_buffer(buffer, 12, 8, GFX_LOCK_PLAIN), nullptr);
  EXPECT_STREQ(gfx->failure(), "Lock outside the buffer.");
  gfx->release_buffer(buffer);

  // An index size of 3 bytes is refused; 2 is accepted and stored as the index format.
  EXPECT_EQ(gfx->create_index_buffer(initial, 16, 3, 0).buffer, 0u);
  gfx_buffer indices = gfx->create_index_buffer(initial, 16, 2, 0);
  EXPECT_EQ(indices.index_format, 2u);
  gfx->release_buffer(indices);
}

TEST_F(gl_device_test, resize_and_display_settings_rebuild_the_back_buffer) {
  gfx->resize_back_buffer(640, 360);
  gfx_image image = capture(gfx->default_color_target());
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 360u);

  gfx_display_params requested;
  requested.width = 320;
  requested.height = 180;
  ASSERT_TRUE(gfx->apply_display_settings(requested)) << gfx->failure();
  EXPECT_EQ(gfx->check_device(requested), GFX_DEVICE_READY);
  EXPECT_EQ(capture(gfx->default_color_target()).width, 320u);
  ASSERT_TRUE(os_window_reshape(200, 100, false));  // behind the device's back
  EXPECT_EQ(gfx->check_device(requested), GFX_DEVICE_NEEDS_RESET);
  ASSERT_TRUE(gfx->apply_display_settings(requested));
  EXPECT_EQ(gfx->check_device(requested), GFX_DEVICE_READY);
  requested.vsync = true;
  // The size still matches; the changed vsync alone calls for a reset.
  EXPECT_EQ(gfx->check_device(requested), GFX_DEVICE_NEEDS_RESET);

  EXPECT_GE(gfx->adapter_count(), 1u);
  gfx_display_mode desktop;
  ASSERT_TRUE(gfx->desktop_mode(0, &desktop));
  EXPECT_GT(desktop.width, 0u);
  EXPECT_FALSE(gfx->desktop_mode(99, &desktop));
  EXPECT_EQ(gfx->multisample_quality_levels(4), 1u);
  EXPECT_EQ(gfx->multisample_quality_levels(3), 0u);
  gfx->set_render_targets(gfx->default_color_target(), gfx->default_depth_target());
}

// A loading thread creates a texture while the render thread holds the main context; the render
// thread then reads it.
TEST_F(gl_device_test, a_texture_made_on_another_thread_is_complete_on_the_render_thread) {
  // A GL context can be current on one thread at a time, so this thread lets go before the render
  // thread binds it.
  gfx_gl_release_thread(gfx);
  std::promise<gfx_texture> made;
  std::thread loader([&] {
    uint8_t texels[16 * 4];
    for (int i = 0; i < 16; ++i) memcpy(&texels[i * 4], GREEN8, 4);
    // The handle is passed on only after create_texture has returned, so the render thread cannot
    // see it earlier.
    made.set_value(gfx->create_texture(4, 4, 1, 8, 1, 0, texels));
    gfx_gl_detach_thread(gfx);
  });
  gfx_image image;
  std::thread render([&] {
    // If binding fails the image is left unfilled, and the width check after the joins reports it.
    // The loader does not wait for the reader, so it still ends.
    if (!gfx_gl_bind_thread(gfx)) return;
    gfx->clear(GREEN, GFX_CLEAR_COLOR, 1.0f, 0);
    gfx_texture t = made.get_future().get();
    if (t.texture) gfx_gl_read_texture(gfx, t, 0, 0, &image);
    gfx->release_texture(t);
    gfx_gl_release_thread(gfx);
  });
  loader.join();
  render.join();
  // Both threads have been joined, so the image is no longer being written and the context is free
  // to come back here.
  ASSERT_TRUE(gfx_gl_bind_thread(gfx));
  ASSERT_EQ(image.width, 4u);
  EXPECT_TRUE(all_pixels(image, GREEN8, 0, "shared_texture"));
}

}  // namespace
