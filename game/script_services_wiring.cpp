#include "game/script_services_wiring.h"

#include <strings.h>

#include "activities/activity_manager.h"
#include "activities/critical_area.h"
#include "ai/campaign/alert_level.h"
#include "ai/campaign/campaign_services.h"
#include "app/gameplay_tables.h"
#include "app/mission_flow.h"
#include "app/missions.h"
#include "app/restorable_objects.h"
#include "app/startup.h"
#include "destruction/general_mover.h"
#include "script/activity_services.h"
#include "script/mission_flow.h"
#include "script/script_events.h"
#include "script/script_exit_line.h"
#include "script/script_groups.h"
#include "script/script_listeners.h"
#include "script/script_load.h"
#include "script/script_runtime.h"
#include "script/script_state.h"
#include "script/ui_services.h"
#include "services/script_services.h"
#include "ui/mission_screens.h"
#include "weapons/weapon_table.h"
#include "world/inventory_items.h"
#include "world/script_event_ids.h"

namespace {

// Every raise slot builds its record and hands it to the one raise.
void raise_record(const script_event_record* record) {
  if (record) script_raise_event(*record);
}
void object_event(int event, object_handle object) { script_raise_event(event, object, OBJECT_HANDLE_NONE); }
void values_event(int event, float a, float b) {
  campaign_notice_event(event, a, b);
  script_raise_event_values(event, a, b);
}
// Event 5 carries the restocked entry's weapon row.
void restock_event(const inventory_entry* e) {
  script_event_record record = script_event_of(SCRIPT_EVENT_AMMO_ACQUIRED);
  record.pointer = e && e->info ? weapon_info_find_by_inventory_item(e->info) : nullptr;
  script_raise_event(record);
}
// Event 31: a character joined the player's squad.
void joined_event(object_handle member) {
  script_raise_event(SCRIPT_EVENT_JOINED_PLAYER_SQUAD, member, OBJECT_HANDLE_NONE);
}

script_listener* listener_add(const script_listener* filled) { return filled ? script_add_listener(*filled) : nullptr; }

// A mission or an activity runs (the bodies of the dead stay while one does).
bool mission_or_activity_running() { return mission_flow.running_mission >= 0 || activity_any_running(); }
bool mission_running() { return mission_flow.running_mission >= 0; }
int32_t current_mission() { return mission_flow.running_mission; }
// The scripts may switch the damage between non-player characters off for a mission.
bool npc_combat_damage_enabled() { return !mission_flow.npc_damage_disabled; }

// Missions are blocked while the alert is orange or red, or yellow without the yellow-alert flag.
// missing: the yellow-alert flag (no mission or tweak sets it), taken as clear.
bool missions_blocked() { return alert_level_get() >= 1; }

// A district's story mission is available: a row of that district is unlocked and not completed.
bool district_mission_available(const char* district) {
  for (int i = 0; district && i < mission_count(); ++i) {
    const mission_record* row = mission_at(i);
    if (strcasecmp(row->district, district) == 0 && (row->flags & MISSION_FLAG_UNLOCKED || mission_unlock_all) &&
        !(row->flags & MISSION_FLAG_DONE))
      return true;
  }
  return false;
}

// The mission flow's slots: the result screen.
void mission_flow_install() { script_ui_services_get().mission_complete_request = mission_result_request; }

// A world load leaves no mission flow behind; a saved game's running mission is taken up again
// once play starts.
bool mission_flow_world_load(int) {
  mission_flow_clear();
  mission_result_clear();
  return true;
}
bool mission_flow_level_start(int) {
  mission_flow_resume_saved();
  return true;
}

// A mission's script group: the group of that name, else a new one.
int32_t mission_group(const char* name) {
  const int id = script_group_find(name);
  return id >= 0 ? id : script_group_add(name);
}

// The mission table, once the script groups' registry exists; a refused table stops the start.
bool mission_table_step() { return missions_load(MISSIONS_TABLE_FILE, mission_group); }

// The flow lets go of its listeners before the level's reset empties their pool; the objects the
// scripts registered for restoring go with the level.
bool level_end(int) {
  script_exit_counts_take();
  mission_flow_clear();
  script_level_reset();
  restorable_objects_clear();
  return true;
}

}  // namespace

// MINIMAL: the mission scripts subsystem: the other slots of script_services keep their defaults
// (each named in its header) until it lands and installs its own here.
bool script_services_wiring_install() {
  mission_flow_install();
  script_services& s = script_services_get();
  s.raise_record = raise_record;
  s.listener_add = listener_add;
  s.listener_remove = script_remove_listener_locked;
  s.raise_event = script_raise_event;
  s.raise_object_event = object_event;
  s.vehicle_script_event = raise_record;
  s.script_event_values = values_event;
  s.raise_event_value = script_raise_event_value;
  s.script_event_5 = restock_event;
  s.script_event_joined = joined_event;
  s.mission_or_activity_running = mission_or_activity_running;
  s.mission_running = mission_running;
  s.current_mission = current_mission;
  s.missions_blocked = missions_blocked;
  s.current_mission_flags = current_mission_flags;
  s.npc_combat_damage_enabled = npc_combat_damage_enabled;
  s.district_mission_available = district_mission_available;
  s.mission_start = mission_briefing_open;
  s.load_file = world_load_territory_scripts;
  s.state_save = script_state_save;
  s.state_load = script_state_load;
  return true;
}

bool script_runtime_wiring_install() {
  return startup_hook_add(STARTUP_SECOND_INIT, "mission scripts", script_system_init) &&
         startup_hook_add(STARTUP_SECOND_INIT, "mission table", mission_table_step) &&
         gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_END, "mission scripts", level_end) &&
         gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "mission flow", mission_flow_world_load) &&
         gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_START, "mission flow", mission_flow_level_start);
}

bool script_activity_services_wiring_install() {
  script_activity_services& s = script_activity_services_get();
  s.critical_area_enable = critical_area_enable;
  s.critical_area_clear = critical_area_clear;
  s.critical_area_disable = critical_area_disable;
  s.mission_completed = activity_mission_completed;
  // The scripts' spawning switches and squad release are the framework's own calls.
  static_assert(SCRIPT_ACTIVITY_BLOCK_BIT == ACTIVITY_BLOCK_AMBIENT);
  s.unblock_modal = activity_unblock_modal;
  s.block_ambient_modal = activity_block_ambient_modal;
  s.block_diversions = activity_block_diversions;
  s.unblock_diversions = activity_unblock_diversions;
  s.release_squad = activity_release_squad;
  return true;
}

// A general mover's script points are destruction's records on its level-object state, as a
// building's are, so destruction's own rule answers: a debris piece's first record takes the hit
// while it has hit points left; without one the mover's own state takes it.
bool script_point_damage_wiring_install() {
  script_services_get().script_point_damage = [](general_mover* mover, object_handle attacker, float damage, int kind,
                                                 int piece) {
    return script_point_damage(mover, damage, kind, piece, attacker, false);
  };
  return true;
}
