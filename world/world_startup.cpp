#include "world/world_startup.h"

#include "app/game_state.h"
#include "app/gameplay.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "base/message.h"
#include "destruction/chunk_registry.h"
#include "destruction/general_mover.h"
#include "render/assets/time_of_day.h"
#include "render/scene/render_world.h"
#include "world/camera_hooks.h"
#include "world/demo_scene.h"
#include "world/foliage.h"
#include "world/level_start.h"
#include "world/object_attach.h"
#include "world/object_classes.h"
#include "world/object_moved.h"
#include "world/object_names.h"
#include "world/saved_world.h"
#include "world/terrain_stream.h"
#include "world/world.h"
#include "world/world_tables.h"
#include "world/world_update.h"
#include "world/world_zone.h"
#include "world/zone_files.h"

bool world_module_init() {
  if (!world_classes_register()) return false;
  object_names_init();
  return world_init(&world_main());
}

namespace {

bool no_front_end(bool (*)()) { return true; }
world_startup_hooks g_hooks{no_front_end};

// The front end's start: the level the last-level file named, when it named one.
// MINIMAL: without a level to start, the demo scene is shown in the gameplay state until the
// front end's menus exist.
bool start_last_level() {
  if (world_request_level_reload(&world_main())) return true;
  if (!demo_scene_request()) return false;
  tod_world_init();  // the sun of the demo's world
  camera_hooks_get().demo_apply();
  return game_state_switch(GAME_STATE_GAMEPLAY);
}

// The render world's re-origin follows the zone under the camera.
// MINIMAL: the zone's bounds stand for its terrain's until zones keep their terrain's box.
bool zone_centre(const vector3& position, vector3* centre) {
  const world_zone* zone = zone_from_position(&world_main(), position);
  if (zone == nullptr || zone->state != ZONE_STATE_OBJECTS_CREATED) return false;
  *centre = (zone->bounds_min + zone->bounds_max) * 0.5f;
  return true;
}

}  // namespace

bool world_startup_step() {
  // The moved-objects pass runs last in the world update, just before the render hand-off.
  if (!(world_module_init() && zone_files_stream_register() && terrain_stream_register() &&
        world_pass_add(WORLD_PASS_ATTACHMENTS, "attachments", object_attach_pass) &&
        world_pass_add(WORLD_PASS_RENDER_GLUE, "moved objects", objects_moved_pass) &&
        world_pass_add(WORLD_PASS_RENDER_GLUE, "radial blur", radial_blur_update) && world_update_register() &&
        general_mover_passes_register() && saved_world_init() && level_start_register()))
    return false;
  last_level_read();  // absent or refused: the front end shows the demo scene
  render_world_set_zone_centre(zone_centre);
  if (!shutdown_hook_insert_before("render world", "demo scene", demo_scene_release) &&
      !shutdown_hook_add("demo scene", demo_scene_release))
    return false;
  // A running level is released before the render and physics worlds go.
  if (!shutdown_hook_insert_before("render world", "level", level_shutdown) &&
      !shutdown_hook_add("level", level_shutdown))
    return false;
  return world_startup_hooks_get().front_end_register(start_last_level);
}

world_startup_hooks& world_startup_hooks_get() { return g_hooks; }
void world_startup_hooks_reset() { g_hooks = world_startup_hooks{no_front_end}; }

bool world_startup_register() {
  return startup_hook_replace(STARTUP_SECOND_INIT, "objects", world_startup_step) && world_tables_startup_register() &&
         chunk_startup_register() && startup_hook_replace(STARTUP_SECOND_INIT, "foliage", foliage_init);
}
