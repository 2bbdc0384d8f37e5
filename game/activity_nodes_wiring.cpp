/*
 * Fills the activity hooks and two interface services with small adapters that turn handles into
 * objects and call the player, vehicle, item and effect code. Installing also registers the table
 * loads for start-up and packages and the spawn pass for world load. The tool tip and car arming
 * adapters count into g_run as they run, and the exit line prints those counts with the recorded
 * messages. Handles that no longer resolve are answered with false, 0 or no handle, so callers
 * need not check them first.
 */
#include "game/activity_nodes_wiring.h"

#include <cstdio>
#include <cstring>

#include "app/gameplay_tables.h"
#include "app/mission_flow.h"
#include "app/startup.h"
#include "base/message.h"
#include "characters/human.h"
#include "characters/player.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "services/interface_services.h"
#include "ui/hud_messages.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "weapons/item_touch.h"
#include "weapons/level_object_services.h"
#include "world/districts.h"
#include "world/level_objects/activity_hooks.h"
#include "world/level_objects/activity_nodes.h"
#include "world/level_objects/activity_stand_ins.h"
#include "world/level_objects/activity_tables.h"
#include "world/level_objects/bomb_tag_node.h"
#include "world/level_objects/start_nodes.h"
#include "world/world.h"

namespace {

// Effect rows of the two start markers.
constexpr const char* MARKER_ROWS[] = {"mission_start_marker", "activity_start_marker"};

// What the run did with the bomb tags (the exit line).
struct bomb_tag_run {
  int tags_found = 0;
  int cars_armed = 0;
  // Name of the car armed last; each arming overwrites it.
  char car[32] = "";
} g_run;

// Records the text before showing it, because the exit line prints from that record.
void shown_message(const char* text, float seconds) {
  activity_record_message(text);
  hud_message_timed(text, seconds, true);
}

// Every tag found shows one of the two tool tips of the find; the exit line counts them.
void shown_tool_tip(const char* name) {
  // Only these two names raise the count; other tool tips are recorded and shown without it.
  if (strcmp(name, "MOAB_Located") == 0 || strcmp(name, "Blast_from_the_Past") == 0) ++g_run.tags_found;
  activity_record_tool_tip(name);
  hud_tool_tip(name);
}

// The player's car: the vehicle he boards, rides or leaves when it is an automobile.
automobile* car_of(const human* h) { return h ? automobile_from_handle(h->vehicle_handle) : nullptr; }

// On false, `out` is left as it was. On true it is reset first, so for a player without an
// automobile the car fields hold their defaults and not those of an earlier call.
bool local_player_view(activity_player_view* out) {
  player* p = local_player_get();
  if (!p || p->is_dead()) return false;
  *out = activity_player_view{};
  out->player = p->handle;
  out->position = p->position;
  if (const automobile* car = car_of(p)) {
    out->car = car->handle;
    out->car_position = car->position;
  }
  return true;
}

// Both handles must resolve, and the first must be an item, before the ordinary touch code decides
// whether the pick-up succeeds.
bool pick_up(object_handle character, object_handle it) {
  item* bomb = item_from_object(object_from_handle(it));
  object* who = object_from_handle(character);
  return bomb && who && item_touch(who, bomb);
}

int32_t car_armed(object_handle car) {
  const vehicle* v = vehicle_from_handle(car);
  return v ? v->bomb_armed : 0;
}

// Works on any vehicle, though only an automobile with a named info row gives its name; others are
// noted as "car". The count goes up per call, so arming the same car twice counts 2. snprintf cuts
// a name to 31 characters plus the terminator.
void arm_car(object_handle car) {
  vehicle* v = vehicle_from_handle(car);
  if (!v) return;
  vehicle_set_bomb_armed(v, true);
  ++g_run.cars_armed;
  const automobile* a = automobile_from_object(v);
  snprintf(g_run.car, sizeof g_run.car, "%s", a && a->info && a->info->name ? a->info->name : "car");
}

object_handle marker(int32_t kind, const vector3& at, const matrix33& orientation, object_handle parent) {
  // Kind 0 takes the mission row and 1 the activity row. Another kind, such as 2, becomes row -1
  // without reading past the array, and ends like a missing effect: no handle.
  const int row = kind >= 0 && kind < 2 ? effect_find_index(MARKER_ROWS[kind]) : -1;
  if (row < 0) return OBJECT_HANDLE_NONE;
  return effect_create_by_index(row, at, orientation, true, parent, -1, OBJECT_HANDLE_NONE, 1.0f, false, 0);
}

void stop_effect(object_handle effect) { object_effect_stop(object_effect_from_handle(effect), 1); }

// Attaches the effect at the host's named tag; a host that is gone or an unknown effect gives no
// handle.
object_handle light_on(object_handle on, const char* effect, const char* tag) {
  object* host = object_from_handle(on);
  const int row = effect_find_index(effect);
  if (!host || row < 0) return OBJECT_HANDLE_NONE;
  return effect_create_on_object_by_index(on, row, host->find_tag(tag), true, OBJECT_HANDLE_NONE, 1.0f);
}

// A table that fails to load is only reported, and the step still returns true, so one bad table
// stops neither the tables after it nor the start-up step.
bool tables_step() {
  if (!activity_stand_ins_load()) debug_printf("activity stand-ins: %s\n", thread_scratch_text());
  if (!courier_table_load()) debug_printf("courier table: %s\n", thread_scratch_text());
  if (!demolitions_master_table_load(-1)) debug_printf("demolitions master table: %s\n", thread_scratch_text());
  if (!house_arrest_table_load(-1)) debug_printf("house arrest table: %s\n", thread_scratch_text());
  return true;
}

bool package_load(int package) {
  demolitions_master_table_load(package);
  house_arrest_table_load(package);
  return true;
}

// The package number is ignored: the unload calls take none and drop the add-on rows of both
// tables.
bool package_unload(int) {
  demolitions_master_table_unload_dlc();
  house_arrest_table_unload_dlc();
  return true;
}

bool world_load(int) {
  activity_spawns_resolve();
  mission_start_nodes_clear_switch();
  return true;
}

// The switch is cleared before the nodes are activated, the same clearing that a world load does.
void unlocked() {
  mission_start_nodes_clear_switch();
  mission_start_nodes_activate_all();
}

}  // namespace

// Plain assignments, so calling this again just sets the same pointers.
void activity_nodes_wiring_install_hooks() {
  activity_hooks& hooks = activity_hooks_get();
  interface_services_get().secondary_message = shown_message;
  interface_services_get().activity_tool_tip = shown_tool_tip;
  hooks.marker_create = marker;
  hooks.effect_stop = stop_effect;
  hooks.light_attach = light_on;
  hooks.local_player = local_player_view;
  hooks.item_pick_up = pick_up;
  hooks.car_bomb_armed = car_armed;
  hooks.car_arm = arm_car;
  hooks.district_freed = district_liberated_at;
  mission_unlock_listener = unlocked;
}

bool activity_nodes_wiring_install() {
  activity_nodes_wiring_install_hooks();
  // The static runs the three additions once, however often the installer is called. The chain
  // stops at the first failure, and that result is kept for later calls.
  static const bool hooks_added = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "activity spawns", world_load) &&
                                  gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_LOAD, "activity tables", package_load) &&
                                  gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_UNLOAD, "activity tables", package_unload);
  return hooks_added && startup_hook_add(STARTUP_SECOND_INIT, "activity tables", tables_step);
}

void activity_nodes_exit_line() {
  // Prints nothing for a run without tags or armed cars, even if messages were recorded.
  if (g_run.tags_found == 0 && g_run.cars_armed == 0) return;
  const activity_hooks_record& r = activity_hooks_record_get();
  printf("zvk: bomb tags: %d found, %d cars armed (%s), armed pair %d; messages:", g_run.tags_found, g_run.cars_armed,
         g_run.car[0] ? g_run.car : "none", bftp_armed_pair());
  // The comma goes before each message but the first, so two messages print as messages: "A", "B".
  for (int i = 0; i < r.message_count; ++i) printf("%s \"%s\"", i ? "," : "", r.messages[i]);
  printf("\n");
}
