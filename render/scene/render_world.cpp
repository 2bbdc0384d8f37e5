#include "render/scene/render_world.h"

#include "render/core/camera.h"
#include "render/core/rl_factory.h"
#include "render/core/rl_render_command.h"
#include "render/resources/object_pool.h"

namespace {

bool g_started = false;

}  // namespace

bool render_world_init(const rl_display_settings& settings) {
  if (g_started) return true;
  g_started = true;
  // MINIMAL: the scene and its quadtrees are not built; they are made here once they exist.
  rl_object_pools_apply_render_world_capacities();
  rl_render_commands_set_exhaustion_hook(render_commands_flush);
  return rl_factory_startup(settings);
}

void render_world_shutdown() {
  if (!g_started) return;
  g_started = false;
  // MINIMAL: the shadow system, the particle renderer and the scene are not built; they are
  // released here, before the factory shut-down, once they exist.
  rl_camera_release_render();
  if (rl_factory_started()) rl_factory_shutdown();
  rl_object_pools_reset();
}
