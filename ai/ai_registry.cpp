/*
 * Registers the folder's hook tables, then builds the planner's goals and actions, the tweak
 * variables and the start-up data, all from one call. The work is a single && chain evaluated left
 * to right, so the first step that answers false ends it and the steps after it do not run. The
 * hook tables go first, the goal table is built before the goal installers run, and the action
 * registry is built before the vehicle catalogue is checked. Nothing here undoes the earlier steps
 * when a later one fails.
 */
#include "ai/ai_registry.h"
#include "ai/action_registry_build.h"

#include <iterator>

#include "ai/behaviours/custom_behaviour.h"
#include "ai/behaviours/terrorize.h"
#include "ai/campaign/alert_events.h"
#include "ai/campaign/alert_level.h"
#include "ai/campaign/campaign_services.h"
#include "ai/campaign/civilians_join.h"
#include "ai/campaign/morale_control.h"
#include "ai/campaign/progression.h"
#include "ai/campaign/reinforcement_tables.h"
#include "ai/campaign/viz_reinforcements.h"
#include "ai/civilian/ambient_vehicle_actions.h"
#include "ai/civilian/pedestrians.h"
#include "ai/combat/grenade_solver.h"
#include "ai/goals/combat_goals.h"
#include "ai/goals/duty_goals.h"
#include "ai/goals/vehicle_goals.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/population/ambient_behaviours.h"
#include "ai/population/ambient_props.h"
#include "ai/population/ambient_spawn_info.h"
#include "ai/population/spawn_groups.h"
#include "ai/reactions/investigation.h"
#include "ai/reactions/reactions.h"
#include "ai/search/search_actions.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "base/hook_table.h"

bool ai_register() {
  // The guard is raised before any work starts, so the body runs on the first call only; a later
  // call answers true at once and no table, goal or check is registered twice.
  static bool registered = false;
  if (registered) return true;
  registered = true;
  // Both calls come ahead of the tables below, where campaign_services and
  // viz_reinforcement_sources are registered as hook tables themselves.
  campaign_services_stand_ins(false);
  viz_reinforcement_sources_stand_ins(false);
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(ai_move_hooks),
      HOOK_TABLE(ai_stuck_hooks),
      HOOK_TABLE(ambient_population_hooks),
      HOOK_TABLE(campaign_services),
      HOOK_TABLE(viz_reinforcement_sources),
      HOOK_TABLE(reinforcement_placement_hooks),
      HOOK_TABLE(behaviour_hooks),
      HOOK_TABLE(nav_ai_services),
      HOOK_TABLE(world_state_hooks),
  };
  // clang-format on
  // The planner's knowledge and fixed data: the goals with the evaluations built so far, the
  // actions in registry order, the tweak variables and what is derived at start-up.
  return hook_tables_register(tables, static_cast<int>(std::size(tables))) && ai_goal_table_build() &&
         combat_goals_install() && ai_duty_goals_install() && ai_vehicle_goals_install() &&
         pedestrian_goals_install() && ambient_action_goal_install() && custom_behaviour_goals_install() &&
         terrorize_goal_install() && search_goals_install() && investigation_goals_install() &&
         reaction_goals_install() && ai_action_registry_build() && vehicle_catalogue_check() && ai_tweaks_register() &&
         ai_startup_data_build() && alert_level_table_register() && alert_value_table_register() &&
         morale_tweaks_register() && korrid_assist_tweaks_register() && spawn_groups_check_register() &&
         ambient_prop_check_register() && ambient_behavior_check_register() && ambient_spawn_info_check_register() &&
         progression_tables_check_register() && reinforcement_tables_check_register() && grenade_solver_init();
}
