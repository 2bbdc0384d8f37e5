#pragma once
// What the squad, escort and convoy behaviours keep for one NPC: a side record per AI record,
// cleared when the record changes owner.

#include <cstdint>

#include "base/timestamp.h"
#include "world/object_handle.h"

struct npc_ai_info;

struct ai_follow_state {
  int32_t group = -1;         // the follow group joined through ai_follow_group_join
  int32_t convoy_group = -1;  // the squad's convoy group (ai_convoy_group_join)
  timestamp hold_timer;       // debounces stopping and starting (unset: not holding)
  timestamp recheck_timer;    // the actions' re-check (bodyguards, catch-up)
  object_handle plan_target = OBJECT_HANDLE_NONE;
  // The plan's vehicle and the seat role to take in it are the vehicle task of npc_ai_info.
};

// The NPC's record (fresh for a new owner of the AI record); null without an AI record.
ai_follow_state* ai_follow_state_of(const npc_ai_info* info);
// At world load: every record fresh.
void ai_follow_states_reset();
