#pragma once
// The spawn type policies: what keeps the spawn type sets useful from moment to moment. World
// load empties them; level start keeps the players' character types (user 3); every frame one set
// is polled, the player's vehicle type is kept (user 10), idle types that nothing uses are dropped
// and the types of the spawn nodes nearest the player that wait for types are preloaded (users 8
// and 15); the ambient population asks for its pedestrians and traffic to be preloaded; and a
// mission locks the sets to its spawn resource (users 1 and 2) while it runs.
//
// Releasing users 8 and 15 removes the characters and vehicles of a type nobody holds any more,
// but never one the player can see within 90 m unless the release is forced, never one that
// carries the keep flag, and never the local player or the vehicle he sits in.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class object_squad_spawn_node;
struct character_info;
struct spawn_group_human;
struct spawn_group_vehicle;
struct spawn_resource_entry;
struct spawn_vehicle_group;
struct vehicle_info;

constexpr int32_t SPAWN_POLICY_POLL_MIN_MS = 250;
constexpr int32_t SPAWN_POLICY_POLL_MAX_MS = 500;
constexpr int32_t SPAWN_POLICY_NODES_MIN_MS = 500;
constexpr int32_t SPAWN_POLICY_NODES_MAX_MS = 1000;
constexpr float SPAWN_POLICY_NODE_RANGE_SQ = 10000.0f;   // 100 m
constexpr float SPAWN_POLICY_RELEASE_NEAR_SQ = 8100.0f;  // 90 m
constexpr int SPAWN_POLICY_NODES_MAX = 128;
constexpr int SPAWN_POLICY_LIST_MAX = 64;
constexpr int SPAWN_USER_MISSION = 1;
constexpr int SPAWN_USER_LOCK_FILL = 2;
constexpr int SPAWN_USER_PLAYER = 3;
constexpr int SPAWN_USER_HUMAN_NODE = 8;
constexpr int SPAWN_USER_PLAYER_VEHICLE = 10;
constexpr int SPAWN_USER_VEHICLE_NODE = 15;

enum spawn_policy_node_kind : int { SPAWN_NODE_KIND_SQUAD = 0, SPAWN_NODE_KIND_NPC = 1, SPAWN_NODE_KIND_VEHICLE = 2 };

// A spawn node that waits for types, as the level objects report it.
struct spawn_policy_node {
  object_handle handle = OBJECT_HANDLE_NONE;
  vector3 position;
  int32_t kind = SPAWN_NODE_KIND_SQUAD;
  bool waits_humans = false;
  bool waits_vehicles = false;
  const character_info* squad_type = nullptr;          // a squad node's definition's type
  const spawn_group_human* human_group = nullptr;      // an npc node's group
  const spawn_group_vehicle* vehicle_group = nullptr;  // a squad or vehicle node's group
};

// What the policies ask of the world, the level objects and the ambient population. The defaults
// ask the game's; tests put fakes in.
struct spawn_policy_services {
  // Single player outside the party mode: where the per-frame upkeep and the level start act.
  bool (*active)();
  bool (*player_position)(vector3* out);
  // The character types of the players.
  int (*player_types)(const character_info** out, int capacity);
  int (*player_team)();
  // The type of the vehicle the local player sits in, null on foot.
  const vehicle_info* (*player_vehicle_type)();
  // The activity of type 11 in its states 4 or 5 keeps user 10 as it is.
  bool (*player_vehicle_frozen)();
  int (*waiting_nodes)(spawn_policy_node* out, int capacity);
  // Tells the waiting nodes of the kinds to try again.
  void (*rearm)(bool humans, bool vehicles);
  bool (*object_seen)(object_handle handle);
  bool (*object_kept)(object_handle handle);
  void (*mark_for_removal)(object_handle handle);
  // The ambient population's current character and vehicle type lists, and the vehicle spawn
  // group of the player's zone when its ambient spawn info allows ambient vehicles.
  int (*ambient_humans)(const character_info** out, int capacity);
  int (*ambient_vehicles)(const vehicle_info** out, int capacity);
  const spawn_group_vehicle* (*ambient_vehicle_group)();
  // A member of a living squad that a spawn node made (its squad despawns it by its own rules).
  bool (*object_in_node_squad)(object_handle handle);
};
spawn_policy_services& spawn_policy_services_get();
void spawn_policy_services_reset();

// The character type a squad spawn node's squad is made of: its definition's special character,
// else the most weighted type of its team's progression table at the team's level; null for none.
const character_info* spawn_policy_squad_node_type(const object_squad_spawn_node* node);
// Whether that type is ready in the character set (true when the node names none): a node whose
// type is not waits for it, and the nearest such node's type is preloaded for user 8.
bool spawn_policy_squad_node_ready(const object_squad_spawn_node* node);
// The population's vehicle spawn group a level object's vehicle group stands for (same name, else
// the group named like its vehicle type); null for none.
const spawn_group_vehicle* spawn_policy_vehicle_group_of(const spawn_vehicle_group* group);

void spawn_types_update();
void spawn_types_world_reset();
void spawn_types_level_start();
void spawn_types_lock(const spawn_resource_entry* resource);
void spawn_types_unlock();
bool spawn_types_ready();
void spawn_types_preload_nearest_nodes();
void spawn_types_preload_ambient_humans();
void spawn_types_preload_ambient_vehicles();
// Lets user 8 (characters) or 15 (vehicles) go of the record, with the removal of the type's
// objects described above.
void spawn_policy_release_node_user(bool vehicles, bool forced);

// What the exit line tells: the users that held types at exit (bit u), the locks and preloads.
struct spawn_policy_counts {
  int locks = 0;
  int node_preloads = 0;
  int idle_evictions = 0;
  int kept_in_view = 0;
  int kept_in_squads = 0;  // members of a node's squad an unforced release left in the world
  uint32_t users_at_exit = 0;
};
spawn_policy_counts& spawn_policy_counts_get();
