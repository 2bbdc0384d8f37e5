#pragma once
// Entering and leaving buildings over the navpoints laid through their interiors and doorways. The
// enter step walks to the door of the entrance the plan names (or of the navpoint nearest the
// character) and is done once the targeted building piece is within reach; the leave step walks
// out along the navpoint graph to the way out, running when a demolition is under way there. A
// character already on the foot mesh leaves for free.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"

class navpoint;
class npc;
class object;

constexpr int32_t ENTER_BUILDING_COST = 200;
constexpr int32_t LEAVE_BUILDING_INSIDE_COST = 500;
constexpr int32_t BUILDING_RECHECK_MIN_MS = 500;
constexpr int32_t BUILDING_RECHECK_MAX_MS = 750;
constexpr float BUILDING_REACH = 1.25f;
constexpr int BUILDING_WALK = 1;
constexpr int BUILDING_RUN = 2;

// Whether a navpoint link may be walked: every link while blocked navpoints are allowed, else one
// whose link flag and the linked navpoint's blocked flag are clear.
bool building_link_usable(const navpoint* from, int link);
// The door of an entrance: the first usable link of the navpoint to a path navpoint or a placed
// transition; null when it has none.
navpoint* building_door_of(navpoint* entrance);
// The speed of the walk out: running inside an active demolition area.
int leave_building_speed(const vector3& position);

class enter_building_action : public civilian_row_action {
 public:
  enter_building_action() : civilian_row_action("enter_building_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class leave_building_action : public civilian_row_action {
 public:
  leave_building_action() : civilian_row_action("leave_building_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};
