#include "game/ambient_vehicles_wiring.h"

#include "ai/civilian/amb_viz_events.h"
#include "ai/civilian/ambient_vehicle_director.h"
#include "ai/road_spawn_points.h"
#include "app/gameplay_tables.h"
#include "app/startup.h"

namespace {

// The road spawn points are cleared and refreshed before the ambient drivers reset.
bool road_spawn_points_start(int) {
  road_spawn_points_clear();
  road_spawn_points_update();
  return true;
}

bool level_start(int) {
  ambient_vehicle_director_reset();
  return true;
}

bool army_events_start(int) {
  amb_viz_reset();
  return true;
}

// The level-start hooks are added by a start-up step of the second init, after the steps that add
// level-start hooks of their own; the frame steps run from then on.
bool g_added = false;

bool add_hooks() {
  static const bool added =
      gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_START, ROAD_SPAWN_POINTS_HOOK_NAME, road_spawn_points_start) &&
      gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_START, AMBIENT_VEHICLES_HOOK_NAME, level_start) &&
      gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_START, AMBIENT_ARMY_EVENTS_HOOK_NAME, army_events_start);
  g_added = added;
  return added;
}

}  // namespace

void ambient_vehicles_frame() {
  if (g_added) ambient_vehicle_director_frame();
}

void ambient_army_events_frame() {
  if (g_added) amb_viz_update();
}

bool ambient_vehicles_wiring_install() {
  return startup_hook_add(STARTUP_SECOND_INIT, AMBIENT_VEHICLES_HOOK_NAME, add_hooks);
}
