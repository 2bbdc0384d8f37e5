#include "ai/civilian_selection.h"

#include "ai/ai_checks.h"
#include "ai/ai_helpers.h"
#include "ai/ai_tweaks.h"
#include "ai/awareness.h"
#include "ai/awareness_checks.h"
#include "ai/duty_services.h"
#include "ai/goal_table.h"
#include "ai/npc_ai_info.h"
#include "app/mission_flow.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_queries.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "weapons/projectile.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/world.h"

namespace {

constexpr uint32_t NPC_F0_RESTRICTED_AREA_EXEMPT = 1u << 22;
constexpr uint32_t UNFRIENDLY_TAUNT_EXCLUDED = 0x2000;

ai_taunt_timers g_taunt_timers;

human* living_human(object_handle handle) {
  human* h = human_from_handle(handle);
  return h && !h->is_dead() ? h : nullptr;
}

bool on_foot_and_standing(const human* h) {
  return h->vehicle_handle == OBJECT_HANDLE_NONE && !human_is_ragdolled(h) && h->posture != 2;
}

// The army's side: a team allied with the army (the attitudes of a match without teams are all 0).
bool army_side(const npc* n) { return n && n->team >= 0 && n->team <= 3 && team_get_attitude(n->team, TEAM_VIZ) == 4; }

// The candidate lies ahead of `from` on the patrol's way.
bool ahead_on_patrol(const vector3& from, const vector3& dir, const vector3& candidate) {
  const vector3 d = candidate - from;
  return d.x * dir.x + d.z * dir.z > 0.0f;
}

bool patrol_way_test(npc* n, object_squad* squad, const human* candidate, const vector3& dir) {
  if (ahead_on_patrol(n->position, dir, candidate->position)) return true;
  if (!squad) return false;
  for (int i = 0; i < squad->member_count && i < SQUAD_MEMBERS_MAX; ++i) {
    human* mate = living_human(squad->members[i]);
    if (mate && mate != n && ahead_on_patrol(mate->position, dir, candidate->position)) return true;
  }
  return false;
}

}  // namespace

ai_taunt_timers& ai_taunt_timers_get() { return g_taunt_timers; }

void ai_threaten_actions_set_disabled(bool disabled) { mission_flow.threaten_actions_disabled = disabled; }
bool ai_threaten_actions_disabled() { return mission_flow.threaten_actions_disabled; }

void ai_taunt_timers_reset() { g_taunt_timers = ai_taunt_timers{}; }

bool civilian_threat_test(npc* n, object_squad* squad, human* candidate, bool near, int orders_kind,
                          const vector3* patrol_dir) {
  if (!n || !n->ai_info || !candidate) return false;
  if (vector3_distance_squared_xz(n->position, candidate->position) >= 100.0f) return false;
  if (!ai_unfriendly_in_sight(&n->ai_info->awareness, candidate->handle)) return false;
  if (candidate->is_dead() || candidate->vehicle_handle != OBJECT_HANDLE_NONE) return false;
  const npc* other = ai_npc_of(candidate);
  if (other && (other->npc_flags[0] & NPC_F0_RESTRICTED_AREA_EXEMPT)) return false;
  const float d2 = vector3_distance_squared(n->position, candidate->position);
  if (near && d2 <= 144.0f) return true;
  if (orders_kind == ORDERS_KIND_PATROL && patrol_dir && patrol_way_test(n, squad, candidate, *patrol_dir)) return true;
  if (orders_kind == ORDERS_KIND_DEFEND && ai_position_clear_of_squad_target(n->ai_info, candidate->position, 0.0f))
    return false;
  return d2 <= 25.0f;
}

human* civilian_to_threaten(npc* n, bool current) {
  if (!army_side(n) || !n->ai_info) return nullptr;
  npc_ai_info* info = n->ai_info;
  const int kind = ai_squad_kind(info);
  vector3 dir;
  const bool have_dir = kind == ORDERS_KIND_PATROL && patrol_direction(&dir, n);
  if (!have_dir && kind != ORDERS_KIND_DEFEND && !human_get_operated_turret(n)) return nullptr;
  object_squad* squad = ai_get_squad(info);
  const vector3* dir_arg = have_dir ? &dir : nullptr;
  if (current) {
    human* target = human_get_target(n);
    if (target && !target->is_dead() && civilian_threat_test(n, squad, target, false, kind, dir_arg)) return target;
  }
  const ai_awareness* a = &info->awareness;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_UNFRIENDLY); e; e = ai_awareness_next_entry(a, e)) {
    human* h = human_from_handle(e->handle);
    if (h && civilian_threat_test(n, squad, h, false, kind, dir_arg)) return h;
  }
  return nullptr;
}

human* civilian_to_taunt(npc* n) {
  if (!army_side(n) || !n->ai_info || human_get_operated_turret(n)) return nullptr;
  player* p = local_player_get();
  const int kind = ai_squad_kind(n->ai_info);
  if (!p || (kind != ORDERS_KIND_PATROL && kind != ORDERS_KIND_DEFEND)) return nullptr;
  const ai_awareness* a = &n->ai_info->awareness;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_UNFRIENDLY); e; e = ai_awareness_next_entry(a, e)) {
    if (e->flags & UNFRIENDLY_TAUNT_EXCLUDED) continue;
    human* h = living_human(e->handle);
    if (!h || !on_foot_and_standing(h)) continue;
    const npc* civilian = ai_npc_of(h);
    if (!civilian || !civilian->ai_info || !timestamp_elapsed(civilian->ai_info->goal_memory.scare_timer)) continue;
    if (vector3_distance_squared(n->position, h->position) > 324.0f) continue;
    if (vector3_distance_squared(p->position, h->position) > 1600.0f) continue;
    return h;
  }
  return nullptr;
}

human* enemy_to_taunt(npc* n) {
  if (!n || !n->ai_info || human_get_operated_turret(n)) return nullptr;
  player* p = local_player_get();
  if (!p) return nullptr;
  const ai_awareness* a = &n->ai_info->awareness;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_FIRST_CONTACT); e; e = ai_awareness_next_entry(a, e)) {
    human* h = living_human(e->handle);
    if (!h || !on_foot_and_standing(h)) continue;
    if (vector3_distance_squared(n->position, h->position) > 900.0f) continue;
    if (vector3_distance_squared(p->position, h->position) > 1600.0f) continue;
    return h;
  }
  return nullptr;
}

bool taunt_enemy_timer_free(const npc* n) {
  if (!n || n->team < 0 || n->team >= AI_TAUNT_TEAMS) return false;
  const timestamp& t = g_taunt_timers.enemy[n->team];
  return !timestamp_valid(t) || timestamp_elapsed(t);
}

bool oppress_test(npc* n, human* candidate) {
  if (!n || !n->ai_info) return false;
  if (player* p = local_player_get()) {
    const float reach = ai_tweaks_get().viz_notice_player_with_obvious_weapon_dist + 2.0f;
    if (!p->is_dead() && human_weapon_is_obvious(p) &&
        vector3_distance_squared(n->position, p->position) <= reach * reach)
      return true;
  }
  const npc_ai_info* info = n->ai_info;
  vector3 dir;
  const int kind = ai_squad_kind(info);
  const bool have_dir = kind == ORDERS_KIND_PATROL && patrol_direction(&dir, n);
  return civilian_threat_test(n, ai_get_squad(info), candidate, false, kind, have_dir ? &dir : nullptr);
}
