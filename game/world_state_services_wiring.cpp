/*
 * Connects the world state (alert level, morale, district control, orders, reinforcements) to the
 * function-pointer tables through which other subsystems reach it. The small adapters turn generic
 * object pointers and plain numbers into what the alert and morale code takes, and the install
 * function stores them in tables fetched by reference. It also adds one hook for loading a world,
 * which resets the alert and world state, and one for leaving it, which gives back pooled records.
 * The exit line reads the same state once more and prints it as a single summary.
 */
#include "game/world_state_services_wiring.h"

#include "game/civilians_join_wiring.h"
#include "game/progression_wiring.h"
#include "game/reinforcement_wiring.h"
#include "game/support_tanks_wiring.h"

#include <cstdio>

#include "ai/campaign/alert_events.h"
#include "ai/campaign/alert_level.h"
#include "ai/campaign/campaign_services.h"
#include "ai/campaign/morale_control.h"
#include "ai/campaign/progression.h"
#include "ai/campaign/squad_tracker.h"
#include "ai/campaign/viz_reinforcements.h"
#include "ai/campaign/world_state.h"
#include "ai/planner/movement_requests.h"
#include "ai/population/ambient_behaviours.h"
#include "ai/population/ambient_props.h"
#include "ai/population/spawn_reservations.h"
#include "ai/population/squad_upkeep.h"
#include "app/gameplay_tables.h"
#include "characters/human.h"
#include "characters/player_life.h"
#include "characters/world_state_services.h"
#include "destruction/world_state_services.h"
#include "destruction/zvk_mover.h"
#include "script/script_events.h"
#include "ui/hud_messages.h"
#include "vehicles/vehicle.h"
#include "weapons/world_state_services.h"
#include "world/alert_notes.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/level/saved_world.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/restricted_area.h"
#include "world/level_objects/safehouse.h"
#include "world/object.h"
#include "world/script_event_ids.h"
#include "world/world.h"
#include "world/world_state_events.h"

namespace {

// The type tag is tested before the cast, so a null object and one that is not a human both become
// null. The killing and damage adapters pass that null on: a human killed by a vehicle object is
// noted with a victim and a null attacker.
human* human_of_object_or_null(object* o) {
  return o && o->type == OBJECT_TYPE_HUMAN ? static_cast<human*>(o) : nullptr;
}

// ---- what the lower folders ask ----

float control_ratio_of(int district) { return district_viz_control_ratio(static_cast<uint32_t>(district)); }
// The control ratio of the district the human stands in.
float human_control_ratio(const human* h) {
  // The district is found from the human's position at each call, so the answer follows the human
  // across a border. A null human gets 0, the same number as a district with no control.
  return h ? district_viz_control_ratio(district_handle_at(h->position)) : 0.0f;
}
// True at level 1 alone: level 0 and level 2 both answer false.
bool alert_yellow() { return alert_level_get() == 1; }
int alert_floor_level() { return alert_state_get().floor_level; }
// Reads the minimum of level 1, the same level that alert_yellow tests, so the two must agree on
// which level comes first.
float alert_first_value() { return alert_level_info_get(1).min; }

// The victim comes first here, while vehicle_attacked and vehicle_destroyed take the victim
// second. All of these parameters are plain object pointers, so the compiler would not notice a
// swap.
void human_killed(object* victim, object* attacker) {
  morale_note_killing(human_of_object_or_null(victim), human_of_object_or_null(attacker));
}
void death_alert(object* victim) { alert_note_human_killed(human_of_object_or_null(victim)); }

// Ore raises the allied tech level (the world's progression level) up to its maximum.
bool raise_tech_level(float amount) {
  const saved_world_state& w = saved_world();
  // At the maximum the level stays as it is and the answer is false, which tells the caller that
  // the ore had no effect.
  if (w.progression >= w.progression_max) return false;
  world_set_progression_level(w.progression + amount);
  return true;
}

// Restricted areas hold the alert while the player stands in one.
bool player_in_restricted_area() { return restricted_area_player_count() > 0; }
// A restricted polygon holds the point (the warning zone around it does not count): the AI's moves
// refuse such a destination to a civilian coming from outside.
bool point_in_restricted_area(const vector3& point) { return restricted_area_find_containing(point, false) != nullptr; }

// The world state's building records keep the damage of the buildings that matter.
void building_tracked(zvk_mover* m, float damage, bool remove) {
  // Removal wins: when the flag is set, the damage argument is ignored and the building's record
  // is released.
  if (remove)
    alert_structure_release(m);
  else
    alert_structure_damaged(m, damage);
}

// ---- the hub's calls ----

void vehicle_attacked(object* attacker, object* victim) {
  // Only the victim is required. An attacker that is null or not a human still lets the damage be
  // noted, with null in its place.
  if (victim) alert_note_vehicle_damaged(vehicle_from_handle(victim->handle), human_of_object_or_null(attacker));
}

void vehicle_destroyed(object* killer, object* victim) {
  if (victim) alert_note_vehicle_destroyed(vehicle_from_handle(victim->handle), human_of_object_or_null(killer));
}

// The argument is ignored, so the same reset runs for whichever world is loaded.
bool world_load(int) {
  alert_world_reset();
  world_state_reset();
  return true;
}

// Leaving the world gives back what the world state held for it: the orders (the hunts' among
// them), the reinforcement managers' squad trackers and the reservation groups they owned.
bool world_left(int) {
  orders_world_reset();
  reinforcements_world_left();
  // Reservations go last because the reinforcement managers own groups among them; the managers
  // finish their own clean-up while those groups still exist.
  spawn_reservations_reset();
  return true;
}

bool behavior_choose(human* h, int list) { return ambient_behavior_apply(h, list); }

}  // namespace

// May be called again: the tables are written in place with the same entries, and entries not
// named here keep their values. The result tells whether the hub accepted both hooks on the first
// call.
bool world_state_services_wiring_install() {
  character_world_state_services& characters = character_world_state_services_get();
  characters.district_viz_control_ratio = control_ratio_of;
  characters.alert_level_get = alert_level_get;
  characters.alert_is_yellow = alert_yellow;
  characters.district_control_ratio = human_control_ratio;
  weapons_world_state_services_get().raise_tech_level = raise_tech_level;

  world_alert_hooks& alert = world_alert_hooks_get();
  // Functions whose signature already fits go in directly; the floor level and first value need
  // adapters because they are fields read out of records.
  alert.level = alert_level_get;
  alert.floor_level = alert_floor_level;
  alert.value_set = alert_value_set;
  alert.value_set_to_level = alert_value_set_to_level;
  alert.first_value = alert_first_value;
  alert.hostile_position = alert_note_hostile_position;
  alert.teams_at_truce = alert_grace_pair_blocked;
  alert.witness_add = alert_add_witness;

  world_state_event_hooks& events = world_state_event_hooks_get();
  // A death has two separate entries: this one gives morale both victim and attacker, the next
  // gives the alert the victim alone.
  events.human_killed = human_killed;
  events.alert_on_death = death_alert;
  events.vehicle_attacked = vehicle_attacked;
  events.vehicle_destroyed = vehicle_destroyed;
  district_morale_hooks_get().morale_get_fraction = morale_current_fraction;

  destruction_world_state_services& buildings = destruction_world_state_services_get();
  // One entry serves both damage and removal, told apart by the adapter's last argument.
  buildings.tracker_update = building_tracked;
  buildings.structure_register = alert_structure_register;
  player_life_hooks_get().morale_on_death = morale_player_died;

  campaign_services& services = campaign_services_get();
  services.player_in_safehouse = player_in_safehouse;
  services.player_in_restricted_area = player_in_restricted_area;
  ai_move_hooks_get().in_restricted_area = point_in_restricted_area;

  // The console's tracked squads stand in for the activities' squad watch (its update is a row of
  // the game's frame).
  world_state_steps_get().reset[WORLD_STATE_RESET_ACTIVITY_SQUAD_WATCH] = {"activity squad watch",
                                                                           squad_trackers_console_reset};

  // The hub's hooks once a process (the wiring may be installed again).
  static const bool once = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "alert and morale", world_load) &&
                           gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LEFT, "world state pools", world_left);
  // Set on every call, unlike the hub's hooks above. Their static result is computed once, so a
  // later install returns the first call's answer, and if the first hook is refused the second is
  // not tried.
  character_world_state_services_get().ambient_prop_states = ambient_prop_states;
  character_world_state_services_get().ambient_prop_attach = ambient_prop_attach;
  character_world_state_services_get().ambient_prop_drop = ambient_prop_drop;
  character_world_state_services_get().ambient_behavior_choose = behavior_choose;
  return once;
}

void world_state_exit_line() {
  const alert_state& s = alert_state_get();
  const alert_event_counts& c = alert_event_counts_get();
  const campaign_notices& n = campaign_notices_get();
  // Looked up once, so that the morale and the control printed below belong to the same district.
  const uint32_t here = player_district();
  int near_count = 0, far_count = 0;
  squad_upkeep_flag_counts(&near_count, &far_count);
  // Each subsystem writes its part into a local buffer whose size it is given; the four texts then
  // fill the last four %s of the line.
  char progression[256];
  progression_exit_text(progression, sizeof progression);
  char reinforcements[256];
  reinforcement_exit_text(reinforcements, sizeof reinforcements);
  char support_tanks[256];
  support_tanks_exit_text(support_tanks, sizeof support_tanks);
  char civilians[96];
  civilians_join_exit_text(civilians, sizeof civilians);
  // The arguments must keep the order and types of the conversions, since printf reads them
  // blindly: %.1f for the value, morale and control, %d for the counts. The number of level
  // changes comes from the campaign notices, counted by script event, not from the alert state.
  printf(
      "zvk: world state: alert level %d value %.1f at exit, highest level %d, %d level changes; alert events: %d "
      "kills, "
      "%d building damage, %d buildings destroyed, %d vehicle damage, %d vehicles destroyed, %d absorbed; district "
      "morale %.1f, control %.1f; orders %d in use at exit (at most %d); squads %d near, %d far; trackers %d in use "
      "at exit (at most %d); %s; %s; %s; %s\n",
      alert_level_get(), s.value, s.highest_level, n.events_by_id[SCRIPT_EVENT_ALERT_LEVEL_CHANGED], c.kills,
      c.structure_damage, c.structure_destroyed, c.vehicle_damage, c.vehicle_destroyed, c.absorbed,
      district_morale(here), district_control(here), orders_used(), orders_most_used(), near_count, far_count,
      squad_trackers_in_use(), squad_trackers_most_in_use(), progression, reinforcements, support_tanks, civilians);
}
