#pragma once
// The spawn type sets: one for character types (165 records, 17 loaded at once) and one for
// vehicle types (84 records, 7 loaded). A record stands for one streamed container; it is held
// while one of the users 1..16 wants it, pending while kept loaded without a user, idle otherwise.
// Spawners only use types that are held or pending and whose container is loaded. Dropping a type
// destroys the characters or vehicles of it, but never the local player nor the vehicle the local
// player sits in: such a record is kept. While the sets are locked, user changes are refused.

#include <cstdint>

#include "base/bounded_array.h"
#include "base/timestamp.h"
#include "world/object_handle.h"

struct character_info;
struct stream2_container;
struct vehicle_info;
struct spawn_group_vehicle;

constexpr int SPAWN_TYPE_HUMAN_RECORDS = 165;
constexpr int SPAWN_TYPE_HUMAN_LOADED = 17;
constexpr int SPAWN_TYPE_VEHICLE_RECORDS = 84;
constexpr int SPAWN_TYPE_VEHICLE_LOADED = 7;
constexpr int SPAWN_TYPE_KIND_HUMAN = 0;
constexpr int SPAWN_TYPE_KIND_VEHICLE = 3;
constexpr int SPAWN_TYPE_USER_MIN = 1;
constexpr int SPAWN_TYPE_USER_MAX = 16;
constexpr int32_t SPAWN_TYPE_GRACE_MS = 1000;
constexpr uint32_t SPAWN_TYPE_PENDING = 0x2;          // kept loaded without user
constexpr uint32_t SPAWN_TYPE_HOLDS_REFERENCE = 0x8;  // the record holds a container reference
constexpr int SPAWN_TYPE_PICK_MAX = 256;

struct spawn_type_record {
  timestamp held_since;   // unset while no user holds the type
  timestamp grace_until;  // set at creation and reset, unset once a user took the type
  stream2_container* container = nullptr;
  uint32_t users = 0;  // bit u: user u holds the type
  int32_t set_kind = 0;
  uint32_t state = 0;
  uint32_t family = 0;  // name checksum of the vehicle family, 0 for none
};

struct spawn_type_set {
  int32_t kind = 0;
  fixed_array<spawn_type_record> records;
  fixed_array<int32_t> loaded;  // record indices of every held or pending record, each once
  int32_t trim_count = -1;      // the record count before a content package's tables, -1 none
  int32_t most_loaded = 0;      // the most records loaded at once since start
};

spawn_type_set* spawn_type_set_human();
spawn_type_set* spawn_type_set_vehicle();

// What the sets ask of the streamer and the world; the defaults use the real ones, tests put
// fakes in. `objects` lists the live objects of a container's type (characters for kind 0,
// vehicles for kind 3, both otherwise) with their squared distance to the local player; `destroy`
// removes one (a vehicle with its riders).
struct spawn_type_object {
  object_handle handle = 0;
  float distance_sq = 0.0f;
};
struct spawn_type_services {
  bool (*container_add_ref)(stream2_container* container);
  void (*container_release)(stream2_container* container);
  int (*container_state)(const stream2_container* container);
  int (*objects)(int kind, const stream2_container* container, spawn_type_object* out, int capacity);
  void (*destroy)(object_handle handle);
  // The local player and the vehicle the local player sits in (none when absent).
  object_handle (*player)();
  object_handle (*player_vehicle)();
};
spawn_type_services& spawn_type_services_get();
void spawn_type_services_reset();

// Empties both sets (records and loaded lists) without touching containers; the lock is cleared.
void spawn_types_clear();
// The lock flag of the mission lock.
void spawn_types_set_locked(bool locked);
bool spawn_types_locked();

// Registration: the record index of the container in its set (a new record when absent); -1 for
// no container or a full set. `family` names the vehicle family (null for none).
int spawn_type_register_human(stream2_container* container);
int spawn_type_register_vehicle(stream2_container* container, const char* family = nullptr);
spawn_type_record* spawn_type_record_human(const character_info* type);
spawn_type_record* spawn_type_record_vehicle(const vehicle_info* type);
bool spawn_type_record_held(const spawn_type_record* record);
bool spawn_type_record_present(const spawn_type_record* record);  // held or pending
bool spawn_type_human_ready(const character_info* type);
bool spawn_type_vehicle_ready(const vehicle_info* type);
bool spawn_type_human_held(const character_info* type);
bool spawn_type_vehicle_present(const vehicle_info* type);
bool spawn_type_any_vehicle_held(const vehicle_info* const* types, int count);

// Users.
bool spawn_type_acquire(spawn_type_set* set, spawn_type_record* record, int user);
bool spawn_type_keep_pending(spawn_type_set* set, spawn_type_record* record);
bool spawn_type_acquire_vehicle(const vehicle_info* type);
void spawn_type_release_user(spawn_type_set* set, spawn_type_record* record, int user);
void spawn_reservation_clear_user(spawn_type_set* set, int user);
void spawn_type_release_user_if_unused(spawn_type_set* set, int user);
void spawn_type_keep_only_user(spawn_type_set* set, int user);
spawn_type_record* spawn_type_first_with_user(spawn_type_set* set, int user);
int spawn_type_count_with_user(const spawn_type_set* set, int user);
bool spawn_type_set_user_resident(const spawn_type_set* set, int user);
bool spawn_type_set_resident(const spawn_type_set* set);

// Eviction and upkeep.
// Drops the type with its objects; false (nothing changed) on a kind mismatch or when the local
// player or the player's vehicle is of the type.
bool spawn_type_evict(spawn_type_set* set, spawn_type_record* record);
int spawn_type_evict_farthest(spawn_type_set* set, int n);
void spawn_type_evict_unused(spawn_type_set* set);
void spawn_type_set_release_all(spawn_type_set* set);
void spawn_type_set_poll(spawn_type_set* set);
// Remembers the record counts of both sets before a content package's tables are read; the trim
// at unmount removes every record added since (last first), dropping its container reference.
void spawn_types_mark_for_package();
void spawn_types_trim();
// Objects of the record's type that are not being destroyed.
int spawn_type_object_count(const spawn_type_record* record);

// Pickers.
const character_info* spawn_group_human_pick_ready(const character_info* const* types, int count);
const vehicle_info* spawn_group_vehicle_pick_ready(const vehicle_info* const* types, int count);
bool spawn_group_vehicle_pick(const spawn_group_vehicle* group, const vehicle_info** out);
// While a mission runs as `spawn_group_vehicle_pick`; otherwise the first member held by user 15.
bool spawn_group_vehicle_pick_for_node(const spawn_group_vehicle* group, bool mission_running,
                                       const vehicle_info** out);
const vehicle_info* spawn_type_vehicle_to_preload(const vehicle_info* const* types, int count);
bool spawn_type_vehicle_family_conflict(const vehicle_info* type);
// Drops the held or pending records of the other types of the type's family; true when the type
// has a record.
bool spawn_type_vehicle_family_evict(const vehicle_info* type);

// The held and pending records of a set.
int spawn_type_set_loaded_count(const spawn_type_set* set);
