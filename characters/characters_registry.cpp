#include "characters/characters_registry.h"

#include <iterator>

#include "base/hook_table.h"
#include "characters/anim/anim_tables.h"
#include "characters/anim/anim_trigger_tables.h"
#include "characters/character_table.h"
#include "characters/character_tweaks.h"
#include "characters/footsteps.h"
#include "characters/melee.h"
#include "characters/multiplayer_stand_ins.h"

bool characters_register() {
  static bool registered = false;
  if (registered) return true;
  // Set before the work starts, so the steps below are never repeated. The combined result reaches
  // the first caller only; later calls return true at once.
  registered = true;
  character_multiplayer_stand_ins(false);
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(character_services),
      HOOK_TABLE(anim_trigger_services),
      HOOK_TABLE(equipment_services),
      HOOK_TABLE(human_base_state_hooks),
      HOOK_TABLE(human_turret_hooks),
      HOOK_TABLE(human_damage_hooks),
      HOOK_TABLE(footstep_hooks),
      HOOK_TABLE(human_hit_hooks),
      HOOK_TABLE(human_locomotion_services),
      HOOK_TABLE(human_look_services),
      HOOK_TABLE(human_movement_hooks),
      HOOK_TABLE(human_pass_services),
      HOOK_TABLE(human_pass_table),
      HOOK_TABLE(human_pose_services),
      HOOK_TABLE(human_render_hooks),
      HOOK_TABLE(human_query_hooks),
      HOOK_TABLE(human_ragdoll_hooks),
      HOOK_TABLE(human_services_hooks),
      HOOK_TABLE(throw_services),
      HOOK_TABLE(human_weapon_services),
      HOOK_TABLE(npc_services),
      HOOK_TABLE(melee_services),
      HOOK_TABLE(player_hooks),
      HOOK_TABLE(player_aim_hooks),
      HOOK_TABLE(player_cover_hooks),
      HOOK_TABLE(finds_hooks),
      HOOK_TABLE(player_hold_hooks),
      HOOK_TABLE(player_interaction_hooks),
      HOOK_TABLE(player_inventory_hooks),
      HOOK_TABLE(player_life_hooks),
      HOOK_TABLE(player_pickup_hooks),
      HOOK_TABLE(progress_hooks),
      HOOK_TABLE(player_resupply_hooks),
      HOOK_TABLE(stimulus_hooks),
      HOOK_TABLE(character_ai_services),
      HOOK_TABLE(character_level_object_services),
      HOOK_TABLE(character_vehicle_services),
      HOOK_TABLE(character_world_state_services),
  };
  // clang-format on
  character_tweaks_register();
  // The && chain stops at the first false, so the hook tables are registered only after all five
  // checks were accepted. std::size takes the count from the array, so a new HOOK_TABLE line needs
  // no other change here.
  return footsteps_check_register() && anim_tables_checks_register() && anim_trigger_tables_check_register() &&
         character_table_check_register() && melee_check_register() &&
         hook_tables_register(tables, static_cast<int>(std::size(tables)));
}
