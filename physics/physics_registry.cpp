/*
 * Registers the folder's tweak variables and hook tables with the program, once: a static flag
 * turns later calls away.
 */
#include "physics/physics_registry.h"

#include <iterator>

#include "base/hook_table.h"
#include "physics/physics_tweaks.h"

bool physics_register() {
  static bool registered = false;
  if (registered) return true;
  registered = true;
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(character_hooks),
      HOOK_TABLE(physics_ai_hooks),
      HOOK_TABLE(collision_damage_hooks),
      HOOK_TABLE(contact_building_hooks),
      HOOK_TABLE(physics_world_hooks),
      HOOK_TABLE(physics_kit_view),
      HOOK_TABLE(weapon_services),
      HOOK_TABLE(thrown_item_hooks),
      HOOK_TABLE(physics_vehicle_services),
  };
  // clang-format on
  physics_tweaks_register();
  // The count comes from the array itself, so a new table needs only its line above.
  return hook_tables_register(tables, static_cast<int>(std::size(tables)));
}
