/*
 * Keeps a fixed table of follow records indexed by the AI record's slot; each entry remembers its
 * owner, so a slot taken over by another NPC starts from defaults.
 */
#include "ai/squads/follow_state.h"

#include "ai/npc_ai_info.h"

namespace {

struct follow_state_slot {
  const npc* owner = nullptr;
  ai_follow_state state;
};

follow_state_slot g_states[NPC_AI_INFOS_MAX];

}  // namespace

ai_follow_state* ai_follow_state_of(const npc_ai_info* info) {
  if (!info || info->slot >= NPC_AI_INFOS_MAX) return nullptr;
  follow_state_slot& s = g_states[info->slot];
  if (s.owner != info->owner) s = follow_state_slot{info->owner, ai_follow_state{}};
  return &s.state;
}

void ai_follow_states_reset() {
  for (follow_state_slot& s : g_states) s = follow_state_slot{};
}
