#include "render/core/rl_renderer.h"

#include "render/core/rl_sampler_cache.h"
#include "render/core/rl_state_manager.h"

void rl_renderer_create_vertex_formats(rl_renderer* renderer) {
  for (uint32_t i = 0; i < RL_VERTEX_FORMAT_COUNT; ++i) {
    renderer->vertex_formats[i] = renderer->main_device->create_vertex_format(i);
  }
}

void rl_renderer_release_objects(rl_renderer* renderer) {
  rl_device* device = renderer->main_device;
  if (device != nullptr) {
    rl_sampler_cache_release(device);
    for (rl_vertex_format& format : renderer->vertex_formats) {
      if (format != 0) rl_device_release_vertex_format(device, format);
      format = 0;
    }
    rl_state_tables_release(&renderer->tables, device);
    device->release();
    renderer->main_device = nullptr;
  }
  rl_state_manager_release(renderer->main_state_manager);
  renderer->main_state_manager = nullptr;
}
