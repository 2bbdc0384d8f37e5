#pragma once
// Action node types for tests that place action nodes: a node any fighter of the allied side may
// use with four anim states, and a node for the player. Loaded once, kept until a test clears them.

#include <string>

#include "base/xtbl.h"
#include "world/level_objects/action_node_types.h"

constexpr const char* TEST_ACTION_NODE_TYPE = "test node";
constexpr const char* TEST_PLAYER_NODE_TYPE = "test player node";

// One "Ambient_Behaviors" record.
inline std::string node_type_record(const std::string& name, const std::string& flags, const std::string& states,
                                    const std::string& extra = "") {
  std::string text = "<Ambient_Behaviors><Name>" + name + "</Name><cooldown_period>2</cooldown_period><node_flags>";
  size_t at = 0;
  while (at < flags.size()) {
    const size_t end = std::min(flags.find(' ', at), flags.size());
    if (end > at) text += "<Flag>" + flags.substr(at, end - at) + "</Flag>";
    at = end + 1;
  }
  return text + "</node_flags><anim_state_list>" + states + "</anim_state_list>" + extra + "</Ambient_Behaviors>";
}

// One "anim_state_entry" with its times; a heading in degrees when given.
inline std::string node_anim_state(float min_time, float max_time, const char* heading = nullptr) {
  std::string text = "<anim_state_entry><min_time>" + std::to_string(min_time) + "</min_time><max_time>" +
                     std::to_string(max_time) + "</max_time>";
  if (heading)
    text +=
        std::string("<object_interaction_info><anim_heading>") + heading + "</anim_heading></object_interaction_info>";
  return text + "</anim_state_entry>";
}

// Loads the records into the type tables; the number of types taken or updated.
inline int node_types_load(const std::string& records) {
  xml_node* table = xtbl_open_text(("<root><Table>" + records + "</Table></root>").c_str());
  if (!table) return -1;
  const int taken = action_node_types_load_from(table);
  xtbl_close(table);
  return taken;
}

inline void test_action_node_types_load() {
  if (action_node_type_find(TEST_ACTION_NODE_TYPE) && action_node_type_find(TEST_PLAYER_NODE_TYPE)) return;
  const std::string four =
      node_anim_state(1, 2) + node_anim_state(2, 3) + node_anim_state(3, 4) + node_anim_state(4, 5);
  node_types_load(node_type_record(TEST_ACTION_NODE_TYPE, "allow_korrid reusable", four) +
                  node_type_record(TEST_PLAYER_NODE_TYPE, "allow_player reusable", node_anim_state(1, 2)));
}
