/*
 * Hooks the mission-state reset into world load, then installs both goal sets; a refused hook
 * leaves them uninstalled.
 */
#include "game/danger_goals_wiring.h"

#include "ai/goals/confrontation_goals.h"
#include "ai/goals/danger_goals.h"
#include "app/gameplay_tables.h"
#include "app/mission_flow.h"
#include "characters/ai_services.h"

namespace {

bool mission_state_world_load(int) {
  mission_state_on_world_load();
  return true;
}

}  // namespace

bool danger_goals_wiring_install() {
  // Static: repeated installs add the hook once and reuse its first answer.
  static const bool world_hook =
      gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "mission state switches", mission_state_world_load);
  if (!world_hook) return false;
  ai_confrontation_goals_install();
  ai_danger_goals_install();
  return true;
}
