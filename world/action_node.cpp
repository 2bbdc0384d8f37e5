/*
 * Resolves handles to action nodes and answers queries about a node's user, animation variant and
 * reach, accepting a null node in each query.
 */
#include "world/action_node.h"

#include <cstring>

#include "base/random.h"
#include "base/vector.h"
#include "world/world.h"

namespace {

bool within(const action_node* node, const object* character, float reach) {
  // Comparing squares avoids a square root. The edge counts as within: at a reach of 1.5, a
  // squared distance of 2.25 still passes.
  return node && character && vector3_distance_squared(node->position, character->position) <= reach * reach;
}

}  // namespace

action_node* action_node_of(object_handle handle) {
  if (handle == OBJECT_HANDLE_NONE) return nullptr;
  object* obj = object_from_handle(handle);
  // The static_cast below has no check of its own, so both the type number and the class name must
  // match first.
  if (!obj || obj->type != ACTION_NODE_OBJECT_TYPE || std::strcmp(obj->get_class_name(), "object_action_node") != 0)
    return nullptr;
  return static_cast<action_node*>(obj);
}

object_handle action_node_get_user(const action_node* node) { return node ? node->user : OBJECT_HANDLE_NONE; }

int32_t action_node_pick_variant(const action_node* node) {
  if (!node || node->variants <= 1) return 0;
  return random_int_range(0, node->variants - 1);
}

bool action_node_npc_ready(const action_node* node, const object* character) {
  return within(node, character, ACTION_NODE_NPC_REACH);
}

bool action_node_player_in_reach(const action_node* node, const object* character) {
  return within(node, character, ACTION_NODE_PLAYER_REACH);
}
