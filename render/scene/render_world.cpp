#include "render/scene/render_world.h"

#include "render/core/camera.h"
#include "render/core/rl_factory.h"
#include "render/core/rl_render_command.h"
#include "render/resources/object_pool.h"
#include "render/scene/quadtree.h"
#include "render/scene/scene.h"

namespace {

bool g_started = false;
rl_scene* g_scene = nullptr;

// The scene with its four quadtrees (the first one a level shallower), made the default scene,
// then set up.
bool create_scene() {
  g_scene = rl_scene_new();
  if (g_scene == nullptr) return false;
  rl_scene_set_default(g_scene);
  for (rl_partition_system*& partition : g_scene->partitions) {
    partition = rl_quadtree_new();
    if (partition == nullptr) return false;
  }
  static_cast<rl_quadtree*>(g_scene->partitions[0])->depth_limit = 10;
  rl_scene_setup(g_scene);
  return true;
}

}  // namespace

bool render_world_init(const rl_display_settings& settings) {
  if (g_started) return true;
  g_started = true;
  rl_object_pools_apply_render_world_capacities();
  rl_render_commands_set_exhaustion_hook(render_commands_flush);
  if (!rl_factory_startup(settings)) return false;
  return create_scene();  // the reason is in the message buffer
}

void render_world_shutdown() {
  if (!g_started) return;
  g_started = false;
  // MINIMAL: the shadow system and the particle renderer are not built; they are released here,
  // before the factory shut-down, once they exist.
  if (g_scene != nullptr) {
    if (rl_scene_default() == g_scene) rl_scene_set_default(nullptr);
    g_scene->release();
    g_scene = nullptr;
  }
  rl_camera_release_render();
  if (rl_factory_started()) rl_factory_shutdown();
  rl_object_pools_reset();
}

rl_scene* render_world_scene() { return g_scene; }
