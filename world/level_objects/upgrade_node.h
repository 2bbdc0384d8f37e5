#pragma once
// The "object_upgrade_node" level object (type 51, a pool of 32): a place where the player buys
// upgrades, such as a safehouse's weapon rack. It shows a target marker while it is switched on
// and streamed in; safehouses switch the nodes inside them off while they are disabled, and a
// running mission hides every marker. Upgrade nodes exist only in single player.

#include <cstdint>

#include "world/object.h"

class prop_block;

constexpr uint8_t UPGRADE_NODE_TYPE = 51;
constexpr uint16_t UPGRADE_NODE_CAPACITY = 32;
constexpr int32_t UPGRADE_NODE_MARKER_KIND = 1;
constexpr int32_t UPGRADE_TYPE_WEAPONS = 0;
constexpr int32_t UPGRADE_TYPE_VEHICLES = 1;

class object_upgrade_node : public object {
 public:
  const char* get_class_name() override { return "object_upgrade_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  bool stream_in_out(bool in) override;
  void release() override;

  bool switched_on = true;
  int32_t upgrade_type = UPGRADE_TYPE_WEAPONS;
  bool has_marker = false;
};

// The node when the handle names an object of type 51, else null.
object_upgrade_node* upgrade_node_from_handle(object_handle handle);
object_upgrade_node* upgrade_node_from_object(object* o);

// A safehouse switches a node off (its marker goes) or on (the marker returns while it is
// streamed in).
void upgrade_node_switch(object_upgrade_node* node, bool on);
// A mission's start removes every node's marker; its end gives the switched-on streamed-in ones
// theirs again.
void upgrade_nodes_mission_start();
void upgrade_nodes_mission_end();

// The "upgrade_type" of a block (the zone-stream harness).
int32_t upgrade_node_block_check(const prop_block* block);

bool upgrade_node_class_install();
