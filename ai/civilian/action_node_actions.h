#pragma once
// Using an action node: walking to its entry point and turning to its direction, the entry,
// holding the node's animation state for its use time, and the exit. The node to use is the
// first entry of the NPC's claimed chain. An NPC at a node that allows it speaks ambient lines,
// greets the player or mutters (action_node_chatter).

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "ai/planner/world_state.h"

class action_node;
class npc;
struct action_node_type;

constexpr int ACTION_NODE_REASON_NO_ENTRY = 10;
constexpr int ACTION_NODE_REASON_NO_PATH = 11;
constexpr int32_t ACTION_NODE_SNAP_MS = 2000;
constexpr int32_t ACTION_NODE_ENTRY_WAIT_MS = 250;
constexpr int32_t ACTION_NODE_ATTACH_LIMIT_MS = 10000;

// The weapon conditions a node's use adds to the needed state, read from the NPC's state now:
// "weapon_required" a drawn firearm with ammunition, "melee_weapon_required" a drawn melee weapon,
// else no weapon (for the use: when any is drawn; for the entry: only a firearm).
void action_node_weapon_needs(uint32_t type_flags, const ai_world_state& current, bool use, ai_world_state& needed);
// The NPC stands at the node: attached to it, or within 0.1 m of the entry point facing within
// 10 degrees of the node's direction (and the node is its claimed first node).
bool action_node_user_in_place(action_node* node, npc* n);
// The talk of an NPC at a node that allows ambient lines.
void action_node_chatter(action_node* node, npc* n);
// The NPC's *forced node* (the console's and the mission scripts' "force_npc_use_action_node"): a
// living NPC and a node no reason disables; the NPC's node timer runs out now and its AI plans
// again, the node's chain (at most four) is claimed for it, its walking target becomes the node's
// entry and facing and the node its forced node. False with a reason when any of it fails.
bool force_npc_use_action_node(object_handle npc_handle, object_handle node_handle);
object_handle npc_forced_action_node(const npc* n);
bool action_node_console_register();

class goto_action_node_action : public civilian_row_action {
 public:
  goto_action_node_action() : civilian_row_action("goto_action_node_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class enter_action_node_action : public civilian_row_action {
 public:
  enter_action_node_action() : civilian_row_action("enter_action_node_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class do_action_node_action : public civilian_row_action {
 public:
  do_action_node_action() : civilian_row_action("do_action_node_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class exit_action_node_action : public civilian_row_action {
 public:
  exit_action_node_action() : civilian_row_action("exit_action_node_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};
