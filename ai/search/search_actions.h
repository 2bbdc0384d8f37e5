#pragma once
// The search goals and actions: a character that has lost sight of an enemy joins the search for
// it ("search", 1100), walks to spots of the open location it has not seen or from navpoint to
// navpoint through a nearby building, steps out of cover to look, waits for a companion; another
// accompanies a searcher in single file ("accompany search", 1110); one standing on a building
// watches the area from a raised guard node ("watch area", 1200). Every step reports to the
// search bookkeeping (ai/search/search_groups.h), which keeps the searchers apart.

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "base/vector.h"

class guard_node;
class npc;

constexpr int32_t SEARCH_GOAL_PRIORITY = 1100;
constexpr int32_t ACCOMPANY_SEARCH_PRIORITY = 1110;
constexpr int32_t WATCH_AREA_PRIORITY = 1200;
constexpr int32_t SEARCH_GET_LOCATION_COST = 500;
constexpr int32_t SEARCH_AREA_COST = 2500;
constexpr int32_t SEARCH_WAIT_COST = 110;
constexpr int32_t ACCOMPANY_SEARCH_COST = 100;
constexpr int32_t SEARCH_BUILDING_COST = 1000;
constexpr int32_t SEARCH_FROM_COVER_COST = 250;
constexpr int32_t SEARCH_STEPOUT_COST = 50;
constexpr int32_t WATCH_AREA_COST = 500;
constexpr int SEARCH_BUILDING_RETRIES = 6;
constexpr float SEARCH_WAIT_NEAR = 6.0f;
constexpr float SEARCH_PARTNER_HEAD = 1.8f;
constexpr int32_t SEARCH_COVER_BLOCK_MS = 15000;
constexpr int SEARCH_ORDER_LINE = 87;  // "com_src_ord_search"

// Installs the three goals' operations in the goal table; false when the table lacks one.
bool search_goals_install();

// The searched entry (the first remembered enemy) is usable: perceived near enough or flagged.
bool search_entry_usable(const npc* n);
// The watch node the npc would take on its building for the believed position, or null.
guard_node* search_watch_node(npc* n, const vector3& believed, object* building);

class search_get_external_location : public ai_action {
 public:
  search_get_external_location();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int update(npc* n) override;
};

class search_external_area_action : public ai_action {
 public:
  search_external_area_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class search_wait_for_ally_action : public ai_action {
 public:
  search_wait_for_ally_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class accompany_search_action : public ai_action {
 public:
  accompany_search_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class search_building_action : public ai_action {
 public:
  search_building_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class search_from_cover_action : public ai_action {
 public:
  search_from_cover_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class search_cover_stepout_action : public ai_action {
 public:
  search_cover_stepout_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class watch_area_action : public ai_action {
 public:
  watch_area_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};
