#include "game/anim_wiring.h"

#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "characters/anim/anim_instance.h"
#include "characters/anim/anim_jobs.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/rig_instances.h"
#include "render/assets/rig_library.h"

namespace {

bool anim_lib_step() {
  anim_lib_init();
  anim_instances_init();
  return true;
}

// A content package brings its own rigs: the library starts again and every rig is read anew.
bool anim_lib_package_load(int) {
  anim_lib_init();
  rig_library_preload();
  rig_instances_rebuild();  // their maps went with the library's
  return true;
}

// The world's rigs and every animation's data go with the world; names and markers stay.
bool anim_lib_level_end(int) {
  anim_lib_unload_all();
  return true;
}

}  // namespace

bool anim_library_hooks_register() {
  return gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_LOAD, "animation library", anim_lib_package_load) &&
         gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_END, "animation library", anim_lib_level_end);
}

bool anim_wiring_register() {
  return startup_hook_insert_before(STARTUP_SECOND_INIT, "rigs", "animation library", anim_lib_step);
}
