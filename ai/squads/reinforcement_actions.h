#pragma once
// How a squad sent as reinforcement reaches the place of its orders: the action "default
// reinforcement" walks each member to a reachable point near the orders' position, and two
// planning rules let a member count as arrived by riding a squadmate's vehicle ("reinforcement
// vehicle rule") or by following its leader ("follow to activity area"). The destination is kept
// in the character's duty destination.

#include "ai/civilian/civilian_row_action.h"
#include "base/vector.h"

class npc;
class vehicle;

// Suspensions that let the planner try the two rules first.
constexpr int REINFORCEMENT_NO_DESTINATION_MS = 5000;
constexpr int REINFORCEMENT_MOVE_FAILED_MS = 15000;
// Half-size of the box searched for navpoints around a point on a blocked cell, and their count.
constexpr float REINFORCEMENT_NAVPOINT_BOX = 15.0f;
constexpr int REINFORCEMENT_NAVPOINTS_MAX = 128;
// The walk takes a new destination once the squad's orders have moved farther than the goal's
// arrival radius (10 m) from the one it walks to.
constexpr float REINFORCEMENT_FOLLOW_ORDERS_SQUARED = 100.0f;

// A reachable point near `point` for the character: the point itself when the navigation cell
// nearest to it exists and is not blocked; else the position of the navpoint nearest the
// character among those whose boxes meet the 15 m half-size box around the point. False when
// there is neither.
bool reinforcement_destination(const vector3& point, const npc* n, vector3* out);

// The vehicle the character sits in when another member of its squad drives it; null otherwise.
vehicle* reinforcement_vehicle_driven_by_squadmate(const npc* n);

class default_reinforcement_action : public civilian_row_action {
 public:
  default_reinforcement_action();
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class reinforcement_vehicle_rule : public ai_production_rule {
 public:
  reinforcement_vehicle_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

class follow_to_activity_area : public ai_production_rule {
 public:
  follow_to_activity_area();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};
