#pragma once
// The squad behaviours' slot pools as far as the squads' AI asks them: follow-formation slots taken
// behind a leader (by number, each held by one npc), convoy slots (a squad's place in its convoy),
// and the route records of convoy followers (the next point of the convoy route that holds a squad).

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

struct npc_ai_info;
class human;
class object;

// The follow groups lay out their followers' slots themselves and take none from this pool: the
// formation pool is a table of 64 slots, a slot's place in the formation its order among the
// leader's slots; the escort records are the follow groups.
constexpr int AI_FORMATION_SLOTS_MAX = 64;

// ---- the pool ----
// Takes a slot for the npc behind the leader; -1 when the pool is full or either is none.
int32_t formation_slot_take(object_handle npc, object_handle leader, int32_t kind);
// Whether the slot id is taken and still behind the leader.
bool formation_slot_valid(int32_t slot, object_handle leader);
// Gives the slot back when the npc holds it; false otherwise.
bool formation_slot_release(int32_t slot, object_handle npc);
// The npc that holds the slot, none when free.
object_handle formation_slot_owner(int32_t slot);
// The slot's place among the leader's taken slots (0 first), -1 for a free slot.
int32_t formation_slot_rank(int32_t slot);
int formation_slots_used();

// Per frame: slots whose npc or leader is gone or dead go back. At world load: every slot free.
void ai_squad_pools_update();
void ai_squad_pools_clear();

// ---- the AI record's slots ----
int32_t ai_formation_slot_take(npc_ai_info* info, object_handle leader, int32_t kind);
bool ai_formation_slot_held_by(const npc_ai_info* info, object_handle leader);
bool ai_formation_slot_release(npc_ai_info* info);
// The npc's slot in the convoy of its kind-5 squad, -1 without one.
int32_t ai_convoy_slot(npc_ai_info* info);

// ---- route records of convoy followers ----
// The convoy route that holds the squad: whether one does, and its next point from `position`.
bool squad_route_contains(object_handle squad);
bool squad_route_next_point(object_handle squad, const vector3& position, vector3* out);

// ---- escort records ----
// Whether one of the escort records led by the human (its follow groups) lists the object.
bool human_escort_lists_object(const object* obj, const human* h);
