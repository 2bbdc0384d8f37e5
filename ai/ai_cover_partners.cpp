/*
 * Pairs an npc that wants cover with an armed ally on foot who is after the same target. A pairing
 * is two mirrored timed entries, the requester's covering_partner and the ally's covered_npc,
 * written together with the same 3000 ms. Reads go through ai_active_npc_from_entry, so an entry
 * whose timer has run out counts as empty even while its handle is still set.
 */
#include "ai/ai_cover_partners.h"

#include <algorithm>

#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/planner/planner.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "weapons/weapon.h"

namespace {

constexpr int POSTURE_LYING = 2;
constexpr int MOVE_STATE_REFUSED = 4;

weapon* weapon_in_hand(const npc* n) { return weapon_from_object(human_get_weapon(n)); }

bool on_foot(const npc* n) { return n && n->vehicle_handle == OBJECT_HANDLE_NONE; }

void clear(ai_timed_partner& pair) {
  pair.npc = OBJECT_HANDLE_NONE;
  timestamp_set(pair.time, 0);
}

}  // namespace

npc* ai_active_npc_from_entry(const ai_timed_partner& pair) {
  if (timestamp_elapsed(pair.time)) return nullptr;
  return npc_from_handle(pair.npc);
}

bool ai_cover_partner_suitable(const npc_ai_info* candidate, const npc_ai_info* requester) {
  npc* c = candidate ? candidate->owner : nullptr;
  npc* r = requester ? requester->owner : nullptr;
  if (!c || !r || c == r || c->is_dead() || !on_foot(c) || !teams_are_allied(c->team, r->team)) return false;
  const weapon* w = weapon_in_hand(c);
  if (!w || !weapon_info_ammo_is_attack_type(w->winfo) || !weapon_has_ammo(w)) return false;
  // An ally who is being covered cannot cover another, so pairings do not chain.
  if (ai_active_npc_from_entry(candidate->covering_partner)) return false;
  // An ally already covering someone suits only that same npc, and the posture, target and
  // awareness tests below are then skipped.
  if (const npc* covered = ai_active_npc_from_entry(candidate->covered_npc)) return covered == r;
  if (c->posture == POSTURE_LYING || human_is_ragdolled(c) || c->move_mode == MOVE_STATE_REFUSED) return false;
  const object_handle target = r->status.target;
  if (target == OBJECT_HANDLE_NONE || c->status.target != target) return false;
  return ai_awareness_find_entry(&candidate->awareness, target, AI_AW_FIRST_CONTACT) ||
         c->movement_state == HUMAN_ACTION_STATE_COVER;
}

bool ai_cover_partner_request(npc_ai_info* requester, npc_ai_info* candidate) {
  if (!requester || !requester->owner || ai_active_npc_from_entry(requester->covered_npc)) return false;
  // The running pair is kept with its timers unrenewed; asking for anyone but the current partner
  // fails.
  if (const npc* partner = ai_active_npc_from_entry(requester->covering_partner))
    return candidate && partner == candidate->owner;
  if (!candidate || !ai_cover_partner_suitable(candidate, requester)) return false;
  requester->covering_partner.npc = candidate->owner->handle;
  timestamp_set(requester->covering_partner.time, AI_COVER_PARTNER_MS);
  candidate->covered_npc.npc = requester->owner->handle;
  timestamp_set(candidate->covered_npc.time, AI_COVER_PARTNER_MS);
  // The larger of the two counts is taken so that a magazine holding more than its size loses
  // nothing: with size 30, 12 rounds become 30 but 31 stay 31.
  if (weapon* w = weapon_in_hand(candidate->owner))
    weapon_set_clip_ammo(w, std::max(weapon_get_magazine_size(w), w->magazine_rounds));
  ai_planner_request_replan(&candidate->planner);
  return true;
}

void ai_cover_partner_release(npc_ai_info* requester) {
  if (!requester) return;
  npc* partner = ai_active_npc_from_entry(requester->covering_partner);
  if (!partner) return;
  clear(requester->covering_partner);
  npc_ai_info* other = partner->ai_info;
  // The ally's entry is cleared only while it still names this requester, so a pairing with
  // someone else survives.
  if (other && requester->owner && ai_active_npc_from_entry(other->covered_npc) == requester->owner)
    clear(other->covered_npc);
}

bool ai_cover_partner_free(const npc_ai_info* info) {
  return info && on_foot(info->owner) && !ai_active_npc_from_entry(info->covering_partner) &&
         !ai_active_npc_from_entry(info->covered_npc);
}
