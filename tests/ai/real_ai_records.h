// Test beds whose characters need real AI records: the characters' own stand-in hands out tokens,
// which the planner, the awareness and the driving rules cannot read.
#pragma once

#include "ai/npc_ai_info.h"
#include "characters/ai_services.h"

// Every character made from here on gets a real AI record (undone by character_ai_services_reset
// or by putting back the saved services).
inline void use_real_ai_records() {
  character_ai_services& ai = character_ai_services_get();
  ai.npc_ai_info_alloc = npc_ai_info_alloc;
  ai.npc_ai_info_free = npc_ai_info_free;
  ai.ai_npc_init = npc_ai_info_init;
}
