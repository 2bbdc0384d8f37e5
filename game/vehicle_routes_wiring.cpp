#include "game/vehicle_routes_wiring.h"

#include "ai/turn_arcs.h"
#include "ai/vehicle_path.h"
#include "app/gameplay_tables.h"
#include "characters/ai_services.h"
#include "vehicles/vehicle_hooks.h"

namespace {

bool routes_world_load(int) {
  vehicle_routes_reset();  // their route nodes are freed with the driving's at the world load's end
  return true;
}

}  // namespace

bool vehicle_routes_wiring_install() {
  vehicle_ai_hooks_get().path_release = vehicle_route_release;
  // A walker turning onto its path walks an arc of radius 1 and steers a sixteenth of a turn ahead
  // on it.
  static const bool world_hook = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "vehicle routes", routes_world_load);
  return world_hook;
}
