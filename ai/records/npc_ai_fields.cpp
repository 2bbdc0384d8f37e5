/*
 * Works on fields of the per-character AI record. A reaction request is one slot: requests write
 * it, the pending test reads it until its timer elapses, and clearing takes reasons out of it.
 * Separately, the combat timer's time left picks a band, whose table row gives the percentages for
 * drawing an evade level.
 */
#include "ai/records/npc_ai_fields.h"

#include <algorithm>

#include "base/random.h"
#include "characters/character_table.h"
#include "characters/npc.h"

namespace {

constexpr int32_t COMBAT_TIMER_MAX_MS = 60000;
constexpr int32_t ELITE_DODGE_FLOOR_MS = 5000;
constexpr int32_t REACTION_DELAY_MIN_MS = 2000;
constexpr int32_t REACTION_DELAY_MAX_MS = 3000;

// An unset timer counts as 60 s past its end, below the lowest threshold, so it gives band 0.
int32_t combat_time_left(const npc_ai_info* info) {
  return timestamp_valid(info->combat_timer) ? timestamp_time_left(info->combat_timer) : -COMBAT_TIMER_MAX_MS;
}

bool elite_dodge(const npc_ai_info* info) {
  return info->owner && info->owner->info && (info->owner->info->flags2 & CHARACTER2_ELITE_DODGE);
}

}  // namespace

npc* ai_npc_of(object* obj) {
  return obj && obj->type == OBJECT_TYPE_HUMAN && obj->subtype == OBJECT_SUBTYPE_NPC ? dynamic_cast<npc*>(obj)
                                                                                     : nullptr;
}

void npc_ai_info_reset_plan_parameters(npc_ai_info* info) {
  if (!info) return;
  info->flags &= ~AI_INFO_PLAN_PARAMETERS;
  info->plan_objects[0] = info->plan_objects[1] = OBJECT_HANDLE_NONE;
  info->plan_more_objects[0] = info->plan_more_objects[1] = OBJECT_HANDLE_NONE;
  info->plan_value = -1.0f;
  info->plan_value_2 = 3.0f;
  info->vehicle_task.role = -1;
  info->goal_memory.cover_pose = -1;
  info->cover.step_mode = -1;
}

// ---- reaction requests ----

bool ai_request_reaction_to_entry(object_handle object, int32_t kind, int32_t delay_ms, npc_ai_info* info,
                                  uint32_t reasons) {
  if (!info || object == OBJECT_HANDLE_NONE) return false;
  // A new request replaces the old object, kind and reasons instead of adding to them.
  info->reaction.object = object;
  info->reaction.kind = kind;
  info->reaction.reasons = reasons;
  if (delay_ms < 0)
    timestamp_set_random(info->reaction.expiry, REACTION_DELAY_MIN_MS, REACTION_DELAY_MAX_MS);
  else
    timestamp_set(info->reaction.expiry, delay_ms);
  return true;
}

bool ai_request_reaction(object_handle object, int32_t delay_ms, npc_ai_info* info, uint32_t reasons) {
  return ai_request_reaction_to_entry(object, -1, delay_ms, info, reasons);
}

bool ai_request_reaction_to_handle(object_handle handle, npc_ai_info* info) {
  return ai_request_reaction_to_entry(handle, -1, -1, info, AI_REACTION_CONFRONTATION);
}

void ai_request_reaction_to_bomb(object_handle object, npc_ai_info* info) {
  ai_request_reaction_to_entry(object, AI_AWARENESS_KIND_PROJECTILE, -1, info, AI_REACTION_BOMB);
}

bool ai_reaction_pending(const npc_ai_info* info, uint32_t reasons) {
  // Once the timer elapses the request reads as gone, though its reasons stay set until cleared or
  // replaced.
  if (!info || timestamp_elapsed(info->reaction.expiry)) return false;
  return (info->reaction.reasons & reasons) != 0;
}

void ai_reaction_clear(uint32_t reasons, npc_ai_info* info) {
  if (!info) return;
  info->reaction.reasons &= ~reasons;
  // The remaining reasons still need the object, kind and timer.
  if (info->reaction.reasons) return;
  timestamp_set(info->reaction.expiry, 0);
  info->reaction.object = OBJECT_HANDLE_NONE;
  info->reaction.kind = -1;
}

// ---- combat band and evade level ----

const ai_evade_reaction_row AI_EVADE_REACTION_TABLE[AI_COMBAT_BANDS] = {
    {-5000, 200, 1500, {5, 20, 75}, {5, 75, 20}},
    {10000, 50, 800, {15, 30, 55}, {10, 75, 15}},
    {60000, 50, 300, {30, 40, 30}, {20, 70, 10}},
};

int ai_combat_band_for(int32_t t, bool elite) {
  // Raised to 5000, t passes the -5000 row and reaches band 1 even with an unset timer.
  if (elite && t <= ELITE_DODGE_FLOOR_MS) t = ELITE_DODGE_FLOOR_MS;
  // The first threshold strictly above t wins: -6000 gives band 0, -5000 gives 1, 10000 gives 2.
  // At 60000 no row matches and the last band is returned.
  for (int band = 0; band < AI_COMBAT_BANDS; ++band)
    if (AI_EVADE_REACTION_TABLE[band].threshold_ms > t) return band;
  return AI_COMBAT_BANDS - 1;
}

int ai_combat_band(const npc_ai_info* info) {
  return info ? ai_combat_band_for(combat_time_left(info), elite_dodge(info)) : 0;
}

void ai_combat_timer_extend(float seconds, npc_ai_info* info) {
  if (!info) return;
  // An elapsed timer extends from now, not from its past end. With 50 s left, 20 more make 70000,
  // clamped to 60000.
  const int32_t left = std::max(combat_time_left(info), 0);
  const int64_t wanted = static_cast<int64_t>(left) + static_cast<int64_t>(seconds * 1000.0f);
  timestamp_set(info->combat_timer,
                static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, static_cast<int64_t>(COMBAT_TIMER_MAX_MS))));
}

int ai_evade_level_draw(int band, bool damaging) {
  band = std::clamp(band, 0, AI_COMBAT_BANDS - 1);
  const int32_t* percentages = damaging ? AI_EVADE_REACTION_TABLE[band].damaging : AI_EVADE_REACTION_TABLE[band].other;
  int32_t r = static_cast<int32_t>(random_uint() % 100);
  // In band 0 with damaging set, r = 30 drops to 25, 5, then -70, giving level 2. Each table
  // triple sums to 100, so the loop always returns.
  for (int level = 0; level < 3; ++level) {
    r -= percentages[level];
    if (r < 0) return level;
  }
  return 0;
}
