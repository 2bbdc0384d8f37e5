#pragma once
// Moving a character between foot and vehicle: "goto vehicle" walks it to the vehicle named by its
// vehicle task (or boards it at once out of the player's view), "enter vehicle" puts it into a seat
// for its task role, and "get out of vehicle" takes it out again by the exit rules. Drivers waiting
// for passengers are told to replan when a passenger arrives or leaves.

#include <cstdint>

#include "ai/planner/planner_types.h"

class npc;
class vehicle;

constexpr float BOARDING_ARRIVAL_SQUARED = 16.0f;  // 4 m from the vehicle's box, horizontally
constexpr float BOARDING_ARRIVAL_HEIGHT = 1.2f;    // above its top and below its bottom
constexpr float BOARDING_FOLLOWING_SQUARED = 0.25f;
constexpr int32_t BOARDING_REFUSED_MOVE_MS = 4000;
constexpr int32_t BOARDING_SUSPEND_MS = 10000;
constexpr int32_t BOARDING_SUSPEND_NEAR_MS = 1000;
constexpr float BOARDING_PLAYER_NEAR_SQUARED = 20.0f;
constexpr int32_t ENTRY_TIMEOUT_MS = 15000;
constexpr int VOICE_LINE_VEHICLE_CHAT = 6;                  // "act_ha_00A_veh_chat"
constexpr int VOICE_LINE_VEHICLE_SACRIFICE = 26;            // "amb_ally_veh_sacrifice"
constexpr int VOICE_LINE_VEHICLE_SACRIFICE_RELUCTANT = 27;  // "amb_ally_veh_sacrifice_reluctant"
constexpr int VOICE_PRIORITY = 3;
constexpr int32_t EXIT_DELAY_MS = 3000;
constexpr int32_t EXIT_DELAY_SAFEHOUSE_MS = 10000;
constexpr int32_t SLOW_EXIT_MS = 500;
constexpr float EXIT_STOPPED_SPEED_SQUARED = 2.25f;  // 1.5 m/s
constexpr uint32_t REACTION_VEHICLE_EVENT = 0x200;   // bit 9 of the recent-event flags

class goto_vehicle_action : public ai_action {
 public:
  goto_vehicle_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class enter_vehicle_action : public ai_action {
 public:
  enter_vehicle_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class get_out_of_vehicle_action : public ai_action {
 public:
  get_out_of_vehicle_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

// The boarding arrival test: the point in the vehicle's frame against its local box.
bool boarding_point_arrived(const vector3& point, const vector3& box_min, const vector3& box_max);
// Whether the vehicle counts as out of the player's view for boarding in the role.
bool boarding_out_of_view(const npc* n, const vehicle* v, int role);
// The sacrifice line of a morale class (-1 unknown, 0 low, 1 medium, 2 high) and a 50 % roll.
int exit_sacrifice_line(int morale_class, bool roll);
// The exit rules' answer for a character in its seat.
int get_out_of_vehicle_cost(npc* n, const ai_goal_context& goal, const ai_action* self);
