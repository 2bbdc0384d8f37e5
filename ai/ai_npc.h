#pragma once
// The services of the AI the physics layer and the non-player characters call: the reset, the AI
// record of each character (from a pool of one per character), the pre-pass and the two
// per-character calls of the think pass, standing down, and the combat alert value.

#include <cstdint>

#include "world/object_handle.h"

class object;

constexpr int NPC_AI_INFOS_MAX = 100;

// The per-character AI record: the owner, the combat alert value (non-zero while alert), the
// awareness flag byte (0x2 and 0x4 ask for re-evaluation) and the squad.
struct npc_ai_info {
  object* owner = nullptr;
  int32_t combat_alert = 0;
  uint8_t awareness_flags = 0;
  object_handle squad = OBJECT_HANDLE_NONE;
  bool in_use = false;
};

// MINIMAL: the AI is not built: resetting a non-player character's movement, claims, squad links,
// awareness and planner does nothing; the count of calls is kept for the callers' tests.
void ai_npc_reset(object* npc);
int ai_npc_reset_count();

// A record from the pool, bound to nobody; null when all are taken. Freeing anything that is not a
// taken record does nothing.
npc_ai_info* npc_ai_info_alloc();
void npc_ai_info_free(npc_ai_info* info);
int npc_ai_infos_used();
// Binds the record to the character and resets its state.
void ai_npc_init(npc_ai_info* info, object* owner);
// MINIMAL: the planner is not built: the pre-pass, the re-plan check, the think call and standing
// down do nothing but count; no character is alert (0) or in a squad (false).
void ai_pre_pass();
void ai_npc_check_replan(npc_ai_info* info);
void ai_npc_think(npc_ai_info* info);
void ai_npc_stand_down(npc_ai_info* info);
bool ai_npc_leave_squad(npc_ai_info* info);
int ai_npc_combat_alert(const npc_ai_info* info);
// Marks the awareness for re-evaluation: 0x6 unless 0x2 is set.
void ai_npc_mark_reevaluate(npc_ai_info* info);

// Calls counted since the last clear: pre-passes, re-plan checks, think calls, stand-downs.
struct ai_npc_counts {
  int pre_passes = 0;
  int replan_checks = 0;
  int thinks = 0;
  int stand_downs = 0;
};
const ai_npc_counts& ai_npc_counts_get();
void ai_npc_counts_clear();
