/*
 * Runs two fixed pools, confrontations (one per target) and participants (the npcs taking part),
 * which refer to each other by id and not by pointer, so a freed record simply stops resolving on
 * the other side. An npc joins against a target and then asks for its role; the asking itself
 * picks confronter and backup when the reassign timer is up. The confronter raises the level in
 * two steps, mark and then escalate, while the frame update ages records, drops stale ids and
 * moves the flags on. Role and level queries come in two sets, one gated by WARNED, the other by
 * ACTIVE.
 */
#include "ai/ai_confrontations.h"

#include <algorithm>
#include <atomic>

#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/planner.h"
#include "base/sync.h"
#include "base/vector.h"
#include "characters/human.h"
#include "characters/human_cover_turrets.h"
#include "characters/npc.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/restricted_area.h"
#include "world/world.h"

namespace {

// How long level 0 lasts before the confronter may mark an escalation; higher levels have no wait
// of their own.
constexpr int32_t LEVEL_0_MS = 500;
constexpr uint8_t GUARD_NODE_NO_POST = 0x10;
constexpr uint32_t NPC_F1_FLEE_PRONE = 0x40;

struct registry {
  // The locks must be initialised before the first guard takes them; the function-local static in
  // reg() runs this once, on first use.
  registry() {
    critical_section_init(&confrontation_lock);
    critical_section_init(&participant_lock);
  }
  ai_confrontation confrontations[AI_CONFRONTATIONS_MAX];
  bool confrontation_used[AI_CONFRONTATIONS_MAX] = {};
  ai_confrontation_participant participants[AI_CONFRONTATION_PARTICIPANTS_MAX];
  bool participant_used[AI_CONFRONTATION_PARTICIPANTS_MAX] = {};
  critical_section confrontation_lock;
  critical_section participant_lock;
  // Shared by both pools, each bumping it under its own lock: atomic so the two never race. Kept
  // unmasked; an id takes its low 25 bits (2^32 is a multiple of 2^25, so the wrap stays even).
  std::atomic<uint32_t> serial{0};
};

registry& reg() {
  static registry r;
  return r;
}

// An id is the serial shifted above the slot number, so the slot finds the record and the serial
// tells its successive users apart. Serial 10 in slot 3 gives (10 << AI_CONFRONTATION_SLOT_BITS) |
// 3. The add of 1 makes the first serial 1, as fetch_add returns the value before the increment.
int32_t next_id(int slot) {
  registry& r = reg();
  const uint32_t serial =
      (r.serial.fetch_add(1, std::memory_order_relaxed) + 1) & static_cast<uint32_t>(AI_CONFRONTATION_SERIAL_WRAP - 1);
  return static_cast<int32_t>((serial << AI_CONFRONTATION_SLOT_BITS) | static_cast<uint32_t>(slot));
}

int slot_of(int32_t id) { return static_cast<int>(static_cast<uint32_t>(id) & AI_CONFRONTATION_SLOT_MASK); }

// Takes the lowest free slot, or returns null when the pool is full. The record is wiped first, so
// nothing of the slot's last user survives, and the caller still has to set the target.
ai_confrontation* confrontation_take() {
  registry& r = reg();
  critical_section_guard guard(&r.confrontation_lock);
  for (int i = 0; i < AI_CONFRONTATIONS_MAX; ++i) {
    if (r.confrontation_used[i]) continue;
    r.confrontation_used[i] = true;
    ai_confrontation& c = r.confrontations[i];
    c = ai_confrontation{};
    timestamp_set(c.clock, 0);
    // Until this delay has run the confrontation is not ACTIVE; inherit_nearby_level may replace
    // it with the time left on a neighbour's timer.
    timestamp_set(c.level_timer, AI_CONFRONTATION_START_DELAY_MS);
    timestamp_set(c.reassign_timer, 0);
    timestamp_set(c.backup_timer, 0);
    timestamp_set(c.keep_alive, AI_CONFRONTATION_KEEP_ALIVE_MS);
    c.id = next_id(i);
    return &c;
  }
  return nullptr;
}

// The slot comes from the pointer's offset in the pool, so c must point into that array.
// Participants keep the old id, which no longer resolves.
void confrontation_free(ai_confrontation* c) {
  registry& r = reg();
  critical_section_guard guard(&r.confrontation_lock);
  const int i = static_cast<int>(c - r.confrontations);
  r.confrontation_used[i] = false;
  *c = ai_confrontation{};
}

// Same scheme as confrontation_take, under the other lock. The timer of 0 ms leaves a new
// participant eligible for a role; only a hand-over sets it longer.
ai_confrontation_participant* participant_take() {
  registry& r = reg();
  critical_section_guard guard(&r.participant_lock);
  for (int i = 0; i < AI_CONFRONTATION_PARTICIPANTS_MAX; ++i) {
    if (r.participant_used[i]) continue;
    r.participant_used[i] = true;
    ai_confrontation_participant& p = r.participants[i];
    p = ai_confrontation_participant{};
    timestamp_set(p.timer, 0);
    timestamp_set(p.keep_alive, AI_CONFRONTATION_PARTICIPANT_KEEP_ALIVE_MS);
    p.id = next_id(i);
    return &p;
  }
  return nullptr;
}

void participant_free(ai_confrontation_participant* p) {
  registry& r = reg();
  critical_section_guard guard(&r.participant_lock);
  const int i = static_cast<int>(p - r.participants);
  r.participant_used[i] = false;
  *p = ai_confrontation_participant{};
}

npc* participant_npc(int32_t participant_id) {
  const ai_confrontation_participant* p = ai_confrontation_participant_from_id(participant_id);
  return p ? npc_from_handle(p->npc) : nullptr;
}

human* target_human(const ai_confrontation* c) { return human_from_handle(c->target); }

int32_t level_time_ms(int level) { return level <= 0 ? LEVEL_0_MS : 0; }

// Takes over from every other confrontation whose target stands within 12 m the highest warning
// level with the time left on that one's level timer.
void inherit_nearby_level(ai_confrontation* c, const vector3& position) {
  // The bar rises with each level taken, so one pass ends on the highest. From level 0 with
  // neighbours at 1, 3 and 2, it takes 1, then 3, and skips 2; on a tie the lower slot's timer is
  // kept.
  registry& r = reg();
  for (int i = 0; i < AI_CONFRONTATIONS_MAX; ++i) {
    ai_confrontation& other = r.confrontations[i];
    if (!r.confrontation_used[i] || &other == c || other.level <= c->level) continue;
    const human* t = target_human(&other);
    if (!t || vector3_distance_squared(t->position, position) > AI_CONFRONTATION_NEARBY_SQUARED) continue;
    c->level = other.level;
    // A timer that ran out may have a negative time left, which max turns into 0.
    timestamp_set(c->level_timer, std::max(0, timestamp_time_left(other.level_timer)));
  }
}

// Lets ai_confrontation_assign leave a target without a confronter when somebody already confronts
// another target close by. The confronter's id must still resolve; a stale one does not count.
bool nearby_confrontation_has_confronter(const ai_confrontation* c, const vector3& position) {
  registry& r = reg();
  for (int i = 0; i < AI_CONFRONTATIONS_MAX; ++i) {
    const ai_confrontation& other = r.confrontations[i];
    if (!r.confrontation_used[i] || &other == c) continue;
    const human* t = target_human(&other);
    if (!t || vector3_distance_squared(t->position, position) > AI_CONFRONTATION_NEARBY_SQUARED) continue;
    if (ai_confrontation_participant_from_id(other.confronter)) return true;
  }
  return false;
}

bool participant_free_to_back_up(const ai_confrontation_participant* p) {
  return !(p->flags & (AI_PARTICIPANT_ENGAGED | AI_PARTICIPANT_GUARDS_POST));
}

// The goal an npc pursues while it takes part (null before the goal table is built).
const ai_goal* confront_goal() {
  const int k = ai_goal_row_find("confront_civilian_goal");
  return k >= 0 && k < ai_goals().count ? ai_goals().goals[k] : nullptr;
}

// WARNED is set even when there is no confronter to react, so the role queries can start and pick
// one. A confronter that already has an AI_AW_ENEMY_EXISTS entry is not asked to react again.
void warn(ai_confrontation* c) {
  c->flags |= AI_CONFRONTATION_WARNED;
  npc* confronter = participant_npc(c->confronter);
  if (!confronter || !confronter->ai_info) return;
  if (ai_awareness_head(&confronter->ai_info->awareness, AI_AW_ENEMY_EXISTS)) return;
  ai_request_reaction_to_handle(c->target, confronter->ai_info);
}

// An npc still pursuing the goal renews its own keep-alive and its confrontation's, so a
// confrontation lives only as long as somebody works on it. One that merely stopped pursuing stays
// until its keep-alive elapses; a dead or vanished one goes at once. Without a goal table nobody
// is renewed.
void update_participants() {
  registry& r = reg();
  const ai_goal* goal = confront_goal();
  for (int i = 0; i < AI_CONFRONTATION_PARTICIPANTS_MAX; ++i) {
    if (!r.participant_used[i]) continue;
    ai_confrontation_participant& p = r.participants[i];
    npc* n = npc_from_handle(p.npc);
    if (n && !n->is_dead() && goal && ai_npc_pursues_goal(n, goal)) {
      timestamp_set(p.keep_alive, AI_CONFRONTATION_PARTICIPANT_KEEP_ALIVE_MS);
      if (ai_confrontation* c = ai_confrontation_from_id(p.confrontation))
        timestamp_set(c->keep_alive, AI_CONFRONTATION_KEEP_ALIVE_MS);
    } else if (!n || n->is_dead() || timestamp_elapsed(p.keep_alive)) {
      participant_free(&p);
    }
  }
}

// Frees the confrontation when its target is gone or dead or nobody kept it alive, and otherwise
// moves it on. The order matters: activation first, then stale roles, then the area check, which
// ends the update early.
void update_confrontation(ai_confrontation* c) {
  human* t = target_human(c);
  if (!t || t->is_dead() || timestamp_elapsed(c->keep_alive)) {
    confrontation_free(c);
    return;
  }
  if (!(c->flags & AI_CONFRONTATION_ACTIVE)) {
    if (!timestamp_elapsed(c->level_timer)) return;
    // A mark cannot carry over into the active phase. An inherited level is kept, and only a level
    // below 0 is raised to 0.
    c->flags = (c->flags | AI_CONFRONTATION_ACTIVE) & ~AI_CONFRONTATION_MARKED;
    if (c->level < 0) c->level = 0;
    timestamp_set(c->level_timer, LEVEL_0_MS);
  }
  // The confronter's record was freed. The mark goes with him, since only the confronter can
  // complete or hand over an escalation and a mark left behind would block both reassigning and
  // the level timer.
  if (c->confronter != AI_CONFRONTATION_ID_NONE && !ai_confrontation_participant_from_id(c->confronter)) {
    c->confronter = AI_CONFRONTATION_ID_NONE;
    c->flags &= ~AI_CONFRONTATION_MARKED;
  }
  if (c->backup != AI_CONFRONTATION_ID_NONE && !ai_confrontation_participant_from_id(c->backup))
    c->backup = AI_CONFRONTATION_ID_NONE;
  // While the target is in an area or its warning zone, the clock is restarted on each update, so
  // the time to WARNED counts from when he was last inside. The early return also leaves the level
  // timer alone, so there it can run down.
  if (ai_in_restricted_area(t, true)) {
    c->flags &= ~AI_CONFRONTATION_WARNED;
    timestamp_set(c->clock, 0);
    return;
  }
  // A marked escalation waits for its confronter; rearming the timer or warning now would disturb
  // it.
  if (c->flags & AI_CONFRONTATION_MARKED) return;
  // Outside the area the timer is rearmed on each update, so at level 0 it stays near 500 ms and
  // does not run out.
  timestamp_set(c->level_timer, level_time_ms(c->level));
  if (!(c->flags & AI_CONFRONTATION_WARNED) && timestamp_time_since(c->clock) > AI_CONFRONTATION_WARN_AFTER_MS) warn(c);
}

// The participant is the confronter of its confrontation (which goes out).
bool is_confronter(int32_t participant_id, ai_confrontation** out) {
  ai_confrontation* c = ai_confrontation_of(participant_id);
  if (out) *out = c;
  return c && participant_id != AI_CONFRONTATION_ID_NONE && c->confronter == participant_id;
}

}  // namespace

// ---- the pools ----

ai_confrontation* ai_confrontation_from_id(int32_t id) {
  // The slot alone is not enough: a reused slot holds a record with a newer serial, so an old id
  // fails the comparison and gives null. The bound check is needed because the slot mask may allow
  // numbers beyond the pool.
  if (id == AI_CONFRONTATION_ID_NONE) return nullptr;
  const int slot = slot_of(id);
  registry& r = reg();
  if (slot >= AI_CONFRONTATIONS_MAX || !r.confrontation_used[slot] || r.confrontations[slot].id != id) return nullptr;
  return &r.confrontations[slot];
}

ai_confrontation_participant* ai_confrontation_participant_from_id(int32_t id) {
  if (id == AI_CONFRONTATION_ID_NONE) return nullptr;
  const int slot = slot_of(id);
  registry& r = reg();
  if (slot >= AI_CONFRONTATION_PARTICIPANTS_MAX || !r.participant_used[slot] || r.participants[slot].id != id)
    return nullptr;
  return &r.participants[slot];
}

int ai_confrontations_used() {
  int count = 0;
  for (bool used : reg().confrontation_used) count += used ? 1 : 0;
  return count;
}

int ai_confrontation_participants_used() {
  int count = 0;
  for (bool used : reg().participant_used) count += used ? 1 : 0;
  return count;
}

// Gives the one confrontation of a target; ai_confrontation_attach looks here before it makes a
// new one, which keeps targets unique.
ai_confrontation* ai_confrontation_find_by_target(object_handle target) {
  if (target == OBJECT_HANDLE_NONE) return nullptr;
  registry& r = reg();
  for (int i = 0; i < AI_CONFRONTATIONS_MAX; ++i)
    if (r.confrontation_used[i] && r.confrontations[i].target == target) return &r.confrontations[i];
  return nullptr;
}

// The two locks are taken one after the other, not nested. The serial is not reset, so ids held
// from before the clear do not match records made after it.
void ai_confrontation_clear() {
  registry& r = reg();
  {
    critical_section_guard guard(&r.confrontation_lock);
    for (int i = 0; i < AI_CONFRONTATIONS_MAX; ++i) {
      r.confrontation_used[i] = false;
      r.confrontations[i] = ai_confrontation{};
    }
  }
  critical_section_guard guard(&r.participant_lock);
  for (int i = 0; i < AI_CONFRONTATION_PARTICIPANTS_MAX; ++i) {
    r.participant_used[i] = false;
    r.participants[i] = ai_confrontation_participant{};
  }
}

// ---- joining ----

bool ai_npc_guards_post(npc* n) {
  // Operating a turret counts as guarding wherever the npc stands; otherwise it must be at its
  // current guard node, and that node must not carry GUARD_NODE_NO_POST.
  if (!n) return false;
  if (human_get_operated_turret(n)) return true;
  const guard_node* node = ai_current_guard_node(n->ai_info);
  return node && !(node->guard_flags & GUARD_NODE_NO_POST) && ai_at_guard_post(n->ai_info);
}

// The caller keeps the returned id and passes it in again next time; a stale or empty id gets a
// new participant. An id that belongs to another npc is refused. The id comes back even when
// attaching failed, for instance with the confrontation pool full, so having one does not prove
// there is a confrontation.
int32_t ai_confrontation_join(int32_t participant_id, npc* n, human* target) {
  if (!n || !target) return AI_CONFRONTATION_ID_NONE;
  ai_confrontation_participant* p = ai_confrontation_participant_from_id(participant_id);
  if (p && p->npc != n->handle) return AI_CONFRONTATION_ID_NONE;
  if (!p) {
    p = participant_take();
    if (!p) return AI_CONFRONTATION_ID_NONE;
    p->npc = n->handle;
  }
  // Recomputed on each join, as the npc may have left or reached its post since the last one.
  if (ai_npc_guards_post(n))
    p->flags |= AI_PARTICIPANT_GUARDS_POST;
  else
    p->flags &= ~AI_PARTICIPANT_GUARDS_POST;
  ai_confrontation_attach(target->handle, p->id);
  return p->id;
}

// Moves a participant to the target's confrontation, making one if needed. A role in the old
// confrontation can hold him there: a backup may not leave, nor may a confronter with a marked
// escalation. An unmarked confronter leaves and his backup takes over.
void ai_confrontation_attach(object_handle target, int32_t participant_id) {
  ai_confrontation_participant* p = ai_confrontation_participant_from_id(participant_id);
  const human* t = human_from_handle(target);
  if (!p || !t) return;
  ai_confrontation* c = ai_confrontation_find_by_target(target);
  if (!c) {
    c = confrontation_take();
    if (!c) return;
    c->target = target;
    // The target must be set and the record wiped before this, so the new confrontation starts at
    // the level of those around it.
    inherit_nearby_level(c, t->position);
  }
  if (c->id == p->confrontation) return;
  if (ai_confrontation* old = ai_confrontation_from_id(p->confrontation)) {
    if (old->backup == p->id) return;
    if (old->confronter == p->id) {
      if (old->flags & AI_CONFRONTATION_MARKED) return;
      old->confronter = old->backup;
      old->backup = AI_CONFRONTATION_ID_NONE;
    }
  }
  p->confrontation = c->id;
}

// ---- roles ----

int32_t ai_confrontation_nearest_participant(const ai_confrontation* c, int32_t exclude, bool free_only) {
  // Candidates belong to this confrontation, are not sitting out a hand-over, and stand inside a
  // restricted area themselves, its warning zone not counting. Squared distances suffice, since
  // they are only compared with each other.
  const human* t = c ? target_human(c) : nullptr;
  if (!t) return AI_CONFRONTATION_ID_NONE;
  registry& r = reg();
  int32_t best = AI_CONFRONTATION_ID_NONE;
  float best_distance = 0.0f;
  for (int i = 0; i < AI_CONFRONTATION_PARTICIPANTS_MAX; ++i) {
    const ai_confrontation_participant& p = r.participants[i];
    if (!r.participant_used[i] || p.confrontation != c->id || p.id == exclude) continue;
    if (!timestamp_elapsed(p.timer) || (free_only && !participant_free_to_back_up(&p))) continue;
    npc* n = npc_from_handle(p.npc);
    if (!n || !ai_in_restricted_area(n, false)) continue;
    const float d = vector3_distance_squared(n->position, t->position);
    // The check for an empty best lets the first candidate in whatever its distance; on equal
    // distances the lower slot stays.
    if (best == AI_CONFRONTATION_ID_NONE || d < best_distance) {
      best = p.id;
      best_distance = d;
    }
  }
  return best;
}

void ai_confrontation_assign(ai_confrontation* c) {
  const human* t = c ? target_human(c) : nullptr;
  if (!t) return;
  if (npc* confronter = participant_npc(c->confronter)) {
    const float d = vector3_distance(confronter->position, t->position);
    // A rival must be nearer by more than the margin, so two npcs at similar distances do not swap
    // roles back and forth. With a margin of 3, a confronter at 10 loses to one at 6 but not to
    // one at 7. At or below the margin nobody could be near enough, so the search is skipped.
    if (d > AI_CONFRONTATION_SWITCH_MARGIN) {
      const int32_t nearest = ai_confrontation_nearest_participant(c, c->confronter, false);
      const npc* other = participant_npc(nearest);
      if (other && vector3_distance(other->position, t->position) < d - AI_CONFRONTATION_SWITCH_MARGIN)
        c->confronter = nearest;
    }
  } else {
    // With no confronter the roles start afresh. The level is inherited again, because the target
    // may have moved near another confrontation since this one was made.
    c->backup = AI_CONFRONTATION_ID_NONE;
    inherit_nearby_level(c, t->position);
    c->confronter = nearby_confrontation_has_confronter(c, t->position)
                        ? AI_CONFRONTATION_ID_NONE
                        : ai_confrontation_nearest_participant(c, AI_CONFRONTATION_ID_NONE, false);
  }
  const ai_confrontation_participant* confronter = ai_confrontation_participant_from_id(c->confronter);
  // A backup is chosen only while the confronter is neither engaged nor guarding a post, and the
  // backup itself must be equally free. The timer belongs to the confrontation, so it still holds
  // after the confronter changes.
  if (confronter && participant_free_to_back_up(confronter) && timestamp_elapsed(c->backup_timer))
    c->backup = ai_confrontation_nearest_participant(c, c->confronter, true);
  else
    c->backup = AI_CONFRONTATION_ID_NONE;
}

// Not a pure query: any participant's call may reassign the roles, though the shared timer limits
// this to once per AI_CONFRONTATION_ASSIGN_EVERY_MS for the whole confrontation. A marked
// escalation freezes them.
int ai_confrontation_role(int32_t participant_id) {
  ai_confrontation* c = ai_confrontation_of(participant_id);
  if (!c) return AI_CONFRONTATION_ROLE_NONE;
  const bool warned = (c->flags & AI_CONFRONTATION_WARNED) != 0;
  if (warned && !(c->flags & AI_CONFRONTATION_MARKED) && timestamp_elapsed(c->reassign_timer)) {
    timestamp_set(c->reassign_timer, AI_CONFRONTATION_ASSIGN_EVERY_MS);
    ai_confrontation_assign(c);
  }
  // At the top level with its timer run out, every participant acts as confronter, and this comes
  // before the WARNED check.
  if (c->level == AI_CONFRONTATION_LEVEL_MAX && timestamp_elapsed(c->level_timer))
    return AI_CONFRONTATION_ROLE_CONFRONTER;
  if (!warned) return AI_CONFRONTATION_ROLE_NONE;
  if (c->confronter == participant_id) return AI_CONFRONTATION_ROLE_CONFRONTER;
  if (c->backup == participant_id) return AI_CONFRONTATION_ROLE_BACKUP;
  return AI_CONFRONTATION_ROLE_NONE;
}

// ---- queries by participant id ----

ai_confrontation* ai_confrontation_of(int32_t participant_id) {
  const ai_confrontation_participant* p = ai_confrontation_participant_from_id(participant_id);
  return p ? ai_confrontation_from_id(p->confrontation) : nullptr;
}

int ai_confrontation_level(int32_t participant_id) {
  const ai_confrontation* c = ai_confrontation_of(participant_id);
  return c && (c->flags & AI_CONFRONTATION_WARNED) ? c->level : -1;
}

bool ai_confrontation_level_running(int32_t participant_id) {
  const ai_confrontation* c = ai_confrontation_of(participant_id);
  // Without a warned confrontation the answer is true, so "not running" always means that a real
  // level has run out.
  if (!c || !(c->flags & AI_CONFRONTATION_WARNED)) return true;
  return timestamp_valid(c->level_timer) && !timestamp_elapsed(c->level_timer);
}

npc* ai_confrontation_confronter_npc(int32_t participant_id) {
  const ai_confrontation* c = ai_confrontation_of(participant_id);
  // Only the backup gets an answer; the confronter himself and plain participants get null.
  if (!c || participant_id == AI_CONFRONTATION_ID_NONE || c->backup != participant_id) return nullptr;
  return participant_npc(c->confronter);
}

bool ai_participant_holds_post(npc* n, int32_t participant_id) {
  if (ai_npc_guards_post(n)) return true;
  const ai_confrontation_participant* p = ai_confrontation_participant_from_id(participant_id);
  return p && (p->flags & AI_PARTICIPANT_ENGAGED);
}

// ---- the restricted-area family's view ----

bool ai_confrontation_is_active(int32_t participant_id) {
  const ai_confrontation* c = ai_confrontation_of(participant_id);
  return c && (c->flags & AI_CONFRONTATION_ACTIVE);
}

int ai_confrontation_active_level(int32_t participant_id) {
  const ai_confrontation* c = ai_confrontation_of(participant_id);
  return c && (c->flags & AI_CONFRONTATION_ACTIVE) ? c->level : -1;
}

// The counterpart of ai_confrontation_role that needs ACTIVE in place of WARNED. Both use the same
// reassign timer, so calling the two does not assign more often.
int ai_confrontation_member_role(int32_t participant_id) {
  ai_confrontation* c = ai_confrontation_of(participant_id);
  if (!c || !(c->flags & AI_CONFRONTATION_ACTIVE)) return AI_CONFRONTATION_ROLE_NONE;
  if (!(c->flags & AI_CONFRONTATION_MARKED) && timestamp_elapsed(c->reassign_timer)) {
    timestamp_set(c->reassign_timer, AI_CONFRONTATION_ASSIGN_EVERY_MS);
    ai_confrontation_assign(c);
  }
  if (c->level == AI_CONFRONTATION_LEVEL_MAX && timestamp_elapsed(c->level_timer))
    return AI_CONFRONTATION_ROLE_CONFRONTER;
  if (c->confronter == participant_id) return AI_CONFRONTATION_ROLE_CONFRONTER;
  if (c->backup == participant_id) return AI_CONFRONTATION_ROLE_BACKUP;
  return AI_CONFRONTATION_ROLE_NONE;
}

// ---- acting ----

void ai_confrontation_engage(int32_t participant_id) {
  ai_confrontation_participant* p = ai_confrontation_participant_from_id(participant_id);
  if (!p) return;
  p->flags |= AI_PARTICIPANT_ENGAGED;
  ai_confrontation* c = nullptr;
  // Holding the backup timer keeps a new backup from being picked for that long, even if another
  // confronter takes over.
  if (is_confronter(participant_id, &c)) timestamp_set(c->backup_timer, AI_CONFRONTATION_BACKUP_HOLD_MS);
}

// First step of an escalation: true tells the confronter that the level has run out and the next
// one is his to announce. A second call answers false until the mark is cleared by escalating, by
// handing over or by the update.
bool ai_confrontation_mark_escalation(int32_t participant_id) {
  ai_confrontation* c = nullptr;
  if (!is_confronter(participant_id, &c)) return false;
  if (!timestamp_elapsed(c->level_timer) || (c->flags & AI_CONFRONTATION_MARKED)) return false;
  c->flags |= AI_CONFRONTATION_MARKED;
  return true;
}

void ai_confrontation_escalate(int32_t participant_id) {
  ai_confrontation* c = nullptr;
  if (!is_confronter(participant_id, &c) || !(c->flags & AI_CONFRONTATION_MARKED)) return;
  c->flags &= ~AI_CONFRONTATION_MARKED;
  // From level 0 this gives level 1 with a timer of 0 ms; at AI_CONFRONTATION_LEVEL_MAX the level
  // stays where it is.
  c->level = std::min(c->level + 1, AI_CONFRONTATION_LEVEL_MAX);
  timestamp_set(c->level_timer, level_time_ms(c->level));
}

void ai_confrontation_hand_over(int32_t participant_id) {
  ai_confrontation* c = nullptr;
  if (!is_confronter(participant_id, &c)) return;
  // The lookup cannot be null here, as is_confronter has just resolved the same id. The timer
  // keeps him out of ai_confrontation_nearest_participant, so he is not chosen again straight
  // away.
  timestamp_set(ai_confrontation_participant_from_id(participant_id)->timer, AI_CONFRONTATION_HAND_OVER_MS);
  c->flags &= ~AI_CONFRONTATION_MARKED;
  // Without a backup this leaves no confronter, and the next assignment looks for one.
  c->confronter = c->backup;
  c->backup = AI_CONFRONTATION_ID_NONE;
}

// ---- restricted areas ----

object_restricted_area* ai_in_restricted_area(object* obj, bool include_warning) {
  if (!obj) return nullptr;
  human* h = human_of(obj);
  object* vehicle = h ? object_from_handle(h->vehicle_handle) : nullptr;
  object* placed = vehicle ? vehicle : obj;
  object_restricted_area* area = restricted_area_find_containing(placed->position, include_warning);
  // A player's vehicle counts as inside as soon as one corner of its box is, even when its centre
  // is not; other drivers are judged by the centre alone.
  if (!area && vehicle && object_is_player(h)) {
    vector3 min, max;
    vehicle->get_local_bbox(&min, &max);
    const float xs[2] = {min.x, max.x};
    const float zs[2] = {min.z, max.z};
    for (int i = 0; i < 4 && !area; ++i) {
      // Bit 0 of i picks the x side and bit 1 the z side: i = 2 gives min x with max z. The height
      // stays that of the vehicle's position.
      const vector3 local{xs[i & 1], 0.0f, zs[i >> 1]};
      const vector3 corner =
          vehicle->position + vehicle->orientation.right * local.x + vehicle->orientation.forward * local.z;
      area = restricted_area_find_containing(corner, include_warning);
    }
  }
  // For an npc with the flee-prone flag, an area that admits ambient pedestrians does not count as
  // restricted.
  const npc* n = h ? ai_npc_of(h) : nullptr;
  if (area && n && (n->npc_flags[1] & NPC_F1_FLEE_PRONE) && (area->flags & RESTRICTED_AREA_ALLOW_AMBIENT_PEDS))
    return nullptr;
  return area;
}

// ---- per frame ----

void ai_confrontation_update() {
  registry& r = reg();
  // Both locks are held for the whole pass, confrontation first, and the free functions take them
  // again on the same thread, so critical_section has to allow re-entry by its owner.
  critical_section_guard confrontation_guard(&r.confrontation_lock);
  critical_section_guard participant_guard(&r.participant_lock);
  // Participants go first, so that their renewals reach the confrontations before those are tested
  // for age, and roles held by freed participants are dropped in the same frame.
  update_participants();
  for (int i = 0; i < AI_CONFRONTATIONS_MAX; ++i)
    if (r.confrontation_used[i]) update_confrontation(&r.confrontations[i]);
}
