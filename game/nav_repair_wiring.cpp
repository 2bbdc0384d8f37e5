/*
 * Clears the repair queue and the destroyed volumes together at a game's start and end, and passes
 * on building movers that enter or leave the world.
 */
#include "game/nav_repair_wiring.h"

#include "ai/navigation/ai_building_hosts.h"
#include "ai/navigation/nav_repair_queue.h"
#include "app/gameplay_tables.h"
#include "destruction/ai_services.h"
#include "destruction/destroyed_volumes.h"
#include "destruction/zvk_mover.h"

namespace {

bool repair_reset(int) {
  nav_repair_queue_clear();
  destroyed_volumes_clear();
  return true;
}

}  // namespace

void nav_repair_building_registered(zvk_mover* mover, bool in) {
  mover_update_navigation_host(mover, in);
  // Runs only on leaving, after the host bookkeeping has been updated.
  if (!in) nav_repair_object_removed(mover);
}

bool nav_repair_wiring_install() {
  // Being static, each registration runs once, and later calls return the first outcome.
  static const bool start_hook = gameplay_hook_add(GAMEPLAY_HOOK_GAME_START, "navigation repair reset", repair_reset);
  static const bool end_hook = gameplay_hook_add(GAMEPLAY_HOOK_GAME_END, "navigation repair clear", repair_reset);
  if (!start_hook || !end_hook) return false;
  return true;
}
