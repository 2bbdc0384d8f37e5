#include "game/reinforcement_wiring.h"

#include <cstdio>

#include "ai/campaign/allied_reinforcements.h"
#include "ai/campaign/reinforcement_tables.h"
#include "ai/campaign/squad_placement.h"
#include "ai/campaign/viz_reinforcements.h"
#include "ai/campaign/world_state.h"
#include "app/gameplay_tables.h"

namespace {

// A package's activation reads the tables again (its allied table with them); its removal reads
// the base ones, so that nothing names its squads once they are gone.
bool package_load(int package) { return reinforcement_tables_load(package); }
bool package_unload(int) { return reinforcement_tables_load(-1); }

}  // namespace

bool reinforcement_wiring_install() {
  // The reinforcements' reset step (their update steps are rows of the game's frame).
  world_state_steps_get().reset[WORLD_STATE_RESET_REINFORCEMENTS] = {"reinforcements", reinforcements_world_reset};
  // The places remembered for the squads near the player belong to the level that found them.
  reinforcement_placement_hooks_get().caches_clear = squad_placement_caches_clear;
  static const bool once = gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_LOAD, "reinforcement tables", package_load) &&
                           gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_UNLOAD, "reinforcement tables", package_unload);
  return once;
}

void reinforcement_exit_text(char* out, size_t size) {
  const reinforcement_manager& orange = reinforcement_manager_get(REINFORCEMENT_ORANGE);
  const reinforcement_manager& red = reinforcement_manager_get(REINFORCEMENT_RED);
  const reinforcement_point_state& p = reinforcement_point_get();
  const allied_reinforcement_state& allied = korrid_reinforcement_state();
  snprintf(out, size,
           "reinforcements: %d hunt orders given; orange %d waves, %d squads spawned, %d released; red %d waves, %d "
           "squads spawned, %d "
           "released; allied %d sent, %d released; %d profiles; point (%.1f, %.1f, %.1f) at exit",
           reinforcement_hunt_orders_given(), orange.waves_sent, orange.squads_spawned, orange.squads_released,
           red.waves_sent, red.squads_spawned, red.squads_released, allied.sent, allied.released,
           reinforcement_profiles_used(), p.point.x, p.point.y, p.point.z);
}
