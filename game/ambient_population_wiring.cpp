/*
 * Ties the ambient population to the game's hooks for package load and unload, world load, level
 * start and leaving the world, and prints its totals in the exit line. One shared record carries
 * figures to that line: a world load clears it, each frame refreshes its targets, and leaving the
 * world fills in the live counts. Level nodes and behaviour regions reach the props and the
 * behaviour lists through two further slots.
 */
#include "game/ambient_population_wiring.h"

#include <cstdio>

#include "ai/population/ambient_behaviours.h"
#include "ai/population/ambient_manager.h"
#include "ai/population/ambient_props.h"
#include "ai/population/ambient_spawn_info.h"
#include "ai/population/ambient_viewer.h"
#include "ai/population/navpoint_regions.h"
#include "ai/population/spawn_request_counts.h"
#include "ai/population/spawn_types.h"
#include "app/gameplay_tables.h"
#include "base/timestamp.h"
#include "characters/world_state_services.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/level_objects/level_region_hooks.h"
#include "world/world.h"

namespace {

// The population at the world's end, for the exit line.
struct ambient_exit_counts {
  int peds_live = 0;
  int cars_live = 0;
  int ped_target = 0;
  int vehicle_target = 0;
  // True once the live counts were stored at the world's end. It tells a stored count of 0 from
  // one that was not taken.
  bool taken = false;
};
ambient_exit_counts g_exit;

bool package_load(int package) { return ambient_spawn_info_load(package); }

bool package_unload(int package) {
  ambient_spawn_info_read(nullptr, package);
  ambient_spawn_info_set_package(-1);
  return true;
}

bool world_load(int) {
  ambient_population_reset();
  ambient_prop_effects_clear();
  ambient_spawn_types_collect();
  // Clears taken as well, so that the exit line does not report the previous world's live counts
  // for this one.
  g_exit = ambient_exit_counts{};
  return true;
}

bool level_start(int) {
  ambient_population_start();
  return true;
}

bool world_left(int) {
  // Stored now because the exit line may be printed after the world is gone. With 12 pedestrians
  // live here, it prints 12 whatever the live count is by then.
  g_exit.peds_live = ambient_peds_made_live();
  g_exit.cars_live = ambient_cars_live();
  g_exit.taken = true;
  // The navpoint index and the walking distances name the world's navpoints: they go with it.
  navpoint_regions_clear();
  walk_distances_clear();
  return true;
}

object_handle node_prop_create(const char* prop_type, const vector3& position, const matrix33& orientation) {
  // The result of the name look-up goes straight to the creation call. The node gets a handle
  // rather than a pointer, and OBJECT_HANDLE_NONE when no prop was made.
  const object* made = ambient_prop_create(ambient_prop_find(prop_type), position, orientation);
  return made ? made->handle : OBJECT_HANDLE_NONE;
}

}  // namespace

// Live counts come from the record if the world was left, otherwise from the population itself.
// Targets come from the record in both cases and read 0 if no district was current in any frame
// since the last world load. The three slots of each request array are printed as created, not yet
// and failed, in that order.
void ambient_population_exit_line() {
  const ambient_population_counts& c = ambient_population_counts_get();
  const ambient_exit_counts& e = g_exit;
  const spawn_request_counts& r = spawn_request_counts_get();
  printf(
      "zvk: population: pedestrians %d spawned, %d culled, %d live at exit (target %d); cars %d spawned, %d culled, "
      "%d live at exit (target %d); at most %d character and %d vehicle types held; spawn requests: characters %d "
      "created, %d not yet, %d failed, vehicles %d created, %d not yet, %d failed; %d vehicles relocated\n",
      c.peds_spawned, c.peds_culled, e.taken ? e.peds_live : ambient_peds_made_live(), e.ped_target, c.cars_spawned,
      c.cars_culled, e.taken ? e.cars_live : ambient_cars_live(), e.vehicle_target, spawn_type_set_human()->most_loaded,
      spawn_type_set_vehicle()->most_loaded, r.humans[0], r.humans[1], r.humans[2], r.vehicles[0], r.vehicles[1],
      r.vehicles[2], r.vehicles_relocated);
}

void ambient_population_frame() {
  ambient_prop_effects_update();
  ambient_population_update();
  // The targets of the district last stood in, for the exit line.
  if (const ambient_spawn_info* here = ambient_spawn_info_current()) {
    // Read after the update. In a frame without a current district the last targets stay.
    g_exit.ped_target = ambient_ped_target(here);
    g_exit.vehicle_target = ambient_vehicle_target(here);
  }
}

bool ambient_population_wiring_install() {
  level_node_hooks_get().ambient_prop_create = node_prop_create;
  level_region_hooks_get().ambient_behavior_find = ambient_behavior_find;
  // The static makes the additions happen on the first call only; later calls return the same
  // answer without adding the hooks twice. The chain stops at the first failure: if the world-load
  // hook is refused, the level-start and world-left hooks are not added either, and a second call
  // does not try again.
  static const bool hooks = gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_LOAD, "ambient spawn info", package_load) &&
                            gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_UNLOAD, "ambient spawn info", package_unload) &&
                            gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "ambient population", world_load) &&
                            gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_START, "ambient population", level_start) &&
                            gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LEFT, "ambient population", world_left);
  return hooks;
}
