/*
 * Connects vehicles, movement requests and the detour reset to the navigation obstacle code. A
 * human's registration is remembered in its nav_obstacle field, which the adapters here keep in
 * step as obstacles are taken away and put back.
 */
#include "game/nav_obstacle_wiring.h"

#include "ai/navigation/nav_detour_queries.h"
#include "ai/navigation/nav_obstacles.h"
#include "ai/planner/movement_requests.h"
#include "characters/ai_services.h"
#include "characters/human.h"
#include "destruction/ai_services.h"
#include "destruction/zvk_mover.h"
#include "vehicles/vehicle_hooks.h"

namespace {

int32_t vehicle_register(object_handle vehicle, int part) { return nav_obstacle_register(vehicle, part); }

void human_register(human* h) {
  // The test keeps a human to one obstacle: registering again would overwrite the stored value and
  // lose the means to remove the first.
  if (h->nav_obstacle == NAV_OBSTACLE_NONE) h->nav_obstacle = nav_obstacle_register(h->handle, -1);
}
void human_unregister(human* h) {
  nav_obstacle_unregister(h->nav_obstacle);
  // Without this reset, human_register would take the human as still registered and skip it.
  h->nav_obstacle = NAV_OBSTACLE_NONE;
}

// A movement request toward a human takes the human's obstacle away for the request and registers
// the human anew after it.
void target_unregister(object* target) {
  // Targets that are not humans are left alone.
  if (human* h = human_of(target)) human_unregister(h);
}
void target_register(object* target) {
  if (human* h = human_of(target)) human_register(h);
}

}  // namespace

bool nav_obstacle_wiring_install() {
  nav_detours_init_install(nav_detours_reset_all);
  vehicle_ai_hooks& vehicles = vehicle_ai_hooks_get();
  vehicles.nav_obstacle_register = vehicle_register;
  vehicles.nav_obstacle_unregister = nav_obstacle_unregister;
  ai_move_hooks& moves = ai_move_hooks_get();
  moves.obstacle_unregister = target_unregister;
  moves.obstacle_register = target_register;
  return true;
}
