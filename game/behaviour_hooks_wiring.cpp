#include "game/behaviour_hooks_wiring.h"

#include "ai/behaviour_hooks.h"
#include "multi/multi_modes.h"

bool behaviour_hooks_wiring_install() {
  behaviour_hooks& hooks = behaviour_hooks_get();
  hooks.multi_mode_is_team_mode = multi_mode_is_team_mode;
  return true;
}
