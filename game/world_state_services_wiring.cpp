#include "game/world_state_services_wiring.h"

#include "game/civilians_join_wiring.h"
#include "game/progression_wiring.h"
#include "game/reinforcement_wiring.h"
#include "game/support_tanks_wiring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/campaign/alert_events.h"
#include "ai/campaign/alert_level.h"
#include "ai/campaign/campaign_services.h"
#include "ai/campaign/continuous_support.h"
#include "ai/campaign/morale_control.h"
#include "ai/campaign/progression.h"
#include "ai/campaign/squad_tracker.h"
#include "ai/campaign/viz_reinforcements.h"
#include "ai/campaign/world_state.h"
#include "ai/population/ambient_behaviours.h"
#include "ai/population/ambient_props.h"
#include "ai/population/spawn_reservations.h"
#include "ai/population/squad_upkeep.h"
#include "app/gameplay_tables.h"
#include "base/console.h"
#include "base/message.h"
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
#include "world/level_objects/population.h"
#include "world/level_objects/restricted_area.h"
#include "world/level_objects/safehouse.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/object.h"
#include "world/world.h"
#include "world/world_state_events.h"

namespace {

human* human_of_object_or_null(object* o) {
  return o && o->type == OBJECT_TYPE_HUMAN ? static_cast<human*>(o) : nullptr;
}

// ---- what the lower folders ask ----

float control_ratio_of(int district) { return district_viz_control_ratio(static_cast<uint32_t>(district)); }
// The control ratio of the district the human stands in.
float human_control_ratio(const human* h) {
  return h ? district_viz_control_ratio(district_handle_at(h->position)) : 0.0f;
}
bool alert_yellow() { return alert_level_get() == 1; }
int alert_floor_level() { return alert_state_get().floor_level; }
float alert_first_value() { return alert_level_info_get(1).min; }

void human_killed(object* victim, object* attacker) {
  morale_note_killing(human_of_object_or_null(victim), human_of_object_or_null(attacker));
}
void death_alert(object* victim) { alert_note_human_killed(human_of_object_or_null(victim)); }

// Ore raises the allied tech level (the world's progression level) up to its maximum.
bool raise_tech_level(float amount) {
  const saved_world_state& w = saved_world();
  if (w.progression >= w.progression_max) return false;
  world_set_progression_level(w.progression + amount);
  return true;
}

// Restricted areas hold the alert while the player stands in one.
bool player_in_restricted_area() { return restricted_area_player_count() > 0; }

// The world state's building records keep the damage of the buildings that matter.
void building_tracked(zvk_mover* m, float damage, bool remove) {
  if (remove)
    alert_structure_release(m);
  else
    alert_structure_damaged(m, damage);
}

// ---- the hub's calls ----

void vehicle_attacked(object* attacker, object* victim) {
  if (victim) alert_note_vehicle_damaged(vehicle_from_handle(victim->handle), human_of_object_or_null(attacker));
}

void vehicle_destroyed(object* killer, object* victim) {
  if (victim) alert_note_vehicle_destroyed(vehicle_from_handle(victim->handle), human_of_object_or_null(killer));
}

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
  spawn_reservations_reset();
  return true;
}

// ---- console commands standing in for the mission scripts' calls ----

bool float_arg(int index, float* out) {
  if (console_arg_float(index, out)) return true;
  msg_set("a number is needed");
  return false;
}

void alert_level_command() {
  const char* word = console_arg(0);
  int level = alert_level_from_name(word);
  float number = 0.0f;
  if (level < 0 && console_arg_float(0, &number)) level = static_cast<int>(number);
  if (level < 0 || level >= ALERT_LEVEL_COUNT) {
    msg_set("alert_level: a level 0..3 or green, yellow, orange, red");
    return;
  }
  alert_value_set_to_level(level);
}

void alert_value_command() {
  float v = 0.0f;
  if (float_arg(0, &v)) alert_value_set(v);
}

void alert_bounds_command() {
  float a = 0.0f, b = 0.0f;
  if (float_arg(0, &a) && float_arg(1, &b)) alert_bounds_set(static_cast<int>(a), static_cast<int>(b));
}

void morale_change_command() {
  float v = 0.0f;
  if (float_arg(0, &v)) morale_change(v, DISTRICT_NONE, nullptr, nullptr);
}

void control_change_command() {
  float v = 0.0f;
  if (float_arg(0, &v)) viz_control_change(v, DISTRICT_NONE, nullptr, nullptr);
}

void temporary_start_command() {
  float v = 0.0f;
  if (float_arg(0, &v)) temporary_morale_start(v);
}

void morale_offset_command() {
  float v = 0.0f;
  if (float_arg(0, &v)) morale_offset_set(v);
}

// A handle argument in C form (0x...), or "player" for the local player.
object* object_arg(int index) {
  const char* word = console_arg(index);
  if (!word) return nullptr;
  if (strcmp(word, "player") == 0) return object_from_handle(local_player_handle());
  char* end = nullptr;
  const unsigned long h = strtoul(word, &end, 0);
  return end != word && *end == 0 ? object_from_handle(static_cast<object_handle>(h)) : nullptr;
}

// The mission scripts' orders functions: new default orders of the kind for the squad, aimed at
// the target.
void squad_orders_command(int kind) {
  object_squad* s = squad_from_object(object_arg(0));
  object* target = object_arg(1);
  if (!s || !target) {
    msg_set("orders: a squad handle and a target handle (or \"player\") are needed");
    return;
  }
  orders_info info;
  info.kind = kind;
  info.team = squad_get_team(s);
  info.position = target->position;
  info.target = target->handle;
  const int32_t id = orders_create(info);
  if (id == -1) {
    msg_set("orders: no orders could be made (the pool is full or the target stands at the origin)");
    return;
  }
  squad_set_default_orders(s, id);
  // A node under continuous support sends its next squads with these orders.
  support_set_orders(object_from_handle(s->node_handle), target->handle, kind, id);
}
// squad_place DEFINITION X Y Z HEADING defend|patrol TARGET: a squad of the definition made at the
// point (heading in degrees) with orders to defend the target object or walk the target patrol, as
// a squad spawn node under that object would make it; its members come when it is near the player
// (the scenes' stand-in for the mission scripts' squad spawns, which take a node of the zone).
void squad_place_command() {
  const squad_definition* d = console_arg(0) ? squad_definition_from_name(console_arg(0)) : nullptr;
  vector3 at;
  float heading = 0.0f;
  const char* kind_word = console_arg(5);
  object* target = object_arg(6);
  const bool defend = kind_word && strcmp(kind_word, "defend") == 0;
  const bool patrol = kind_word && strcmp(kind_word, "patrol") == 0;
  if (console_arg_count() != 7 || !d || !console_arg_point(1, &at) || !console_arg_float(4, &heading) ||
      !(defend || patrol) || !target) {
    msg_set("%s",
            "Usage: squad_place DEFINITION X Y Z HEADING defend|patrol TARGET\n"
            "Makes a squad of the definition with orders on the target object's handle.\n");
    return;
  }
  constexpr float DEGREES = 3.14159265f / 180.0f;
  squad_spawn_info info;
  info.definition = d;
  info.position = at;
  info.orientation = matrix33_make_euler(0.0f, 0.0f, heading * DEGREES);
  info.orders.kind = defend ? ORDERS_KIND_DEFEND : ORDERS_KIND_PATROL;
  info.orders.team = d->team;
  info.orders.target = target->handle;
  info.orders.position = defend ? at : target->position;
  if (squad_spawn_request_run(&info) != 0 || info.orders_id == -1) {
    if (object_squad* s = squad_from_handle(info.squad)) squad_release_members(s, 0, OBJECT_HANDLE_NONE, true);
    msg_set("squad_place: the squad could not be made: %s\n", thread_scratch_text());
    return;
  }
  msg_set("squad_place: squad 0x%08x with orders %d\n", info.squad, info.orders_id);
}

void orders_attack_command() { squad_orders_command(ORDERS_KIND_ATTACK); }
void orders_defend_command() { squad_orders_command(ORDERS_KIND_DEFEND); }
void orders_patrol_command() { squad_orders_command(ORDERS_KIND_PATROL); }

// A squad of the definition kept around the anchor by a tracker (the activities' and the
// reinforcements' way of keeping a squad, until they land).
void squad_track_command() {
  const char* definition = console_arg(0);
  object* anchor = object_arg(1);
  float ahead = 40.0f;
  if (console_arg(2) && !float_arg(2, &ahead)) return;
  const char* loss = console_arg(3);
  if (!definition || !anchor) {
    msg_set("squad_track: a squad definition and an anchor handle (or \"player\") are needed");
    return;
  }
  squad_trackers_console_spawn(definition, anchor->handle, ahead, loss && strcmp(loss, "release_on_loss") == 0);
}

bool commands_register() {
  struct command {
    const char* name;
    const char* help;
    console_handler handler;
  };
  static const command commands[] = {
      {"alert_level", "alert_level LEVEL (0..3 or a colour)", alert_level_command},
      {"alert_value", "alert_value VALUE", alert_value_command},
      {"alert_bounds", "alert_bounds MIN_LEVEL MAX_LEVEL", alert_bounds_command},
      {"alert_bounds_reset", "alert_bounds_reset", alert_bounds_reset},
      {"morale_change", "morale_change AMOUNT", morale_change_command},
      {"viz_control_change", "viz_control_change AMOUNT", control_change_command},
      {"temporary_morale_start", "temporary_morale_start VALUE", temporary_start_command},
      {"temporary_morale_end", "temporary_morale_end", temporary_morale_end},
      {"morale_offset", "morale_offset VALUE", morale_offset_command},
      {"orders_attack", "orders_attack SQUAD TARGET", orders_attack_command},
      {"orders_defend", "orders_defend SQUAD TARGET", orders_defend_command},
      {"orders_patrol", "orders_patrol SQUAD PATROL", orders_patrol_command},
      {"squad_track", "squad_track DEFINITION ANCHOR [AHEAD] [release_on_loss]", squad_track_command},
      {"squad_place", "squad_place DEFINITION X Y Z HEADING defend|patrol TARGET", squad_place_command},
  };
  for (const command& c : commands)
    if (!console_command_create(c.name, c.help, 0, c.handler)) return false;
  return true;
}

bool behavior_choose(human* h, int list) { return ambient_behavior_apply(h, list); }

}  // namespace

bool world_state_services_wiring_install() {
  character_world_state_services& characters = character_world_state_services_get();
  characters.district_viz_control_ratio = control_ratio_of;
  characters.alert_level_get = alert_level_get;
  characters.alert_is_yellow = alert_yellow;
  characters.district_control_ratio = human_control_ratio;
  weapons_world_state_services_get().raise_tech_level = raise_tech_level;

  world_alert_hooks& alert = world_alert_hooks_get();
  alert.level = alert_level_get;
  alert.floor_level = alert_floor_level;
  alert.value_set = alert_value_set;
  alert.value_set_to_level = alert_value_set_to_level;
  alert.first_value = alert_first_value;
  alert.hostile_position = alert_note_hostile_position;
  alert.teams_at_truce = alert_grace_pair_blocked;
  alert.witness_add = alert_add_witness;

  world_state_event_hooks& events = world_state_event_hooks_get();
  events.human_killed = human_killed;
  events.alert_on_death = death_alert;
  events.vehicle_attacked = vehicle_attacked;
  events.vehicle_destroyed = vehicle_destroyed;
  district_morale_hooks_get().morale_get_fraction = morale_current_fraction;

  destruction_world_state_services& buildings = destruction_world_state_services_get();
  buildings.tracker_update = building_tracked;
  buildings.structure_register = alert_structure_register;
  player_life_hooks_get().morale_on_death = morale_player_died;

  campaign_services& services = campaign_services_get();
  services.player_in_safehouse = player_in_safehouse;
  services.player_in_restricted_area = player_in_restricted_area;

  // The console's tracked squads stand in for the activities' squad watch (its update is a row of
  // the game's frame).
  world_state_steps_get().reset[WORLD_STATE_RESET_ACTIVITY_SQUAD_WATCH] = {"activity squad watch",
                                                                           squad_trackers_console_reset};

  // The hub's hooks and the console commands once a process (the wiring may be installed again).
  static const bool once = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "alert and morale", world_load) &&
                           gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LEFT, "world state pools", world_left) &&
                           commands_register();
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
  const uint32_t here = player_district();
  int near_count = 0, far_count = 0;
  squad_upkeep_flag_counts(&near_count, &far_count);
  char progression[256];
  progression_exit_text(progression, sizeof progression);
  char reinforcements[256];
  reinforcement_exit_text(reinforcements, sizeof reinforcements);
  char support_tanks[256];
  support_tanks_exit_text(support_tanks, sizeof support_tanks);
  char civilians[96];
  civilians_join_exit_text(civilians, sizeof civilians);
  printf(
      "zvk: world state: alert level %d value %.1f at exit, highest level %d, %d level changes; alert events: %d "
      "kills, "
      "%d building damage, %d buildings destroyed, %d vehicle damage, %d vehicles destroyed, %d absorbed; district "
      "morale %.1f, control %.1f; orders %d in use at exit (at most %d); squads %d near, %d far; trackers %d in use "
      "at exit (at most %d); %s; %s; %s; %s\n",
      alert_level_get(), s.value, s.highest_level, n.events_by_id[ALERT_SCRIPT_EVENT], c.kills, c.structure_damage,
      c.structure_destroyed, c.vehicle_damage, c.vehicle_destroyed, c.absorbed, district_morale(here),
      district_control(here), orders_used(), orders_most_used(), near_count, far_count, squad_trackers_in_use(),
      squad_trackers_most_in_use(), progression, reinforcements, support_tanks, civilians);
}
