#include "game/vehicle_routes_wiring.h"

#include "ai/vehicle_path.h"
#include "app/gameplay_tables.h"
#include "vehicles/vehicle_hooks.h"

namespace {

bool routes_world_load(int) {
  vehicle_routes_reset();
  vehicle_path_segments_reset();
  return true;
}

}  // namespace

bool vehicle_routes_wiring_install() {
  vehicle_ai_hooks_get().path_release = vehicle_route_release;
  // MINIMAL: the human's arcs (human_plan_turn_arc, human_turn_arc_lookahead) wait for the
  // locomotion that walks while it turns: the stand-in turns a walker on the spot towards its
  // steering point, and a point that stays ahead on the arc keeps it turning there, so the
  // follower's arc slots keep their defaults.
  static const bool world_hook = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "vehicle routes", routes_world_load);
  return world_hook;
}
