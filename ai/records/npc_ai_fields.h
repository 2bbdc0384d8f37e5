#pragma once
// What every AI layer does with the per-character record's own fields: the record's character, the
// adopted plan's parameters, the reaction requests and the combat band with the evade level drawn
// from it.

#include <cstdint>

#include "ai/records/npc_ai_record.h"
#include "world/object_handle.h"

class npc;
class object;

// The non-player character an object is, or null.
npc* ai_npc_of(object* obj);

// The adopted plan's parameters back to their starting values.
void npc_ai_info_reset_plan_parameters(npc_ai_info* info);

// ---- reaction requests ----
bool ai_request_reaction(object_handle object, int32_t delay_ms, npc_ai_info* info, uint32_t reasons);
bool ai_request_reaction_to_entry(object_handle object, int32_t kind, int32_t delay_ms, npc_ai_info* info,
                                  uint32_t reasons);
bool ai_request_reaction_to_handle(object_handle handle, npc_ai_info* info);
void ai_request_reaction_to_bomb(object_handle object, npc_ai_info* info);
bool ai_reaction_pending(const npc_ai_info* info, uint32_t reasons);
void ai_reaction_clear(uint32_t reasons, npc_ai_info* info);

// ---- combat band and evade level ----
struct ai_evade_reaction_row {
  int32_t threshold_ms;  // combat time left
  int32_t delay_min_ms;
  int32_t delay_max_ms;
  int32_t damaging[3];  // percentages of evade levels 0, 1, 2
  int32_t other[3];
};
constexpr int AI_COMBAT_BANDS = 3;
extern const ai_evade_reaction_row AI_EVADE_REACTION_TABLE[AI_COMBAT_BANDS];
// 0, 1 or 2 from the combat timer's time left (never below 1 with "elite dodge").
int ai_combat_band(const npc_ai_info* info);
int ai_combat_band_for(int32_t time_left_ms, bool elite_dodge);
// The combat timer runs `seconds` longer, at most 60000 ms ahead.
void ai_combat_timer_extend(float seconds, npc_ai_info* info);
int ai_evade_level_draw(int band, bool damaging);
