#include "game/activity_services_wiring.h"

#include "activities/activity_interaction.h"
#include "activities/activity_manager.h"
#include "activities/activity_records.h"
#include "activities/activity_relevance.h"
#include "activities/activity_result.h"
#include "activities/activity_spawning.h"
#include "activities/critical_area.h"
#include "activities/ui_services.h"
#include "ai/behaviour_hooks.h"
#include "ai/campaign/allied_reinforcements.h"
#include "ai/campaign/morale_control.h"
#include "app/gameplay_tables.h"
#include "app/mission_flow.h"
#include "app/startup.h"
#include "base/message.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "destruction/general_mover.h"
#include "destruction/zvk_mover.h"
#include "services/activity_services.h"
#include "ui/activity_popup.h"
#include "vehicles/vehicle.h"
#include "world/districts.h"
#include "world/level/saved_world.h"
#include "world/level_objects/activity_stand_ins.h"

namespace {

// A building of the occupiers destroyed costs them control of its district, with its message.
constexpr const char* CONTROL_LOST_MESSAGE = "HM_VIZ_PROPERTY_DESTROYED";
constexpr const char* CONTROL_LOST_ICON = "ui_hud_diversion_icon_viz_low";

void control_lost(uint32_t district, float amount, bool with_message) {
  viz_control_change(-amount, district, with_message ? CONTROL_LOST_MESSAGE : nullptr, CONTROL_LOST_ICON);
}

// The world state asks of the raids (8, 9) and the house arrest (10): from their load to their
// end (a raid in its fight is running as much as one being offered).
bool type_running(int type) {
  if (type != ACTIVITY_RAID_DEFEND && type != ACTIVITY_RAID_ATTACK && type != ACTIVITY_HOUSE_ARREST) return false;
  const activity_base* a = activity_get(type);
  return a && a->s.state >= ACTIVITY_STATE_LOAD && a->s.state <= ACTIVITY_STATE_RUNNING;
}

// The behaviours name the raids by their own numbers.
bool behaviour_activity_current(int activity) {
  if (activity == ACTIVITY_RAID_OFFENSIVE) return activity_is_current(ACTIVITY_RAID_ATTACK);
  if (activity == ACTIVITY_RAID_DEFENSIVE) return activity_is_current(ACTIVITY_RAID_DEFEND);
  return false;
}

bool ratchet_on() { return activity_manager().ratchet_alert; }
bool override_on() { return activity_manager().override_on; }
bool district_liberated(uint32_t district) { return district_is_liberated(district); }
bool mission_or_modal_running() {
  return mission_flow.running_mission >= 0 || activity_manager().current_modal != ACTIVITY_NONE;
}
// The framework's per-character test: the current activity claims the character as its own.
bool npc_alerted(const npc* n) { return activity_current_claims_object(n); }
bool claims(object* obj) { return activity_current_claims_object(obj); }
bool vetoes_hit_timer(const player*) { return activity_player_check_vetoed(); }

// The manager's calls from the gameplay-table hub; the mission's critical area goes with a world
// load and a level's end.
bool tables_load(int package) { return package >= 0 || activity_tables_load(); }
bool world_load(int) {
  activity_world_init();
  critical_area_reset();
  korrid_squad_reset();
  return true;
}
bool level_start(int) {
  activity_world_loaded();
  return true;
}
bool level_end(int) {
  activity_cancel_all();
  critical_area_reset();
  return true;
}
// Start-up, after the saved world's start-up (which empties every section's pair): the activities'
// section and the critical area's.
bool save_section_step() {
  activity_save_install();
  saved_world_section_install(CRITICAL_AREA_SAVE_SECTION, critical_area_save, critical_area_load);
  return true;
}

// ---- the activity records ----

// The activity data and the delivery records with the other tables and with each package; the
// district lists once the world's districts stand.
bool records_load(int package) {
  if (!activity_tables_read(package)) debug_printf("activity table: %s\n", thread_scratch_text());
  if (!delivery_tables_read(package)) debug_printf("delivery table: %s\n", thread_scratch_text());
  return true;
}
bool records_unload(int) {
  delivery_tables_unload_dlc();
  activity_tables_unload_dlc();
  return true;
}
bool spawn_table_load(int) {
  if (!activity_spawn_table_read()) debug_printf("activity spawn table: %s\n", thread_scratch_text());
  return true;
}
// The level objects find their activity by the records' names, and a record of a kind: the
// deliveries from their table; the other kinds from the stand-in rows until their tables are read.
int32_t activity_find(const char* name) { return activity_data_index(name); }
const activity_record* record_find(int32_t table, const char* name) {
  if (table != ACTIVITY_TABLE_DELIVERY) return activity_stand_in_record(table, name);
  const delivery_record* d = delivery_record_find(name);
  return d ? &d->record : nullptr;
}
bool records_hooks_add() {
  return gameplay_hook_add(GAMEPLAY_HOOK_TABLES_LOAD, "activity records", records_load) &&
         gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_UNLOAD, "activity records", records_unload) &&
         gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_START, "activity spawn table", spawn_table_load);
}

// ---- what the lower folders tell the activities: damage, kills, buildings, explosions ----

void human_damaged(human* h, object* by, float damage, int32_t previous_hit_points) {
  activity_notify_damage(h, by, damage, previous_hit_points);
}
void human_killed(human* h, object* by) { activity_notify_kill(h, by); }
bool vehicle_counts(const object* v) { return activity_relevant_object(const_cast<object*>(v)); }
// A vehicle's damage names its last damager for the vehicle rule of the relevance test.
// MINIMAL: the activities subsystem: the courier chase's halves of a vehicle's damage and death
// notices come with the courier chase.
void vehicle_damaged(vehicle* v, object* attacker, int32_t amount, int32_t hit_points_before) {
  if (!v) return;
  activity_vehicle_damaged(v->handle, attacker ? attacker->handle : OBJECT_HANDLE_NONE);
  activity_notify_damage(v, attacker, static_cast<float>(amount), hit_points_before);
}
void vehicle_killed(vehicle* v) {
  if (v) activity_notify_kill(v, object_from_handle(v->killer_handle));
}
float vehicle_value(vehicle* v) { return activity_object_value(v); }
// A collision's damage: the other object is the damager.
void vehicle_collided(object* v, object* other, int amount, int hit_points) {
  if (!v) return;
  activity_vehicle_damaged(v->handle, other ? other->handle : OBJECT_HANDLE_NONE);
  activity_notify_damage(v, other, static_cast<float>(amount), hit_points);
}
void building_damaged(zvk_mover* m, float delta, float) { activity_notify_structure_damage(m, delta); }
// A piece of the building went (the request handlers tell it when a hit piece is queued).
void building_piece_destroyed(zvk_mover* m) { activity_notify_structure_destroyed(m); }
// A cut of the building by its cause: both count when either does.
void building_cut(object_handle cause, object_handle building) {
  activity_mark_pair_if_relevant(object_from_handle(cause), object_from_handle(building));
}
// The damager's record is the match's (the building's registration by player slot); the activities
// keep none.
void damager_noted(zvk_mover*, object_handle, bool) {}
void mover_destroyed(general_mover* m, object_handle attacker) {
  activity_mark_pair_if_relevant(object_from_handle(attacker), m);
  activity_notify_structure_destroyed(m);
}
void mover_hit(object_mover* m, object_handle attacker, int kind) {
  activity_notify_hit(m, object_from_handle(attacker), kind);
}
void explosion_applied(object* owner) { activity_notify_explosion(nullptr, owner); }
void item_damaged(object* obj, object_handle attacker, float amount) {
  activity_notify_damage(obj, object_from_handle(attacker), amount, 0);
}

void install_notices(activity_services& s) {
  s.character_activity_notify_damage = human_damaged;
  s.character_activity_notify_kill = human_killed;
  s.activity_relevant_object = activity_relevant_object;
  s.vehicle_counts_for_activity = vehicle_counts;
  s.vehicle_activity_notify_damage = vehicle_damaged;
  s.vehicle_activity_notify_kill = vehicle_killed;
  s.destruction_value = vehicle_value;
  s.physics_activity_notify_damage = vehicle_collided;
  s.destruction_activity_damage = building_damaged;
  s.destruction_activity_notify_damage = building_piece_destroyed;
  s.activity_mark_relevant = building_cut;
  s.note_damager = damager_noted;
  s.general_mover_destroyed = mover_destroyed;
  s.activity_hit = mover_hit;
  s.activities_notify = explosion_applied;
  s.weapons_activity_damage = item_damaged;
}

}  // namespace

bool activity_services_wiring_install() {
  activity_services& s = activity_services_get();
  s.district_control_lose = control_lost;
  s.activities_hold_alert = activity_alert_frozen;
  s.activity_ratchet_alert = ratchet_on;
  s.activity_type_running = type_running;
  s.activity_is_current = behaviour_activity_current;
  s.activity_none_active = activity_none_active;
  s.raid_activity_current = activity_current_is_raid;
  s.none_active = activity_none_active;
  s.override_on = override_on;
  s.activities_suspend = activities_suspend;
  s.activities_resume = activities_resume;
  s.activity_running = activity_any_running;
  s.activity_type = activity_running_type;
  s.override_active = override_on;
  s.activity_state4 = activity_any_running;
  s.stress_forbidden = override_on;
  s.district_liberated = district_liberated;
  s.mission_or_modal_running = mission_or_modal_running;
  s.activity_npc_alerted = npc_alerted;
  s.activity_any_claims = activity_any_claims;
  s.vehicle_is_activity_vehicle = claims;
  s.is_activity_target = claims;
  s.activity_vetoes_hit_timer = vetoes_hit_timer;
  s.mission_started = activity_block_modal_for_mission;
  s.mission_ended = [] { activity_unblock_modal(ACTIVITY_BLOCK_MISSION); };
  // The ambient spawner's follower squad, from the alert's pass.
  s.korrid_squad_update = activity_korrid_squad_update;
  install_notices(s);
  allied_reinforcement_sources_get().activities_allow = activity_all_allow_korrid_reinforcement;
  // The activities' results: the local player's death, the result popup (the interface's stand-in
  // answers it) and the interaction kinds the types offer.
  s.activity_player_died = activity_player_died;
  s.activity_excuses_death = activity_excuses_death;
  s.activity_candidate = activity_interaction_candidate;
  s.activity_start = activity_interaction_start;
  activities_ui_services_get().result_popup_show = activity_popup_show;
  // The activity records.
  s.activity_find = activity_find;
  s.record_find = record_find;
  return true;
}

bool activity_manager_wiring_install() {
  static const bool once = records_hooks_add() &&
                           gameplay_hook_add(GAMEPLAY_HOOK_TABLES_LOAD, "activity tables", tables_load) &&
                           gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "activities", world_load) &&
                           gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_START, "activities", level_start) &&
                           gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_END, "activities", level_end) &&
                           startup_hook_insert_before(STARTUP_SECOND_INIT, "saved games and profile",
                                                      "activity save section", save_section_step);
  return once;
}
