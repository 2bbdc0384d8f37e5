#pragma once
// Squads on patrol orders walk, drive or fly the nodes of their patrol in turn. The squad keeps
// one cursor (the patrol, the next node and its way flags) that only its leader moves on, so the
// members follow the leader's progress; a paused patrol holds everyone where they stand. Every 12
// to 20 s a soldier on foot may stop for a radio check-in, except where the district's control
// ratio is one third or less. The leader of a convoy drives the convoy's route at a speed that
// waits for the squads behind it.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "ai/planner/planner_types.h"
#include "base/matrix.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/level_objects/patrol.h"

class npc;
class object;
class object_squad;
class vehicle;

constexpr int32_t PATROL_CHECK_IN_MIN_MS = 12000;
constexpr int32_t PATROL_CHECK_IN_MAX_MS = 20000;
constexpr int32_t PATROL_COST = 1000;
constexpr int32_t PATROL_CHECK_IN_COST = 750;
constexpr int32_t PATROL_VEHICLE_COST = 500;
constexpr float PATROL_NODE_REACHED_SQUARED = 4.0f;
constexpr float PATROL_NODE_REACHED_HEIGHT = 1.5f;
constexpr float PATROL_PATH_END_SQUARED = 0.25f;
constexpr float PATROL_CHECK_IN_MIN_CONTROL = 1.0f / 3.0f;
constexpr float PATROL_DEFAULT_NODE_SPEED = 10.0f;
constexpr float PATROL_FLYER_BOOST = 10.0f;
constexpr float PATROL_DRIVE_ARRIVAL = 10.0f;
constexpr int32_t PATROL_BOMB_INTERVAL_MS = 500;
constexpr float CONVOY_STOP_GAP_SQUARED = 2500.0f;  // 50 m
constexpr float CONVOY_SLOW_GAP_SQUARED = 900.0f;   // 30 m
constexpr int CONVOY_MEMBER_SQUADS = 12;

// ---- the squad's cursor ----
// The squad's cursor as a patrol target (from = the patrol it runs on, none without one).
patrol_target patrol_cursor_of(const object_squad* s);
// Stores the cursor on the squad.
void patrol_cursor_store(object_squad* s, const patrol_target& cursor);
// The cursor's node position (false when the cursor is not on this patrol or its node is gone).
bool patrol_cursor_position(const object_squad* s, const object_patrol* patrol, vector3* out);
// The speed of the cursor's next node; 10 without a node.
float patrol_cursor_speed(const object_squad* s);
// The patrol's paused flag (the scripts' pause), for a squad's patrol or the patrol itself.
bool patrol_set_paused(object_patrol* patrol, bool paused);
bool patrol_is_paused(const object_patrol* patrol);
// The character stands at the node: within 2 m horizontally and 1.5 m vertically.
bool patrol_at_node(const vector3& position, const vector3& node);
// Whether a check-in may happen where the character stands (its district's control ratio is
// above one third).
bool patrol_check_in_allowed_here(const npc* n);

// ---- the convoy ----
// The lead's speed: 0 when two consecutive member squads are more than 50 m apart, half when
// more than 30 m, else the configured speed; `no_wait` always gives the configured speed.
float convoy_lead_speed(float configured, const vector3* squads, int count, bool no_wait);

// The drive speed of the cursor's node settings: the node's speed, 10 without a node.
float patrol_node_speed(const object_squad* s);
// A flyer's limit: 10 above the node speed while its start boost runs.
float patrol_flyer_limit(float node_speed, bool boosting);
// Where a bomber's bomb leaves the flyer: 5 m below along its up axis, 1.5 m ahead, 1.25 m to the
// side (right when `right`).
vector3 patrol_bomb_point(const vector3& position, const matrix33& orientation, bool right);
// Whether a bomb drops now (at most one per 500 ms): on true the timer is set again and the side
// the bomb leaves from is in `right` (the side alternating with every drop).
bool patrol_bomb_due(timestamp* timer, bool* side, bool* right);

class default_patrol_action : public civilian_row_action {
 public:
  default_patrol_action() : civilian_row_action("default_patrol_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class patrol_in_vehicle_action : public civilian_row_action {
 public:
  patrol_in_vehicle_action() : civilian_row_action("patrol_in_vehicle_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class lead_convoy_patrol_action : public civilian_row_action {
 public:
  lead_convoy_patrol_action() : civilian_row_action("lead_convoy_patrol_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class patrol_check_in_action : public civilian_row_action {
 public:
  patrol_check_in_action() : civilian_row_action("patrol_check_in_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};
