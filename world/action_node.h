#pragma once
// Action nodes (object type 28, the "object_action_node" class): level objects at which a
// character performs something. The node keeps its flag byte, its busy word, its user and the
// number of variants of its animation; the human's claims are characters/action_node_claims.h.

#include <cstdint>

#include "world/object_classes.h"
#include "world/object_handle.h"

constexpr uint8_t ACTION_NODE_OBJECT_TYPE = 28;
constexpr int ACTION_NODE_CAPACITY = 608;
// Flag byte.
constexpr uint8_t ACTION_NODE_HOLD = 0x2;           // the user stays until the flag is cleared
constexpr uint8_t ACTION_NODE_PLAYER_USABLE = 0x8;  // players may use the node
constexpr float ACTION_NODE_PLAYER_REACH = 1.5f;
constexpr float ACTION_NODE_NPC_REACH = 1.0f;

// MINIMAL: level objects: an action node is the generic class with the flag byte, the busy word,
// the user and the variant count; no chains, entry points or animations are read from the level.
class action_node : public generic_world_object {
 public:
  uint8_t node_flags = 0;
  int32_t busy = 0;
  object_handle user = OBJECT_HANDLE_NONE;
  int32_t variants = 1;
};

// The action node the handle names, or null for none or another type.
action_node* action_node_of(object_handle handle);
// The node's user, OBJECT_HANDLE_NONE for none (and for a null node).
object_handle action_node_get_user(const action_node* node);
// A variant of the node's animation: uniform in 0 .. variants - 1 with more than one, else 0.
int32_t action_node_pick_variant(const action_node* node);
// MINIMAL: level objects: a non-player character is ready at a node within 1.0 m of it, a player
// within reach within 1.5 m.
bool action_node_npc_ready(const action_node* node, const object* character);
bool action_node_player_in_reach(const action_node* node, const object* character);
