#pragma once
// The pieces the chase actions and the hidden-target steps share: the chase target's data, the
// vehicle kinds, the plan-cost conventions, mesh queries and the drive request of the family.

#include "ai/planner/planner_types.h"
#include "base/matrix.h"
#include "base/vector.h"

class human;
class npc;
class turret;
class vehicle;

namespace chase_parts {

// The chase target's position, velocity, orientation and speed; its vehicle's when it rides one.
struct target_data {
  human* target = nullptr;
  vehicle* ride = nullptr;
  vector3 position{0.0f, 0.0f, 0.0f};
  vector3 velocity{0.0f, 0.0f, 0.0f};
  matrix33 orientation;
  float speed = 0.0f;
};
target_data read_target(human* target);

// The start of a chase update: the chase target (none: 2, the chase keeps running without acting)
// and the vehicle the character may drive (none: 0, failed); -1 when both are there.
int update_start(const npc* n, human** target, vehicle** v);

// never_leaves_vehicle or keeps_to_vehicle.
bool vehicle_bound(const npc* n);
// Special vehicle type 3 or 4.
bool is_tank(const vehicle* v);
bool is_flyer(const vehicle* v);
bool is_walker(const vehicle* v);
bool is_automobile(const vehicle* v);
float forward_speed(const vehicle* v);
// The target has a first-contact fact in the character's awareness.
bool target_known(const npc* n, const human* target);
// The vehicle the character rides and may drive, null otherwise.
vehicle* driven(const npc* n);
// The turret at the character's seat does its work.
void turret_work(npc* n, vehicle* v);
// A road point within the radius of the point.
bool road_near(const vector3& p, const npc* n, float radius, vector3* out);
// A raycast over the vehicle mesh from the point's nearest cell; true when it reaches the target.
bool mesh_raycast(const vector3& from, const vector3& to, vector3* end);
// The first free point on the line from the point's cell toward the other point.
bool free_point_toward(const vector3& from, const vector3& toward, vector3* out);
// The point moved onto the vehicle mesh: the nearest free cell's point, the first free point toward
// `back` from a blocked cell, else the nearest border point; the point itself when nothing is found.
vector3 onto_mesh(const vector3& p, const vector3& back);
// The drive request of the family (arrival radius 3, the roads as asked), the destination kept in
// the vehicle task: 2 while it drives, 0 when it fails (then, with `suspend` and unless
// vehicle-bound, a running drive retry suspends the action for 5 s).
int drive(npc* n, vehicle* v, const vector3& destination, bool roads, const ai_action* self, bool suspend);
vector3 rotate_y(const vector3& v, float angle);

// ---- plan costs ----
// The goal candidate's target with the assigned-target flag (veto when it is no human), else the
// character's current target.
human* plan_target(const npc* n, const ai_goal_context& goal, bool* veto);
// The character rides the vehicle in its driver's seat.
bool drives(const npc* n, const vehicle* v);
// Boarding first: bits 48 and 49 when the character does not yet drive the vehicle.
void board_first(const npc* n, const vehicle* v, ai_world_state& candidate);
// The armed members' common cost: boarding first, the vehicle in the step record, 3000.
int armed_cost(ai_step_context& step, ai_world_state& candidate, const npc* n, vehicle* v);
// The turret at the driver's seat is the fixed gun.
bool driver_gun_fixed(const vehicle* v);
// A turret of the vehicle the character may work, null none.
turret* working_turret(vehicle* v, const npc* n);
// The vehicle needs a new route point: it has no route segments, or its re-route time ran out
// while no override target or replan lock holds.
bool route_needs_point(const vehicle* v);
// The vehicle's route request follows the roads.
bool follows_roads(const vehicle* v);
// The route cleared and the controls released.
void stop_vehicle(vehicle* v);
// A new run of the member (0..4) when the previous step was another action.
void count_run(int member, const ai_action* previous, const ai_action* self);

}  // namespace chase_parts
