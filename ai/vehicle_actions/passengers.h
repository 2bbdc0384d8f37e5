#pragma once
// The driver's passenger actions: "wait for passenger" keeps the vehicle parked while passengers
// climb in (the boarding actions ask it to replan), "wait passenger clear" keeps it parked until
// nobody stands within the vehicle's radius, and "drop off passengers" hops the vehicle in short
// random moves until its passengers can get out, then stands until they have and finishes 5 s
// later. A program-wide mark keeps drop-offs at least 10 s apart.

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "base/timestamp.h"
#include "base/vector.h"

class npc;
class vehicle;

constexpr int32_t PASSENGER_ACTION_COST = 50;
constexpr int32_t DROP_OFF_FINISH_MS = 5000;
constexpr int32_t DROP_OFF_SPACING_MS = 10000;
constexpr int32_t DROP_OFF_MAX_HOPS = 10;
constexpr int32_t DROP_OFF_SUSPEND_MS = 5000;
constexpr float DROP_OFF_HOP = 10.0f;
constexpr float DROP_OFF_POINT_REACHED_SQUARED = 10.0f;
constexpr float DROP_OFF_MESH_SEARCH = 10.0f;
constexpr float DROP_OFF_ARRIVAL = 3.0f;

class wait_for_passengers_action : public ai_action {
 public:
  wait_for_passengers_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class wait_passenger_clear_action : public ai_action {
 public:
  wait_passenger_clear_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int update(npc* n) override;
};

class drop_off_passengers_action : public ai_action {
 public:
  drop_off_passengers_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

// The program-wide mark: 10 s after the last finished drop-off; a drop-off is not planned while it
// runs. Unset at start-up and by the reset.
timestamp& last_drop_off_time();
void passengers_reset();

// The vehicle's radius R: half the horizontal diagonal of its local box.
float vehicle_passenger_radius(vehicle* v);
// An occupant is getting out now.
bool vehicle_occupant_leaving(const vehicle* v);
// A passenger carrying slow_exit still has to get out while nobody is getting out.
bool vehicle_passenger_exit_pending(const vehicle* v);
// The character rides its vehicle seated (action state 9).
vehicle* passenger_driver_vehicle(const npc* n);
