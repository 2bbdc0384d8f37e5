#pragma once
// The human's side of action nodes: the claimed chain of at most four nodes (inside the human
// record), the node in use with its use timer, and the variant of the first node's animation.
// Claims are all-or-nothing: a missing, foreign or busy node leaves the list as it was.

#include <cstdint>

#include "world/object_handle.h"

class human;
class action_node;

constexpr int ACTION_NODE_CLAIM_WORKING_LIST = 608;

void human_reset_action_nodes(human* h);
bool human_claim_action_node(human* h, const object_handle* handles, int count);
void human_release_action_node(human* h, object_handle node);
bool human_holds_action_node(const human* h, object_handle node);
bool human_holds_action_node_list(const human* h, const object_handle* handles, int count);
action_node* human_first_action_node(const human* h);
bool human_at_first_action_node(const human* h);
bool human_is_using_action_node(const human* h, object_handle node);
int32_t human_action_node_variant(const human* h, object_handle node);
bool human_begin_action_node_use(human* h, object_handle node, int32_t duration_ms);
bool human_action_node_use_done(const human* h, object_handle node);
bool human_can_use_action_node(object_handle node, const human* h);
