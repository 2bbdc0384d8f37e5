#include "game/convoy_wiring.h"

#include "app/gameplay_tables.h"
#include "characters/npc.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/restricted_area.h"

namespace {

void npc_removal(object_handle handle, int fade_ms) {
  if (npc* n = npc_from_handle(handle)) npc_start_removal(n, fade_ms);
}

bool areas_world_load(int) {
  restricted_areas_world_load();
  return true;
}

}  // namespace

void convoy_wiring_install_hooks() {
  level_area_hooks& hooks = level_area_hooks_get();
  hooks.npc_start_removal = npc_removal;
}

bool convoy_wiring_install() {
  convoy_wiring_install_hooks();
  static const bool world_hook = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "restricted areas", areas_world_load);
  return world_hook && restricted_area_console_register();
}
