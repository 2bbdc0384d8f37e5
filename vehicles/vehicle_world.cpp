/*
 * Ties the vehicles to the life of the main world: what is looked up at the first level load, what
 * is emptied at each one, and how the vehicle tables are read again while vehicles use them. The
 * looked-up ids sit in one shared record, which the small getters return as -1 until
 * vehicles_level_setup has run. The console command and direct callers share one reload path,
 * which collects the living vehicles, reloads and then binds each vehicle to its row again.
 */
#include "vehicles/vehicle_world.h"

#include <vector>

#include "base/console.h"
#include "base/message.h"
#include "effects/effect_tables.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_hooks.h"
#include "world/materials.h"
#include "world/world.h"

namespace {

constexpr const char* DEFAULT_MATERIAL = "Steel-Normal";
constexpr const char* GLASS_SHATTER_EFFECT = "veh_shatter_glass_a";

struct start_of_play {
  bool done = false;
  int material = -1;
  int effect_material = -1;
  int glass_effect = -1;
};
start_of_play g_play;

// The living vehicles of the main world, in its list order.
std::vector<vehicle*> living_vehicles() {
  std::vector<vehicle*> out;
  world& w = world_main();
  // Without an object array there is nothing to index, so the answer is an empty list and a reload
  // then simply binds no vehicle.
  if (!w.objects) return out;
  const world_object_list& list = w.type_lists[OBJECT_TYPE_VEHICLE];
  for (int i = 0; i < list.count; ++i)
    if (vehicle* v = vehicle_from_object(w.objects[list.items[i]])) out.push_back(v);
  return out;
}

void reload_command() {
  // Only run mode reloads; any other console mode gets the usage text and leaves the tables alone.
  if (console_current_mode() != console_mode::run) {
    msg_set(
        "Usage: vehicle_tables_reload\nReads the vehicle tables again; living vehicles keep their rows by display "
        "name.\n");
    return;
  }
  const bool ok = vehicles_reload_tables(nullptr);
  msg_set("vehicle_tables_reload: %s\n", ok ? "done" : "the tables were refused (see the log)");
}

}  // namespace

vehicle_contact_state* vehicle_state_of(object* obj) {
  vehicle* v = vehicle_from_object(obj);
  return v ? &v->contact : nullptr;
}

void vehicles_level_setup() {
  if (!g_play.done) {
    g_play.done = true;
    g_play.material = material_id_from_name(DEFAULT_MATERIAL);
    g_play.effect_material = material_effect_index(static_cast<uint8_t>(g_play.material));
    g_play.glass_effect = effect_find_index(GLASS_SHATTER_EFFECT);
  }
  // These two resets stand outside the `done` block because they are due at each load, while the
  // lookups above happen once.
  vehicle_ai_hooks_get().vehicle_lists_reset();
  automobile_drive_report_reset();
}

int vehicle_default_material() { return g_play.material; }
int vehicle_default_effect_material() { return g_play.effect_material; }
int vehicle_glass_shatter_effect() { return g_play.glass_effect; }

bool vehicles_reload_tables(bool (*load)()) {
  std::vector<vehicle*> vehicles = living_vehicles();
  std::vector<const vehicle_info*> live(vehicles.size());
  // live[i] belongs to vehicles[i] by position. The reload is handed this same array, and the loop
  // after it reads the rows back from it, so neither list may be reordered in between.
  for (size_t i = 0; i < vehicles.size(); ++i) live[i] = vehicles[i]->info;
  const int count = static_cast<int>(live.size());
  const bool ok =
      load ? vehicle_tables_reload_with(live.data(), count, load) : vehicle_tables_reload(live.data(), count);
  // The records live in one static array that a reload rewrites in place: the bound record is
  // found again by its index, never left dangling.
  for (size_t i = 0; i < vehicles.size(); ++i) {
    // This runs whether or not the reload succeeded. A negative index leaves the vehicle's `info`
    // pointer as it was.
    const int index = vehicle_info_index(live[i]);
    if (index >= 0) vehicles[i]->info = &vehicle_table_records()[index];
  }
  return ok;
}

bool vehicles_reload_console_register() {
  return console_find("vehicle_tables_reload") ||
         console_command_create("vehicle_tables_reload", "vehicle_tables_reload", 0, reload_command);
}
