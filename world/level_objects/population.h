#pragma once
// The population's services that the squads, convoys and ambushes use: spawn vehicle groups,
// orders, squad spawn requests, character and vehicle spawn requests, and the alert level. The spawn reservation groups
// are the population's (through level_area_hooks).
//
// The orders are the world state's (orders.h) and the alert level the alert's (alert_notes.h).
// A vehicle group of the level objects is a name read from "spawn_vehicle_groups.xtbl" with a
// vehicle type of its own; the population's vehicle spawn group it stands for answers which types it
// holds and which one a spawn node or a squad takes (population_spawn_hooks), the group's own type
// serving where the population has no such group. The spawn requests and the human spawn groups are
// the population's too.

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/level_objects/orders.h"
#include "world/object.h"

struct xml_node;
struct squad_definition;
class object_squad;
class object_squad_spawn_node;
class object_path_road;

constexpr int SPAWN_VEHICLE_GROUPS_MAX = 32;

// The range within which a mission's clean-up spawns the squads near the player.
constexpr float POPULATION_RANGE = 150.0f;

struct spawn_vehicle_group {
  const char* name = nullptr;
  const char* vehicle_type = nullptr;  // the vehicles table's row the group spawns
};

// Loads the squad definitions and the vehicle groups from the data folder, or from `folder`
// (ending in '/') (a missing file loads none); false with a reason when one cannot be read.
bool squad_tables_load(const char* folder = "");
int spawn_vehicle_groups_load_from(const xml_node* table);
// The table check's reader of "spawn_vehicle_groups.xtbl".
bool spawn_vehicle_groups_check_register();
void squad_tables_clear();
const spawn_vehicle_group* spawn_vehicle_group_find(const char* name);
// A group's index in the list (what "vehicle_ref" carries), -1 for none; and back.
int spawn_vehicle_group_index(const spawn_vehicle_group* g);
const spawn_vehicle_group* spawn_vehicle_group_at(int index);

// Spawns a squad of the definition with a vehicle of the group at the transform, owned by `owner`,
// with its map icon kind (-1 none); null with a reason when it cannot. The vehicle is made at once
// when the population has a type of the group ready for the squad's team; otherwise the squad
// waits for it: the squad's spawn near the player makes the vehicle once a type is ready, and until
// then the squad stays virtual (the spawn pass tries it again).
object_squad* squad_get_or_spawn(const squad_definition* definition, const spawn_vehicle_group* group, int kind,
                                 const vector3& position, const matrix33& orientation, object_handle owner,
                                 int32_t map_icon_type = -1);

// The squad's vehicle at the transform when it has a group, none yet, and the population has a
// type of the group ready for its team; nothing otherwise (the squad's spawn makes it later).
void squad_vehicle_make_if_ready(object_squad* s, const vector3& position, const matrix33& orientation);

// The character spawn request of a squad: where, which characters, and what it made.
constexpr int CHARACTER_REQUEST_MAX = 10;
struct character_spawn_request {
  vector3 position;
  matrix33 orientation;
  uint32_t flags = 0;
  uint32_t npc_flags[3] = {};
  uint32_t human_flags[4] = {};
  int32_t reason = 0;
  object_handle anchor = OBJECT_HANDLE_NONE;
  const void* characters[CHARACTER_REQUEST_MAX] = {};  // character table entries
  // Each character's squad loadout, -1 none.
  int32_t loadouts[CHARACTER_REQUEST_MAX] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t count = 0;
  object_handle created[CHARACTER_REQUEST_MAX] = {};  // none where a character was not made
};
// Answers 0 done, 1 resources not ready, 2 refused. Characters made by a refused request are
// still listed in `created`: the caller owns them (adopts or destroys them).
int character_spawn_request_run(character_spawn_request* request);
// A character of the team from the population (null when none) and its squad loadout (-1 none).
const void* population_character_for_team(int32_t team, bool choice_flag, int32_t* loadout = nullptr);
// The first available character of a human spawn group ("Radio Operator"), null when none.
const void* population_group_character(const char* group);

struct squad_vehicle_request {
  const spawn_vehicle_group* group = nullptr;
  const char* vehicle_type = nullptr;  // a chosen type in place of the group's
  vector3 position;
  matrix33 orientation;
  uint32_t flags = 0;
  uint32_t vehicle_flags[2] = {};
  int32_t reason = 0;
  float start_speed = 0.0f;
  object_handle start_node = OBJECT_HANDLE_NONE;
  object_handle vehicle = OBJECT_HANDLE_NONE;  // the result
};
// Answers 0 done, 1 resources not ready, 2 refused.
int squad_vehicle_request_run(squad_vehicle_request* request);

// A human spawn group as a spawn node names it: its first character, its team (-1 for a group of
// mixed teams) and its name checksum, by which the population finds the group again.
struct character_spawn_group {
  const void* character = nullptr;  // the group's first character
  int32_t team = -1;
  uint32_t checksum = 0;  // 0: not one of the population's groups
  bool hostage = false;
};

// Where a squad asked for near the player appears instead: the squad spawn node or road path it
// came from (null when none), the place and the facing.
struct squad_placement {
  object_squad_spawn_node* node = nullptr;
  object_path_road* road = nullptr;
  vector3 position;
  matrix33 orientation;
};

// Who answers the two requests, the human spawn groups and the placement near the player: the
// game installs the population's human and vehicle spawn requests and its groups, and the world
// state's placement. The defaults make the characters and the vehicle at once, side by side; their
// group is the character of the table entry that bears its name, a name beginning with "Hostages"
// names the hostage group of a team (which holds no character to choose), no group offers a
// character of its own, and a squad is placed where it was asked for.
struct population_spawn_hooks {
  int (*character_request_run)(character_spawn_request* request);
  int (*vehicle_request_run)(squad_vehicle_request* request);
  bool (*character_group_find)(const char* name, character_spawn_group* out);
  const void* (*group_character)(const char* group);
  // A place for a squad of the team (0..3) asked for at `requested`, with or without vehicles;
  // false when none is found.
  bool (*placement_near_player)(int32_t team, const vector3& requested, bool with_vehicles, squad_placement* out,
                                const matrix33& requested_orientation);
  // The vehicle type a squad of the team takes from its vehicle group; null while none is ready
  // (the squad then waits for it). By default the group's own type.
  const char* (*squad_vehicle_type)(int32_t team, const spawn_vehicle_group* group);
  // Whether the character types a squad spawn node's squad is made of are in memory; a node whose
  // types are not waits (keeps its wish to spawn) until they are. Always by default.
  bool (*squad_node_types_ready)(const object_squad_spawn_node* node);
  // The vehicle types the group holds, in table order (at most `capacity`); their count. By
  // default the group's own type alone.
  int (*vehicle_group_types)(const spawn_vehicle_group* group, const char** out, int capacity);
  // The type a vehicle spawn node takes from its group: with `special` the group's special choice
  // (outside a mission only the type kept loaded for the waiting spawn nodes), else any ready
  // type; null while none is ready (the node then waits). By default the group's own type.
  const char* (*vehicle_node_type)(const spawn_vehicle_group* group, bool special, bool mission_running);
};
population_spawn_hooks& population_spawn_hooks_get();
void population_spawn_hooks_reset();
// A reinforcement position for a team near a point, with or without a vehicle: the placement near
// the player (through the hooks) of a squad asked for there; `orientation`, when given, holds the
// asked facing and receives the placement's. False when no place is found.
bool reinforcement_position_find(int32_t team, const vector3& near, bool with_vehicle, vector3* out,
                                 matrix33* orientation = nullptr);

// The human spawn group of the name (through the hooks); false when there is none.
bool character_spawn_group_find(const char* name, character_spawn_group* out);
// The defaults' group: the character of the table entry of the name, or a hostage group.
bool character_spawn_group_find_by_character(const char* name, character_spawn_group* out);
// The vehicle type a squad of the team takes from the group (through the hooks); null for none.
const char* squad_vehicle_type_for(int32_t team, const spawn_vehicle_group* group);
// The group's vehicle types (through the hooks): `capacity` at most, their count; 0 for no group.
// A group lists at most VEHICLE_GROUP_TYPES_MAX types.
constexpr int VEHICLE_GROUP_TYPES_MAX = 256;
int vehicle_group_types(const spawn_vehicle_group* group, const char** out, int capacity);
// Whether the group holds the vehicle type (names compared ignoring case).
bool vehicle_group_has_type(const spawn_vehicle_group* group, const char* type);
// The type a vehicle spawn node takes from the group (through the hooks); null while none is ready.
const char* vehicle_node_type_for(const spawn_vehicle_group* group, bool special, bool mission_running);
// missing: the population's requests for a type's resources (its spawn type sets bring the types
// its spawners use); nothing is asked.
void population_request_resources(const char* vehicle_type);
// missing: the population's preparation of a team's vehicle groups (its groups are ready once their
// tables are read); nothing is prepared.
void population_prepare_team_vehicle_groups(int32_t team);

// The squad spawn request of a spawn node: where, what, the flags for the new squad, its orders;
// and what it made.
struct squad_spawn_info {
  vector3 position;
  matrix33 orientation;
  const spawn_vehicle_group* group = nullptr;
  const squad_definition* definition = nullptr;
  object_handle node = OBJECT_HANDLE_NONE;
  int32_t reason = -1;
  uint32_t request_flags = 0;  // 4: the orders' request flag
  uint32_t squad_flags = 0;
  uint32_t human_flags0 = 0;
  uint32_t request_word4 = 0;
  int32_t map_icon_type = -1;
  orders_info orders;  // kind -1: none
  object_handle squad = OBJECT_HANDLE_NONE;
  object_handle vehicle = OBJECT_HANDLE_NONE;
  int32_t orders_id = -1;
  // What the squad spawn service (squad_spawn_service.h) also passes to the new squad: a spawn
  // object whose position replaces `position`, the spawn words, the vehicle's hit-point multiplier
  // and the owner the squad remembers.
  object_handle spawn_object = OBJECT_HANDLE_NONE;
  uint32_t npc_flags[3] = {};
  uint32_t human_flags[4] = {};
  uint32_t vehicle_flags[2] = {};
  float vehicle_hp_mult = 1.0f;
  object_handle parent = OBJECT_HANDLE_NONE;
};
// Spawns the request's squad (virtual, at the position) with its orders; 0 done, 1 resources not
// ready, 2 refused (with a reason).
int squad_spawn_request_run(squad_spawn_info* info);

// The world's alert level.
int alert_level();
