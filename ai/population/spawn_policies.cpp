/*
 * Decides which character and vehicle types stay loaded, by placing and dropping numbered user
 * holds on the records of two spawn type sets. The per-frame update polls the sets, follows the
 * player's vehicle, evicts idle types and preloads types for waiting spawn nodes, each on its own
 * timer except the vehicle step. A mission lock replaces those choices with picks from its
 * resource and suspends everything but polling until the unlock. Timers and the turn flags live in
 * one shared state that the world reset restarts, while running totals go to the shared counts.
 */
#include "ai/population/spawn_policies.h"

#include <algorithm>

#include "ai/campaign/squad_progression.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_reservations.h"
#include "ai/population/spawn_resources.h"
#include "ai/population/spawn_types.h"
#include "base/profile_zone.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/character_table.h"
#include "vehicles/tables/vehicle_info_record.h"

namespace {

constexpr int LIST_MAX = SPAWN_TYPE_PICK_MAX;
// The sum covers the loaded list of either set, so one buffer size serves both.
constexpr int LOADED_COPY_MAX = SPAWN_TYPE_HUMAN_LOADED + SPAWN_TYPE_VEHICLE_LOADED;

// Each flag names the set whose turn is next and flips after its step has run. With periods of 250
// to 500 ms, a given set is therefore served about every 500 to 1000 ms.
struct policy_state {
  timestamp poll_timer;
  bool poll_vehicles = false;
  timestamp idle_timer;
  bool idle_vehicles = false;
  timestamp nodes_timer;
};
policy_state g_state;
spawn_policy_counts g_counts;

// The timers' periods come from a generator of their own (reseeded at world load), so the upkeep
// of every frame does not move the draws the rest of the game makes from the program's generator.
mt_random_generator g_timer_random;
void set_timer(timestamp& t, int32_t min_ms, int32_t max_ms) {
  timestamp_set(t, mt_random_int_range(g_timer_random, min_ms, max_ms));
}

spawn_type_set* humans() { return spawn_type_set_human(); }
spawn_type_set* vehicles() { return spawn_type_set_vehicle(); }
spawn_policy_services& svc() { return spawn_policy_services_get(); }

spawn_type_record* record_at(spawn_type_set* set, int32_t index) { return &set->records.items[index]; }
int free_places(const spawn_type_set* set) { return set->loaded.capacity - set->loaded.count; }
// The loaded list stores indices into the records, so each index is resolved and compared by
// address.
bool listed(const spawn_type_set* set, const spawn_type_record* r) {
  for (int i = 0; i < set->loaded.count; ++i)
    if (&set->records.items[set->loaded.items[i]] == r) return true;
  return false;
}
// Users are bits of one word: user 8 holds the record when bit 8 (0x100) is set. A null record is
// held by nobody.
bool holds(const spawn_type_record* r, int user) { return r && (r->users >> user & 1u); }

// A copy of the loaded list, so that evictions may change the set while it is walked.
int loaded_copy(spawn_type_set* set, spawn_type_record** out) {
  // The copy holds record pointers, not positions in the list, so removing a loaded entry does not
  // shift what the caller is walking.
  int n = 0;
  for (int i = 0; i < set->loaded.count && n < LOADED_COPY_MAX; ++i) out[n++] = record_at(set, set->loaded.items[i]);
  return n;
}

// Room for a record that is neither held nor pending: one farthest record goes when the list is
// full; false when none could.
bool make_room(spawn_type_set* set, const spawn_type_record* r) {
  // A record already present has its place, so nothing is evicted for it even when the list is
  // full.
  if (spawn_type_record_present(r) || free_places(set) > 0) return true;
  return spawn_type_evict_farthest(set, 1) > 0;
}

// ---- releasing the node users ----

void remove_objects_of(const spawn_type_record* r, int kind, bool forced) {
  spawn_type_services& types = spawn_type_services_get();
  spawn_type_object objects[SPAWN_TYPE_PICK_MAX];
  // Objects are looked up through the type's container; a record without one has nothing to
  // remove.
  const int n = r->container ? types.objects(kind, r->container, objects, SPAWN_TYPE_PICK_MAX) : 0;
  const object_handle player = types.player();
  const object_handle player_vehicle = types.player_vehicle();
  for (int i = 0; i < n; ++i) {
    const object_handle h = objects[i].handle;
    // This test comes before the forced ones, so even a forced release spares the player and his
    // vehicle.
    if (h == OBJECT_HANDLE_NONE || h == player || h == player_vehicle) continue;
    // A node's squad keeps its members: the node spawns as soon as its preload comes (within
    // 100 m), and the release at the next poll would take those standing 90 m or farther away.
    if (!forced && svc().object_in_node_squad(h)) {
      ++g_counts.kept_in_squads;
      continue;
    }
    // The mark is set before the view test, so an object left standing for now is still known as
    // removable later.
    svc().mark_for_removal(h);
    // Distances are compared squared, and exactly 90 m (8100) already counts as far. An object in
    // sight at 50 m (2500) survives an unforced release; at 95 m (9025) being seen no longer saves
    // it.
    const bool far = objects[i].distance_sq >= SPAWN_POLICY_RELEASE_NEAR_SQ;
    if (!forced && !far && (svc().object_kept(h) || svc().object_seen(h))) {
      ++g_counts.kept_in_view;
      continue;
    }
    types.destroy(h);
  }
}

void release_user(spawn_type_set* set, spawn_type_record* r, int user, bool forced) {
  if (!r) return;
  // The hold must go first, so that the test below sees the remaining users. If another user still
  // holds the type, its objects stay in the world.
  spawn_type_release_user(set, r, user);
  if (!spawn_type_record_held(r))
    remove_objects_of(r, set->kind == SPAWN_TYPE_KIND_VEHICLE ? SPAWN_TYPE_KIND_VEHICLE : SPAWN_TYPE_KIND_HUMAN,
                      forced);
}

// ---- nodes ----

float distance_sq(const vector3& a, const vector3& b) {
  const vector3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

int waiting_nodes(spawn_policy_node* nodes) { return svc().waiting_nodes(nodes, SPAWN_POLICY_NODES_MAX); }

const spawn_policy_node* nearest(const spawn_policy_node* nodes, int n, bool vehicles_wanted, const vector3& player) {
  const spawn_policy_node* best = nullptr;
  // Starting from the squared range makes it a strict limit: a node at exactly 100 m is not taken.
  // Of nodes at 60 m (3600) and 80 m (6400) the first wins, and at equal distance the earlier one
  // in the list does.
  float best_sq = SPAWN_POLICY_NODE_RANGE_SQ;
  for (int i = 0; i < n; ++i) {
    const spawn_policy_node& node = nodes[i];
    if (vehicles_wanted ? !node.waits_vehicles : !node.waits_humans) continue;
    if (vehicles_wanted && node.kind == SPAWN_NODE_KIND_NPC) continue;
    const float d = distance_sq(node.position, player);
    if (d < best_sq) best = &node, best_sq = d;
  }
  return best;
}

// A waiting squad node whose vehicles fly is preloaded at any distance.
const spawn_policy_node* first_flyer_node(const spawn_policy_node* nodes, int n) {
  for (int i = 0; i < n; ++i) {
    const spawn_policy_node& node = nodes[i];
    const spawn_group_vehicle* g = node.vehicle_group;
    // The group's first member alone decides whether it counts as flying, and the count is tested
    // first so that an empty group is never indexed.
    if (node.kind == SPAWN_NODE_KIND_SQUAD && node.waits_vehicles && g && g->members.count > 0 &&
        g->members.items[0]->vehicleclass == VEHICLE_CLASS_FLYER)
      return &node;
  }
  return nullptr;
}

// Lets a type that is already preloaded serve a new nearest node, which avoids a needless switch
// when the player moves between nodes sharing a type.
bool node_has_human(const spawn_policy_node& node, const spawn_type_record* r) {
  if (node.kind == SPAWN_NODE_KIND_SQUAD) return spawn_type_record_human(node.squad_type) == r;
  const spawn_group_human* g = node.human_group;
  for (int i = 0; g && i < g->members.count; ++i)
    if (spawn_type_record_human(g->members.items[i]) == r) return true;
  return false;
}

const character_info* node_human(const spawn_policy_node& node) {
  if (node.kind == SPAWN_NODE_KIND_SQUAD) return node.squad_type;
  const spawn_group_human* g = node.human_group;
  if (!g || g->members.count == 0) return nullptr;
  // Both bounds are included, so three members draw from 0 to 2. A single member makes no draw and
  // leaves the game's generator where it was.
  return g->members.items[g->members.count == 1 ? 0 : random_int_range(0, g->members.count - 1)];
}

void preload_human_node(const spawn_policy_node* nodes, int n, const vector3& player) {
  spawn_type_set* set = humans();
  // The record holding the node user is the memory of the last preload; no separate variable
  // tracks it.
  spawn_type_record* current = spawn_type_first_with_user(set, SPAWN_USER_HUMAN_NODE);
  const spawn_policy_node* node = nearest(nodes, n, false, player);
  if (!node) {
    // With no node in range the type goes unforced, so its characters in the player's view nearby
    // are left alone.
    if (current) release_user(set, current, SPAWN_USER_HUMAN_NODE, false);
    return;
  }
  if (current && node_has_human(*node, current)) return;
  // The replacement is picked before anything is released, so a node without a usable type leaves
  // the current hold untouched.
  spawn_type_record* r = spawn_type_record_human(node_human(*node));
  if (!r) return;
  if (current) {
    // Switching types forces the release: if nobody else holds the old type, its characters go
    // even when they are in view.
    release_user(set, current, SPAWN_USER_HUMAN_NODE, true);
  } else if (!make_room(set, r)) {
    return;
  }
  if (spawn_type_acquire(set, r, SPAWN_USER_HUMAN_NODE)) ++g_counts.node_preloads;
  svc().rearm(true, false);
}

void preload_vehicle_node(const spawn_policy_node* nodes, int n, const vector3& player) {
  spawn_type_set* set = vehicles();
  spawn_type_record* current = spawn_type_first_with_user(set, SPAWN_USER_VEHICLE_NODE);
  const spawn_policy_node* node = nearest(nodes, n, true, player);
  // Flyer nodes are a fallback, asked for when no vehicle node lies within range; a near node
  // takes precedence over them.
  if (!node) node = first_flyer_node(nodes, n);
  const spawn_group_vehicle* g = node ? node->vehicle_group : nullptr;
  if (!g || g->members.count == 0) {
    if (current) release_user(set, current, SPAWN_USER_VEHICLE_NODE, false);
    return;
  }
  if (current) {
    // Any member of the group will do, so a current type that belongs to it is kept and no draw is
    // made.
    for (int i = 0; i < g->members.count; ++i)
      if (spawn_type_record_vehicle(g->members.items[i]) == current) return;
    const vehicle_info* fits[LIST_MAX];
    int k = 0;
    // Members without a record or in conflict with a vehicle family are left out before the draw.
    // If none remains, the current type keeps its hold, yet the waiting nodes are still told to
    // try again.
    for (int i = 0; i < g->members.count && k < LIST_MAX; ++i)
      if (spawn_type_record_vehicle(g->members.items[i]) && !spawn_type_vehicle_family_conflict(g->members.items[i]))
        fits[k++] = g->members.items[i];
    if (k > 0) {
      spawn_type_record* picked = spawn_type_record_vehicle(fits[k == 1 ? 0 : random_int_range(0, k - 1)]);
      release_user(set, current, SPAWN_USER_VEHICLE_NODE, true);
      if (spawn_type_acquire(set, picked, SPAWN_USER_VEHICLE_NODE)) ++g_counts.node_preloads;
    }
    svc().rearm(false, true);
    return;
  }
  // Without a current type there is nothing to swap out, so the choice is left to the type module
  // and a place must be found first.
  spawn_type_record* r = spawn_type_record_vehicle(spawn_type_vehicle_to_preload(g->members.items, g->members.count));
  if (!r || !make_room(set, r)) return;
  if (spawn_type_acquire(set, r, SPAWN_USER_VEHICLE_NODE)) ++g_counts.node_preloads;
  svc().rearm(false, true);
}

// ---- the per-frame steps ----

void keep_player_vehicle() {
  if (svc().player_vehicle_frozen()) return;
  const vehicle_info* type = svc().player_vehicle_type();
  spawn_type_record* r = type ? spawn_type_record_vehicle(type) : nullptr;
  // On foot there is no type and the step ends here, so the type of the last vehicle keeps its
  // hold until the player enters one of another type.
  if (!r) return;
  spawn_type_record* holder = spawn_type_first_with_user(vehicles(), SPAWN_USER_PLAYER_VEHICLE);
  // This drops the hold directly instead of through release_user, because changing vehicles must
  // not remove the others of the old type from the world.
  if (holder && holder != r) spawn_type_release_user(vehicles(), holder, SPAWN_USER_PLAYER_VEHICLE);
  spawn_type_acquire(vehicles(), r, SPAWN_USER_PLAYER_VEHICLE);
}

template <typename T>
bool keep_listed(const spawn_type_record* r, const T* const* keep, int n, spawn_type_record* (*record_of)(const T*)) {
  for (int i = 0; i < n; ++i)
    if (record_of(keep[i]) == r) return true;
  return false;
}

// A loaded type goes when it has no holder, no objects in the world and no place on the keep list.
// For vehicles that list is the ambient one; for characters it is the default group of the
// player's team, or the ambient list when the team is 0.
void evict_idle(spawn_type_set* set) {
  const character_info* human_keep[LIST_MAX];
  const vehicle_info* vehicle_keep[LIST_MAX];
  int n = 0;
  const bool vehicle_set = set->kind == SPAWN_TYPE_KIND_VEHICLE;
  if (vehicle_set) {
    n = svc().ambient_vehicles(vehicle_keep, LIST_MAX);
  } else if (const int team = svc().player_team(); team != 0) {
    const spawn_group_human* g = spawn_group_human_default(team);
    for (int i = 0; g && i < g->members.count && n < LIST_MAX; ++i) human_keep[n++] = g->members.items[i];
  } else {
    n = svc().ambient_humans(human_keep, LIST_MAX);
  }
  spawn_type_record* loaded[LOADED_COPY_MAX];
  const int count = loaded_copy(set, loaded);
  for (int i = 0; i < count; ++i) {
    spawn_type_record* r = loaded[i];
    // These two tests protect types in use whatever the keep list says, even when that list comes
    // back empty.
    if (spawn_type_record_held(r) || spawn_type_object_count(r) > 0) continue;
    const bool kept = vehicle_set ? keep_listed(r, vehicle_keep, n, spawn_type_record_vehicle)
                                  : keep_listed(r, human_keep, n, spawn_type_record_human);
    if (!kept && spawn_type_evict(set, r)) ++g_counts.idle_evictions;
  }
}

// ---- the mission lock ----

struct lock_entry {
  const void* const* members;  // character or vehicle types
  int member_count;
  // The number of types still to be picked from the members; lock_set counts it down as picks are
  // made.
  int32_t count;
};

// Members travel untyped so that both sets can share the lock code. The set's kind decides the
// cast back, so entries built for one set must not be passed with the other.
spawn_type_record* member_record(const spawn_type_set* set, const void* type) {
  return set->kind == SPAWN_TYPE_KIND_VEHICLE ? spawn_type_record_vehicle(static_cast<const vehicle_info*>(type))
                                              : spawn_type_record_human(static_cast<const character_info*>(type));
}

struct chosen_list {
  spawn_type_record* items[LIST_MAX];
  int count = 0;
  bool has(const spawn_type_record* r) const {
    for (int i = 0; i < count; ++i)
      if (items[i] == r) return true;
    return false;
  }
  void add(spawn_type_record* r) {
    // Null and repeated records are ignored, and so is anything added once the list is full.
    if (r && !has(r) && count < LIST_MAX) items[count++] = r;
  }
};

// Choosing a vehicle type with a family shuts out the other types of that family.
void exclude_family(const spawn_type_set* set, const spawn_type_record* r, chosen_list* excluded) {
  // Family 0 means no family, so such a type shuts out nothing.
  if (set->kind != SPAWN_TYPE_KIND_VEHICLE || r->family == 0) return;
  for (int i = 0; i < set->records.count; ++i) {
    spawn_type_record* other = &const_cast<spawn_type_set*>(set)->records.items[i];
    if (other != r && other->family == r->family) excluded->add(other);
  }
}

void choose(const spawn_type_set* set, spawn_type_record* r, chosen_list* chosen, chosen_list* excluded) {
  // The first choice within a family wins: once one type is chosen its relatives are excluded, and
  // a later entry naming one of them is refused here.
  if (!r || excluded->has(r)) return;
  chosen->add(r);
  exclude_family(set, r, excluded);
}

// The last entry takes the freed slot, so a loop that drops entry i must look at i again instead
// of advancing.
void drop_entry(lock_entry* entries, int* n, int i) { entries[i] = entries[--*n]; }

// Steps 3 to 7 of locking a set to the resource's entries: the held types stay, the entries'
// types join them, and all of them are held for the mission's user.
void lock_set(spawn_type_set* set, lock_entry* entries, int n) {
  chosen_list chosen, excluded;
  for (int i = 0; i < set->loaded.count; ++i)
    if (spawn_type_record* r = record_at(set, set->loaded.items[i]); spawn_type_record_held(r)) chosen.add(r);
  // Entries with a single member leave no choice, so they are settled first and their families are
  // shut out before freer entries pick. A single member yields one type even if its count is
  // higher.
  for (int i = 0; i < n;) {
    if (entries[i].count <= 0) {
      drop_entry(entries, &n, i);
    } else if (entries[i].member_count == 1) {
      choose(set, member_record(set, entries[i].members[0]), &chosen, &excluded);
      drop_entry(entries, &n, i);
    } else {
      ++i;
    }
  }
  // Types already present or chosen are preferred, which saves loading new ones. With members A, B
  // and C, a count of 2 and B alone loaded, B is taken here and the remaining one is drawn below
  // from A and C.
  for (int i = 0; i < n;) {
    lock_entry& e = entries[i];
    for (int m = 0; m < e.member_count && e.count > 0; ++m) {
      spawn_type_record* r = member_record(set, e.members[m]);
      if (!r || excluded.has(r) || !(spawn_type_record_present(r) || chosen.has(r))) continue;
      choose(set, r, &chosen, &excluded);
      --e.count;
    }
    if (e.count <= 0)
      drop_entry(entries, &n, i);
    else
      ++i;
  }
  for (int i = 0; i < n; ++i) {
    lock_entry& e = entries[i];
    // The open members are gathered anew for each draw, because the previous pick may have
    // excluded others of its family. An entry that runs out of open members stays short of its
    // count.
    while (e.count > 0) {
      spawn_type_record* open[LIST_MAX];
      int k = 0;
      for (int m = 0; m < e.member_count && k < LIST_MAX; ++m)
        if (spawn_type_record* r = member_record(set, e.members[m]); r && !chosen.has(r) && !excluded.has(r))
          open[k++] = r;
      if (k == 0) break;
      choose(set, open[k == 1 ? 0 : random_int_range(0, k - 1)], &chosen, &excluded);
      --e.count;
    }
  }
  // Excluded types leave before the free places are counted, so that the chosen ones can use their
  // room.
  for (int i = 0; i < excluded.count; ++i)
    if (listed(set, excluded.items[i])) spawn_type_evict(set, excluded.items[i]);
  spawn_type_record* rest[LIST_MAX];
  int rest_count = 0;
  // Present types need no new place and get their hold at once; the others wait until room has
  // been made.
  for (int i = 0; i < chosen.count; ++i) {
    spawn_type_record* r = chosen.items[i];
    if (spawn_type_record_present(r))
      spawn_type_acquire(set, r, SPAWN_USER_MISSION);
    else
      rest[rest_count++] = r;
  }
  int room = free_places(set);
  // With 5 types to load and 3 places free, 2 evictions are asked for. If just one succeeds, room
  // is 4 and the last type in the list goes without a hold.
  if (room < rest_count) room += spawn_type_evict_farthest(set, rest_count - room);
  for (int i = 0; i < rest_count && i < room; ++i) spawn_type_acquire(set, rest[i], SPAWN_USER_MISSION);
}

void lock_humans(const spawn_resource_entry* resource) {
  spawn_type_set* set = humans();
  spawn_type_keep_only_user(set, SPAWN_USER_PLAYER);
  spawn_type_evict_unused(set);
  // This comes before lock_set, which starts from the held types, so whatever the reservation
  // holds is counted among the chosen.
  for (int team = 0; team < SPAWN_RESOURCE_TEAMS; ++team)
    if (resource->population[team] > 0) squad_types_reserve(team, resource->population[team]);
  lock_entry entries[SPAWN_RESOURCE_NPC_ENTRIES];
  int n = 0;
  for (int i = 0; i < resource->npc_count; ++i) {
    const spawn_group_human* g = resource->npc_entries[i].group;
    if (!g) continue;
    entries[n++] = {reinterpret_cast<const void* const*>(g->members.items), g->members.count,
                    resource->npc_entries[i].reservation_count};
  }
  lock_set(set, entries, n);
  // The free places take ambient types for the lock fill.
  const character_info* ambient[LIST_MAX];
  const int count = svc().ambient_humans(ambient, LIST_MAX);
  // The free places are read again on each pass, since an acquire can use one up. Types that
  // already have a holder are passed over and do not get a second one.
  for (int i = 0; i < count && free_places(set) > 0; ++i) {
    spawn_type_record* r = spawn_type_record_human(ambient[i]);
    if (r && !spawn_type_record_held(r)) spawn_type_acquire(set, r, SPAWN_USER_LOCK_FILL);
  }
}

void lock_vehicles(const spawn_resource_entry* resource) {
  spawn_type_keep_only_user(vehicles(), SPAWN_USER_PLAYER_VEHICLE);
  spawn_type_evict_unused(vehicles());
  lock_entry entries[SPAWN_RESOURCE_VEHICLE_ENTRIES];
  int n = 0;
  for (int i = 0; i < resource->vehicle_count; ++i) {
    const spawn_group_vehicle* g = resource->vehicle_entries[i].group;
    if (!g) continue;
    entries[n++] = {reinterpret_cast<const void* const*>(g->members.items), g->members.count,
                    resource->vehicle_entries[i].reservation_count};
  }
  // Vehicles get no ambient fill afterwards, unlike the characters.
  lock_set(vehicles(), entries, n);
}

void give_pending_to_fill(spawn_type_set* set) {
  spawn_type_record* loaded[LOADED_COPY_MAX];
  const int count = loaded_copy(set, loaded);
  // Loaded types without a holder are given the fill user, so they stay held for the length of the
  // lock.
  for (int i = 0; i < count; ++i)
    if (!spawn_type_record_held(loaded[i]) && !holds(loaded[i], SPAWN_USER_LOCK_FILL))
      spawn_type_acquire(set, loaded[i], SPAWN_USER_LOCK_FILL);
}

}  // namespace

spawn_policy_counts& spawn_policy_counts_get() { return g_counts; }

void spawn_policy_release_node_user(bool vehicle_user, bool forced) {
  spawn_type_set* set = vehicle_user ? vehicles() : humans();
  const int user = vehicle_user ? SPAWN_USER_VEHICLE_NODE : SPAWN_USER_HUMAN_NODE;
  // When no record has this user, the lookup gives null and the release does nothing.
  release_user(set, spawn_type_first_with_user(set, user), user, forced);
}

void spawn_types_update() {
  const profile_zone zone("spawn_types_update");
  if (!svc().active()) return;
  // Polling stands before the lock test on purpose of order: it continues during a mission, while
  // the steps below stop.
  if (timestamp_elapsed(g_state.poll_timer)) {
    set_timer(g_state.poll_timer, SPAWN_POLICY_POLL_MIN_MS, SPAWN_POLICY_POLL_MAX_MS);
    spawn_type_set_poll(g_state.poll_vehicles ? vehicles() : humans());
    g_state.poll_vehicles = !g_state.poll_vehicles;
  }
  if (spawn_types_locked()) return;
  keep_player_vehicle();
  vector3 player;
  // The position is asked first, so without a player the idle timer is not restarted and the step
  // runs as soon as there is one.
  if (svc().player_position(&player) && timestamp_elapsed(g_state.idle_timer)) {
    set_timer(g_state.idle_timer, SPAWN_POLICY_POLL_MIN_MS, SPAWN_POLICY_POLL_MAX_MS);
    evict_idle(g_state.idle_vehicles ? vehicles() : humans());
    g_state.idle_vehicles = !g_state.idle_vehicles;
  }
  if (timestamp_elapsed(g_state.nodes_timer)) {
    set_timer(g_state.nodes_timer, SPAWN_POLICY_NODES_MIN_MS, SPAWN_POLICY_NODES_MAX_MS);
    spawn_types_preload_nearest_nodes();
  }
}

void spawn_types_preload_nearest_nodes() {
  vector3 player;
  if (!svc().player_position(&player)) return;
  // Both preload steps read this one snapshot, so nodes told to try again by the character step
  // still appear here as they were. The buffer is static and shared between calls, so the function
  // must not be entered twice at once.
  static spawn_policy_node nodes[SPAWN_POLICY_NODES_MAX];
  const int n = waiting_nodes(nodes);
  preload_human_node(nodes, n, player);
  preload_vehicle_node(nodes, n, player);
}

void spawn_types_world_reset() {
  const profile_zone zone("spawn_types_world_reset");
  spawn_type_set_release_all(humans());
  spawn_type_set_release_all(vehicles());
  // A zero delay lets each timed step run at the first update that reaches it.
  timestamp_set(g_state.poll_timer, 0);
  timestamp_set(g_state.idle_timer, 0);
  timestamp_set(g_state.nodes_timer, 0);
  g_state.poll_vehicles = g_state.idle_vehicles = false;
  // The fixed seed makes the timer periods follow the same sequence after every world load.
  g_timer_random.seed_with(5489u);
  // The flag is cleared directly instead of through the unlock, since both sets have just been
  // released.
  spawn_types_set_locked(false);
  spawn_reservations_reset();
}

void spawn_types_level_start() {
  const profile_zone zone("spawn_types_level_start");
  if (!svc().active()) return;
  // User 0 is none of the policy users, so their holds from before are dropped and the players'
  // types then get fresh ones.
  spawn_type_keep_only_user(humans(), 0);
  spawn_type_keep_only_user(vehicles(), 0);
  const character_info* types[8];
  const int n = svc().player_types(types, 8);
  for (int i = 0; i < n; ++i) spawn_type_acquire(humans(), spawn_type_record_human(types[i]), SPAWN_USER_PLAYER);
}

void spawn_types_lock(const spawn_resource_entry* resource) {
  // A second lock is ignored until the first is undone; the new resource is not merged in.
  if (spawn_types_locked()) return;
  ++g_counts.locks;
  spawn_type_keep_only_user(humans(), SPAWN_USER_PLAYER);
  spawn_type_keep_only_user(vehicles(), SPAWN_USER_PLAYER_VEHICLE);
  if (resource) {
    lock_humans(resource);
    lock_vehicles(resource);
  }
  // This follows the mission's picks, so the fill user gets just what they left unheld. With a
  // null resource, whatever is loaded without a player hold is kept this way.
  give_pending_to_fill(vehicles());
  give_pending_to_fill(humans());
  spawn_types_set_locked(true);
}

void spawn_types_unlock() {
  if (!spawn_types_locked()) return;
  spawn_types_set_locked(false);
  // Mission and fill holds have to go before the eviction below, which would otherwise find those
  // types still in use.
  spawn_type_keep_only_user(humans(), SPAWN_USER_PLAYER);
  spawn_type_keep_only_user(vehicles(), SPAWN_USER_PLAYER_VEHICLE);
  spawn_type_evict_unused(humans());
  spawn_type_evict_unused(vehicles());
}

bool spawn_types_ready() {
  // Both sets are polled here outside the timers, so a caller waiting for readiness makes progress
  // even if the update is not running. Polling first also keeps the short-circuit in the result
  // from skipping the second set.
  spawn_type_set_poll(humans());
  spawn_type_set_poll(vehicles());
  return spawn_type_set_resident(humans()) && spawn_type_set_resident(vehicles());
}

void spawn_types_preload_ambient_humans() {
  spawn_type_set* set = humans();
  const character_info* types[LIST_MAX];
  const int n = svc().ambient_humans(types, LIST_MAX);
  // Room is measured once and compared with the number kept; a true result adds 1 to that number,
  // and types that are ready already cost nothing.
  const int room = free_places(set);
  for (int i = 0, kept = 0; i < n && kept < room; ++i) {
    if (spawn_type_human_ready(types[i])) continue;
    spawn_type_record* r = spawn_type_record_human(types[i]);
    if (!r) break;
    kept += spawn_type_keep_pending(set, r);
  }
}

void spawn_types_preload_ambient_vehicles() {
  spawn_type_set* set = vehicles();
  const spawn_group_vehicle* g = svc().ambient_vehicle_group();
  if (!g) return;
  spawn_type_record* candidates[LIST_MAX];
  int n = 0;
  for (int i = 0; i < g->members.count && n < LIST_MAX; ++i) {
    spawn_type_record* r = spawn_type_record_vehicle(g->members.items[i]);
    if (r && !spawn_type_record_present(r)) candidates[n++] = r;
  }
  // Each draw spends a try, even one that ends in a family conflict. With 3 places free and 5
  // candidates there are at most 3 draws, so fewer than 3 types may be added.
  const int tries = std::min(free_places(set), n);
  for (int t = 0; t < tries && n > 0; ++t) {
    const int k = n == 1 ? 0 : random_int_range(0, n - 1);
    spawn_type_record* r = candidates[k];
    // The drawn candidate is replaced by the last one, so it cannot be drawn again.
    candidates[k] = candidates[--n];
    bool conflict = false;
    for (int i = 0; i < set->loaded.count && !conflict; ++i) {
      const spawn_type_record* other = record_at(set, set->loaded.items[i]);
      // Family 0 never conflicts here, so types without a family can join any loaded ones.
      conflict = other != r && r->family != 0 && other->family == r->family;
    }
    if (conflict || !spawn_type_keep_pending(set, r)) continue;
    // The other candidates of the family stay out (types without family count as one family).
    for (int i = 0; i < n;)
      if (candidates[i]->family == r->family)
        candidates[i] = candidates[--n];
      else
        ++i;
  }
}
