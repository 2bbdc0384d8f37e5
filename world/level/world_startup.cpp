#include "world/level/world_startup.h"

#include "app/game_state.h"
#include "app/level_flow.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "base/cfile.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "render/assets/time_of_day.h"
#include "services/interface_services.h"
#include "world/camera_hooks.h"
#include "world/level/demo_scene.h"
#include "world/level/foliage.h"
#include "world/level/level_start.h"
#include "world/level/saved_world.h"
#include "world/level/terrain_stream.h"
#include "world/world.h"
#include "world/world_module.h"
#include "world/world_tables.h"
#include "world/world_update.h"
#include "world/zone_files.h"

namespace {

// The front end's start: the level the last-level file named, when it named one.
// MINIMAL: the front end and menus subsystem: the menus shown when no level starts; the demo scene
// is shown in the gameplay state instead.
bool start_last_level() {
  // A level whose data failed it fails again: it is reported, not asked for again.
  const level_info& level = level_state();
  if (level_start_failed_for_data())
    return msg_set("The level \"%s\" could not start: %s (the level %s names)",
                   level.requested[0] ? level.requested : level.level_name, level.start_failure, LAST_LEVEL_FILE),
           false;
  if (world_request_level_reload(&world_main())) return true;
  if (!demo_scene_request()) return false;
  tod_world_init();  // the sun of the demo's world
  camera_hooks_get().demo_apply();
  return game_state_switch(GAME_STATE_GAMEPLAY);
}

void game_end_step() {
  if (!game_end()) debug_printf("game end: %s\n", thread_scratch_text());
}

}  // namespace

bool world_startup_step() {
  if (!(world_module_init() && zone_files_stream_register() && terrain_stream_register() && world_update_register() &&
        saved_world_init() && level_start_register() && level_start_script_check()))
    return false;
  // Absent or refused: no level starts and the front end shows the demo scene.
  if (!cf_file_exists(LAST_LEVEL_FILE))
    debug_printf("No level to start: \"%s\" does not exist; the front end shows the demo scene.\n", LAST_LEVEL_FILE);
  else if (!last_level_read())
    debug_printf("No level to start: \"%s\" names none (%s); the front end shows the demo scene.\n", LAST_LEVEL_FILE,
                 thread_scratch_text());
  if (!shutdown_hook_insert_before("render world", "demo scene", demo_scene_release) &&
      !shutdown_hook_add("demo scene", demo_scene_release))
    return false;
  // A running level is released before the render assets its objects hold (character meshes,
  // item meshes) and before the render and physics worlds go.
  if (!shutdown_hook_insert_before("render assets", "level", level_shutdown) &&
      !shutdown_hook_insert_before("render world", "level", level_shutdown) &&
      !shutdown_hook_add("level", level_shutdown))
    return false;
  // The game ends after its level.
  if (!shutdown_hook_insert_before("render world", "game", game_end_step) && !shutdown_hook_add("game", game_end_step))
    return false;
  return interface_services_get().front_end_register(start_last_level);
}

bool world_startup_register() {
  return startup_hook_replace(STARTUP_SECOND_INIT, "objects", world_startup_step) && world_tables_startup_register() &&
         startup_hook_replace(STARTUP_SECOND_INIT, "foliage", foliage_init);
}
