/*
 * Registers the module's tweak variables, table checks and hook tables with the program, in a
 * single pass guarded by a static flag. The tweaks go in unconditionally; the checks and hook
 * tables follow as one chain whose result is returned.
 */
#include "weapons/weapons_registry.h"

#include <iterator>

#include "base/hook_table.h"
#include "weapons/aim_drift.h"
#include "weapons/firing_patterns.h"
#include "weapons/item_table.h"
#include "weapons/multiplayer_stand_ins.h"
#include "weapons/salvage.h"
#include "weapons/turret_table.h"
#include "weapons/weapon_table.h"
#include "weapons/weapon_tweaks.h"

bool weapons_register() {
  static bool registered = false;
  if (registered) return true;
  // Set before the work starts, so a nested call made during registration returns at once instead
  // of registering twice.
  registered = true;
  weapons_multiplayer_stand_ins(false);
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(hit_processing_hooks),
      HOOK_TABLE(charge_services),
      HOOK_TABLE(item_table_hooks),
      HOOK_TABLE(item_services),
      HOOK_TABLE(item_touch_services),
      HOOK_TABLE(projectile_services),
      HOOK_TABLE(turret_services_table),
      HOOK_TABLE(weapon_table_hooks),
      HOOK_TABLE(weapon_fire_services),
      HOOK_TABLE(utility_weapon_services),
      HOOK_TABLE(weapon_services_table),
      HOOK_TABLE(weapons_ai_services),
      HOOK_TABLE(weapons_level_object_services),
      HOOK_TABLE(weapons_vehicle_services),
      HOOK_TABLE(weapons_world_state_services),
  };
  // clang-format on
  weapon_tweaks_register();
  // The chain stops at the first failure, so the hook tables, being last, are registered only once
  // everything before them has succeeded.
  return aim_drift_check_register() && firing_patterns_check_register() && turret_table_check_register() &&
         item_table_check_register() && salvage_register() && weapon_table_check_register() &&
         hook_tables_register(tables, static_cast<int>(std::size(tables)));
}
