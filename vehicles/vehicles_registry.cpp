#include "vehicles/vehicles_registry.h"

#include <iterator>

#include "base/hook_table.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/interaction/boarding_hooks.h"
#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/tables/vehicle_table_check.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/tire_tracks.h"
#include "vehicles/vehicle_audio_hooks.h"
#include "vehicles/vehicle_contact_sounds.h"
#include "vehicles/vehicle_damage_hooks.h"
#include "vehicles/vehicle_dents.h"
#include "vehicles/vehicle_periphery.h"
#include "vehicles/vehicle_sounds.h"
#include "vehicles/vehicle_tweaks.h"

namespace {

// Adapts a call made with any vehicle to one that takes an automobile; a vehicle of another class
// passes through with nothing done.
void contact_slots_update(vehicle* v) {
  if (automobile* car = automobile_from_object(v)) vehicle_contact_slots_update(car);
}

}  // namespace

// The entries fill the struct by position, so their order has to follow its members.
const vehicle_periphery_calls VEHICLE_PERIPHERY = {
    vehicle_dents_release,       vehicle_apply_pending_dents, contact_slots_update,   vehicle_scrapes_stop_all,
    vehicle_engine_sound_update, automobile_landing_sounds,   automobile_tyre_effects};

bool vehicles_register() {
  // The flag keeps its value between calls, so the body below runs at most once in the program's
  // life.
  static bool registered = false;
  if (registered) return true;
  registered = true;
  vehicle_damage_hooks_stand_ins(false);
  vehicle_audio_hooks_stand_ins(false);
  vehicle_boarding_hooks_stand_ins(false);
  vehicle_tweaks_register();
  vehicle_occupant_tables_install();
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(vehicle_population_hooks),
      HOOK_TABLE(vehicle_ai_hooks),
      HOOK_TABLE(vehicle_object_hooks),
      HOOK_TABLE(vehicle_interaction_hooks),
      HOOK_TABLE(vehicle_boarding_hooks),
      HOOK_TABLE(vehicle_cover_queries),
      HOOK_TABLE(automobile_hooks),
      HOOK_TABLE(automobile_input_hooks),
      HOOK_TABLE(vehicle_damage_hooks),
      HOOK_TABLE(vehicle_wreck_view),
      HOOK_TABLE(vehicle_update_hooks),
      HOOK_TABLE(vehicle_contact_hooks),
  };
  // clang-format on
  return vehicle_tables_check_register() && tire_track_decals_check_register() && vehicle_tables_hooks_register() &&
         hook_tables_register(tables, static_cast<int>(std::size(tables)));
}
