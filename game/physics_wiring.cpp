#include "game/physics_wiring.h"

#include "ai/ai_allies.h"
#include "ai/ai_npc.h"
#include "physics/physics_ai_hooks.h"

bool physics_wiring_install() {
  physics_ai_hooks& ai = physics_ai_hooks_get();
  ai.objects_are_allied = objects_are_allied;
  ai.npc_reset = ai_npc_reset;
  return true;
}
