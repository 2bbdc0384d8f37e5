#include "script/script_registry.h"

#include <iterator>

#include "base/hook_table.h"
#include "script/actions/activity_actions.h"
#include "script/actions/hud_actions.h"
#include "script/actions/metric_actions.h"
#include "script/actions/mission_actions.h"
#include "script/actions/objective_actions.h"
#include "script/actions/timer_actions.h"
#include "script/activity_services.h"
#include "script/audio_services.h"
#include "script/script_basic_atoms.h"
#include "script/script_event_atoms.h"
#include "script/script_groups.h"
#include "script/script_logic_functions.h"
#include "script/script_object_functions.h"
#include "script/script_player_functions.h"
#include "script/ui_services.h"

bool script_register() {
  static bool registered = false;
  if (registered) return true;
  registered = true;
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(script_activity_services),
      HOOK_TABLE(script_audio_services),
      HOOK_TABLE(script_ui_services),
  };
  // clang-format on
  // The group registry, which the mission and activity tables fill as they load, and the atoms,
  // one unit a call, before any script file is read.
  script_group_registry_init();
  return hook_tables_register(tables, static_cast<int>(std::size(tables))) && script_register_logic_functions() &&
         script_register_player_functions() && script_register_object_functions() && script_register_basic_atoms() &&
         script_register_event_atoms() && script_register_timer_actions() && script_register_mission_actions() &&
         script_register_objective_actions() && script_register_hud_actions() && script_register_metric_actions() &&
         script_register_activity_actions();
}
