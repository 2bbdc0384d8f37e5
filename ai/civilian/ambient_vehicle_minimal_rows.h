#pragma once
// The three vehicle steps the ambient scenes' plans put before their task actions: walk to the
// car, get in, drive it to the task's destination.

#include "ai/civilian/civilian_row_action.h"

// MINIMAL: the vehicle action catalogue is not built here: these walk to the car itself (not to a
// door), board through the NPC entry requests, and drive to the ambient task's target at the
// plan's speed. The catalogue's own classes replace them in the same rows.
class goto_vehicle_action : public civilian_row_action {
 public:
  goto_vehicle_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class enter_vehicle_action : public civilian_row_action {
 public:
  enter_vehicle_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class goto_with_vehicle_action : public civilian_row_action {
 public:
  goto_with_vehicle_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};
