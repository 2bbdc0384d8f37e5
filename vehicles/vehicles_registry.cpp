#include "vehicles/vehicles_registry.h"

#include <iterator>

#include "base/hook_table.h"
#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/tables/vehicle_table_check.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/tire_tracks.h"
#include "vehicles/vehicle_contact_sounds.h"
#include "vehicles/vehicle_tweaks.h"

bool vehicles_register() {
  static bool registered = false;
  if (registered) return true;
  registered = true;
  vehicle_tweaks_register();
  vehicle_occupant_tables_install();
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(vehicle_audio_hooks),
      HOOK_TABLE(vehicle_population_hooks),
      HOOK_TABLE(vehicle_ai_hooks),
      HOOK_TABLE(vehicle_object_hooks),
      HOOK_TABLE(vehicle_interaction_hooks),
      HOOK_TABLE(vehicle_boarding_hooks),
      HOOK_TABLE(vehicle_cover_queries),
      HOOK_TABLE(automobile_hooks), HOOK_TABLE(walker_hooks),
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
