/*
 * Decides which objects count as the local player's doing and carries damage, kill, destruction
 * and explosion notices to the activities that listen. Marks go into two handle sets that swap
 * roles on a timer, and a small table remembers who last damaged each vehicle; one lock covers
 * both. Notices reach the listeners at once on the main thread, while those from other threads
 * wait in a queue under a second lock until activity_notices_deliver runs. The relevance queries,
 * the notices and the object values do nothing or answer false or zero during a multiplayer match.
 */
#include "activities/activity_relevance.h"

#include "activities/activity_manager.h"
#include "app/match_state.h"
#include "app/tweak.h"
#include "base/hash.h"
#include "base/sync.h"
#include "base/thread.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/teams.h"
#include "destruction/building_damage.h"
#include "destruction/zvk_mover.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "weapons/item.h"
#include "weapons/turret_state.h"
#include "world/gameplay_properties.h"
#include "world/object.h"
#include "world/object_hierarchy.h"

namespace {

// ---- the sets ----

struct relevance_state {
  // Both sets need their free lists chained before the first insert, so they are cleared here as
  // well as in activity_relevant_reset.
  relevance_state() {
    handle_hash_set_clear(&sets[0]);
    handle_hash_set_clear(&sets[1]);
  }
  // Inserts go to the current set only, while lookups read both. The other set holds the marks of
  // the previous period.
  handle_hash_set sets[2];
  int current = 0;
  timestamp cleanup;
  int peak = 0;
};
relevance_state g_relevance;

// The last damager of each recently damaged vehicle; the oldest record gives way when all are used.
constexpr int VEHICLE_DAMAGERS = 64;
struct vehicle_damager {
  object_handle vehicle = OBJECT_HANDLE_NONE;
  object_handle attacker = OBJECT_HANDLE_NONE;
  timestamp when;
};
vehicle_damager g_damagers[VEHICLE_DAMAGERS];

// Guards the sets, the peak and g_damagers together.
critical_section* relevance_lock() { return critical_section_of<struct activity_relevance_lock>(); }

// The object's owner, for an item that names one; else none.
object_handle owner_of(const object* obj) {
  if (obj->type != OBJECT_TYPE_ITEM || obj->subtype != 0) return OBJECT_HANDLE_NONE;
  return static_cast<const item*>(obj)->owner;
}

// Lookups use the owner's handle for an owned item, to match activity_mark_relevant, which stores
// the owner in the item's place.
object_handle relevance_key(const object* obj) {
  const object_handle owner = owner_of(obj);
  return owner != OBJECT_HANDLE_NONE ? owner : obj->handle;
}

bool marked(object_handle key) {
  critical_section_guard guard(relevance_lock());
  return handle_hash_set_contains(&g_relevance.sets[0], key) || handle_hash_set_contains(&g_relevance.sets[1], key);
}

// A vehicle has at most one record, so the first match settles the answer. If someone else damages
// the vehicle after the player, that record names the new attacker and this returns false.
bool player_damaged_vehicle_lately(object_handle vehicle) {
  const object_handle player = local_player_handle();
  critical_section_guard guard(relevance_lock());
  for (const vehicle_damager& d : g_damagers)
    if (d.vehicle == vehicle)
      return d.attacker == player && player != OBJECT_HANDLE_NONE && timestamp_valid(d.when) &&
             timestamp_time_since(d.when) < ACTIVITY_VEHICLE_DAMAGE_MS;
  return false;
}

bool relevant_by_type(object* obj) {
  const object_handle player = local_player_handle();
  // Without this test an item with no owner would match a missing player, both being
  // OBJECT_HANDLE_NONE.
  if (player == OBJECT_HANDLE_NONE) return false;
  switch (obj->type) {
    case OBJECT_TYPE_HUMAN: return obj->handle == player;
    case OBJECT_TYPE_ITEM: return static_cast<const item*>(obj)->owner == player;
    case OBJECT_TYPE_VEHICLE:
      return vehicle_contains_local_player(vehicle_from_object(obj)) || player_damaged_vehicle_lately(obj->handle);
    case OBJECT_TYPE_TURRET: {
      const turret* t = turret_from_object(obj);
      return t && t->operator_handle == player;
    }
    default: return false;
  }
}

// ---- the listeners and the queue ----

constexpr int LISTENERS[] = {ACTIVITY_VEHICLE_RAIL, ACTIVITY_MAYHEM, ACTIVITY_KILLING_SPREE, ACTIVITY_AREA_DEFENSE};

enum notice_kind : uint8_t { NOTICE_DAMAGE, NOTICE_KILL, NOTICE_STRUCTURE_DAMAGE, NOTICE_DESTROYED, NOTICE_EXPLOSION };
// Carries handles, not pointers, because an object may be gone by the time a queued notice is
// delivered.
struct notice {
  notice_kind kind = NOTICE_DAMAGE;
  object_handle a = OBJECT_HANDLE_NONE;
  object_handle b = OBJECT_HANDLE_NONE;
  float amount = 0.0f;
  int32_t extra = 0;
};
constexpr int NOTICE_QUEUE = 256;
notice g_queue[NOTICE_QUEUE];
int g_queued = 0;
activity_notice_counts g_counts;
critical_section* queue_lock() { return critical_section_of<struct activity_notice_queue_lock>(); }

object_handle handle_of(const object* obj) { return obj ? obj->handle : OBJECT_HANDLE_NONE; }

void dispatch(const notice& n, object* a, object* b) {
  for (int type : LISTENERS) {
    activity_base* activity = activity_get(type);
    if (!activity || !activity->unblocked()) continue;
    switch (n.kind) {
      case NOTICE_DAMAGE: activity->on_damage(a, b, n.amount, n.extra); break;
      case NOTICE_KILL: activity->on_kill(a, b); break;
      case NOTICE_STRUCTURE_DAMAGE: activity->on_structure_damage(a, n.amount); break;
      case NOTICE_DESTROYED: activity->on_structure_destroyed(a); break;
      // The explosion's details are not kept in a notice, so listeners get null for them whether
      // or not the notice was queued.
      case NOTICE_EXPLOSION: activity->on_explosion(nullptr, b); break;
    }
  }
}

// On the main thread the listeners hear it now; from any other thread it waits in the queue for
// the main thread's next activity frame (the objects then found again by their handles).
void raise(const notice& n, object* a, object* b) {
  if (thread_is_main()) {
    dispatch(n, a, b);
    return;
  }
  critical_section_guard guard(queue_lock());
  // When the queue is full the new notice is dropped and counted; those already waiting keep their
  // places and order.
  if (g_queued >= NOTICE_QUEUE) {
    ++g_counts.dropped;
    return;
  }
  g_queue[g_queued++] = n;
  ++g_counts.queued;
}

// ---- the values ----

float g_building_cost_per_volume = 0.0001f;
float g_vehicle_cost = 0.1f;
float g_human_cost = 0.0f;
float g_turret_cost = 0.1f;

constexpr float IMPORTANT_FACTOR = 4.0f;
constexpr float CLASS_FACTORS[] = {1.0f, 1.1f, 1.5f, 2.0f};  // by importance class 0..3

float box_volume(object* obj) {
  vector3 min, max;
  obj->get_local_bbox(&min, &max);
  const float volume = (max.x - min.x) * (max.y - min.y) * (max.z - min.z);
  return volume < 0.0f ? -volume : volume;
}

// The record's own value stands whatever the building's size.
float building_value(zvk_mover* m) {
  // A value of -1 in the properties means none was given, and the value is then worked out from
  // the size.
  if (m->mover_props && m->mover_props->value != -1.0f) return m->mover_props->value;
  // A 10 x 10 x 20 box has a volume of 2000 and at the default cost is worth 0.2. If large or
  // heavy it is worth 0.4; as an objective 0.4 * 4 = 1.6, otherwise with importance 2 it is 0.4 *
  // 1.5 = 0.6.
  float v = box_volume(m) * g_building_cost_per_volume;
  if (m->shape && (building_is_large(m) || building_is_heavy(m))) v *= 2.0f;
  // An objective takes this factor alone; its importance class is not applied on top.
  if (m->objective_index >= 0) return v * IMPORTANT_FACTOR;
  const int importance = building_importance(m);
  return importance >= 1 && importance <= 3 ? v * CLASS_FACTORS[importance] : v;
}

}  // namespace

// ---- the sets ----

void handle_hash_set_clear(handle_hash_set* set) {
  for (int i = 0; i < HANDLE_SET_SIZE; ++i) {
    set->heads[i] = HANDLE_SET_END;
    set->handles[i] = OBJECT_HANDLE_NONE;
    // The next array serves two purposes: it links the free slots here, and the handles of one
    // bucket once a slot is used.
    set->next[i] = i + 1 < HANDLE_SET_SIZE ? static_cast<uint16_t>(i + 1) : HANDLE_SET_END;
  }
  set->free_head = 0;
  set->count = 0;
}

bool handle_hash_set_contains(const handle_hash_set* set, object_handle handle) {
  for (uint16_t i = set->heads[uint_hash(handle, HANDLE_SET_SIZE)]; i != HANDLE_SET_END; i = set->next[i])
    if (set->handles[i] == handle) return true;
  return false;
}

// Returns the slot used, or HANDLE_SET_END both when the set is full and when the handle is
// already in it.
uint16_t handle_hash_set_insert(handle_hash_set* set, object_handle handle) {
  if (set->free_head == HANDLE_SET_END || handle_hash_set_contains(set, handle)) return HANDLE_SET_END;
  const uint32_t bucket = uint_hash(handle, HANDLE_SET_SIZE);
  const uint16_t slot = set->free_head;
  // The free list must move on before next[slot] is overwritten with the bucket's chain, or the
  // remaining free slots would be lost.
  set->free_head = set->next[slot];
  set->handles[slot] = handle;
  set->next[slot] = set->heads[bucket];
  set->heads[bucket] = slot;
  ++set->count;
  return slot;
}

bool activity_relevant_object(object* obj) {
  if (multi_match_active() || !obj) return false;
  return marked(relevance_key(obj)) || relevant_by_type(obj);
}

void activity_mark_relevant(object* obj) {
  if (!obj || obj->type == OBJECT_TYPE_ZONE) return;
  // A living human is never marked when passed in directly; only a dead one is.
  if (obj->type == OBJECT_TYPE_HUMAN) {
    human* h = human_from_handle(obj->handle);
    if (!h || !h->is_dead()) return;
  }
  if (object* owner = object_from_handle(owner_of(obj))) obj = owner;
  critical_section_guard guard(relevance_lock());
  handle_hash_set* current = &g_relevance.sets[g_relevance.current];
  // A repeated mark returns HANDLE_SET_END and leaves the count alone. The peak is the largest
  // fill of one set, not of both together.
  if (handle_hash_set_insert(current, obj->handle) != HANDLE_SET_END && current->count > g_relevance.peak)
    g_relevance.peak = current->count;
}

// Relevance spreads by contact: if the player's car damages a crate, the crate is marked and can
// pass the mark on to what it damages next.
void activity_mark_pair_if_relevant(object* a, object* b) {
  if (activity_relevant_object(a) || activity_relevant_object(b)) {
    activity_mark_relevant(a);
    activity_mark_relevant(b);
  }
}

void activity_relevant_cleanup() {
  critical_section_guard guard(relevance_lock());
  if (!timestamp_elapsed(g_relevance.cleanup)) return;
  // The older set is emptied and becomes current. A mark made in set 0 survives the swap to set 1
  // and goes when set 0 is cleared at the following swap, so it lasts between one and two periods.
  g_relevance.current ^= 1;
  handle_hash_set_clear(&g_relevance.sets[g_relevance.current]);
  timestamp_set(g_relevance.cleanup, ACTIVITY_RELEVANT_SWAP_MS);
}

// The peak is kept across a reset; activity_relevant_peak_clear resets it.
void activity_relevant_reset() {
  critical_section_guard guard(relevance_lock());
  handle_hash_set_clear(&g_relevance.sets[0]);
  handle_hash_set_clear(&g_relevance.sets[1]);
  g_relevance.current = 0;
  timestamp_set(g_relevance.cleanup, ACTIVITY_RELEVANT_SWAP_MS);
  for (vehicle_damager& d : g_damagers) d = vehicle_damager{};
}

int activity_relevant_peak() {
  critical_section_guard guard(relevance_lock());
  return g_relevance.peak;
}

void activity_relevant_peak_clear() {
  critical_section_guard guard(relevance_lock());
  g_relevance.peak = 0;
}

void activity_vehicle_damaged(object_handle vehicle, object_handle attacker) {
  if (vehicle == OBJECT_HANDLE_NONE) return;
  critical_section_guard guard(relevance_lock());
  vehicle_damager* slot = &g_damagers[0];
  for (vehicle_damager& d : g_damagers) {
    if (d.vehicle == vehicle) {
      slot = &d;
      break;
    }
    // A free slot beats a used one, and among used ones the oldest wins. The test on slot->vehicle
    // stops a used record from replacing a free slot already found. The scan goes on after a free
    // slot because the vehicle's own record may come later.
    if (d.vehicle == OBJECT_HANDLE_NONE ||
        (slot->vehicle != OBJECT_HANDLE_NONE && timestamp_time_since(d.when) > timestamp_time_since(slot->when)))
      slot = &d;
  }
  slot->vehicle = vehicle;
  slot->attacker = attacker;
  timestamp_set(slot->when, 0);
}

// ---- the notices ----

void activity_notify_damage(object* obj, object* other, float amount, int extra) {
  if (multi_match_active()) return;
  // Marking comes before the notice is raised, so a listener that asks about relevance already
  // sees the pair marked.
  if (amount >= ACTIVITY_MARK_DAMAGE) activity_mark_pair_if_relevant(obj, other);
  raise(notice{NOTICE_DAMAGE, handle_of(obj), handle_of(other), amount, extra}, obj, other);
}

void activity_notify_kill(object* victim, object* killer) {
  if (multi_match_active()) return;
  raise(notice{NOTICE_KILL, handle_of(victim), handle_of(killer), 0.0f, 0}, victim, killer);
}

void activity_notify_structure_damage(object* building, float amount) {
  if (multi_match_active()) return;
  raise(notice{NOTICE_STRUCTURE_DAMAGE, handle_of(building), OBJECT_HANDLE_NONE, amount, 0}, building, nullptr);
}

void activity_notify_structure_destroyed(object* piece) {
  if (multi_match_active()) return;
  raise(notice{NOTICE_DESTROYED, handle_of(piece), OBJECT_HANDLE_NONE, 0.0f, 0}, piece, nullptr);
}

void activity_notify_explosion(const explosion_info*, object* source) {
  if (multi_match_active()) return;
  raise(notice{NOTICE_EXPLOSION, OBJECT_HANDLE_NONE, handle_of(source), 0.0f, 0}, nullptr, source);
}

// Goes straight to the running activity, whatever its type, on the calling thread and without the
// queue. The amount is zero; the kind travels in the extra argument.
void activity_notify_hit(object* mover, object* attacker, int kind) {
  if (multi_match_active() || !mover) return;
  const int type = activity_running_type();
  activity_base* running = type > 0 ? activity_get(type) : nullptr;
  if (running && running->unblocked()) running->on_damage(mover, attacker, 0.0f, kind);
}

int activity_notices_deliver() {
  notice taken[NOTICE_QUEUE];
  int count = 0;
  {
    // The notices are copied out and the lock released before any listener runs, so other threads
    // can queue more meanwhile. Those wait for the next call.
    critical_section_guard guard(queue_lock());
    count = g_queued;
    for (int i = 0; i < count; ++i) taken[i] = g_queue[i];
    g_queued = 0;
  }
  // A handle whose object is gone yields null, so listeners must accept null for either object.
  for (int i = 0; i < count; ++i) dispatch(taken[i], object_from_handle(taken[i].a), object_from_handle(taken[i].b));
  return count;
}

activity_notice_counts& activity_notice_counts_get() { return g_counts; }

// ---- the values ----

float activity_object_value(object* obj) {
  if (multi_match_active() || !obj) return 0.0f;
  switch (obj->type) {
    case OBJECT_TYPE_HUMAN: return g_human_cost;
    case OBJECT_TYPE_MOVER:
      if (obj->subtype == OBJECT_SUBTYPE_BUILDING_MOVER) return building_value(static_cast<zvk_mover*>(obj));
      if (obj->subtype == 0) return box_volume(obj) * g_building_cost_per_volume;
      return 0.0f;
    case OBJECT_TYPE_VEHICLE: {
      const vehicle* v = vehicle_from_object(obj);
      // A vehicle with an info record uses that record's value, even zero; the tweakable cost is
      // only the fallback.
      return v && v->info ? v->info->value : g_vehicle_cost;
    }
    case OBJECT_TYPE_TURRET: return g_turret_cost;
    default: return 0.0f;
  }
}

// The tweaks point at the variables themselves, which are read on each valuation, so a changed
// value counts from the next call.
bool activity_value_tweaks_register() {
  static const tweak_variable variables[] = {
      tweak_of("Building_cost_per_volume", &g_building_cost_per_volume),
      tweak_of("Vehicle_cost", &g_vehicle_cost),
      tweak_of("Human_cost", &g_human_cost),
      tweak_of("Turret_cost", &g_turret_cost),
  };
  tweaks_register(variables);
  return true;
}

bool teams_are_hostile(int team_a, int team_b) {
  // Team numbers outside 0..TEAM_COUNT-1 are never hostile and do not reach the attitude lookup.
  if (team_a < 0 || team_a >= TEAM_COUNT || team_b < 0 || team_b >= TEAM_COUNT) return false;
  return team_get_attitude(team_a, team_b) == ATTITUDE_HOSTILE;
}
