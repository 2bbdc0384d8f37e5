#pragma once
// A renderer over the null platform device: the main context bound on the test's thread, the
// state tables and vertex formats made, the cache reset, and the call log on and empty.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/gfx/gfx_null_device.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_sampler_cache.h"
#include "render/device/rl_gfx_device.h"

namespace render_test {

// The profile the next device is made with, and how many were made.
inline gfx_null_config g_profile;
inline int g_devices_made = 0;

inline rl_device* make_null_device() {
  ++g_devices_made;
  auto* device = new rl_gfx_device(new gfx_null_device(g_profile));
  // The requested 1280 x 720 (a saved mode), not the desktop's.
  rl_display_settings settings;
  settings.flags = DISPLAY_FLAG_SAVED_OPTIONS;
  device->init(settings);
  return device;
}

struct renderer_fixture : testing::Test {
  rl_renderer renderer;
  rl_device* device = nullptr;
  gfx_null_device* gfx = nullptr;

  // Override to bring the renderer up with another profile.
  virtual gfx_null_config profile() { return gfx_null_d3d10_profile(); }

  void SetUp() override {
    g_profile = profile();
    g_devices_made = 0;
    renderer.device_creators[0] = make_null_device;
    ASSERT_TRUE(rl_bind_thread_context(&renderer));
    device = renderer.main_device;
    gfx = static_cast<gfx_null_device*>(static_cast<rl_gfx_device*>(device)->gfx());
    rl_state_tables_create(&renderer.tables, device);
    rl_renderer_create_vertex_formats(&renderer);
    rl_sampler_cache_clear();
    rl_device_reset_state(device);
    gfx->set_logging(true);
    gfx->clear_log();
  }

  void TearDown() override {
    rl_release_thread_context(&renderer);
    rl_renderer_destroy(&renderer);
  }

  std::vector<std::string> log() const { return gfx->log_text(); }
  std::vector<std::string> log(gfx_op only) const { return gfx->log_text(only); }
};

// Replaces each {NAME} in the line by the value of NAME.
inline std::string expand(const std::string& line, const std::map<std::string, double>& names) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    size_t close = line[i] == '{' ? line.find('}', i) : std::string::npos;
    if (close == std::string::npos) {
      out += line[i];
      continue;
    }
    char number[32];
    snprintf(number, sizeof(number), "%.9g", names.at(line.substr(i + 1, close - i - 1)));
    out += number;
    i = close;
  }
  return out;
}

}  // namespace render_test
