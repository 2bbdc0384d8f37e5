#pragma once
// The "object_guard_node" level object (type 15): a post where a non-player character stands
// guard and sweeps its view across an arc. The AI claims a node for an NPC for a while; nodes of a
// group are used together; building damage takes nodes out of use.

#include <cstdint>

#include "base/timestamp.h"
#include "world/level_objects/node_geometry.h"
#include "world/object.h"

constexpr uint8_t GUARD_NODE_TYPE = 15;
constexpr uint16_t GUARD_NODE_CAPACITY = 512;
constexpr int32_t GUARD_NODE_HOLD_MS = 5000;

// guard_flags.
constexpr uint8_t GUARD_NODE_UNUSABLE = 0x1;
constexpr uint8_t GUARD_NODE_DESTROYED = 0x2;
constexpr uint8_t GUARD_NODE_VIEW_BLOCKED_ABOVE = 0x4;
constexpr uint8_t GUARD_NODE_TRANSITION_NEAR = 0x8;
constexpr uint8_t GUARD_NODE_NEAR_GROUND = 0x10;
constexpr uint8_t GUARD_NODE_NEEDS_NAVPOINT = 0x20;
constexpr uint8_t GUARD_NODE_NO_DEFENSIVE_COMBAT = 0x40;
constexpr uint8_t GUARD_NODE_STREAM_FLAGS = 0x3c;

class guard_node : public object {
 public:
  const char* get_class_name() override { return "object_guard_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override;
  bool stream_in_out(bool in) override;
  void get_local_bbox(vector3* min, vector3* max) override;
  void get_world_bbox(vector3* min, vector3* max) override;
  void on_parent_event(int event) override;
  void release() override;

  object_handle holder = OBJECT_HANDLE_NONE;
  timestamp hold_timer;
  uint8_t guard_flags = 0;
  uint8_t group = 1;
  uint8_t angle_left = 0;  // degrees, at most 180
  uint8_t angle_right = 0;
};

guard_node* guard_node_from_object(object* o);
guard_node* guard_node_from_handle(object_handle handle);

bool guard_node_is_available(object_handle npc, guard_node* node);
bool guard_node_is_held_by(const guard_node* node, object_handle npc);
bool guard_node_occupied(object_handle npc, const guard_node* node);
void guard_node_release(object_handle npc, guard_node* node);
// The direction of look step `step` (60 degrees each, clamped to the node's arc).
bool guard_node_look_direction(const guard_node* node, int step, vector3* out);
float guard_node_cos_left(const guard_node* node);
float guard_node_cos_right(const guard_node* node);
// Every guard node inside the region's box grown by 4 m gets the destroyed bit.
void guard_nodes_on_destruction(const node_damage_region& region);

// The reader without a world object (the zone-stream harness): a sum of what was read.
uint32_t guard_node_block_check(const prop_block* block);

bool guard_node_class_install();
