/*
 * Keeps two fixed-size sets of streamed spawn types, one for characters and one for vehicles, and
 * decides which containers stay in memory. Registration makes one record per container; taking a
 * user or keeping a type pending goes through `can_load`, which takes the container reference, and
 * then puts the record's index on the set's loaded list. Releasing a user leaves the type pending,
 * so the reference goes back later, through eviction, release of the whole set or the trim. The
 * pickers read record and streamer state and leave the records as they are. Streamer and world are
 * reached through a replaceable table of functions, and both sets share one lock.
 */
#include "ai/population/spawn_types.h"

#include <cfloat>

#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_helpers.h"
#include "app/stream2.h"
#include "base/hash.h"
#include "base/profile_zone.h"
#include "base/random.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/player.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "world/object.h"
#include "world/world.h"

namespace {

// Backing storage for the two sets. The loaded arrays hold indices into the record arrays, so a
// record must keep its slot for as long as its index is listed.
spawn_type_record g_human_records[SPAWN_TYPE_HUMAN_RECORDS];
int32_t g_human_loaded[SPAWN_TYPE_HUMAN_LOADED];
spawn_type_record g_vehicle_records[SPAWN_TYPE_VEHICLE_RECORDS];
int32_t g_vehicle_loaded[SPAWN_TYPE_VEHICLE_LOADED];

spawn_type_set make_set(int kind, spawn_type_record* records, int record_capacity, int32_t* loaded,
                        int loaded_capacity) {
  spawn_type_set set;
  set.kind = kind;
  set.records = {records, record_capacity, 0};
  set.loaded = {loaded, loaded_capacity, 0};
  return set;
}

spawn_type_set g_human_set =
    make_set(SPAWN_TYPE_KIND_HUMAN, g_human_records, SPAWN_TYPE_HUMAN_RECORDS, g_human_loaded, SPAWN_TYPE_HUMAN_LOADED);
spawn_type_set g_vehicle_set = make_set(SPAWN_TYPE_KIND_VEHICLE, g_vehicle_records, SPAWN_TYPE_VEHICLE_RECORDS,
                                        g_vehicle_loaded, SPAWN_TYPE_VEHICLE_LOADED);
// Read by acquire, keep pending, release and keep-only-user. Eviction, poll, release-all and trim
// do not look at it and work while it is set.
bool g_locked = false;

constexpr int OBJECTS_MAX = 256;

// ---- the default services: the streamer and the world ----

void add_objects(world& w, uint8_t type, int kind, const stream2_container* container, const vector3* player,
                 spawn_type_object* out, int capacity, int* n) {
  // Appends from `*n` on, so two calls can fill one buffer; the shared count also enforces the
  // capacity across both.
  const world_object_list& list = w.type_lists[type];
  for (int i = 0; i < list.count && *n < capacity; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o || o->is_being_destroyed()) continue;
    const stream2_container* c = nullptr;
    if (kind == SPAWN_TYPE_KIND_HUMAN) {
      const human* h = human_from_handle(o->handle);
      c = h && h->info ? h->info->container : nullptr;
    } else {
      const vehicle* v = vehicle_from_object(o);
      c = v && v->info ? v->info->stream_container : nullptr;
    }
    // An object without an info record has no container here and matches nothing.
    if (!c || c != container) continue;
    const vector3 d = player ? o->position - *player : vector3{};
    // The distance stays squared, which is enough for comparing. Without a local player it is
    // FLT_MAX, so such objects all count as equally far.
    out[(*n)++] = {o->handle, player ? d.x * d.x + d.y * d.y + d.z * d.z : FLT_MAX};
  }
}

int world_objects(int kind, const stream2_container* container, spawn_type_object* out, int capacity) {
  world& w = world_main();
  const object* player = object_from_handle(local_player_handle());
  const vector3* at = player ? &player->position : nullptr;
  int n = 0;
  // Both conditions test for the other kind, so a value that is neither 0 nor 3 lists characters
  // first and then vehicles, in one buffer.
  if (kind != SPAWN_TYPE_KIND_VEHICLE)
    add_objects(w, OBJECT_TYPE_HUMAN, SPAWN_TYPE_KIND_HUMAN, container, at, out, capacity, &n);
  if (kind != SPAWN_TYPE_KIND_HUMAN)
    add_objects(w, OBJECT_TYPE_VEHICLE, SPAWN_TYPE_KIND_VEHICLE, container, at, out, capacity, &n);
  return n;
}

void world_destroy(object_handle handle) {
  world& w = world_main();
  object* o = object_from_handle(handle);
  // A handle may have gone stale since the objects were listed, for example a rider already
  // destroyed with its vehicle, so it is resolved again here.
  if (!o || o->is_being_destroyed()) return;
  // Riders go first, while the vehicle's seat list can still be read, and whatever type they are.
  // The local player is not tested here: eviction refuses beforehand when the player's vehicle is
  // of the type.
  if (vehicle* v = vehicle_from_object(o))
    for (object_handle rider : v->seat_occupants)
      if (rider != OBJECT_HANDLE_NONE) object_destroy_by_handle(rider, &w, false);
  object_destroy(o, &w, false);
}

object_handle world_player() { return local_player_handle(); }

object_handle world_player_vehicle() {
  const human* h = human_from_handle(local_player_handle());
  return h ? h->vehicle_handle : OBJECT_HANDLE_NONE;
}

bool stream_add_ref(stream2_container* c) { return stream2_container_add_ref(c); }
void stream_release(stream2_container* c) { stream2_container_release(c); }
int stream_state(const stream2_container* c) { return stream2_container_state(c); }

// Filled by position, so the order must follow the fields of `spawn_type_services`. The last two
// have the same signature, and swapping them would compile unnoticed.
constexpr spawn_type_services DEFAULT_SERVICES{stream_add_ref, stream_release, stream_state,        world_objects,
                                               world_destroy,  world_player,   world_player_vehicle};
// The live table: `spawn_type_services_get` hands out a reference to it, so an assignment there
// takes effect at the next call, until the reset copies the defaults back.
spawn_type_services g_services = DEFAULT_SERVICES;

// ---- record helpers ----

bool user_valid(int user) { return user >= SPAWN_TYPE_USER_MIN && user <= SPAWN_TYPE_USER_MAX; }
// The range test comes before the shift, because shifting a 32-bit value by 32 or more, or by a
// negative count, is undefined.
bool holds(const spawn_type_record* r, int user) { return user >= 0 && user < 32 && (r->users >> user) & 1u; }
int record_index(const spawn_type_set* set, const spawn_type_record* r) {
  const int i = static_cast<int>(r - set->records.items);
  // A slot at or past the current count gives -1, so a pointer to a trimmed record no longer
  // passes `kind_matches`.
  return r >= set->records.items && i < set->records.count ? i : -1;
}
bool listed(const spawn_type_set* set, int index) { return int_array_find(&set->loaded, index) >= 0; }
spawn_type_record* loaded_record(spawn_type_set* set, int i) { return &set->records.items[set->loaded.items[i]]; }

// Container, kind and family stay, so the record remains registered. Clearing `state` also clears
// the reference flag: on a record that may hold a reference, `drop_reference` must run first or
// the container is never released.
void reset_record(spawn_type_record* r) {
  r->held_since = timestamp{};
  timestamp_set(r->grace_until, SPAWN_TYPE_GRACE_MS);
  r->users = 0;
  r->state = 0;
}

void add_loaded(spawn_type_set* set, int index) {
  // Adding is unique because a pending type that gains a user is on the list already and must not
  // take a second place.
  int_array_add_unique(&set->loaded, static_cast<int32_t>(index));
  if (set->loaded.count > set->most_loaded) set->most_loaded = set->loaded.count;
}

bool kind_matches(const spawn_type_set* set, const spawn_type_record* r) {
  return set && r && r->set_kind == set->kind && record_index(set, r) >= 0;
}

// Another loaded record of the same family (the vehicle set; types without family never conflict).
bool family_conflict(const spawn_type_set* set, const spawn_type_record* r) {
  // Family 0 means no family, so two such vehicles may be loaded together. For any other value at
  // most one record of the family gets in.
  if (set->kind != SPAWN_TYPE_KIND_VEHICLE || r->family == 0) return false;
  for (int i = 0; i < set->loaded.count; ++i) {
    const spawn_type_record* other = &set->records.items[set->loaded.items[i]];
    if (other != r && other->family == r->family) return true;
  }
  return false;
}

// Steps 3 to 5 of taking a user: room in the loaded list, no family conflict, a container reference.
bool can_load(spawn_type_set* set, spawn_type_record* r) {
  // The reference comes last because it is the one step that changes something: a refusal for room
  // or family leaves the record untouched. A listed record passes even when the list is full, so
  // at 7 of 7 vehicles a pending one can still gain a user.
  const int index = record_index(set, r);
  if (set->loaded.count >= set->loaded.capacity && !listed(set, index)) return false;
  if (family_conflict(set, r)) return false;
  // The flag limits a record to one container reference however many users it has, which is why a
  // single release in `drop_reference` balances it.
  if (!(r->state & SPAWN_TYPE_HOLDS_REFERENCE)) {
    if (!r->container || !g_services.container_add_ref(r->container)) return false;
    r->state |= SPAWN_TYPE_HOLDS_REFERENCE;
  }
  return true;
}

void drop_reference(spawn_type_record* r) {
  if ((r->state & SPAWN_TYPE_HOLDS_REFERENCE) && r->container) g_services.container_release(r->container);
  r->state &= ~SPAWN_TYPE_HOLDS_REFERENCE;
}

int objects_of(const spawn_type_record* r, spawn_type_object* out, int capacity) {
  return r->container ? g_services.objects(r->set_kind, r->container, out, capacity) : 0;
}

int register_in(spawn_type_set* set, stream2_container* container, uint32_t family) {
  if (!container) return -1;
  // A container seen before returns its old index, and the family passed this time is ignored. A
  // package type that shares a base container therefore stays below the trim mark and survives the
  // unmount.
  for (int i = 0; i < set->records.count; ++i)
    if (set->records.items[i].container == container) return i;
  if (set->records.count >= set->records.capacity) return -1;
  spawn_type_record r;
  r.container = container;
  r.set_kind = set->kind;
  r.family = family;
  reset_record(&r);
  return bounded_array_push(&set->records, r);
}

spawn_type_record* record_at(spawn_type_set* set, int32_t index) {
  // Types without a record, such as those with index -1, get null, which the held, present and
  // ready tests answer with false.
  return index >= 0 && index < set->records.count ? &set->records.items[index] : nullptr;
}

bool ready(const spawn_type_record* r) {
  // Being present means only that the type is wanted; the streamer may still be loading it, so the
  // container state is asked as well.
  return r && spawn_type_record_present(r) && r->container &&
         g_services.container_state(r->container) == STREAM2_LOADED;
}

template <typename T>
const T* pick_random(const T* const* candidates, int count) {
  if (count <= 0) return nullptr;
  // A single candidate is returned without drawing a random number.
  return candidates[count == 1 ? 0 : random_int_range(0, count - 1)];
}

}  // namespace

spawn_type_set* spawn_type_set_human() { return &g_human_set; }
spawn_type_set* spawn_type_set_vehicle() { return &g_vehicle_set; }
spawn_type_services& spawn_type_services_get() { return g_services; }
void spawn_type_services_reset() { g_services = DEFAULT_SERVICES; }

// Reference flags vanish with the records, so references still held are not given back here;
// `spawn_type_set_release_all` is the call that releases them.
void spawn_types_clear() {
  for (spawn_type_set* set : {&g_human_set, &g_vehicle_set}) {
    set->records.count = 0;
    set->loaded.count = 0;
    set->trim_count = -1;
    set->most_loaded = 0;
  }
  g_locked = false;
}

void spawn_types_set_locked(bool locked) { g_locked = locked; }
bool spawn_types_locked() { return g_locked; }

int spawn_type_register_human(stream2_container* container) { return register_in(&g_human_set, container, 0); }
int spawn_type_register_vehicle(stream2_container* container, const char* family) {
  // A null or empty family becomes 0, which `family_conflict` treats as no family.
  return register_in(&g_vehicle_set, container, family && family[0] ? name_crc(family, 0) : 0);
}

spawn_type_record* spawn_type_record_human(const character_info* type) {
  return type ? record_at(&g_human_set, type->spawn_resource_index) : nullptr;
}
spawn_type_record* spawn_type_record_vehicle(const vehicle_info* type) {
  return type ? record_at(&g_vehicle_set, type->spawn_resource_index) : nullptr;
}

bool spawn_type_record_held(const spawn_type_record* r) { return r && timestamp_valid(r->held_since); }
bool spawn_type_record_present(const spawn_type_record* r) {
  return r && (spawn_type_record_held(r) || (r->state & SPAWN_TYPE_PENDING));
}
bool spawn_type_human_ready(const character_info* type) { return ready(spawn_type_record_human(type)); }
bool spawn_type_vehicle_ready(const vehicle_info* type) { return ready(spawn_type_record_vehicle(type)); }
bool spawn_type_human_held(const character_info* type) { return spawn_type_record_held(spawn_type_record_human(type)); }
bool spawn_type_vehicle_present(const vehicle_info* type) {
  return spawn_type_record_present(spawn_type_record_vehicle(type));
}
bool spawn_type_any_vehicle_held(const vehicle_info* const* types, int count) {
  for (int i = 0; i < count; ++i)
    if (spawn_type_record_held(spawn_type_record_vehicle(types[i]))) return true;
  return false;
}

// ---- users ----

bool spawn_type_acquire(spawn_type_set* set, spawn_type_record* r, int user) {
  // The lock is tested before the user bit, so while locked this returns false even for a user who
  // already holds the type.
  if (!r || !user_valid(user) || g_locked || !kind_matches(set, r)) return false;
  if (holds(r, user)) return true;
  if (!can_load(set, r)) return false;
  // Read before the user bit is set, so that only the first user starts `held_since`. A second
  // user adds a bit: with user 1 (0x2) present, user 3 makes it 0xA and the time stays.
  const bool was_held = spawn_type_record_held(r);
  r->state &= ~SPAWN_TYPE_PENDING;
  r->users |= 1u << user;
  if (!was_held) {
    timestamp_set(r->held_since, 0);
    r->grace_until = timestamp{};
  }
  add_loaded(set, record_index(set, r));
  return true;
}

bool spawn_type_keep_pending(spawn_type_set* set, spawn_type_record* r) {
  if (g_locked || !kind_matches(set, r)) return false;
  // A held type needs no pending flag and is reported as success, so held and pending stay
  // exclusive.
  if (spawn_type_record_held(r)) return true;
  if (!can_load(set, r)) return false;
  r->state |= SPAWN_TYPE_PENDING;
  add_loaded(set, record_index(set, r));
  return true;
}

bool spawn_type_acquire_vehicle(const vehicle_info* type) {
  // Vehicles asked for this way are held as user 1. A type without a record fails in
  // `spawn_type_acquire`.
  return type && spawn_type_acquire(&g_vehicle_set, spawn_type_record_vehicle(type), 1);
}

void spawn_type_release_user(spawn_type_set* set, spawn_type_record* r, int user) {
  if (g_locked || !kind_matches(set, r)) return;
  // With users 1 and 2 (0x6), releasing user 1 leaves 0x4: the type stays held and `held_since` is
  // kept. Releasing user 2 as well gives 0, and the type turns pending.
  if (user >= 0 && user < 32) r->users &= ~(1u << user);
  if (r->users == 0) r->held_since = timestamp{};
  // A type is never dropped at once: it stays pending until evicted.
  if (!spawn_type_record_held(r)) spawn_type_keep_pending(set, r);
}

void spawn_reservation_clear_user(spawn_type_set* set, int user) {
  // Walking the list while releasing works because a released type turns pending and keeps its
  // place in it.
  for (int i = 0; i < set->loaded.count; ++i) {
    spawn_type_record* r = loaded_record(set, i);
    if (holds(r, user)) spawn_type_release_user(set, r, user);
  }
}

void spawn_type_release_user_if_unused(spawn_type_set* set, int user) {
  for (int i = 0; i < set->loaded.count; ++i) {
    spawn_type_record* r = loaded_record(set, i);
    // Counting objects scans the world, so the cheap bit test goes first.
    if (holds(r, user) && spawn_type_object_count(r) == 0) spawn_type_release_user(set, r, user);
  }
}

void spawn_type_keep_only_user(spawn_type_set* set, int user) {
  if (g_locked) return;
  // Fields are written directly, without `can_load`: a listed record already has its place and its
  // reference. User 0 keeps nobody, so every listed type turns pending. A kept type loses its
  // other users and its `held_since` starts anew.
  for (int i = 0; i < set->loaded.count; ++i) {
    spawn_type_record* r = loaded_record(set, i);
    const bool kept = user != 0 && holds(r, user);
    r->users = 0;
    r->held_since = timestamp{};
    if (kept) {
      r->state &= ~SPAWN_TYPE_PENDING;
      r->users = 1u << user;
      timestamp_set(r->held_since, 0);
      r->grace_until = timestamp{};
    } else {
      r->state |= SPAWN_TYPE_PENDING;
    }
  }
}

spawn_type_record* spawn_type_first_with_user(spawn_type_set* set, int user) {
  for (int i = 0; i < set->loaded.count; ++i)
    if (holds(loaded_record(set, i), user)) return loaded_record(set, i);
  return nullptr;
}

int spawn_type_count_with_user(const spawn_type_set* set, int user) {
  int n = 0;
  for (int i = 0; i < set->loaded.count; ++i) n += holds(&set->records.items[set->loaded.items[i]], user);
  return n;
}

bool spawn_type_set_user_resident(const spawn_type_set* set, int user) {
  for (int i = 0; i < set->loaded.count; ++i) {
    const spawn_type_record* r = &set->records.items[set->loaded.items[i]];
    // Only this user's types count, so a user who holds nothing gets true.
    if (holds(r, user) && (!r->container || g_services.container_state(r->container) != STREAM2_LOADED)) return false;
  }
  return true;
}

bool spawn_type_set_resident(const spawn_type_set* set) {
  for (int i = 0; i < set->loaded.count; ++i) {
    const spawn_type_record* r = &set->records.items[set->loaded.items[i]];
    if (!r->container || g_services.container_state(r->container) != STREAM2_LOADED) return false;
  }
  return true;
}

int spawn_type_set_loaded_count(const spawn_type_set* set) { return set->loaded.count; }

int spawn_type_object_count(const spawn_type_record* r) {
  // The buffer serves only to count, so the result stops at 256.
  spawn_type_object objects[OBJECTS_MAX];
  return r ? objects_of(r, objects, OBJECTS_MAX) : 0;
}

// ---- eviction ----

bool spawn_type_evict(spawn_type_set* set, spawn_type_record* r) {
  if (!kind_matches(set, r)) return false;
  spawn_type_object objects[OBJECTS_MAX];
  const int n = objects_of(r, objects, OBJECTS_MAX);
  const object_handle player = g_services.player();
  const object_handle player_vehicle = g_services.player_vehicle();
  // All objects are checked before the first is destroyed, so a refusal leaves everything as it
  // was. The test for a none handle keeps an absent player or vehicle from matching.
  for (int i = 0; i < n; ++i) {
    const object_handle h = objects[i].handle;
    if (h != OBJECT_HANDLE_NONE && (h == player || h == player_vehicle)) return false;
  }
  for (int i = 0; i < n; ++i) g_services.destroy(objects[i].handle);
  const int index = record_index(set, r);
  // The order matters: the reference is dropped while its flag is still set, then the reset clears
  // users and flags and starts a new grace time. Idle records, which are not on the list, come
  // through here too, from the poll.
  fixed_array_remove_value(&set->loaded, static_cast<int32_t>(index));
  drop_reference(r);
  reset_record(r);
  return true;
}

int spawn_type_evict_farthest(spawn_type_set* set, int n) {
  constexpr int CANDIDATES_MAX = 16;
  spawn_type_record* candidates[CANDIDATES_MAX];
  float scores[CANDIDATES_MAX];
  int count = 0;
  for (int i = 0; i < set->loaded.count && count < CANDIDATES_MAX; ++i) {
    spawn_type_record* r = loaded_record(set, i);
    // Only pending types can be chosen; one that a user holds is passed over however far away it
    // is.
    if (!r->container || !(r->state & SPAWN_TYPE_PENDING) || spawn_type_record_held(r)) continue;
    spawn_type_object objects[OBJECTS_MAX];
    const int found = objects_of(r, objects, OBJECTS_MAX);
    // The score is the distance of the type's nearest object. A type without objects keeps FLT_MAX
    // and so goes before those with objects at a known distance.
    float score = FLT_MAX;
    for (int k = 0; k < found; ++k)
      if (objects[k].distance_sq < score) score = objects[k].distance_sq;
    candidates[count] = r;
    scores[count++] = score;
  }
  spawn_type_record* picked[CANDIDATES_MAX];
  int picked_count = 0;
  if (count > n) {
    // Picks the highest score and fills its slot with the last candidate. With scores 100, 400 and
    // FLT_MAX and n = 2, the third goes first, then the 400, and the type at 100 stays. On a tie
    // the lower slot wins.
    for (int round = 0; round < n; ++round) {
      int best = 0;
      for (int k = 1; k < count; ++k)
        if (scores[k] > scores[best]) best = k;
      picked[picked_count++] = candidates[best];
      candidates[best] = candidates[count - 1];
      scores[best] = scores[--count];
    }
  } else {
    for (int k = 0; k < count; ++k) picked[picked_count++] = candidates[k];
  }
  int evicted = 0;
  // Refused evictions count 0, so the result can be below n; no other candidate is tried in their
  // place.
  for (int k = 0; k < picked_count; ++k) evicted += spawn_type_evict(set, picked[k]);
  return evicted;
}

void spawn_type_evict_unused(spawn_type_set* set) {
  // Eviction removes entries from the loaded list, so the walk uses a copy of the indices. Sized
  // for the 17 characters, it also fits the 7 vehicles. The records themselves do not move.
  int32_t copy[SPAWN_TYPE_HUMAN_LOADED];
  const int count = set->loaded.count;
  for (int i = 0; i < count; ++i) copy[i] = set->loaded.items[i];
  for (int i = 0; i < count; ++i) {
    spawn_type_record* r = &set->records.items[copy[i]];
    if (!spawn_type_record_held(r) && spawn_type_object_count(r) == 0) spawn_type_evict(set, r);
  }
}

void spawn_type_set_release_all(spawn_type_set* set) {
  const profile_zone zone("spawn_type_set_release_all");
  // Each pass shortens the list by one, whether the eviction succeeds or not, so the loop ends.
  while (set->loaded.count > 0) {
    const int before = set->loaded.count;
    spawn_type_record* r = loaded_record(set, before - 1);
    // A record kept for the player leaves the list all the same: its reference goes below.
    if (!spawn_type_evict(set, r)) fixed_array_remove_at(&set->loaded, before - 1);
  }
  // Covers all records, including those refused above because of the player: afterwards none has a
  // user or a reference, and each has a new grace time.
  for (int i = 0; i < set->records.count; ++i) {
    spawn_type_record* r = &set->records.items[i];
    drop_reference(r);
    reset_record(r);
  }
}

void spawn_type_set_poll(spawn_type_set* set) {
  for (int i = 0; i < set->records.count; ++i) {
    spawn_type_record* r = &set->records.items[i];
    const int state = r->container ? g_services.container_state(r->container) : STREAM2_NOT_LOADED;
    if (spawn_type_record_present(r)) {
      // A wanted type whose container is going away or failed cannot be used, so it gives up its
      // place and its objects.
      if (state == STREAM2_UNLOADING || state == STREAM2_FAILED) spawn_type_evict(set, r);
    } else if (timestamp_valid(r->grace_until) && timestamp_elapsed(r->grace_until) &&
               (state == STREAM2_LOADING || state == STREAM2_LOADED || state == STREAM2_FAILED)) {
      // An idle type whose container is still in memory after the grace time loses its remaining
      // objects. The eviction restarts the 1000 ms, so this repeats at most once per grace time.
      spawn_type_evict(set, r);
    }
  }
}

void spawn_types_mark_for_package() {
  // Must run before the package registers its types. Marking again moves the mark, and records
  // added before that then stay at the trim.
  g_human_set.trim_count = g_human_set.records.count;
  g_vehicle_set.trim_count = g_vehicle_set.records.count;
}

void spawn_types_trim() {
  for (spawn_type_set* set : {&g_human_set, &g_vehicle_set}) {
    if (set->trim_count < 0) continue;
    // Marked at 80 with two package types added, this removes 81 and then 80. Going from the end
    // keeps every lower index valid, both in the loaded list and in the types. Each index leaves
    // the loaded list before its record does. Objects are not destroyed here.
    for (int i = set->records.count - 1; i >= set->trim_count; --i) {
      spawn_type_record* r = &set->records.items[i];
      fixed_array_remove_value(&set->loaded, static_cast<int32_t>(i));
      drop_reference(r);
      fixed_array_remove_at(&set->records, i);
    }
    set->trim_count = -1;
  }
}

// ---- pickers ----

const character_info* spawn_group_human_pick_ready(const character_info* const* types, int count) {
  const character_info* candidates[SPAWN_TYPE_PICK_MAX];
  int n = 0;
  // At most 256 ready types are collected; later ones are not considered for the draw.
  for (int i = 0; i < count && n < SPAWN_TYPE_PICK_MAX; ++i)
    if (spawn_type_human_ready(types[i])) candidates[n++] = types[i];
  return pick_random(candidates, n);
}

const vehicle_info* spawn_group_vehicle_pick_ready(const vehicle_info* const* types, int count) {
  const vehicle_info* candidates[SPAWN_TYPE_PICK_MAX];
  int n = 0;
  for (int i = 0; i < count && n < SPAWN_TYPE_PICK_MAX; ++i)
    if (spawn_type_vehicle_ready(types[i])) candidates[n++] = types[i];
  return pick_random(candidates, n);
}

bool spawn_group_vehicle_pick(const spawn_group_vehicle* group, const vehicle_info** out) {
  *out = group ? spawn_group_vehicle_pick_ready(group->members.items, group->members.count) : nullptr;
  return *out != nullptr;
}

bool spawn_group_vehicle_pick_for_node(const spawn_group_vehicle* group, bool mission_running,
                                       const vehicle_info** out) {
  if (mission_running) return spawn_group_vehicle_pick(group, out);
  *out = nullptr;
  for (int i = 0; group && i < group->members.count; ++i)
    if (const spawn_type_record* r = spawn_type_record_vehicle(group->members.items[i]); r && holds(r, 15)) {
      *out = group->members.items[i];
      break;
    }
  return *out != nullptr;
}

const vehicle_info* spawn_type_vehicle_to_preload(const vehicle_info* const* types, int count) {
  const vehicle_info* candidates[SPAWN_TYPE_PICK_MAX];
  int n = 0;
  for (int i = 0; i < count && n < SPAWN_TYPE_PICK_MAX; ++i) {
    const spawn_type_record* r = spawn_type_record_vehicle(types[i]);
    // Candidates are types neither held nor pending whose family has no loaded member, so
    // `can_load` would not refuse them over a family.
    if (r && !spawn_type_record_present(r) && !spawn_type_vehicle_family_conflict(types[i])) candidates[n++] = types[i];
  }
  if (n > 0) return pick_random(candidates, n);
  // With nothing new to load, the first type already held or pending is returned, so a result does
  // not mean that the type still has to be loaded. Null is left for when there is none of either.
  for (int i = 0; i < count; ++i)
    if (spawn_type_vehicle_present(types[i])) return types[i];
  return nullptr;
}

bool spawn_type_vehicle_family_conflict(const vehicle_info* type) {
  const spawn_type_record* r = spawn_type_record_vehicle(type);
  // A type already held or pending has its place, so it reports no conflict.
  if (!r || spawn_type_record_present(r)) return false;
  return family_conflict(&g_vehicle_set, r);
}

bool spawn_type_vehicle_family_evict(const vehicle_info* type) {
  spawn_type_record* r = spawn_type_record_vehicle(type);
  if (!r) return false;
  if (r->family == 0) return true;
  // Backwards, because eviction takes entries out of the list being walked. The type's own record
  // is spared. A member kept for the local player stays loaded, and the result is true all the
  // same.
  for (int i = g_vehicle_set.loaded.count - 1; i >= 0; --i) {
    spawn_type_record* other = loaded_record(&g_vehicle_set, i);
    if (other != r && other->family == r->family) spawn_type_evict(&g_vehicle_set, other);
  }
  return true;
}
