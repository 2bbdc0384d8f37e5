#pragma once
// The GL device under an X server (Xvfb of our own when no display is set) with Mesa's software
// GL: one device for every test of the suite, and image checks.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../base/x_display.h"
#include "base/peg_dxt.h"
#include "platform/gfx/gl/gl_device.h"
#include "tools/png_image.h"

// Every pixel equals `rgba` within `tolerance` per channel (llvmpipe rounds); a failing image is
// written to /tmp as PNG for a look.
inline ::testing::AssertionResult all_pixels(const gfx_image& image, const uint8_t rgba[4], int tolerance,
                                             const char* name) {
  for (size_t i = 0; i < image.rgba.size(); ++i) {
    if (abs(int(image.rgba[i]) - int(rgba[i % 4])) <= tolerance) continue;
    std::string path = std::string("/tmp/zvk_gl_") + name + ".png";
    png_write(path.c_str(), {image.width, image.height, image.rgba});
    return ::testing::AssertionFailure() << name << ": pixel " << i / 4 << " channel " << i % 4 << " is "
                                         << int(image.rgba[i]) << ", expected " << int(rgba[i % 4]) << " (image "
                                         << path << ")";
  }
  return ::testing::AssertionSuccess();
}

// One X server and one device serve every suite of the process (a device made again would find
// the window on a server already gone); both go when all tests have run.
class gl_device_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (gfx || !skip_reason.empty()) return;
    x_server = new x_display;
    if (!x_server->start()) {
      skip_reason = "no display and no Xvfb";
      return;
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    gfx_gl_options options;
    options.decode_block = dxt_decode_block;
    options.keep_presented = true;
    gfx = gfx_gl_device_create(options).release();
    gfx_display_params params;
    params.width = 320;
    params.height = 180;
    if (!gfx->init(params)) {
      skip_reason = std::string("no GL 3.3 core context: ") + gfx->failure();
      delete gfx;
      gfx = nullptr;
    }
  }

 public:
  static void tear_down_all() {
    delete gfx;
    gfx = nullptr;
    // Video stays up (the window, the GL library) until the process ends: Mesa's own allocations
    // would show as leaks of an unloaded module.
    delete x_server;
    x_server = nullptr;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  }

 protected:
  void SetUp() override {
    if (!gfx) GTEST_SKIP() << skip_reason;
    ASSERT_TRUE(gfx_gl_bind_thread(gfx)) << gfx->failure();
  }

  // A render texture with its colour view.
  gfx_color_target target(uint32_t width, uint32_t height, uint32_t code, uint32_t samples, gfx_texture* texture) {
    *texture = gfx->create_render_texture(width, height, 1, code, samples, 0);
    EXPECT_NE(texture->texture, 0u) << gfx->failure();
    return gfx->create_render_target_view(*texture);
  }
  gfx_image capture(const gfx_color_target& t) {
    gfx_image image;
    EXPECT_TRUE(gfx_gl_capture(gfx, &t, &image)) << gfx->failure();
    return image;
  }

  static inline x_display* x_server;
  static inline gfx_device* gfx;
  static inline std::string skip_reason;
};

struct gl_device_environment : ::testing::Environment {
  void TearDown() override { gl_device_test::tear_down_all(); }
};
inline ::testing::Environment* const GL_DEVICE_ENVIRONMENT =
    ::testing::AddGlobalTestEnvironment(new gl_device_environment);
