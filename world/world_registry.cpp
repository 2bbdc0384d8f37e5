#include "world/world_registry.h"

#include <iterator>

#include "base/hook_table.h"
#include "world/gameplay_properties.h"
#include "world/inventory_items.h"
#include "world/level_objects.h"
#include "world/level_objects/action_node_types.h"
#include "world/level_objects/activity_hooks.h"
#include "world/level_objects/activity_stand_ins.h"
#include "world/level_objects/activity_tables.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/level_region_hooks.h"
#include "world/level_objects/population.h"
#include "world/level_objects/roadblock_tables.h"
#include "world/level_objects/squad_definitions.h"
#include "world/level_objects/squad_hooks.h"
#include "world/materials.h"
#include "world/territories.h"
#include "world/world_tables.h"

bool world_register() {
  static bool registered = false;
  if (registered) return true;
  // Set ahead of the work, so a call made from inside one of the registrations below returns at
  // once instead of starting over.
  registered = true;
  activity_hooks_stand_ins(false);
  level_area_hooks_stand_ins(false);
  level_region_hooks_stand_ins(false);
  squad_object_hooks_stand_ins(false);
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(activity_hooks),
      HOOK_TABLE(world_alert_hooks),
      HOOK_TABLE(camera_hooks),
      HOOK_TABLE(constraint_object_hooks),
      HOOK_TABLE(debris_hooks),
      HOOK_TABLE(district_morale_hooks),
      HOOK_TABLE(world_effect_hooks),
      HOOK_TABLE(human_actor_hooks),
      HOOK_TABLE(ladder_hooks),
      HOOK_TABLE(level_area_hooks),
      HOOK_TABLE(level_object_hooks),
      HOOK_TABLE(zone_object_hooks),
      HOOK_TABLE(level_node_hooks),
      HOOK_TABLE(level_placed_hooks),
      HOOK_TABLE(level_region_hooks),
      HOOK_TABLE(nav_hooks),
      HOOK_TABLE(object_body_hooks),
      HOOK_TABLE(squad_definition_hooks),
      HOOK_TABLE(squad_object_hooks),
      HOOK_TABLE(spawn_node_hooks),
      HOOK_TABLE(world_hooks),
      HOOK_TABLE(world_state_event_hooks),
      HOOK_TABLE(population_spawn_hooks),
      HOOK_TABLE(spawn_placement_hooks),
  };
  // clang-format on
  return gameplay_properties_checks_register() && level_objects_check_register() && materials_checks_register() &&
         inventory_items_check_register() && territories_check_register() && world_tables_hooks_register() &&
         action_node_types_check_register() && convoy_table_check_register() && roadblock_tables_check_register() &&
         activity_tables_check_register() && squad_definitions_check_register() &&
         activity_stand_ins_check_register() && spawn_vehicle_groups_check_register() &&
         hook_tables_register(tables, static_cast<int>(std::size(tables)));
}
