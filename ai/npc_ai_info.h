#pragma once
// The per-character AI record's pool and the operations that reach the planner, the awareness and
// the characters: one record from a pool of 100 for every non-player character (the record itself
// is ai/records/npc_ai_record.h), its start and reset, and the forced reactions that take control
// from the planner.

#include <cstdint>

#include "ai/perception/awareness.h"
#include "ai/planner/planner.h"
#include "ai/records/npc_ai_fields.h"
#include "ai/records/npc_ai_record.h"
#include "ai/records/npc_personality.h"
#include "base/sync.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/ambient_population.h"
#include "world/object_handle.h"

class human;
class npc;
struct ai_planner_state;

// ---- the pool (under its lock) ----
npc_ai_info* npc_ai_info_alloc();
// Gives a record back; anything that is not a taken record is left alone.
void npc_ai_info_free(npc_ai_info* info);
int npc_ai_infos_used();
// Stores the owner, starts the planner, resets the fields and rolls the personality.
void npc_ai_info_init(npc_ai_info* info, npc* owner);
// Every field to its starting value (the planner and owner stay).
void npc_ai_info_reset_fields(npc_ai_info* info);

// ---- reset and forced reactions ----
// Once per death: movement, voice, squad, planner and fields reset, the map icon removed.
void ai_npc_reset(npc_ai_info* info);
// Undoes everything the character holds and resets the planner.
void ai_npc_clear_behaviour(ai_planner_state* planner);
void ai_start_reaction(npc_ai_info* info, int32_t action, int32_t blend_action, float speed, uint32_t flags);
void ai_start_knockdown(npc_ai_info* info);
void ai_start_reaction_without_animation(npc_ai_info* info, int32_t action);
// 0 no reaction at all, 1 may react, 2 busy (no animation).
int ai_reaction_eligibility(const npc_ai_info* info);
// The stagger and knockdown animation actions of a hit from `direction` in the character's frame.
int ai_stagger_action(float forward, float right, int posture, bool weapon_use_timer_running, bool positive_strength);
int ai_knockdown_action(float forward, float right, float* turn_radians);
// An explosion's push: a stagger, or a knockdown when strong; `push_only` asks for no knockdown.
void ai_hit_stagger(npc* n, const vector3& direction, float strength);
void ai_hit_knockdown(npc* n, const vector3& direction, const vector3& impulse, bool push_only);
// Catching fire (559), being struck by a human (664), the weapon code's knockdown request.
void ai_react_to_burning(npc* n);
void ai_react_to_strike(npc* n, human* striker);
void ai_request_knockdown(npc* n);
// The startle reaction (an arc welder's touch): true when it already runs or starts now (2000 ms),
// false when the character's AI cannot take it.
bool ai_startle_reaction(npc* n);
// Per frame: the reaction before the planner, the trigger after it, the fire reaction before it.
void ai_reaction_update(npc_ai_info* info);
void ai_trigger_update(npc_ai_info* info);
void ai_fire_reaction_update(npc_ai_info* info);
