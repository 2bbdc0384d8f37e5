/*
 * Supplies the table of activity queries and notices with the answers that hold while no activity
 * runs. Small functions, many of them shared by several entries, are tied to the entry names in
 * WAITING, from which two tables are copied. g_services is the live one that callers reach;
 * g_defaults is what the reset copies over it. A change made through activity_services_defaults
 * therefore reaches callers only after the next activity_services_reset.
 */
#include "services/activity_services.h"

#include "base/hook_table.h"

namespace {

// True because the question is put in the negative: with nothing running, "none active" holds. It
// also answers car_bomb_accepted, so that entry says yes by default.
bool none_active() { return true; }

int32_t demolitions_idle() { return 0; }

// The bool behind the pointer is not written, so a caller must set it beforehand or read it only
// after a true result.
bool no_claim(const npc*, const vector3&, bool*, float) { return false; }

// Null is the shared answer for the raid's building piece, the chase target, the demolition target
// and the demolition area's centre, so callers of these entries must test for it.
object* no_piece() { return nullptr; }

bool no_area(const vector3&) { return false; }

// Answers six entries about raids, house arrest and alerted characters; one that needs another
// answer should get its own function, as a change here alters them all.
bool no_npc(const npc*) { return false; }

bool no_object(object*) { return false; }

bool no_human(const human*) { return false; }

// Used both as the chase speed and as the demolition area's radius, so a caller that divides by
// either must expect 0.
float no_speed() { return 0.0f; }

// Gives -1 rather than 0, so a caller can tell "no state" or "no type" from a state or type
// numbered 0.
int no_state() { return -1; }

// The handle is written even though the answer is false, so a caller that skips the result reads
// OBJECT_HANDLE_NONE and not an old value. A null pointer is accepted.
bool no_handle(object_handle* out) {
  if (out) *out = OBJECT_HANDLE_NONE;
  return false;
}

// Unlike no_handle, this leaves the output untouched; after false the vector holds whatever the
// caller put there.
bool no_position(vector3*) { return false; }

bool no_demolition_exit(vector3*, const vector3&) { return false; }

// The number is not looked at, so both "is it current" and "is this type running" are false for
// every value, negative ones included.
bool no_activity(int) { return false; }

// Suspend and resume share this and keep no count, so calls made while it is installed leave
// nothing to be balanced later.
void no_change(int) {}

void no_activity_damage(human*, object*, float, int32_t) {}

void no_activity_kill(human*, object*) {}

bool counts_for_no_activity(const object*) { return false; }

bool no_veto(const player*) { return false; }

// Returns false without filling the candidate, so the caller must not use the record after this
// answer.
bool no_activity_character(player*, int32_t, interaction_candidate*) { return false; }

// A start request is turned down whatever its arguments are; the caller has to handle false as
// "nothing was started".
bool refuse_activity(player*, int32_t, object_handle, bool) { return false; }

void no_activity_destruction(zvk_mover*, float, float) {}

void notify_default(zvk_mover*) {}

// Fits any entry taking two handles: it stands behind both activity_mark_relevant and
// convoy_member_left.
void relevant_default(object_handle, object_handle) {}

void damager_default(zvk_mover*, object_handle, bool) {}

void destroyed_none(general_mover*, object_handle) {}

void activity_nothing(object_mover*, object_handle, int) {}

// Answers false for every district number, with no check that the district exists.
bool never_liberated(uint32_t) { return false; }

void control_nothing(uint32_t, float, bool) {}

// False means no raid claims the explosion, and neither the explosion record nor the position is
// read.
bool no_raid_effects(const explosion_info*, const vector3&) { return false; }

// MINIMAL: the activities subsystem: the missions and modal activities; none runs.
bool nothing_running() { return false; }

// MINIMAL: the activities subsystem: the convoy activity; every convoy counts as its current one,
// and notices are counted.
bool every_current(object_handle) { return true; }

void notify_none(object*, object*, int, int) {}

object* no_bodyguard(npc*) { return nullptr; }
// MINIMAL: the activities subsystem: the missions' blocks of the modal activities; nothing is
// blocked.
void no_change_now() {}

// MINIMAL: the activities subsystem: no activity hears of the local player's death.
void no_death_heard() {}
// MINIMAL: the activities subsystem: the follower squad; none comes.
void no_korrid_squad() {}

void no_car_bomb(vehicle*, human*) {}

// Despite its name it also stands behind activities_notify, so code added here for the chase would
// run for those notices too.
void courier_chase_hit(object*) {}

float destruction_value(vehicle*) { return 0.0f; }

void no_damage(object*, object_handle, float) {}

// The answer is 0 for every name, a null one included, not the -1 that activity_type gives.
// Passing that 0 on to record_find yields null, as any other number does.
int32_t waiting_activity_find(const char*) { return 0; }
const activity_record* waiting_record_find(int32_t, const char*) { return nullptr; }
void waiting_delivery_register(object_handle, bool) {}
// Shared by convoy_arrived and tracked_squad_destroyed, which both take a single handle.
void waiting_convoy_arrived(object_handle) {}
void waiting_vehicle_activity_notify_damage(vehicle*, object*, int32_t, int32_t) {}
void waiting_vehicle_activity_notify_kill(vehicle*) {}
// Initialisers must follow the order in which the struct declares its members, so a new entry goes
// at the matching place. Similar names are separate entries: activity_none_active and none_active,
// or override_active and override_on, each need their own function when replaced. Many yes-or-no
// entries share nothing_running; turning it to true would switch them all at once.
constexpr activity_services WAITING{.activity_any_claims = no_claim,
                                    .raid_building_piece = no_piece,
                                    .raid_demolition_area_contains = no_area,
                                    .raid_lists_squad = no_npc,
                                    .raid_member_npc = no_npc,
                                    .raid_target_query = no_object,
                                    .defensive_raid_defender = no_npc,
                                    .house_arrest_lists_npc = no_npc,
                                    .courier_chase_active = nothing_running,
                                    .courier_chase_is_courier_vehicle = no_human,
                                    .courier_chase_speed = no_speed,
                                    .courier_chase_target = no_piece,
                                    .vrail_running = nothing_running,
                                    .vrail_state = no_state,
                                    .vrail_squad_handle = no_handle,
                                    .vrail_vehicle_handle = no_handle,
                                    .vrail_is_ride_squad_member = no_human,
                                    .vrail_start_position = no_position,
                                    .activity_npc_alerted = no_npc,
                                    .raid_targets_building = no_object,
                                    .raid_activity_current = nothing_running,
                                    .demolition_activity_target = no_piece,
                                    .demolition_area_radius = no_speed,
                                    .demolition_area_centre = no_piece,
                                    .demolition_area_exit_point = no_demolition_exit,
                                    .activity_is_current = no_activity,
                                    .raid_npc_is_defender = no_npc,
                                    .raid_get_object_position = no_position,
                                    .activity_none_active = none_active,
                                    .activities_hold_alert = nothing_running,
                                    .activity_ratchet_alert = nothing_running,
                                    .activity_type_running = no_activity,
                                    .mission_started = no_change_now,
                                    .mission_ended = no_change_now,
                                    .nearest_bodyguard = no_bodyguard,
                                    .korrid_squad_update = no_korrid_squad,
                                    .activities_suspend = no_change,
                                    .activities_resume = no_change,
                                    .character_activity_notify_damage = no_activity_damage,
                                    .character_activity_notify_kill = no_activity_kill,
                                    .vehicle_is_activity_vehicle = no_object,
                                    .activity_relevant_object = no_object,
                                    .vehicle_counts_for_activity = counts_for_no_activity,
                                    .is_activity_target = no_object,
                                    .activity_vetoes_hit_timer = no_veto,
                                    .inventory_aside = nothing_running,
                                    .activity_player_died = no_death_heard,
                                    .activity_excuses_death = nothing_running,
                                    .activity_candidate = no_activity_character,
                                    .activity_start = refuse_activity,
                                    .override_active = nothing_running,
                                    .activity_state4 = nothing_running,
                                    .destruction_activity_damage = no_activity_destruction,
                                    .destruction_activity_notify_damage = notify_default,
                                    .activity_mark_relevant = relevant_default,
                                    .note_damager = damager_default,
                                    .general_mover_destroyed = destroyed_none,
                                    .stress_forbidden = nothing_running,
                                    .activity_hit = activity_nothing,
                                    .district_liberated = never_liberated,
                                    .district_control_lose = control_nothing,
                                    .activities_notify = courier_chase_hit,
                                    .raid_claims = no_raid_effects,
                                    .physics_activity_notify_damage = notify_none,
                                    .car_bomb_seated = no_car_bomb,
                                    .vehicle_activity_notify_damage = waiting_vehicle_activity_notify_damage,
                                    .vehicle_activity_notify_kill = waiting_vehicle_activity_notify_kill,
                                    .courier_chase_runner = no_object,
                                    .courier_chase_hit = courier_chase_hit,
                                    .destruction_value = destruction_value,
                                    .activity_running = nothing_running,
                                    .air_strike_run_active = nothing_running,
                                    .activity_type = no_state,
                                    .weapons_activity_damage = no_damage,
                                    .activity_suppresses = nothing_running,
                                    .vehicle_rail_riding = nothing_running,
                                    .activity_find = waiting_activity_find,
                                    .record_find = waiting_record_find,
                                    .none_active = none_active,
                                    .override_on = nothing_running,
                                    .delivery_register = waiting_delivery_register,
                                    .demolitions_master_state = demolitions_idle,
                                    .car_bomb_running = nothing_running,
                                    .car_bomb_accepted = none_active,
                                    .mission_or_modal_running = nothing_running,
                                    .convoy_is_current = every_current,
                                    .convoy_arrived = waiting_convoy_arrived,
                                    .convoy_member_left = relevant_default,
                                    .tracked_squad_destroyed = waiting_convoy_arrived};
// Not constant, so the defaults themselves can be altered while the program runs; WAITING keeps
// the first answers. Both tables copy WAITING and not each other, so their order here does not
// matter.
activity_services g_defaults = WAITING;
activity_services g_services = WAITING;

}  // namespace

HOOK_TABLE_DEFINE(activity_services, g_services, g_defaults);

// Hands out the live table by reference; a caller that keeps the reference sees later changes,
// while one that copied a function pointer out keeps the old function.
activity_services& activity_services_get() { return g_services; }
activity_services& activity_services_defaults() { return g_defaults; }
// Copies the whole table, so every entry installed in the live one is replaced, including those
// the caller did not set itself. References to the table stay valid, since the object is the same.
void activity_services_reset() { g_services = g_defaults; }
