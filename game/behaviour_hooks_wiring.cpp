/*
 * Fills the behaviours' slot for taking an NPC out of the local player's squads.
 */
#include "game/behaviour_hooks_wiring.h"

#include "ai/behaviour_hooks.h"
#include "audio/pa_draw.h"
#include "audio/voice_lines.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/player_squads.h"
#include "multi/multi_modes.h"
#include "ui/hud_messages.h"

namespace {

// The NPC leaves whichever of the local player's ally squads holds it.
void leave_player_squad(npc* n) {
  player* p = local_player_get();
  if (!p || !n) return;
  player_ally_squad_remove(p, n);
  player_ally_squad_remove_second(p, n);
  // Cleared whether or not either squad held the NPC; without a local player the early return
  // leaves the flag as it was.
  n->npc_flags[0] &= ~NPC_F0_IN_PLAYER_SQUAD;
}

}  // namespace

bool behaviour_hooks_wiring_install() {
  behaviour_hooks& hooks = behaviour_hooks_get();
  hooks.npc_leave_player_squad = leave_player_squad;
  return true;
}
