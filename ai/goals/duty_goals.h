#pragma once
// The duty, squad and scripted goals: what scripts, activities and squad orders ask of a
// non-player character (waiting, despawning, special orders, moving to a location, tied up,
// recovering, fodder, guarding, roadblocks, patrols, following, reinforcing, escorting, action
// nodes), and the quiet behaviour of one with nothing to fight (idling, saluting, examining a
// corpse, stepping out of the way, looking for trouble, answering a honk). Orders use 90,000 and
// more so that they override the character's own choices; the ambient goals sit below 1,000.

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "world/object_handle.h"

class npc;

// Installs every goal's evaluation and hooks into the goal table's slots.
bool ai_duty_goals_install();

// ---- priorities ----
constexpr int AI_PRI_WAIT = 160000;
constexpr int AI_PRI_RECOVER_FROM_STUCK = 130000;
constexpr int AI_PRI_SCRIPTED = 120000;  // special orders, custom civ action, move to location, scripted node
constexpr int AI_PRI_DESPAWN_NOW = 100000;
constexpr int AI_PRI_AMBIENT_VIZ_SQUAD = 98000;
constexpr int AI_PRI_ROADBLOCK_DRIVER = 96000;
constexpr int AI_PRI_FODDER = 95000;
constexpr int AI_PRI_TIED_UP = 90300;
constexpr int AI_PRI_PATROL_LEADER = 90210;
constexpr int AI_PRI_PATROL_COURIER = 70000;
constexpr int AI_PRI_ACTION_NODE_USER = 55000;
constexpr int AI_PRI_REINFORCE_VEHICLE = 8000;
constexpr int AI_PRI_WAIT_FOR_BODYGUARDS = 6000;
constexpr int AI_PRI_CONVOY = 4500;
constexpr int AI_PRI_CONVOY_MOVING = 1650;
constexpr int AI_PRI_MOVE_WITH_HUMAN = 4400;
constexpr int AI_PRI_REINFORCE = 4200;
constexpr int AI_PRI_MOVE_OUT_OF_WAY = 3450;
constexpr int AI_PRI_DESPAWN = 3250;
constexpr int AI_PRI_REINFORCE_QUIET = 1800;
constexpr int AI_PRI_REINFORCE_RECENT = 1450;
constexpr int AI_PRI_EXAMINE_CORPSE = 1150;
constexpr int AI_PRI_FOLLOW_LEADER = 610;
constexpr int AI_PRI_MOVE_WITH_HUMAN_NEAR = 600;
constexpr int AI_PRI_WAIT_FOR_SQUAD = 500;
constexpr int AI_PRI_ROADBLOCK = 350;
constexpr int AI_PRI_SALUTE = 325;
constexpr int AI_PRI_GUARD_OBJECT = 300;
constexpr int AI_PRI_PATROL = 250;
constexpr int AI_PRI_LOOK_FOR_TROUBLE = 200;
constexpr int AI_PRI_RESPOND_TO_HONK = 110;
constexpr int AI_PRI_USE_ACTION_NODE = 100;
constexpr int AI_PRI_AMBIENT_VIZ = 60;
constexpr int AI_PRI_RETURN_TO_ORDERS_POS = 40;
constexpr int AI_PRI_IDLE_DESPAWN = 20;  // also the despawn of a flee-prone character
constexpr int AI_PRI_IDLE = 1;

constexpr int32_t AI_IDLE_DESPAWN_MS = 5000;
constexpr float AI_ACTION_NODE_RADIUS = 30.0f;
constexpr int32_t AI_ACTION_NODE_IDLE_RANDOM_MS = 5000;
constexpr int32_t AI_SALUTE_AGAIN_MS = 15000;
constexpr float AI_SALUTE_RANGE_SQUARED = 400.0f;
constexpr float AI_SALUTE_FACING_DOT = 0.70710677f;
constexpr float AI_SQUAD_LAG_SQUARED = 225.0f;  // a member farther than 15 m from its leader lags

// ---- the evaluations (table order of the goals; each answers -1 when it does not apply) ----
int ai_wait_evaluate(npc* n, const ai_world_state& current);
int ai_idle_evaluate(npc* n, const ai_world_state& current);
int ai_idle_despawn_evaluate(npc* n, const ai_world_state& current);
int ai_despawn_evaluate(npc* n, const ai_world_state& current);
int ai_custom_orders_evaluate(npc* n, const ai_world_state& current);
int ai_custom_civ_action_evaluate(npc* n, const ai_world_state& current);
int ai_move_to_location_evaluate(npc* n, const ai_world_state& current);
int ai_tied_up_evaluate(npc* n, const ai_world_state& current);
int ai_recover_from_stuck_evaluate(npc* n, const ai_world_state& current);
int ai_fodder_evaluate(npc* n, const ai_world_state& current);
int ai_return_to_orders_pos_evaluate(npc* n, const ai_world_state& current);
int ai_use_action_node_evaluate(npc* n, const ai_world_state& current);
int ai_ambient_viz_evaluate(npc* n, const ai_world_state& current);
int ai_guard_object_evaluate(npc* n, const ai_world_state& current);
int ai_roadblock_evaluate(npc* n, const ai_world_state& current);
int ai_patrol_path_evaluate(npc* n, const ai_world_state& current);
int ai_follow_leader_evaluate(npc* n, const ai_world_state& current);
int ai_wait_for_squad_evaluate(npc* n, const ai_world_state& current);
int ai_reinforcement_evaluate(npc* n, const ai_world_state& current);
int ai_move_with_human_evaluate(npc* n, const ai_world_state& current);
int ai_wait_for_bodyguards_evaluate(npc* n, const ai_world_state& current);
int ai_salute_evaluate(npc* n, const ai_world_state& current);
int ai_examine_corpse_evaluate(npc* n, const ai_world_state& current);
int ai_move_out_of_way_evaluate(npc* n, const ai_world_state& current);
int ai_look_for_trouble_evaluate(npc* n, const ai_world_state& current);
int ai_respond_to_honk_evaluate(npc* n, const ai_world_state& current);

// ---- before planning and plan found ----
void ai_idle_despawn_plan_found(npc* n, const ai_goal_context& context);
bool ai_use_action_node_before_planning(ai_goal_context& context, npc* n);
void ai_use_action_node_plan_found(npc* n, const ai_goal_context& context);
bool ai_ambient_viz_before_planning(ai_goal_context& context, npc* n);
void ai_ambient_viz_plan_found(npc* n, const ai_goal_context& context);
bool ai_guard_object_before_planning(ai_goal_context& context, npc* n);
bool ai_roadblock_before_planning(ai_goal_context& context, npc* n);
bool ai_patrol_path_before_planning(ai_goal_context& context, npc* n);
void ai_patrol_path_plan_found(npc* n, const ai_goal_context& context);
bool ai_reinforcement_before_planning(ai_goal_context& context, npc* n);
void ai_reinforcement_plan_found(npc* n, const ai_goal_context& context);
bool ai_move_with_human_before_planning(ai_goal_context& context, npc* n);
void ai_move_with_human_plan_found(npc* n, const ai_goal_context& context);
bool ai_salute_before_planning(ai_goal_context& context, npc* n);
void ai_salute_plan_found(npc* n, const ai_goal_context& context);
bool ai_examine_corpse_before_planning(ai_goal_context& context, npc* n);
void ai_examine_corpse_plan_found(npc* n, const ai_goal_context& context);

// ---- the action-node choice ----
// The nodes the NPC may use: those a script assigned, the squads of kinds 3, 7 and 8, a
// flee-prone character; never in a vehicle or while it carries `ambient_despawn`.
bool ai_may_use_action_nodes(const npc* n);
struct ai_node_candidate {
  object_handle node = OBJECT_HANDLE_NONE;
  float distance_squared = 0.0f;
  bool preferred = false;  // node flag bit 0
};
// Collects the chain from the node for the NPC (at most the human's four claimed nodes) and claims
// it all; false when no chain completes or a node of it is taken.
bool ai_claim_action_node_chain(npc* n, object_handle node);
// Tries the candidates in the goal's order until `claim` accepts one: the preferred nodes nearest
// first (a strictly nearer one first; on equal distance the earlier in the list), then the others
// the same way, except that past 5000 ms of idling one of the others is drawn at random for a
// single attempt. The claimed node, or none.
object_handle ai_action_node_choose(const ai_node_candidate* candidates, int count, int32_t idle_ms,
                                    bool (*claim)(object_handle node, void* user), void* user);
