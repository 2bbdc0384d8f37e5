#include "game/world_state_tables_wiring.h"

#include "ai/campaign/alert_events.h"
#include "ai/campaign/alert_level.h"
#include "ai/campaign/loadouts.h"
#include "ai/campaign/progression.h"
#include "ai/campaign/reinforcement_tables.h"
#include "ai/campaign/squad_progression.h"
#include "ai/population/ambient_behaviours.h"
#include "ai/population/ambient_props.h"
#include "ai/population/ambient_spawn_info.h"
#include "ai/population/spawn_resources.h"
#include "ai/population/spawn_types.h"
#include "app/startup.h"
#include "base/message.h"

namespace {

bool tables_step() {
  if (!alert_level_table_load() || !alert_value_table_load()) return false;
  // Damaged reinforcement tables leave the VIZ without help rather than stopping the game.
  if (!reinforcement_tables_load(-1)) debug_printf("reinforcement tables: %s\n", thread_scratch_text());
  if (!tech_level_table_load() || !loadout_table_load(-1) || !squad_progression_load(-1)) return false;
  if (!ambient_prop_table_load() || !ambient_behavior_table_load() || !ambient_spawn_info_load(-1)) return false;
  if (!spawn_resources_load()) return false;
  spawn_type_set_release_all(spawn_type_set_human());
  spawn_type_set_release_all(spawn_type_set_vehicle());
  return true;
}

}  // namespace

// Installed right after the squad tables' step, so that the step follows it.
bool world_state_tables_wiring_install() {
  return startup_hook_add(STARTUP_SECOND_INIT, "world state and population tables", tables_step);
}
