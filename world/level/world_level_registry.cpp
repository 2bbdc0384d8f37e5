/*
 * Registers the level start's tweaks and then hands the folder's hook tables to
 * hook_tables_register in one call; a static flag makes each later call return true at once, so
 * nothing is registered twice.
 */
#include "world/level/world_level_registry.h"

#include <iterator>

#include "base/hook_table.h"
#include "world/level/level_start.h"

bool world_level_register() {
  static bool registered = false;
  if (registered) return true;
  registered = true;
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(impact_effect_hooks),
      HOOK_TABLE(level_physics_hooks),
      HOOK_TABLE(level_player_hooks),
      HOOK_TABLE(saved_world_player),
      HOOK_TABLE(saved_world_music),
  };
  // clang-format on
  level_start_tweaks_register();
  return hook_tables_register(tables, static_cast<int>(std::size(tables)));
}
