/*
 * Lets spawners claim room for character and vehicle types by acquiring them in the type sets
 * under a group's user number. Used places are not stored: they are counted from both sets at each
 * query, so a group itself keeps just its owner and a time stamp. The plain reservations leave the
 * owner alone; the claim variants call them first and write the owner once they succeed. A release
 * takes the group's user off the types in both sets and frees the group.
 */
#include "ai/population/spawn_reservations.h"

#include "ai/population/spawn_helpers.h"
#include "ai/population/spawn_types.h"
#include "base/random.h"

namespace {

// Counts by group, base bank and package bank.
constexpr int32_t BASE_COUNTS[SPAWN_RESERVATION_GROUPS] = {0, 24, 24, 1, 9, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr int32_t PACKAGE_COUNTS[SPAWN_RESERVATION_GROUPS] = {0, 24, 24, 1, 7, 3, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

struct bank {
  spawn_reservation_group groups[SPAWN_RESERVATION_GROUPS];
};

// A group's index is also its user number, and the mask is that user's bit: group 5 gets user 5
// and mask 0x20.
bank make_bank(const int32_t* counts) {
  bank b;
  for (int g = 0; g < SPAWN_RESERVATION_GROUPS; ++g) {
    b.groups[g].user = g;
    b.groups[g].user_mask = 1u << g;
    b.groups[g].count = counts[g];
  }
  return b;
}

bank g_base = make_bank(BASE_COUNTS);
bank g_package = make_bank(PACKAGE_COUNTS);
int g_package_index = -1;

bank& active() { return g_package_index >= 0 ? g_package : g_base; }

// Owner 0 means free. Owner 17 may thus use a free group or its own, but not one that 18 holds.
bool taken_by_other(const spawn_reservation_group* g, int owner) { return g->owner != 0 && g->owner != owner; }

// User 0 belongs to no group, and the upper bound keeps the shift within the 32 bits.
bool holds(const spawn_type_record* r, int user) { return r && user > 0 && user < 32 && ((r->users >> user) & 1u); }

// Steps 2 to 4 of a reservation: room in the loaded list (one farthest type goes when full), then
// the acquire for the group's user.
bool reserve_record(spawn_type_set* set, spawn_type_record* record, int user) {
  if (!record) return false;
  // A type that is already present needs no new place, so a full list matters just for an absent
  // one. The eviction has to come before the acquire, which would otherwise find no room.
  if (!spawn_type_record_present(record) && set->loaded.count >= set->loaded.capacity &&
      spawn_type_evict_farthest(set, 1) == 0)
    return false;
  return spawn_type_acquire(set, record, user);
}

// The room test does not look at the type: a full group refuses even a type that it already holds.
bool group_open(const spawn_reservation_group* g, int owner) {
  return !taken_by_other(g, owner) && spawn_reservation_remaining(g) > 0;
}

template <typename T>
bool reserve_from_list(spawn_type_set* set, spawn_reservation_group* g, int owner, const T* const* types, int count,
                       spawn_type_record* (*record_of)(const T*)) {
  // Types that are already present are preferred, drawn in random order, so that a reservation
  // does not load another type needlessly.
  if (count <= 0 || !group_open(g, owner)) return false;
  const T* copy_store[SPAWN_TYPE_PICK_MAX];
  fixed_array<const T*> copy{copy_store, SPAWN_TYPE_PICK_MAX, 0};
  for (int i = 0; i < count; ++i) bounded_array_push(&copy, types[i]);
  // Each turn removes the drawn type from the copy, so the loop ends after at most one turn per
  // type, and the caller's list stays untouched.
  while (copy.count > 0) {
    const int at = copy.count == 1 ? 0 : random_int_range(0, copy.count - 1);
    const T* type = copy.items[at];
    fixed_array_remove_swap(&copy, at);
    spawn_type_record* r = record_of(type);
    // The first present type decides the answer: if its acquire fails, no other type is tried.
    if (spawn_type_record_present(r)) return spawn_type_acquire(set, r, g->user);
  }
  // No type of the list is loaded yet: one of them is drawn.
  fixed_array<const T*> all{const_cast<const T**>(types), count, count};
  const T* type = nullptr;
  fixed_array_random_item(all, &type);
  return reserve_record(set, record_of(type), g->user);
}

// The user number is shared by characters and vehicles, so both sets have to be cleared before the
// group counts as empty.
void clear_group_user(spawn_reservation_group* g) {
  spawn_reservation_clear_user(spawn_type_set_human(), g->user);
  spawn_reservation_clear_user(spawn_type_set_vehicle(), g->user);
  g->owner = 0;
  timestamp_set(g->changed, 0);
}

}  // namespace

// Switches the bank and nothing else. Both banks use the same user numbers, so types acquired
// before the switch count against the new bank's groups too.
void spawn_reservations_set_package(int package) { g_package_index = package; }

void spawn_reservations_reset() {
  for (bank* b : {&g_base, &g_package})
    for (spawn_reservation_group& g : b->groups) {
      // Just the owner and the stamp are reset; the users recorded in the type sets are not
      // touched here.
      g.owner = 0;
      timestamp_set(g.changed, 0);
    }
}

spawn_reservation_group* spawn_reservation_group_get(int index) {
  // A bad index yields group 0 instead of null. Its count of 0 leaves no room, so reservations in
  // it fail without a check by the callers.
  if (index < 1 || index >= SPAWN_RESERVATION_GROUPS) return &g_base.groups[0];
  return &active().groups[index];
}

int spawn_reservation_used(const spawn_reservation_group* g) {
  if (g->user == 0) return 0;
  const int used = spawn_type_count_with_user(spawn_type_set_human(), g->user) +
                   spawn_type_count_with_user(spawn_type_set_vehicle(), g->user);
  // Capped at the count so that the remaining room cannot go below zero: 4 types in a group of 3
  // give 3 used and 0 remaining.
  return used < g->count ? used : g->count;
}

int spawn_reservation_remaining(const spawn_reservation_group* g) {
  return g->user == 0 ? g->count : g->count - spawn_reservation_used(g);
}

int spawn_reservation_available(int index, int owner) {
  const spawn_reservation_group* g = spawn_reservation_group_get(index);
  if (spawn_types_locked() || taken_by_other(g, owner)) return 0;
  return spawn_reservation_remaining(g);
}

int spawn_reservation_used_if_shared(int index) {
  const spawn_reservation_group* g = spawn_reservation_group_get(index);
  // A group held by an owner other than the population reports 0, even when it holds types.
  return g->owner == 0 || g->owner == SPAWN_RESERVATION_OWNER_POPULATION ? spawn_reservation_used(g) : 0;
}

bool spawn_reservation_human_type(const character_info* type, int index, int owner) {
  spawn_reservation_group* g = spawn_reservation_group_get(index);
  if (!type || !group_open(g, owner)) return false;
  return reserve_record(spawn_type_set_human(), spawn_type_record_human(type), g->user);
}

bool spawn_reservation_claim_human_type(const character_info* type, int index, int owner) {
  // The owner is written after success, so a failed claim leaves the group with the owner it had.
  if (!spawn_reservation_human_type(type, index, owner)) return false;
  spawn_reservation_group_get(index)->owner = owner;
  return true;
}

bool spawn_reservation_human_from_list(int owner, const character_info* const* types, int count) {
  // The list group has a count of 1 in both banks, so a second call fails until the first type is
  // released.
  return reserve_from_list(spawn_type_set_human(), spawn_reservation_group_get(SPAWN_RESERVATION_LIST_GROUP), owner,
                           types, count, spawn_type_record_human);
}

bool spawn_reservation_claim_human_from_list(const character_info* const* types, int count, int owner) {
  if (!spawn_reservation_human_from_list(owner, types, count)) return false;
  spawn_reservation_group_get(SPAWN_RESERVATION_LIST_GROUP)->owner = owner;
  return true;
}

bool spawn_reservation_vehicle_type(const vehicle_info* type, int index, int owner) {
  spawn_reservation_group* g = spawn_reservation_group_get(index);
  if (!type || !group_open(g, owner)) return false;
  spawn_type_record* r = spawn_type_record_vehicle(type);
  if (!r) return false;
  // An absent type that conflicts within its vehicle family needs the conflict evicted first; if
  // that fails, nothing is acquired. A type already present skips this step.
  if (!spawn_type_record_present(r) && spawn_type_vehicle_family_conflict(type) &&
      !spawn_type_vehicle_family_evict(type))
    return false;
  return reserve_record(spawn_type_set_vehicle(), r, g->user);
}

bool spawn_reservation_claim_vehicle_type(const vehicle_info* type, int index, int owner) {
  if (!spawn_reservation_vehicle_type(type, index, owner)) return false;
  spawn_reservation_group_get(index)->owner = owner;
  return true;
}

bool spawn_reservation_vehicle_from_list(int index, int owner, const vehicle_info* const* types, int count) {
  return reserve_from_list(spawn_type_set_vehicle(), spawn_reservation_group_get(index), owner, types, count,
                           spawn_type_record_vehicle);
}

bool spawn_reservation_claim_vehicle_from_list(const vehicle_info* const* types, int count, int owner, int index) {
  if (count <= 0) return false;
  // A single type needs no draw and takes the direct route, which includes the vehicle family
  // test.
  if (count == 1) return spawn_reservation_claim_vehicle_type(types[0], index, owner);
  if (!spawn_reservation_vehicle_from_list(index, owner, types, count)) return false;
  spawn_reservation_group_get(index)->owner = owner;
  return true;
}

void spawn_reservation_release(int owner, int index) {
  spawn_reservation_group* g = spawn_reservation_group_get(index);
  // Another owner's group is left alone: 18 cannot release what 17 holds. While the types are
  // locked, nothing is released at all.
  if (spawn_types_locked() || owner < 0 || owner > SPAWN_RESERVATION_OWNER_MAX || taken_by_other(g, owner)) return;
  clear_group_user(g);
}

bool spawn_reservation_human_type_held(int index, const character_info* type) {
  const spawn_reservation_group* g = spawn_reservation_group_get(index);
  if (g->owner != 0 && g->owner != SPAWN_RESERVATION_OWNER_POPULATION) return false;
  return holds(spawn_type_record_human(type), g->user);
}

bool spawn_reservation_player_vehicle_held(const vehicle_info* type) {
  const spawn_reservation_group* g = spawn_reservation_group_get(SPAWN_RESERVATION_PLAYER_VEHICLE);
  return g->owner == 0 && holds(spawn_type_record_vehicle(type), SPAWN_RESERVATION_PLAYER_VEHICLE);
}

bool spawn_reservation_take_player_vehicle(const vehicle_info* type) {
  if (!type) return false;
  // Returning early keeps a vehicle type that is already held from being dropped and acquired
  // again.
  if (spawn_reservation_player_vehicle_held(type)) return true;
  spawn_reservation_group* g = spawn_reservation_group_get(SPAWN_RESERVATION_PLAYER_VEHICLE);
  // This group has room for one type, so the previous vehicle must go before the new one is
  // reserved. If the reservation then fails, the group stays empty. With another owner nothing is
  // cleared, and the reservation below refuses.
  if (!spawn_types_locked() && g->owner == 0) clear_group_user(g);
  if (!spawn_reservation_vehicle_type(type, SPAWN_RESERVATION_PLAYER_VEHICLE, 0)) return false;
  g->owner = 0;
  return true;
}
