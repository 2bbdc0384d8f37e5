#pragma once
// Despawning and escaping in vehicles: a pilot flies far away from the player, a driver drives off
// along the roads or cross-country until the despawn test lets the vehicle vanish, a passenger
// rides along; an escape from the player in a vehicle hops between random nodes of a road or keeps
// driving off-road to points 25 to 60 m from him, and for bureaucrats the escape also satisfies
// their flight.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "ai/squads/squad_actions.h"
#include "base/vector.h"

class npc;
class object_path_road;
class vehicle;

constexpr float DESPAWN_FLYER_EXIT = 300.0f;
constexpr float DESPAWN_FLYER_ARRIVAL = 3.0f;
constexpr int32_t DESPAWN_FLYER_AIM_MIN_MS = 3000;
constexpr int32_t DESPAWN_FLYER_AIM_MAX_MS = 9000;
constexpr int32_t DESPAWN_FLYER_COST = 120;
constexpr int32_t DESPAWN_DRIVE_COST = 1000;
constexpr int32_t DESPAWN_PASSENGER_COST = 2000;
constexpr int32_t ESCAPE_COST = 500;
constexpr float DESPAWN_ROAD_REACH = 60.0f;
constexpr float DESPAWN_ROAD_ARRIVAL = 5.0f;
constexpr float DESPAWN_DRIVE_ARRIVAL = 3.0f;
constexpr int32_t DESPAWN_DRIVE_REAIM_MIN_MS = 2000;
constexpr int32_t DESPAWN_DRIVE_REAIM_MAX_MS = 3000;
constexpr float ESCAPE_ROAD_ARRIVAL = 15.0f;
constexpr float ESCAPE_ROAD_HOP_SQUARED = 900.0f;  // 30 m, horizontally
constexpr float ESCAPE_DRIVE_SPEED = 22.5f;
constexpr float LEAVING_SCRIPTED_DRIVER_SPEED = 9.0f;  // a scripted driver without a drive speed
constexpr float LEAVING_HURRY_SPEED = 22.5f;
constexpr float ESCAPE_ROAD_QUERY_HALF = 100.0f;    // a road node this near the escape's vehicle
constexpr int32_t ESCAPE_DRIVER_RECORD_MS = 30000;  // a hostile driver's car is left alone this long
constexpr int32_t ESCAPE_POINT_MIN_MS = 3000;       // the default escape re-aims this often
constexpr int32_t ESCAPE_POINT_MAX_MS = 4500;
constexpr float ESCAPE_POINT_MIN = 25.0f;  // the default escape's points, metres from the player
constexpr float ESCAPE_POINT_MAX = 60.0f;
constexpr float ESCAPE_POINT_ARRIVAL = 3.0f;
constexpr float ESCAPE_POINT_NEAR_SQUARED = 144.0f;  // 12 m, horizontally: near enough to re-aim

// The pilot's exit point: 300 m from the flyer along the horizontal direction from the player to
// it (a fixed direction when that is zero).
vector3 despawn_flyer_exit_point(const vector3& player_position, const vector3& flyer_position);
// The road escape's next destination: another random node of the road (not `current` when the road
// has more than one); -1 for a road without nodes.
int escape_road_pick_node(const object_path_road* road, int current);
// Whether the escape hops on: arrived, or within 30 m of the node horizontally.
bool escape_road_should_hop(const vector3& vehicle_position, const vector3& node, int drive_result);

// The vehicle an escape from the player drives: the courier's squad vehicle in a courier chase,
// else the first vehicle the character knows of that it may drive from the driver's seat, passing
// over one whose last driver, a living human hostile to it, left less than 30 s ago (or still
// sits); null for none.
vehicle* escape_vehicle_choice(npc* n);
// A road path of the box query 100 m round the point has a node within 100 m of it.
bool escape_road_node_near(const vector3& at);
// Whether the default escape re-aims: the timer has run out, or with a route the drive has arrived
// or the point lies within 12 m horizontally.
bool escape_point_due(bool timer_elapsed, bool no_route, int drive_result, const vector3& vehicle_position,
                      const vector3& point);

// The seated character's vehicle, or null.
vehicle* despawn_vehicle_of(const npc* n);
// The vehicle a leaving character uses in the role (0 driver, 1 passenger): the one it sits in,
// else its squad's, when it may use it so and a seat of that kind is free for it; null for none.
vehicle* despawn_usable_vehicle(npc* n, int role);

// The speed cap of a vehicle a character drives off in: a scripted driver's is the plan's drive
// speed when it has one, else 9; a hurried vehicle's 22.5 (and `*lock_plan` is set: the driver keeps
// its plan); else the plan's drive speed (0 or less: no cap).
float leaving_drive_speed(vehicle* v, float plan_speed, bool* lock_plan);
// The set-up of a drive that leaves, on enter: the driver takes its seat's free turret unless it
// leaves turrets alone, the vehicle's AI driving goes on, and the speed cap above is applied.
void leaving_drive_setup(npc* n, vehicle* v);

class despawn_flyer_action : public civilian_row_action {
 public:
  despawn_flyer_action() : civilian_row_action("despawn_flyer_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

// The drive despawns plan a walk to and boarding of the usable vehicle when the character does not
// sit in it.
class drive_despawn_road_action : public civilian_row_action {
 public:
  drive_despawn_road_action() : civilian_row_action("drive_despawn_road_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class drive_despawn_action : public civilian_row_action {
 public:
  drive_despawn_action() : civilian_row_action("drive_despawn_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

// The passenger rides as a rider with a human does, until the vehicle is removed.
class passenger_despawn_action : public riding_action {
 public:
  passenger_despawn_action() : riding_action("passenger_despawn_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
};

class escape_on_road_player_action : public civilian_row_action {
 public:
  escape_on_road_player_action() : civilian_row_action("escape_on_road_player_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

// Off the roads: only from the player (or as a courier), to a point 25 to 60 m from him, re-aimed
// every 3 to 4.5 s once there; with no point the car brakes and waits for the next try.
class default_escape_player_action : public civilian_row_action {
 public:
  default_escape_player_action() : civilian_row_action("default_escape_player_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class bureaucrat_escape_rule : public ai_production_rule {
 public:
  bureaucrat_escape_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};
