#pragma once
// Spawn nodes: the places where the world fills itself with life near the player. Four classes,
// each on its own pool: vehicle nodes (type 25, 128), character nodes (type 26, 64), turret nodes
// (type 27, 64) and squad nodes (type 29, 256). A node rolls once against its day or night
// probability when it comes into range (or, squad and turret nodes, while it is active); a winner
// wants to spawn, and the spawn-node pass, every 250..500 ms, spawns what the winners want, kind
// by kind. Squad nodes respawn their squads after a delay set by their respawn speed.
//
// A node is high-tag when the second-highest byte of its handle is 0x80 or above (the handles the
// zones give out at run time), low-tag below (zone-file handles); several rules differ.

#include <cstdint>

#include "base/geometry.h"
#include "base/timestamp.h"
#include "world/object.h"

class cfile;
class prop_block;
struct squad_definition;
struct spawn_vehicle_group;
class object_squad;

constexpr uint8_t VEHICLE_SPAWN_NODE_TYPE = 25;
constexpr uint8_t NPC_SPAWN_NODE_TYPE = 26;
constexpr uint8_t TURRET_SPAWN_NODE_TYPE = 27;
constexpr uint8_t SQUAD_SPAWN_NODE_TYPE = 29;
constexpr uint16_t VEHICLE_SPAWN_NODE_CAPACITY = 128;
constexpr uint16_t NPC_SPAWN_NODE_CAPACITY = 64;
constexpr uint16_t TURRET_SPAWN_NODE_CAPACITY = 64;
constexpr uint16_t SQUAD_SPAWN_NODE_CAPACITY = 256;

// Flag bits every node shares.
constexpr uint32_t SPAWN_NODE_DISABLED = 0x1;          // by scripts and safehouses
constexpr uint32_t SPAWN_NODE_DISABLED_MISSION = 0x2;  // cleared on every node when a mission ends
constexpr uint32_t SPAWN_NODE_DISABLED_ANY = 0x3;
constexpr uint32_t SPAWN_NODE_ROLLED = 0x4;  // rolled since it came into range
constexpr uint32_t SPAWN_NODE_WANTS = 0x8;   // a winning roll; cleared by the spawn attempt
// Vehicle nodes.
constexpr uint32_t VEHICLE_NODE_SPECIAL = 1u << 4;
constexpr uint32_t VEHICLE_NODE_NO_PARKING = 1u << 5;
constexpr uint32_t VEHICLE_NODE_DELIVERY_PARENT = 1u << 6;
constexpr uint32_t VEHICLE_NODE_PLAYER_RESPAWN = 1u << 7;
constexpr uint32_t VEHICLE_NODE_WALKER = 1u << 8;
// Character nodes.
constexpr uint32_t NPC_NODE_SPECIAL = 1u << 4;
constexpr uint32_t NPC_NODE_DEAD_BODY = 1u << 5;
constexpr uint32_t NPC_NODE_HOSTAGE = 1u << 6;
// Turret nodes.
constexpr uint32_t TURRET_NODE_RUNTIME_HANDLE = 1u << 4;
// Squad nodes.
constexpr uint32_t SQUAD_NODE_NO_REASSIGNMENT = 1u << 4;
constexpr uint32_t SQUAD_NODE_RAID_SPAWN = 1u << 5;
constexpr uint32_t SQUAD_NODE_HANDS_OFF_RAID = 1u << 6;
constexpr uint32_t SQUAD_NODE_MINER = 1u << 7;
constexpr uint32_t SQUAD_NODE_SAFEHOUSE_VIP = 1u << 8;
constexpr uint32_t SQUAD_NODE_IS_HIGH_TAG = 1u << 9;
constexpr uint32_t SQUAD_NODE_RESPAWN_DUE = 1u << 10;
constexpr uint32_t SQUAD_NODE_SPECIAL_NPC = 1u << 11;
constexpr uint32_t SQUAD_NODE_SPECIAL_VEHICLE = 1u << 12;
constexpr uint32_t SQUAD_NODE_TEAM_2 = 1u << 13;
constexpr uint32_t SQUAD_NODE_ROADBLOCK = 1u << 14;
constexpr uint32_t SQUAD_NODE_RADIO_OPERATOR = 1u << 15;

// Respawn speeds and their delays (ms).
constexpr int RESPAWN_SPEED_NONE = 0;
constexpr int RESPAWN_SPEED_SLOW = 1;
constexpr int RESPAWN_SPEED_MEDIUM = 2;
constexpr int RESPAWN_SPEED_FAST = 3;
constexpr int32_t RESPAWN_DELAY_MS[4] = {0, 300000, 120000, 30000};

// The pass's spawn_pending bits.
constexpr uint8_t SPAWN_PENDING_VEHICLES = 0x1;
constexpr uint8_t SPAWN_PENDING_NPCS = 0x2;
constexpr uint8_t SPAWN_PENDING_SQUADS = 0x4;
constexpr uint8_t SPAWN_PENDING_TURRETS = 0x8;

// Ranges (m) and timings (ms) of the pass.
constexpr float NPC_NODE_RANGE = 200.0f;
constexpr float HOSTAGE_NODE_RANGE = 100.0f;
constexpr float VEHICLE_NODE_RANGE = 250.0f;
constexpr float PLAYER_RESPAWN_NODE_RANGE = 50.0f;
constexpr float NODE_LINK_RADIUS = 10.0f;            // a node adopts its own object within this
constexpr float PLAYER_VEHICLE_BLOCK_RADIUS = 6.0f;  // the player's last vehicle keeps a node quiet
constexpr float PARKED_RADIUS = 4.0f;
constexpr int32_t SPAWN_PASS_FIRST_MS = 1000;
constexpr int32_t SPAWN_PASS_MIN_MS = 250;
constexpr int32_t SPAWN_PASS_MAX_MS = 500;
constexpr int SQUAD_NODE_CHILDREN_MAX = 256;
constexpr int TEAMS_MAX = 4;

// What every node shares: the flag word and the two probabilities (each 0..1).
struct spawn_node_common {
  uint32_t flags = 0;
  float spawn_prob = 1.0f;
  float night_spawn_prob = 1.0f;
};

class object_vehicle_spawn_node : public object, public spawn_node_common {
 public:
  const char* get_class_name() override { return "object_vehicle_spawn_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  bool stream_in_out(bool in) override;
  void on_parent_event(int event) override;
  void release() override;

  const spawn_vehicle_group* group = nullptr;
  object_handle vehicle = OBJECT_HANDLE_NONE;
};

class object_npc_spawn_node : public object, public spawn_node_common {
 public:
  const char* get_class_name() override { return "object_npc_spawn_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  bool stream_in_out(bool in) override;
  void on_parent_event(int event) override;
  void release() override;

  const void* character = nullptr;  // the group's first character (a character table entry)
  int32_t group_team = -1;
  uint32_t group_checksum = 0;  // the human spawn group's name checksum (0: no population group)
  object_handle npc = OBJECT_HANDLE_NONE;
};

class object_turret_spawn_node : public object, public spawn_node_common {
 public:
  const char* get_class_name() override { return "object_turret_spawn_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  bool stream_in_out(bool in) override;
  void on_parent_event(int event) override;
  void release() override;

  char turret_type[64] = {};
  float rotation_limit = 0.0f;  // degrees
  object_handle turret = OBJECT_HANDLE_NONE;
};

class object_squad_spawn_node : public object, public spawn_node_common {
 public:
  const char* get_class_name() override { return "object_squad_spawn_node"; }
  void get_local_bbox(vector3* min, vector3* max) override;
  bool serialize_prop_block(prop_block* block, bool read) override;
  bool stream_in_out(bool in) override;
  void on_destroy() override;
  void on_parent_event(int event) override;
  void release() override;

  const squad_definition* definition = nullptr;
  const spawn_vehicle_group* vehicle_group = nullptr;
  int32_t default_orders = 0;  // orders kind 0..18
  int32_t respawn_speed = RESPAWN_SPEED_NONE;
  bbox local_box;
  bool has_local_box = false;
  int32_t orders = -1;  // the orders record made for its squad
  object_handle squad = OBJECT_HANDLE_NONE;
  object_handle last_vehicle = OBJECT_HANDLE_NONE;
  timestamp respawn_time;
  int32_t map_icon_type = -1;  // "map_icon_type": its squads' icon kind, -1 none
  // The ambush regions' kind of the node: its definition's team (0 when unknown).
  int32_t spawn_kind = 0;
};

bool spawn_node_is_high_tag(object_handle handle);
// The node's probability for the time of day.
float spawn_node_probability(const spawn_node_common& node);

object_vehicle_spawn_node* vehicle_spawn_node_from_object(object* o);
object_npc_spawn_node* npc_spawn_node_from_object(object* o);
object_turret_spawn_node* turret_spawn_node_from_object(object* o);
object_squad_spawn_node* squad_spawn_node_from_object(object* o);
object_squad_spawn_node* squad_spawn_node_from_handle(object_handle handle);

// ---- the pass ----
void spawn_nodes_reset();
void spawn_nodes_update();
// Runs the pass at once (world load, missions, activities).
void spawn_nodes_process_now();
// The frame's pass (the frame time is not read).
void spawn_nodes_frame_pass(float frame_seconds);
// Clears disable bit 1 on every node of a kind (mission end).
void vehicle_spawn_nodes_clear_mission_disable();
void npc_spawn_nodes_clear_mission_disable();
void turret_spawn_nodes_clear_mission_disable();
void squad_spawn_nodes_clear_mission_disable();
// A script's switches: squad nodes do not roll while suppressed; walkers; a team's block.
void spawn_nodes_set_suppressed(bool on);
void spawn_nodes_set_walkers_allowed(bool on);
void spawn_nodes_set_team_block(int team, bool on);
uint8_t spawn_nodes_pending();

// ---- rolls and spawns ----
void vehicle_spawn_node_roll(object_vehicle_spawn_node* node);
void npc_spawn_node_roll(object_npc_spawn_node* node);
void turret_spawn_node_roll(object_turret_spawn_node* node);
void squad_spawn_node_roll(object_squad_spawn_node* node);
object_handle vehicle_spawn_node_spawn(object_vehicle_spawn_node* node);
object_handle npc_spawn_node_spawn(object_npc_spawn_node* node);
object_handle turret_spawn_node_spawn(object_turret_spawn_node* node);
// Map-icon mode 0, 1 or 2; the pass spawns with reason -1 and mode 0.
object_handle squad_spawn_node_spawn(object_squad_spawn_node* node, int32_t reason = -1, int map_icon_mode = 0);
bool vehicle_spawn_node_spawn_multi(object_vehicle_spawn_node* node);
void vehicle_spawn_node_track_parked(object_vehicle_spawn_node* node);

// ---- squad nodes ----
void squad_spawn_node_respawn_timer(object_squad_spawn_node* node, bool now);
void squad_spawn_node_reroll(object_squad_spawn_node* node);
object_squad* squad_spawn_node_assign_squad(object_handle squad, object_squad_spawn_node* node);
void squad_spawn_node_release_squad(object_squad_spawn_node* node);
int32_t squad_spawn_node_team(const object_squad_spawn_node* node);
object_handle squad_spawn_node_vehicle(const object_squad_spawn_node* node);
// The shared record of a node of any of the four classes; null for any other object.
spawn_node_common* spawn_node_common_of(object* node);
// Disable bit 0 on or off (scripts, start nodes, safehouses).
void spawn_node_set_disabled(object* node, bool on);

// ---- vehicle nodes and the player's respawn vehicle ----
bool vehicle_spawn_node_in_range(const vector3& point, const object_vehicle_spawn_node* node);
void player_respawn_vehicle_choose();
// The vehicle type the player gets back at a player-vehicle-respawn node; null for none.
const char* player_respawn_vehicle();
void player_respawn_vehicle_set(const char* vehicle_type);
// The saved record: u16 length, the name's characters, one byte 0. The reader refuses a length
// that runs past `end` (the offset where the record's section ends).
bool player_respawn_vehicle_save(cfile* file);
bool player_respawn_vehicle_load(cfile* file, uint32_t end);
// The record in a buffer (the data tool and the fuzz harness); false when it is damaged.
bool player_respawn_vehicle_parse(const uint8_t* data, size_t size, char* name, size_t name_size, size_t* used);

// ---- names ----
// -1 for an unknown name.
int orders_kind_from_name(const char* name);
int respawn_speed_from_name(const char* name);
bool is_daytime(int hour);

// The node link a spawned vehicle, npc or turret keeps (none when it has none).
object_handle spawn_node_link(object_handle spawned);
void spawn_node_link_set(object_handle spawned, object_handle node);

// The zone-stream harness: the four readers without a world object; a sum of what was read.
uint32_t spawn_node_block_check(const prop_block* block);

bool spawn_node_classes_install();
