/*
 * Keeps a fixed table of formation slots that tie an npc to a leader, and answers convoy and
 * escort questions for the squad AI. An entry is free exactly when its npc is OBJECT_HANDLE_NONE,
 * and the pool functions take the same critical section for each access. The ai_ functions work on
 * the index stored in an npc's AI record. The periodic update and the clear free table entries
 * without touching those records, so a stored index is checked against both leader and owner
 * before it is believed.
 */
#include "ai/squad_slots.h"

#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/squads/follow_groups.h"
#include "base/sync.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"

namespace {

struct formation_slot {
  object_handle npc = OBJECT_HANDLE_NONE;
  object_handle leader = OBJECT_HANDLE_NONE;
  int32_t kind = 0;
};

formation_slot g_slots[AI_FORMATION_SLOTS_MAX];
critical_section g_lock;
// Runs after g_lock because both are in this file in that order. Until then the flag reads false,
// so a call from another file's static initialiser fails instead of entering an uninitialised
// lock.
const bool G_LOCK_READY = [] {
  critical_section_init(&g_lock);
  return true;
}();

bool in_range(int32_t slot) { return slot >= 0 && slot < AI_FORMATION_SLOTS_MAX; }

// A handle that does not resolve to a human counts as not living, so the update also frees slots
// whose leader is some other kind of object.
bool lives(object_handle h) {
  human* x = human_from_handle(h);
  return x && !x->is_dead() && !x->is_being_destroyed();
}

}  // namespace

// Hands out the lowest free index and does not look for a slot the npc already holds;
// ai_formation_slot_take covers that case.
int32_t formation_slot_take(object_handle npc, object_handle leader, int32_t kind) {
  if (!G_LOCK_READY || npc == OBJECT_HANDLE_NONE || leader == OBJECT_HANDLE_NONE) return -1;
  critical_section_guard hold(&g_lock);
  for (int32_t i = 0; i < AI_FORMATION_SLOTS_MAX; ++i) {
    if (g_slots[i].npc != OBJECT_HANDLE_NONE) continue;
    g_slots[i] = formation_slot{npc, leader, kind};
    return i;
  }
  return -1;
}

bool formation_slot_valid(int32_t slot, object_handle leader) {
  if (!in_range(slot) || !G_LOCK_READY) return false;
  critical_section_guard hold(&g_lock);
  return g_slots[slot].npc != OBJECT_HANDLE_NONE && g_slots[slot].leader == leader;
}

bool formation_slot_release(int32_t slot, object_handle npc) {
  if (!in_range(slot) || !G_LOCK_READY) return false;
  critical_section_guard hold(&g_lock);
  // A free entry also stores OBJECT_HANDLE_NONE, so without the second test a call with no npc
  // would match it and report a release.
  if (g_slots[slot].npc != npc || npc == OBJECT_HANDLE_NONE) return false;
  g_slots[slot] = formation_slot{};
  return true;
}

object_handle formation_slot_owner(int32_t slot) {
  if (!in_range(slot) || !G_LOCK_READY) return OBJECT_HANDLE_NONE;
  critical_section_guard hold(&g_lock);
  return g_slots[slot].npc;
}

// Ranks shift as slots come and go: with a leader holding 0, 2 and 5, slot 5 has rank 2, and it
// drops to 1 once slot 0 is freed.
int32_t formation_slot_rank(int32_t slot) {
  if (!in_range(slot) || !G_LOCK_READY) return -1;
  critical_section_guard hold(&g_lock);
  if (g_slots[slot].npc == OBJECT_HANDLE_NONE) return -1;
  int32_t rank = 0;
  for (int32_t i = 0; i < slot; ++i)
    if (g_slots[i].npc != OBJECT_HANDLE_NONE && g_slots[i].leader == g_slots[slot].leader) ++rank;
  return rank;
}

int formation_slots_used() {
  if (!G_LOCK_READY) return 0;
  critical_section_guard hold(&g_lock);
  int n = 0;
  for (const formation_slot& s : g_slots) n += s.npc != OBJECT_HANDLE_NONE ? 1 : 0;
  return n;
}

void ai_squad_pools_update() {
  if (!G_LOCK_READY) return;
  critical_section_guard hold(&g_lock);
  for (formation_slot& s : g_slots)
    if (s.npc != OBJECT_HANDLE_NONE && (!lives(s.npc) || !lives(s.leader))) s = formation_slot{};
}

void ai_squad_pools_clear() {
  if (!G_LOCK_READY) return;
  critical_section_guard hold(&g_lock);
  for (formation_slot& s : g_slots) s = formation_slot{};
}

// ---- the AI record's slots ----

int32_t ai_formation_slot_take(npc_ai_info* info, object_handle leader, int32_t kind) {
  if (!info || !info->owner) return -1;
  // A slot still held behind the same leader is kept as it is, including its stored kind.
  if (formation_slot_valid(info->formation_slot, leader) &&
      formation_slot_owner(info->formation_slot) == info->owner->handle)
    return info->formation_slot;
  // Releasing first keeps the npc from holding two slots, and lets it reuse its own entry when the
  // table is full.
  ai_formation_slot_release(info);
  info->formation_slot = formation_slot_take(info->owner->handle, leader, kind);
  return info->formation_slot;
}

bool ai_formation_slot_held_by(const npc_ai_info* info, object_handle leader) {
  return info && info->owner && formation_slot_valid(info->formation_slot, leader) &&
         formation_slot_owner(info->formation_slot) == info->owner->handle;
}

bool ai_formation_slot_release(npc_ai_info* info) {
  if (!info || info->formation_slot < 0) return false;
  const bool released = info->owner && formation_slot_release(info->formation_slot, info->owner->handle);
  // The index is dropped even when the table entry now belongs to another npc; that entry is left
  // alone and the result is false.
  info->formation_slot = -1;
  return released;
}

int32_t ai_convoy_slot(npc_ai_info* info) {
  if (!info) return -1;
  const object_squad* s = ai_get_squad(info);
  const object_convoy* c = s && ai_squad_kind(info) == ORDERS_KIND_CONVOY ? convoy_find_by_squad(s->handle) : nullptr;
  // missing: the squad behaviours' own convoy slot; a convoy slot is the squad's member slot in its
  // convoy.
  info->convoy_slot = c ? convoy_member_slot(s->handle) : -1;
  return info->convoy_slot;
}

// ---- route records ----

bool squad_route_contains(object_handle squad) { return convoy_find_by_squad(squad) != nullptr; }

bool squad_route_next_point(object_handle squad, const vector3& position, vector3* out) {
  object_convoy* c = convoy_find_by_squad(squad);
  return c && out && convoy_next_point(c, position, out);
}

// The escort records are the follow groups: a group of the human lists the object.
bool human_escort_lists_object(const object* obj, const human* h) { return follow_group_has_member(obj, h); }
