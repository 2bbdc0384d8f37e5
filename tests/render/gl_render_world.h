#pragma once
// The render world on the GL device over the process's X server (320 x 180, no multisampling)
// with the data folder's shaders, for the capture tests that draw whole frames; `close` shuts it
// down and puts the video driver back.

#include <cstdlib>
#include <string>

#include "base/cfile.h"
#include "base/message.h"
#include "platform/gfx/gl/gl_device.h"
#include "render/core/rl_device_choice.h"
#include "render/core/rl_renderer.h"
#include "render/scene/render_world.h"
#include "tests/build_paths.h"
#include "tests/render/x_server_once.h"

namespace render_test {

inline gfx_device* gl_world_factory(bool d3d9_profile) {
  gfx_gl_options options;
  options.d3d9_profile = d3d9_profile;
  return gfx_gl_device_create(options).release();
}

struct gl_render_world {
  std::string skip_reason;  // why it cannot run (no display, no GL context)
  std::string failure;      // why the start-up failed
  std::string restore;
  bool up = false;
  rl_renderer* renderer = nullptr;
  rl_device* device = nullptr;

  // True when the render world runs on an enabled GL device.
  bool open() {
    if (!x_server_for_process()) return skip_reason = "no display and no Xvfb", false;
    const char* previous_driver = getenv("SDL_VIDEODRIVER");
    restore = previous_driver ? previous_driver : "";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    cf_init(build_paths::data_dir().c_str());
    rl_device_choice& choice = rl_device_choice_get();
    choice = rl_device_choice{};
    choice.hardware = gl_world_factory;
    rl_display_settings settings;
    settings.flags = DISPLAY_FLAG_SAVED_OPTIONS;
    settings.width = 320;
    settings.height = 180;
    settings.quality.multisample = 1;
    up = true;
    if (!render_world_init(settings)) return failure = thread_scratch_text(), false;
    renderer = rl_renderer::instance();
    device = renderer->main_device;
    if (!device->is_enabled()) return skip_reason = "no GL 3.3 core context", false;
    return true;
  }

  void close() {
    if (!up) return;
    render_world_shutdown();
    cf_shutdown();
    setenv("SDL_VIDEODRIVER", restore.empty() ? "dummy" : restore.c_str(), 1);
    up = false;
  }
};

}  // namespace render_test
