#include "game/locomotion_wiring.h"

#include "ai/npc_activity.h"
#include "app/gameplay_tables.h"
#include "characters/human_controller_pass.h"
#include "characters/human_locomotion.h"
#include "characters/human_pose_schedule.h"

namespace {

bool bone_lods_world_load(int) {
  human_bone_lod_table_init();
  return true;
}

}  // namespace

bool locomotion_wiring_install() {
  human_locomotion_services& locomotion = human_locomotion_services_get();
  locomotion.action_timer_running = ai_human_action_timer_running;
  locomotion.nav_cells_update = ai_nav_cells_update;
  human_controller_services_get().npc_idle = ai_npc_is_idle;
  human_bone_lod_table_init();
  static const bool world_hook = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "human bone levels", bone_lods_world_load);
  return world_hook;
}
