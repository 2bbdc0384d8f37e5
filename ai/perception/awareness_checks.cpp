/*
 * Answers questions about one character's awareness record, drops facts from it by handle or by
 * kind, and forwards sightings to three replaceable reaction functions. The queries and removals
 * keep no state of their own: they work on the record through the awareness functions and on the
 * npc's current target. Sightings share one log and one table of reactions for all characters, and
 * each is logged before its reaction runs. Queries that take the AI info first turn it into its
 * awareness record.
 */
#include "ai/perception/awareness_checks.h"

#include "ai/perception/awareness.h"
#include "ai/records/npc_ai_fields.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "characters/world_state_services.h"

bool ai_ignore_player_switch = false;

namespace {

// Compared with the enemy list below, this adds sounds, explosions and the last damage taken,
// which are dropped only when the whole fight is forgotten.
constexpr int COMBAT_KINDS[] = {
    AI_AW_ENEMY_EXISTS,  AI_AW_ENEMY_LOCATION, AI_AW_LAST_CONTACT, AI_AW_FIRST_CONTACT,     AI_AW_COMBAT_SOUND,
    AI_AW_BULLET_IMPACT, AI_AW_EXPLOSION,      AI_AW_DAMAGE_TAKEN, AI_AW_LAST_DAMAGE_TAKEN, AI_AW_SHOULD_ENGAGE_ENEMY};
// The "enemy exists" kind is absent because ai_awareness_forget_enemy removes that entry
// separately.
constexpr int ENEMY_KINDS[] = {AI_AW_ENEMY_LOCATION,      AI_AW_FIRST_CONTACT, AI_AW_LAST_CONTACT,
                               AI_AW_SHOULD_ENGAGE_ENEMY, AI_AW_BULLET_IMPACT, AI_AW_DAMAGE_TAKEN};

// Null info must stay null here, since taking the member's address through a null pointer would be
// undefined.
const ai_awareness* awareness_of(const npc_ai_info* info) { return info ? &info->awareness : nullptr; }

}  // namespace

// ---- the awareness helpers ----

bool ai_awareness_has_target(const ai_awareness* a, object_handle handle) {
  if (!a) return false;
  // No handle means the npc's current target; without an npc or a target the answer is false.
  if (handle == OBJECT_HANDLE_NONE) handle = a->npc ? a->npc->status.target : OBJECT_HANDLE_NONE;
  return handle != OBJECT_HANDLE_NONE && ai_awareness_find_entry(a, handle, AI_AW_FIRST_CONTACT) != nullptr;
}

void ai_awareness_forget_handle(ai_awareness* a, object_handle handle) {
  if (!a || handle == OBJECT_HANDLE_NONE) return;
  // Removal repeats within a kind until it reports nothing removed, so several entries for one
  // handle all go.
  for (int kind = 0; kind < AI_AWARENESS_KINDS; ++kind)
    while (ai_awareness_remove_handle(a, kind, handle)) {
    }
}

void ai_awareness_forget_combat(ai_awareness* a) {
  if (!a) return;
  // These entries go straight back to the pool, so pointers to them must not be kept across this
  // call, unlike entries removed singly.
  for (int kind : COMBAT_KINDS) ai_awareness_clear_kind(a, kind);
  // For turrets and vehicles only entries carrying 0x80 go; the rest outlive the fight.
  ai_awareness_purge_kind(a, AI_AW_TURRET);
  ai_awareness_purge_kind(a, AI_AW_VEHICLE);
  if (a->npc) a->npc->status.target = OBJECT_HANDLE_NONE;
}

void ai_awareness_forget_enemy(ai_awareness* a, object_handle handle, ai_awareness_entry* enemy) {
  if (!a) return;
  // A given entry wins over the lookup, yet the kinds below still go by handle, so both must mean
  // the same enemy.
  ai_awareness_remove_entry(a, enemy ? enemy : ai_awareness_find_entry(a, handle, AI_AW_ENEMY_EXISTS));
  for (int kind : ENEMY_KINDS) ai_awareness_remove_handle(a, kind, handle);
}

bool ai_visibility_override(const ai_awareness*, const human*) { return false; }

// ---- the sight reactions ----

ai_sight_reaction_log& ai_sight_reactions_seen() {
  static ai_sight_reaction_log log;
  return log;
}

namespace {

// The last_ fields hold just the latest sighting of any sort, so a reaction that reports another
// sighting overwrites them.
bool log_reaction(ai_awareness* a, human* other, bool clear) {
  ai_sight_reaction_log& log = ai_sight_reactions_seen();
  ++log.calls;
  log.last_asker = a && a->npc ? a->npc->handle : OBJECT_HANDLE_NONE;
  log.last_other = other ? other->handle : OBJECT_HANDLE_NONE;
  log.last_clear = clear;
  return false;
}

bool nothing_seen(ai_awareness*, human*, bool) { return false; }

ai_sight_reactions g_sight_reactions{nothing_seen, nothing_seen, nothing_seen};

}  // namespace

// Replaces all three at once: a null member resets that reaction to the default instead of keeping
// the earlier one, so the calls below need no null check.
void ai_sight_reactions_install(const ai_sight_reactions& reactions) {
  g_sight_reactions.hostile_seen = reactions.hostile_seen ? reactions.hostile_seen : nothing_seen;
  g_sight_reactions.unfriendly_seen = reactions.unfriendly_seen ? reactions.unfriendly_seen : nothing_seen;
  g_sight_reactions.human_seen = reactions.human_seen ? reactions.human_seen : nothing_seen;
}

bool ai_react_to_hostile_seen(ai_awareness* a, human* h, bool visible) {
  log_reaction(a, h, visible);
  return g_sight_reactions.hostile_seen(a, h, visible);
}
bool ai_react_to_unfriendly_seen(ai_awareness* a, human* h, bool visible) {
  log_reaction(a, h, visible);
  return g_sight_reactions.unfriendly_seen(a, h, visible);
}
bool ai_react_to_human_seen(ai_awareness* a, human* other, bool clear) {
  log_reaction(a, other, clear);
  return g_sight_reactions.human_seen(a, other, clear);
}

// ---- the scans and the shot check ----

void ai_watch_check(ai_awareness*) {}
bool ai_civilian_danger_found(const ai_awareness*) { return false; }
bool ai_squad_designated_target(const ai_awareness*, object_handle*, vector3*) { return false; }
bool ai_priority_target(const ai_awareness*, const human*) { return false; }

// ---- what the world-state computation and the think call ask of the awareness ----

bool ai_awareness_first_contact_with_target(const npc_ai_info* info) {
  const ai_awareness* a = awareness_of(info);
  return a && a->npc && a->npc->status.target != OBJECT_HANDLE_NONE && ai_awareness_has_target(a, OBJECT_HANDLE_NONE);
}

bool ai_awareness_knows_enemy_location(const npc_ai_info* info) {
  return ai_awareness_count(awareness_of(info), AI_AW_ENEMY_LOCATION) > 0;
}

bool ai_awareness_ally_near(const npc_ai_info* info) {
  return ai_awareness_count(awareness_of(info), AI_AW_CLOSEST_ALLY) > 0;
}

int32_t ai_awareness_last_contact_age(const npc_ai_info* info) {
  const ai_awareness_entry* e = ai_awareness_head(awareness_of(info), AI_AW_LAST_CONTACT);
  // -1 means no contact is known, so test for a negative result before comparing: -1 would pass a
  // check such as age < 10.
  return e ? timestamp_time_since(e->time) : -1;
}

void ai_awareness_update(npc_ai_info* info) {
  // The argument's type selects the overload for the record, so this does not call itself.
  if (info) ai_awareness_update(&info->awareness);
}
