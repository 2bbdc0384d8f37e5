/*
 * Human bone level-of-detail data is filled directly at installation, then again on each world
 * load through a hook whose registration result is returned.
 */
#include "game/locomotion_wiring.h"

#include "app/gameplay_tables.h"
#include "characters/human_pose_schedule.h"

namespace {

bool bone_lods_world_load(int) {
  human_bone_lod_table_init();
  return true;
}

}  // namespace

bool locomotion_wiring_install() {
  human_bone_lod_table_init();
  static const bool world_hook = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "human bone levels", bone_lods_world_load);
  return world_hook;
}
