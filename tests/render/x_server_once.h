#pragma once
// One X server for every GL suite of the test process: SDL keeps its X connection until the
// process ends, so a second server started after the first was stopped would find SDL talking to
// a dead one. The server stops when all tests have run.

#include <gtest/gtest.h>

#include "platform/gfx/gl/gl_device.h"
#include "render/device/rl_gfx_device.h"
#include "tests/base/x_display.h"

namespace render_test {

struct x_server_environment : ::testing::Environment {
  static inline x_display* server = nullptr;
  static inline bool started = false;
  void TearDown() override {
    delete server;
    server = nullptr;
  }
};
inline ::testing::Environment* const X_SERVER_ENVIRONMENT =
    ::testing::AddGlobalTestEnvironment(new x_server_environment);

// True when a display is there (DISPLAY, or an Xvfb of our own started on the first call).
inline bool x_server_for_process() {
  if (x_server_environment::server == nullptr) {
    x_server_environment::server = new x_display;
    x_server_environment::started = x_server_environment::server->start();
  }
  return x_server_environment::started;
}

// A GL render device of the given size over the process's X server.
inline rl_device* make_gl_device(uint32_t width, uint32_t height) {
  gfx_gl_options options;
  auto* device = new rl_gfx_device(gfx_gl_device_create(options).release());
  rl_display_settings settings;
  // A window of exactly this size, whatever modes the display lists once an earlier suite has
  // brought video up.
  settings.flags = DISPLAY_FLAG_SAVED_OPTIONS | DISPLAY_FLAG_KEEP_WIDTH;
  settings.keep_height = 1;
  settings.width = width;
  settings.height = height;
  device->init(settings);
  return device;
}

}  // namespace render_test
