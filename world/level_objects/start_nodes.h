#pragma once
// Four placed classes that tie the world to the campaign and the side activities: mission start
// nodes ("object_mission_start_node", type 45) show where a mission may start and hold the action
// nodes and squad spawn nodes hanging from them while a mission or activity runs; player starts
// ("player_start", type 8) are where the player is put into the world; raid nodes
// ("object_raid_node", type 38) and riding shotgun nodes ("object_riding_shotgun_node", type 42)
// mark the start points of those activities and remember their completion.

#include <cstdint>

#include "world/object.h"

struct activity_record;
struct mission_record;

constexpr uint8_t MISSION_START_NODE_TYPE = 45;
constexpr uint16_t MISSION_START_NODE_CAPACITY = 32;
constexpr uint16_t PLAYER_START_CAPACITY = 256;
constexpr uint8_t RAID_NODE_TYPE = 38;
constexpr uint16_t RAID_NODE_CAPACITY = 64;
constexpr uint8_t RIDING_SHOTGUN_NODE_TYPE = 42;
constexpr uint16_t RIDING_SHOTGUN_NODE_CAPACITY = 32;
// The action nodes' disable reason of a mission start node (0x200).
constexpr int MISSION_START_HOLD_REASON = 9;
constexpr int MISSION_START_DEPENDENTS_MAX = 128;
constexpr int32_t MISSION_START_ICON_KIND = 32;
// Start node state bit 0: completed.
constexpr uint8_t START_NODE_COMPLETED = 0x1;

class object_mission_start_node : public object {
 public:
  const char* get_class_name() override { return "object_mission_start_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  bool stream_in_out(bool in) override;
  void detach_all() override;
  void release() override;

  int32_t mission = -1;  // index of the mission record
  bool enabled = true;
  bool autostart = false;
  object_handle marker_effect = OBJECT_HANDLE_NONE;
  bool shown = false;  // has its map icon
};

class player_start : public object {
 public:
  const char* get_class_name() override { return "player_start"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  void get_local_bbox(vector3* min, vector3* max) override;
  void get_world_bbox(vector3* min, vector3* max) override;
  void release() override;

  bool indoor = false;
  int32_t mp_team = -1;
  bool initial_spawn = false;
  bool respawn = false;
  bool checkpoint_respawn = false;
  bool activity_respawn = false;
  uint8_t loaded = 0;  // 1 once read
  int32_t mission_index = -1;
};

class object_raid_node : public object {
 public:
  const char* get_class_name() override { return "object_raid_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override;
  void release() override;

  const activity_record* raid_type = nullptr;
  uint8_t completed = 0;
};

class object_riding_shotgun_node : public object {
 public:
  const char* get_class_name() override { return "object_riding_shotgun_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override;
  void release() override;

  const activity_record* riding_shotgun_type = nullptr;
  object_handle marker_effect = OBJECT_HANDLE_NONE;
  uint8_t completed = 0;
};

object_mission_start_node* mission_start_node_from_object(object* o);
object_mission_start_node* mission_start_node_from_handle(object_handle handle);
player_start* player_start_from_object(object* o);
object_raid_node* raid_node_from_object(object* o);
object_riding_shotgun_node* riding_shotgun_node_from_object(object* o);

// Mission start nodes.
bool mission_start_node_is_available(const object_mission_start_node* node);
void mission_start_node_activate(object_mission_start_node* node);
void mission_start_node_deactivate(object_mission_start_node* node);
// Every node; each does its work once until the other has run.
void mission_start_nodes_activate_all();
void mission_start_nodes_deactivate_all();
// Lets the next activate_all run again (a mission was unlocked).
void mission_start_nodes_clear_switch();
// The hub's per-frame step: activates when no mission and no activity runs, else deactivates.
void mission_start_nodes_frame();

// Raid nodes.
void raid_node_set_completed(object_raid_node* node);
bool raid_node_is_available(const object_raid_node* node);
bool raid_node_is_defensive(const object_raid_node* node);

// Riding shotgun nodes.
bool riding_shotgun_node_is_available(const object_riding_shotgun_node* node);
void riding_shotgun_node_make_marker(object_riding_shotgun_node* node);
// The first patrol among the node's descendants in depth-first order, null for none.
object* riding_shotgun_node_patrol(object_riding_shotgun_node* node);

// The readers without a world object (the zone-stream harness): a sum of what was read.
uint32_t start_nodes_block_check(const prop_block* block);

bool start_node_classes_install();
