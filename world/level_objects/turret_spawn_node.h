#pragma once
// The "object_turret_spawn_node" level object (type 27): a place where a turret of a type may be
// spawned, with its yaw limit and spawn chance. The node keeps its properties.
//
// MINIMAL: spawning the turret (the turret spawn pass) belongs to the spawning subsystem and is
// not built: the node is a record of its properties.

#include <cstdint>

#include "world/object.h"

constexpr uint8_t TURRET_SPAWN_NODE_TYPE = 27;
constexpr uint16_t TURRET_SPAWN_NODE_CAPACITY = 64;

class object_turret_spawn_node : public object {
 public:
  const char* get_class_name() override { return "object_turret_spawn_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  void on_parent_event(int event) override;
  void release() override;

  char turret_type[64] = {};
  float rotation_limit = 0.0f;  // degrees
  float spawn_prob = 1.0f;
};

object_turret_spawn_node* turret_spawn_node_from_object(object* o);

bool turret_spawn_node_class_install();
