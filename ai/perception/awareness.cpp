/*
 * Keeps what each character remembers as circular lists of facts, one list per kind, in entries
 * lent from one fixed pool that the characters share. Kinds with room for several facts are sorted
 * by ascending value, so searches meet the lowest value first and a full list gives up its
 * highest. ai_awareness_update drives the work: it expires old facts, returns removed entries to
 * the pool, then senses and scans on separate random timers, and checks the shot last. Removal
 * through ai_awareness_remove_entry parks an entry on a pending list until the next update. The
 * target's movement track and the friendly-fire total are kept in the same record.
 */
#include "ai/perception/awareness.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "ai/perception/ai_budgets.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/target_acquisition.h"
#include "ai/planner/ai_run_counts.h"
#include "ai/planner/planner_types.h"
#include "ai/records/amb_viz_record.h"
#include "ai/records/npc_ai_fields.h"
#include "base/random.h"
#include "characters/character_table.h"
#include "characters/human_damage.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "characters/world_state_services.h"
#include "services/script_services.h"
#include "world/level_objects/safehouse.h"
#include "world/world.h"

// The columns are the kind, its name, its capacity and its lifetime in seconds. Capacity 0 marks a
// kind that holds one fact, overwritten in place; a negative lifetime means that age alone does
// not expire the fact. Rows are looked up by kind number, so their order must match the numbering.
const ai_awareness_kind_info AI_AWARENESS_KIND_TABLE[AI_AWARENESS_KINDS] = {
    {0, "enemy exists", 15, -1},
    {1, "enemy location", 15, 30},
    {2, "shot result", 0, -1},
    {3, "shot at", 0, 15},
    {4, "last contact", 15, 30},
    {5, "first contact", 15, -1},
    {6, "closest ally", 0, -2},
    {7, "closest friendly", 0, -2},
    {8, "unfriendly", 4, 8},
    {9, "beatdown target", 0, -1},
    {10, "corpse", 4, 30},
    {11, "friendly fire", 0, 3},
    {12, "building", 4, -2},
    {13, "vehicle", 6, 1},
    {14, "turret", 4, 30},
    {15, "ally on turret", 4, -2},
    {16, "projectile", 4, 15},
    {17, "hazard", 4, 1},
    {18, "misc. sound", 4, 10},
    {19, "combat sound", 6, 60},
    {20, "bullet impact", 6, 60},
    {21, "explosion", 4, 60},
    {22, "building stress", 4, 15},
    {23, "large destruction", 1, 2},
    {24, "damage taken", 6, 60},
    {25, "last damage taken", 0, 60},
    {26, "should engage enemy", 6, 15},
};

namespace {

constexpr float SMALLEST_NORMAL = 1.17549435e-38f;
constexpr int32_t RECENT_ENEMY_MS = 60000;
constexpr int32_t CONFRONT_UNFRIENDLY_MS = 20000;
constexpr int32_t TRACK_MIN_AGE_MS = 250;
constexpr int32_t TRACK_MAX_AGE_MS = 5000;
constexpr int TEAM_NEUTRAL = 2;

// Apart from the moment it is being moved, an entry sits in exactly one ring: the free list, one
// kind list of one character, or a character's pending list. The same next and prev links serve
// all three, so an entry must be unlinked before it joins another ring.
ai_awareness_entry g_pool[AI_AWARENESS_POOL_SIZE];
ai_awareness_entry* g_free = nullptr;

bool valid_kind(int kind) { return kind >= 0 && kind < AI_AWARENESS_KINDS; }

timestamp aw_now() {
  timestamp t;
  timestamp_set(t, 0);
  return t;
}

// ---- circular lists ----
void list_unlink(ai_awareness_entry** head, ai_awareness_entry* e) {
  if (e->next == e) {
    *head = nullptr;
  } else {
    e->prev->next = e->next;
    e->next->prev = e->prev;
    if (*head == e) *head = e->next;
  }
  e->next = e->prev = e;
}

// Leaves the head pointer alone. Since the list is circular, inserting before the head is the same
// as appending at the tail, and a caller that wants a new first entry must move the head itself.
void list_insert_before(ai_awareness_entry* at, ai_awareness_entry* e) {
  e->next = at;
  e->prev = at->prev;
  at->prev->next = e;
  at->prev = e;
}

void list_append(ai_awareness_entry** head, ai_awareness_entry* e) {
  if (!*head) {
    e->next = e->prev = e;
    *head = e;
    return;
  }
  list_insert_before(*head, e);
}

// Splices list b at the tail of list a.
void list_splice(ai_awareness_entry** a, ai_awareness_entry** b) {
  if (!*b) return;
  if (!*a) {
    *a = *b;
  } else {
    ai_awareness_entry* a_tail = (*a)->prev;
    ai_awareness_entry* b_tail = (*b)->prev;
    a_tail->next = *b;
    (*b)->prev = a_tail;
    b_tail->next = *a;
    (*a)->prev = b_tail;
  }
  *b = nullptr;
}

// Sorted insertion with eviction of the tail of a full kind.
bool insert(ai_awareness* a, ai_awareness_entry* e) {
  ai_kind_list& list = a->kind_list[e->kind];
  const int capacity = AI_AWARENESS_KIND_TABLE[e->kind].capacity;
  if (list.count >= capacity && list.head) {
    ai_awareness_entry* tail = list.head->prev;
    if (!(tail->value > e->value)) return false;
    // The evicted entry goes to the pending list instead of the pool, so a pointer to it held
    // during this update does not suddenly describe another fact.
    ai_awareness_remove_entry(a, tail);
  }
  // Tested after the eviction, because a kind with capacity 1 is empty again at this point.
  if (!list.head) {
    e->next = e->prev = e;
    list.head = e;
  } else {
    ai_awareness_entry* at = list.head;
    bool placed = false;
    do {
      // An equal value goes in front of the older one: adding 5 to 2, 5, 9 puts the new 5 second.
      if (at->value >= e->value) {
        list_insert_before(at, e);
        if (at == list.head) list.head = e;
        placed = true;
        break;
      }
      at = at->next;
    } while (at != list.head);
    if (!placed) list_insert_before(list.head, e);
  }
  ++list.count;
  return true;
}

// Stamps the current time and counts the fact, but links nothing; the caller places the entry in
// its list.
void fill(ai_awareness_entry* e, int kind, int object_type, object_handle handle, const vector3& position, float value,
          uint32_t flags) {
  e->kind = static_cast<int8_t>(kind);
  e->object_type = static_cast<int8_t>(object_type);
  e->handle = handle;
  e->flags = flags;
  e->time = aw_now();
  e->position = position;
  e->value = value;
  ai_run_count_fact();
}

// Decides whether an existing fact may be overwritten: by one mode once it is old enough, by
// another only for a strictly lower value, and otherwise without condition.
bool mode_passes(const ai_awareness_entry* e, float value, int mode) {
  if (mode == AI_AW_WRITE_AFTER) return timestamp_time_since(e->time) >= AI_AW_MODE_1_MS;
  if (mode == AI_AW_WRITE_LOWER) return value < e->value;
  return true;
}

int object_type_of(const object* obj) { return obj && obj->type != OBJECT_TYPE_NONE ? obj->type : -1; }

// The factor s is 2 for characters flagged for slow awareness, else 1, so a wait of 350 to 450 ms
// becomes 700 to 900 ms.
int ticks(int min_ms, int max_ms, int s) { return random_int_range(min_ms, max_ms) * s; }

// Recognised by the goal's display name, so changing that text in the goal data would also change
// how long unfriendly facts last.
bool is_confront_goal(const npc_ai_info* info) {
  const ai_goal* g = info ? info->planner.current_goal : nullptr;
  return g && g->display_name && std::string_view(g->display_name) == "confront civilian";
}

human* living_human(object_handle handle) {
  human* h = human_from_handle(handle);
  return h && !h->is_dead() ? h : nullptr;
}

// Zero and negative lifetimes do not expire. A lifetime of 15 gives 15000 ms, and the fact goes
// once it is older than that.
bool lifetime_expired(const ai_awareness_entry* e) {
  const int32_t lifetime = AI_AWARENESS_KIND_TABLE[e->kind].lifetime * 1000;
  return lifetime > 0 && timestamp_time_since(e->time) > lifetime;
}

// Friendly fire by the player is tallied only for unprotected members of two teams, and only when
// their attitude to the player's team is above 0 or the player's team number is out of range.
bool ff_rule(npc* n) {
  const player* p = local_player_get();
  if (!n || !p || human_is_protected_character(n)) return false;
  if (n->team != TEAM_KORID && n->team != TEAM_VURUREDO) return false;
  return p->team < 0 || p->team >= TEAM_COUNT || team_get_attitude(n->team, p->team) > 0;
}

void expiry_pass(ai_awareness* a) {
  for (int kind = 0; kind < AI_AWARENESS_KINDS; ++kind) {
    ai_kind_list& list = a->kind_list[kind];
    ai_awareness_entry* e = list.head;
    for (int i = list.count; i > 0 && e; --i) {
      // Saved before the entry can be unlinked, since returning it to the pool rewrites its links.
      // The count taken at the start ends the walk after one round of the ring, even if the head
      // is removed on the way.
      ai_awareness_entry* next = e->next;
      if (ai_awareness_is_expired(a, e)) {
        list_unlink(&list.head, e);
        --list.count;
        e->value = -1.0f;
        ai_awareness_pool_put(e);
      }
      e = list.head ? next : nullptr;
    }
  }
}

void sensing_step(ai_awareness* a, npc* n, int s) {
  ai_query_budget* budget = ai_budget(AI_BUDGET_CHARACTER_SENSING);
  if (!timestamp_elapsed(a->next_sense_time) || !budget) return;
  // Over budget, the character returns without moving its timer, so it stays due and tries again
  // at its next update.
  if (++budget->used > budget->budget) return;
  const object_handle before = n->status.target;
  ai_sense_characters(a);
  a->last_sense_time = aw_now();
  const bool slow_team = n->team == TEAM_CIVILIAN || n->team < 0 || n->team >= TEAM_COUNT;
  timestamp_set(a->next_sense_time, slow_team ? ticks(650, 800, s) : ticks(350, 450, s));
  ai_select_target(a);
  // A new target gets its first track sample at once. If the target was lost or is dead, the null
  // human clears the old track instead.
  if (n->status.target != before) ai_track_record(a, living_human(n->status.target), true);
}

void scan_steps(ai_awareness* a, npc* n, int s) {
  if (timestamp_elapsed(a->next_corpse_scan)) {
    ai_scan_corpses(a);
    a->last_corpse_scan = aw_now();
    timestamp_set(a->next_corpse_scan, ticks(1500, 2000, s));
    if (n->team >= 0 && n->team < TEAM_COUNT && team_get_attitude(n->team, TEAM_VIZ) >= ATTITUDE_FRIENDLY)
      ai_watch_check(a);
  }
  if (timestamp_elapsed(a->next_vehicle_scan)) {
    ai_scan_vehicles(a);
    a->last_vehicle_scan = aw_now();
    timestamp_set(a->next_vehicle_scan, ticks(400, 600, s));
  }
  if (timestamp_elapsed(a->next_projectile_scan)) {
    ai_scan_projectiles(a);
    a->last_projectile_scan = aw_now();
    // The whole product is formed before the division: 240 to 320 gives about 160 to 213 ms at
    // normal speed and 320 to 426 ms for slow awareness.
    timestamp_set(a->next_projectile_scan, random_int_range(240, 320) * s * 2 / 3);
  }
  if (a->inside_building) {
    // missing: the checks' navigation-mesh ground test here; a character whose building is 0 away
    // counts as off the mesh ground and stays inside.
    if (ai_building_distance(a) != 0.0f) {
      // Makes the building scan due now, so leaving a building does not wait for the rest of the
      // old interval.
      a->next_building_scan = aw_now();
      a->inside_building = false;
    }
  }
  // The timer moves on only when the scan reports true; otherwise the scan is tried again at the
  // next update. This interval is not lengthened for slow awareness.
  if (timestamp_elapsed(a->next_building_scan) && ai_scan_buildings(a)) {
    a->last_building_scan = aw_now();
    timestamp_set(a->next_building_scan, random_int_range(1500, 2000));
  }
}

void shot_step(ai_awareness* a) {
  object* target = object_from_handle(a->npc->status.target);
  // missing: the weapons' new-shot-result bit and shot record; no record.
  if (!ai_shot_check(a, target, nullptr)) {
    // Without a valid check the last shot result is dropped together with the on-target flag, so
    // neither outlives the check it came from.
    ai_awareness_clear_kind(a, AI_AW_SHOT_RESULT);
    a->look.look_flags &= static_cast<uint8_t>(~AI_LOOK_FLAG_ON_TARGET);
    a->target_changed = false;
    return;
  }
  if (ai_aim_on_target(a, target, true))
    a->look.look_flags |= AI_LOOK_FLAG_ON_TARGET;
  else
    a->look.look_flags &= static_cast<uint8_t>(~AI_LOOK_FLAG_ON_TARGET);
  a->target_changed = false;
}

bool event_member(const npc* n) { return amb_viz_member(n); }

}  // namespace

// ---- record and pool ----

void ai_awareness_pool_init() {
  // Once: later calls would take back entries that characters still hold.
  static bool built = false;
  if (built) return;
  built = true;
  g_free = nullptr;
  for (ai_awareness_entry& e : g_pool) {
    e = ai_awareness_entry{};
    list_append(&g_free, &e);
  }
}

// The entry comes back linked to itself and still holding its old contents, so the caller has to
// fill it. Null when the shared pool is used up.
ai_awareness_entry* ai_awareness_pool_take() {
  if (!g_free) return nullptr;
  ai_awareness_entry* e = g_free;
  list_unlink(&g_free, e);
  return e;
}

// The entry must already be out of its list, as its links are overwritten. It joins the tail while
// entries are taken from the head, so a freed entry is reused last.
void ai_awareness_pool_put(ai_awareness_entry* e) {
  if (!e) return;
  list_append(&g_free, e);
}

void ai_awareness_pool_put_list(ai_awareness_entry** head) {
  if (head) list_splice(&g_free, head);
}

int ai_awareness_pool_free_count() {
  if (!g_free) return 0;
  int count = 0;
  const ai_awareness_entry* e = g_free;
  do {
    ++count;
    // The count limit ends the loop even if the ring does not lead back to its head.
    e = e->next;
  } while (e != g_free && count <= AI_AWARENESS_POOL_SIZE);
  return count;
}

// Restores the defaults but keeps the two back pointers. The list heads are overwritten without
// returning their entries, so a record that holds facts must go through ai_awareness_release
// first.
void ai_awareness_init(ai_awareness* a) {
  if (!a) return;
  class npc* n = a->npc;
  npc_ai_info* owner = a->owner;
  *a = ai_awareness{};
  a->npc = n;
  a->owner = owner;
  a->building_scan_position = vector3{SMALLEST_NORMAL, SMALLEST_NORMAL, SMALLEST_NORMAL};
}

void ai_awareness_reset(ai_awareness* a) {
  if (!a) return;
  const timestamp t = aw_now();
  // Timers set to the present make the senses and scans due at the first update after a reset; the
  // random intervals set after each run then spread the characters out.
  a->next_sense_time = a->next_refresh_time = a->next_corpse_scan = a->next_vehicle_scan = t;
  a->next_projectile_scan = a->next_building_scan = a->building_rescan_time = a->next_expiry_pass = t;
  a->shot_timers[0] = a->shot_timers[1] = a->blocking_ally_until = a->ally_blocking_until = t;
  a->building_scan_position = vector3{SMALLEST_NORMAL, SMALLEST_NORMAL, SMALLEST_NORMAL};
  a->inside_building = false;
  a->fire_line_object = nullptr;
  a->target_changed = false;
  ai_look_record& l = a->look;
  l.look_state = AI_LOOK_NOTHING;
  l.aim_mode = AI_AIM_LOOK;
  l.vision_mode = 0;
  l.look_flags = 0;
  l.target_handle = OBJECT_HANDLE_NONE;
  l.target_kind = -1;
  l.look_timer = l.sweep_timer = l.sweep_time_minus = l.sweep_time_plus = l.sweep_time_ahead = t;
  l.look_cos = l.look_cos_busy = l.sweep_angle = 0.0f;
  l.idle_look_handle = OBJECT_HANDLE_NONE;
  l.idle_look_kind = -1;
  l.sweep_phase = 3;
  // Each character draws its own interval, so characters reset together do not check their shots
  // in step.
  l.shot_check_ticks = random_int_range(350, 500);
  l.shot_check_time = timestamp{};
  ai_awareness_release(a);
  // The rule is worked out in a temporary record and copied over, because the awareness keeps
  // these three values as separate fields.
  ai_ff_record ff;
  ai_awareness_ff_enable(&ff, a->npc);
  a->ff_enabled = ff.enabled;
  a->ff_total = ff.total;
  a->ff_expire = ff.expire;
}

void ai_awareness_release(ai_awareness* a) {
  if (!a) return;
  for (ai_kind_list& list : a->kind_list) {
    ai_awareness_pool_put_list(&list.head);
    list.count = 0;
  }
  ai_awareness_pool_put_list(&a->pending);
}

// The order matters: expiry and the return of pending entries come first so that the pool has room
// for the facts the later steps write, and the target is chosen before the shot check uses it.
void ai_awareness_update(ai_awareness* a) {
  npc* n = a ? a->npc : nullptr;
  if (!n) return;
  const int s = a->owner && (a->owner->flags & AI_INFO_SLOW_AWARENESS) ? 2 : 1;
  // With no further counted hit before the timer runs out, the whole total is forgotten at once
  // instead of fading.
  if (a->ff_enabled && timestamp_elapsed(a->ff_expire)) {
    a->ff_expire = timestamp{};
    a->ff_total = 0.0f;
  }
  if (timestamp_elapsed(a->next_expiry_pass)) {
    timestamp_set(a->next_expiry_pass, random_int_range(400, 500));
    expiry_pass(a);
  }
  // Entries removed since the last update become reusable only here, so pointers to them must not
  // be kept past this point.
  ai_awareness_pool_put_list(&a->pending);
  ai_target_upkeep(a);
  sensing_step(a, n, s);
  scan_steps(a, n, s);
  shot_step(a);
}

ai_awareness* ai_awareness_of(const human* h) {
  // The subtype test must come before the cast. Null also covers an NPC without AI info, so
  // callers have to test the result.
  if (!h || h->subtype != OBJECT_SUBTYPE_NPC) return nullptr;
  npc_ai_info* info = static_cast<const npc*>(h)->ai_info;
  return info ? &info->awareness : nullptr;
}

human* ai_awareness_human(const ai_awareness* a) { return a ? a->npc : nullptr; }

// ---- writing facts ----

ai_awareness_entry* ai_awareness_new_entry(ai_awareness* a, object_handle handle, int kind, int object_type,
                                           const vector3& position, float value, uint32_t flags) {
  if (!a || !a->npc || !valid_kind(kind)) return nullptr;
  // A character keeps no entry about itself here. Humans are refused too when the handle is stale,
  // when they are marked as not remembered, or when they are the player this character ignores.
  if (handle == a->npc->handle) return nullptr;
  if (object_type == OBJECT_TYPE_HUMAN) {
    const player* p = local_player_get();
    if (p && handle == p->handle && ai_ignores_player(a)) return nullptr;
    const human* h = human_from_handle(handle);
    if (!h || (h->ai_marks.flags & HUMAN_AI_NOT_REMEMBERED)) return nullptr;
  }
  // The entry is taken before the list is asked, so an empty pool refuses a fact even where a full
  // kind could have given one up. Duplicates are not looked for; ai_awareness_note_object_at does
  // that.
  ai_awareness_entry* e = ai_awareness_pool_take();
  if (!e) return nullptr;
  fill(e, kind, object_type, handle, position, value, flags);
  if (AI_AWARENESS_KIND_TABLE[kind].capacity == 0) {
    // A single-slot kind is written through ai_awareness_set_single; a direct creation holds one.
    if (a->kind_list[kind].count > 0) {
      ai_awareness_pool_put(e);
      return nullptr;
    }
    list_append(&a->kind_list[kind].head, e);
    a->kind_list[kind].count = 1;
    return e;
  }
  if (!insert(a, e)) {
    e->value = -1.0f;
    ai_awareness_pool_put(e);
    return nullptr;
  }
  return e;
}

bool ai_awareness_update_entry(ai_awareness* a, ai_awareness_entry* e, const vector3& position, float value,
                               uint32_t flags, int mode) {
  // Tested before the entry is unlinked, so a refused update leaves the fact, its time and its
  // place as they were.
  if (!a || !e || !valid_kind(e->kind) || !mode_passes(e, value, mode)) return false;
  ai_kind_list& list = a->kind_list[e->kind];
  // The value is the sort key, so the entry is taken out and placed anew instead of being changed
  // where it stands.
  list_unlink(&list.head, e);
  --list.count;
  // Only the sticky bit survives from the old flags; the others are replaced by the new ones, not
  // merged with them.
  e->flags = (e->flags & AI_AW_STICKY) | flags;
  e->time = aw_now();
  e->position = position;
  e->value = value;
  ai_run_count_fact();
  if (AI_AWARENESS_KIND_TABLE[e->kind].capacity == 0) {
    list_append(&list.head, e);
    ++list.count;
    return true;
  }
  // Taking the entry out has lowered the count below the capacity, so it goes back in without
  // evicting another fact.
  return insert(a, e);
}

ai_awareness_entry* ai_awareness_set_single(ai_awareness* a, int kind, object_handle handle, int object_type,
                                            const vector3& position, float value, uint32_t flags, int mode) {
  if (!a || !valid_kind(kind)) return nullptr;
  ai_kind_list& list = a->kind_list[kind];
  // Trims the list to one entry before use, dropping from the tail so that the head survives.
  while (list.count > 1 && list.head) {
    ai_awareness_entry* extra = list.head->prev;
    list_unlink(&list.head, extra);
    --list.count;
    ai_awareness_pool_put(extra);
  }
  if (!list.head) {
    list.count = 0;
    ai_awareness_entry* e = ai_awareness_pool_take();
    if (!e) return nullptr;
    fill(e, kind, object_type, handle, position, value, flags);
    list_append(&list.head, e);
    list.count = 1;
    return e;
  }
  ai_awareness_entry* e = list.head;
  // Null here means that the write was refused while the older fact still stands; it does not mean
  // that the kind is empty.
  if (!mode_passes(e, value, mode)) return nullptr;
  // The slot is rewritten in place even if it described another object, so a pointer to it follows
  // the newest fact, not the object it was fetched for.
  e->position = position;
  e->value = value;
  e->object_type = static_cast<int8_t>(object_type);
  e->handle = handle;
  e->time = aw_now();
  e->flags = (e->flags & AI_AW_STICKY) | flags;
  ai_run_count_fact();
  return e;
}

// Looks the object up before creating anything, which keeps one entry per object and kind for
// facts written this way. Null covers both a refused update and a new fact that found no room.
ai_awareness_entry* ai_awareness_note_object_at(ai_awareness* a, object* obj, const vector3& position, int kind,
                                                float value, uint32_t flags, int mode) {
  if (!a || !obj || !valid_kind(kind)) return nullptr;
  if (AI_AWARENESS_KIND_TABLE[kind].capacity == 0)
    return ai_awareness_set_single(a, kind, obj->handle, object_type_of(obj), position, value, flags, mode);
  ai_awareness_entry* e = ai_awareness_find_entry(a, obj->handle, kind);
  if (e) return ai_awareness_update_entry(a, e, position, value, flags, mode) ? e : nullptr;
  return ai_awareness_new_entry(a, obj->handle, kind, object_type_of(obj), position, value, flags);
}

ai_awareness_entry* ai_awareness_note_object(ai_awareness* a, object* obj, int kind, float value, uint32_t flags,
                                             int mode) {
  if (!obj) return nullptr;
  return ai_awareness_note_object_at(a, obj, obj->position, kind, value, flags, mode);
}

// Adds without looking for an earlier entry of the same object, so repeated calls can store
// duplicates. For a single-slot kind the old fact has to reach the minimum age before it is
// replaced.
ai_awareness_entry* ai_awareness_add_object(ai_awareness* a, object* obj, int kind, float value, uint32_t flags) {
  if (!a || !obj || !valid_kind(kind)) return nullptr;
  if (AI_AWARENESS_KIND_TABLE[kind].capacity == 0)
    return ai_awareness_set_single(a, kind, obj->handle, object_type_of(obj), obj->position, value, flags,
                                   AI_AW_WRITE_AFTER);
  return ai_awareness_new_entry(a, obj->handle, kind, object_type_of(obj), obj->position, value, flags);
}

ai_awareness_entry* ai_awareness_add_enemy_at(ai_awareness* a, object_handle handle, const vector3& position,
                                              float value, uint32_t flags) {
  return ai_awareness_new_entry(a, handle, AI_AW_ENEMY_EXISTS, OBJECT_TYPE_HUMAN, position, value, flags);
}

// The copy counts as learned now: it gets a fresh time, not that of the source, and passes the
// same refusals as any new entry.
ai_awareness_entry* ai_awareness_copy_entry(ai_awareness* a, const ai_awareness_entry* e) {
  if (!e) return nullptr;
  return ai_awareness_new_entry(a, e->handle, e->kind, e->object_type, e->position, e->value, e->flags);
}

// ---- removing facts ----

void ai_awareness_remove_entry(ai_awareness* a, ai_awareness_entry* e) {
  // The value -1 marks an entry as already removed. Without this test a second removal would
  // unlink it from the pending ring and lower the count again. A live fact must therefore not be
  // given the value -1.
  if (!a || !e || !valid_kind(e->kind) || e->value == -1.0f) return;
  ai_kind_list& list = a->kind_list[e->kind];
  list_unlink(&list.head, e);
  --list.count;
  e->value = -1.0f;
  list_append(&a->pending, e);
}

bool ai_awareness_remove_handle(ai_awareness* a, int kind, object_handle handle) {
  ai_awareness_entry* e = ai_awareness_find_entry(a, handle, kind);
  if (!e) return false;
  ai_awareness_remove_entry(a, e);
  return true;
}

bool ai_awareness_forget_object(ai_awareness* a, object* obj, int kind) {
  return obj && ai_awareness_remove_handle(a, kind, obj->handle);
}

void ai_awareness_purge_kind(ai_awareness* a, int kind) {
  if (!a || !valid_kind(kind)) return;
  ai_kind_list& list = a->kind_list[kind];
  ai_awareness_entry* e = list.head;
  for (int i = list.count; i > 0 && e; --i) {
    ai_awareness_entry* next = e->next;
    // Entries without this flag bit stay, in their old order. The removed ones go straight to the
    // pool, so no pointer to them may be kept after the call.
    if (e->flags & 0x80) {
      list_unlink(&list.head, e);
      --list.count;
      e->value = -1.0f;
      ai_awareness_pool_put(e);
    }
    e = list.head ? next : nullptr;
  }
}

// Hands the whole ring to the pool in one splice and zeroes the count with it, as the two must
// agree.
void ai_awareness_clear_kind(ai_awareness* a, int kind) {
  if (!a || !valid_kind(kind)) return;
  ai_awareness_pool_put_list(&a->kind_list[kind].head);
  a->kind_list[kind].count = 0;
}

// ---- reading facts ----

ai_awareness_entry* ai_awareness_head(const ai_awareness* a, int kind) {
  return a && valid_kind(kind) ? a->kind_list[kind].head : nullptr;
}

int ai_awareness_count(const ai_awareness* a, int kind) { return a && valid_kind(kind) ? a->kind_list[kind].count : 0; }

ai_awareness_entry* ai_awareness_find_entry(const ai_awareness* a, object_handle handle, int kind) {
  for (ai_awareness_entry* e = ai_awareness_head(a, kind); e; e = ai_awareness_next_entry(a, e))
    if (e->handle == handle) return e;
  return nullptr;
}

ai_awareness_entry* ai_awareness_find_object(const ai_awareness* a, const object* obj, int kind) {
  return obj ? ai_awareness_find_entry(a, obj->handle, kind) : nullptr;
}

ai_awareness_entry* ai_awareness_next_entry(const ai_awareness* a, const ai_awareness_entry* e) {
  // A removed entry has no successor, since its links now belong to another ring. A loop that
  // removes the current entry ends there unless it fetched the next one first.
  if (!a || !e || !valid_kind(e->kind) || e->value == -1.0f) return nullptr;
  // The ring has no null link, so reaching the head again is the end of the list.
  return e->next == a->kind_list[e->kind].head ? nullptr : e->next;
}

bool ai_awareness_filter_passes(const ai_awareness_filter& f, uint32_t flags) {
  // Empty masks pass. With all_of 0x3, flags 0x5 fail because only bit 0x1 is present, while the
  // same mask as any_of lets them through.
  return (flags & f.all_of) == f.all_of && (f.any_of == 0 || (flags & f.any_of) != 0) && (flags & f.none_of) == 0;
}

ai_awareness_entry* ai_awareness_find_match(const ai_awareness* a, int kind, const ai_awareness_filter& filter,
                                            int object_type) {
  for (ai_awareness_entry* e = ai_awareness_head(a, kind); e; e = ai_awareness_next_entry(a, e))
    if (ai_awareness_filter_passes(filter, e->flags) && (object_type == -1 || e->object_type == object_type)) return e;
  return nullptr;
}

// The lists are ordered by value and not by time, so the whole kind is searched. Among equally old
// facts the first in the list stays.
ai_awareness_entry* ai_awareness_find_latest(const ai_awareness* a, int kind) {
  ai_awareness_entry* best = nullptr;
  for (ai_awareness_entry* e = ai_awareness_head(a, kind); e; e = ai_awareness_next_entry(a, e))
    if (!best || timestamp_time_since(e->time) < timestamp_time_since(best->time)) best = e;
  return best;
}

ai_awareness_entry* ai_awareness_find_recent_enemy(const ai_awareness* a) {
  // The first match is returned, which is the lowest value among the recent enemies and not the
  // newest of them.
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_ENEMY_EXISTS); e; e = ai_awareness_next_entry(a, e))
    if (!(e->flags & AI_AW_F_SKIP_RECENT) && timestamp_time_since(e->time) <= RECENT_ENEMY_MS) return e;
  return nullptr;
}

int ai_awareness_query_all(const ai_awareness* a, const ai_awareness_query* queries, int query_count,
                           ai_awareness_entry** out, int out_capacity, object_handle handle) {
  if (!a || !queries || !out || out_capacity <= 0) return 0;
  int written = 0;
  for (int q = 0; q < query_count; ++q) {
    const ai_awareness_query& query = queries[q];
    if (!valid_kind(query.kind)) continue;
    // A handle passed by the caller overrides the one in each query.
    const object_handle wanted = handle != OBJECT_HANDLE_NONE ? handle : query.handle;
    const ai_awareness_filter filter{query.all_of, query.any_of, query.none_of};
    for (ai_awareness_entry* e = ai_awareness_head(a, query.kind); e; e = ai_awareness_next_entry(a, e)) {
      if (wanted != OBJECT_HANDLE_NONE && e->handle != wanted) continue;
      // A negative maximum age accepts facts of any age.
      const bool young = query.max_age_ms < 0 || timestamp_time_since(e->time) <= query.max_age_ms;
      if (young && ai_awareness_filter_passes(filter, e->flags)) {
        out[written++] = e;
        if (written >= out_capacity) return written;
      }
      // Stops at the first entry with the wanted handle, even if it failed the age or flag test; a
      // duplicate further down the list is not considered.
      if (wanted != OBJECT_HANDLE_NONE) break;
    }
  }
  return written;
}

// The order of the queries is their priority: a match of the first query wins over a lower value
// found by a later one.
ai_awareness_entry* ai_awareness_query_first(const ai_awareness* a, const ai_awareness_query* queries, int query_count,
                                             object_handle handle) {
  ai_awareness_entry* found = nullptr;
  return ai_awareness_query_all(a, queries, query_count, &found, 1, handle) ? found : nullptr;
}

// ---- the player ----

bool ai_ignores_player(const ai_awareness* a) {
  const npc* n = a ? a->npc : nullptr;
  if (!n) return false;
  if (ai_ignore_player_switch || (n->ai_marks.flags & HUMAN_AI_IGNORES_PLAYER)) return true;
  const player* p = local_player_get();
  // The safehouse rule below concerns only teams whose attitude to the player's team is lower than
  // ATTITUDE_NONE; others go on noticing a player who is inside.
  if (!p || team_get_attitude(n->team, p->team) >= ATTITUDE_NONE) return false;
  return !(n->ai_marks.flags & HUMAN_AI_SEES_INTO_SAFEHOUSES) && player_in_safehouse();
}

// ---- track and friendly fire ----

void ai_track_record(ai_awareness* a, human* h, bool blend) {
  if (!a) return;
  const object_handle handle = h ? h->handle : OBJECT_HANDLE_NONE;
  // A new target restarts the track, so a velocity is not worked out from the positions of two
  // different people.
  if (handle != a->track_handle) {
    a->track_count = a->track_index = 0;
    a->track_handle = handle;
  }
  // A human in a vehicle adds no samples, but the samples already taken on foot are kept.
  if (!h || h->vehicle_handle != OBJECT_HANDLE_NONE) return;
  int32_t age = -1;
  if (a->track_count > 0) {
    age = timestamp_time_since(a->track[a->track_index].time);
    // Closer samples are skipped, which keeps the averaged velocity from resting on very short
    // steps. After more than 5000 ms the old track is dropped and this sample starts a new one.
    if (age < TRACK_MIN_AGE_MS) return;
    if (age > TRACK_MAX_AGE_MS) {
      a->track_count = a->track_index = 0;
      age = -1;
    }
  }
  ai_track_sample sample;
  sample.position = h->position;
  sample.time = aw_now();
  if (age > 0) {
    // The factor turns metres per elapsed milliseconds into metres per second: 1.5 m in 500 ms
    // gives 3 m/s. With blending and a current speed of 4 m/s in the same direction the sample
    // stores 3 * 0.6 + 4 * 0.4 = 3.4 m/s.
    const vector3 v = (h->position - a->track[a->track_index].position) * (1000.0f / static_cast<float>(age));
    sample.velocity = blend ? v * 0.6f + h->velocity * 0.4f : v;
  } else {
    sample.velocity = blend ? h->velocity : vector3{0.0f, 0.0f, 0.0f};
  }
  // The first sample stays in slot 0; later ones move on through the ring and overwrite the oldest
  // when it is full.
  if (a->track_count > 0) a->track_index = (a->track_index + 1) % AI_TRACK_SAMPLES;
  a->track[a->track_index] = sample;
  a->track_count = std::min(a->track_count + 1, AI_TRACK_SAMPLES);
}

// Sample 0 is the newest and higher numbers go back in time. Adding the ring size before the
// remainder keeps the slot from going negative when the newest sample is in slot 0.
const ai_track_sample* ai_track_sample_at(const ai_awareness* a, int k) {
  if (!a || k < 0 || k >= a->track_count) return nullptr;
  return &a->track[(a->track_index - k + AI_TRACK_SAMPLES) % AI_TRACK_SAMPLES];
}

void ai_awareness_ff_enable(ai_ff_record* record, npc* n) {
  if (!record) return;
  record->total = 0.0f;
  record->expire = timestamp{};
  record->enabled = ff_rule(n);
}

bool ai_awareness_ff_add(ai_awareness* a, human* victim, human* shooter, float amount) {
  if (!a || !a->ff_enabled) return false;
  const ai_tweaks& t = ai_tweaks_get();
  const float threshold = t.player_friendly_fire_threshold;
  // An amount of 0 or less counts as the full threshold and reaches it in one call. Other hits are
  // capped at a third: with a threshold of 30, a hit of 50 adds 10, so at least three hits are
  // needed from zero.
  amount = amount <= 0.0f ? threshold : std::min(amount, threshold / 3.0f);
  if (character_world_state_services_get().alert_level_get() != 0) return false;
  if (script_services_get().mission_running()) {
    // During a mission a hit counts only when the victim is of this team and the shooter is not; a
    // null shooter passes as an outsider, a null victim does not count.
    const bool victim_vururedo = victim && victim->team == TEAM_VURUREDO;
    const bool shooter_vururedo = shooter && shooter->team == TEAM_VURUREDO;
    if (!victim_vururedo || shooter_vururedo) return false;
  }
  a->ff_total += amount;
  // Each counted hit restarts the wait, so hits add up as long as the gaps between them stay
  // shorter than the expiry time.
  timestamp_set(a->ff_expire, t.player_friendly_fire_expire_time * 1000);
  return a->ff_total >= threshold;
}

bool ai_awareness_ff_reached(const ai_awareness* a) {
  return a && a->ff_enabled && timestamp_valid(a->ff_expire) &&
         a->ff_total >= ai_tweaks_get().player_friendly_fire_threshold;
}

// ---- expiry ----

bool ai_awareness_is_expired(ai_awareness* a, const ai_awareness_entry* e) {
  if (!a || !e || !valid_kind(e->kind)) return true;
  switch (e->kind) {
    case AI_AW_ENEMY_EXISTS: {
      human* h = living_human(e->handle);
      if (!h) return true;
      // For an alerted character, or an enemy whose hit timer still runs, the table lifetime
      // applies, and for this kind it is negative, so the fact stays. Otherwise the time allowed
      // depends on the stored value.
      if (ai_npc_alerted(a) || !h->hit_timer_expired()) return lifetime_expired(e);
      return ai_awareness_corpse_time_left(e) == 0;
    }
    case AI_AW_ENEMY_LOCATION:
    case AI_AW_LAST_CONTACT: return !living_human(e->handle) || lifetime_expired(e);
    case AI_AW_UNFRIENDLY:
      if (!living_human(e->handle)) return true;
      // The person being confronted is remembered for 20 s instead of the table's 8 s, so that the
      // goal does not lose its subject halfway.
      if (is_confront_goal(a->owner) && e->handle == a->look.target_handle)
        return timestamp_time_since(e->time) > CONFRONT_UNFRIENDLY_MS;
      return lifetime_expired(e);
    case AI_AW_HAZARD:
      // A hazard tied to an object ends with that object; type -1 marks one without an object,
      // which only ages.
      if (e->object_type != -1 && !object_from_handle(e->handle)) return true;
      return lifetime_expired(e);
    default: return lifetime_expired(e);
  }
}

// Turns the stored value into a time to remember, by straight lines between the points (value,
// minutes). A value of 4 lies halfway between 3 and 5, giving 3.5 minutes or 210000 ms; after 60
// s, 150000 ms are left. Values below 1 get 5 minutes, and values above 20 get none, so such a
// fact is due to go at once.
int32_t ai_awareness_corpse_time_left(const ai_awareness_entry* e) {
  if (!e) return 0;
  static const float points[][2] = {{1, 5}, {3, 4}, {5, 3}, {10, 2}, {15, 1}, {20, 0.5f}};
  const float v = e->value;
  float minutes = 0.0f;
  if (v < points[0][0]) {
    minutes = points[0][1];
  } else if (v <= points[5][0]) {
    for (int i = 0; i < 5; ++i) {
      if (v <= points[i + 1][0]) {
        const float f = std::clamp((v - points[i][0]) / (points[i + 1][0] - points[i][0]), 0.0f, 1.0f);
        minutes = points[i][1] + f * (points[i + 1][1] - points[i][1]);
        break;
      }
    }
  }
  const int32_t left = static_cast<int32_t>(minutes * 60000.0f) - timestamp_time_since(e->time);
  return std::max(left, 0);
}

// ---- ambient army events ----

bool ai_ambient_event_has_npc(const npc* n) { return event_member(n); }

// Both memberships are required; being a civ member alone is not enough.
bool ai_ambient_event_is_second_squad(const npc* n) { return amb_viz_member(n) && amb_viz_civ_member(n); }

bool ai_ambient_event_flag(const npc* n) { return amb_viz_member_arrived(n); }

vector3 ai_ambient_event_point(const npc* n) { return amb_viz_member_anchor(n); }
