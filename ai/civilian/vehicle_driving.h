#pragma once
// A non-player driver's drive toward a point: one call per update plans and replans its route
// over the roads or the vehicle mesh (or a direct line of waypoints), brakes for the arrival,
// backs off after failures and answers arrived, driving or failed. Also the escape point far away
// on the road network and a gunner's operation of a vehicle turret while the vehicle moves.

#include <cstdint>

#include "base/vector.h"

class npc;
class object_path_road;
class turret;
class vehicle;
struct ai_drive_record;
struct ai_awareness_entry;
struct npc_ai_info;

constexpr float DRIVE_BRAKE_MIN_DISTANCE = 3.0f;
constexpr float DRIVE_BRAKE_MIN_DISTANCE_FLYER = 15.0f;
constexpr float DRIVE_DIRECT_FAR = 75.0f;      // beyond it a direct path gets intermediate waypoints
constexpr float DRIVE_DIRECT_STEP = 40.0f;     // metres between them
constexpr int DRIVE_DIRECT_WAYPOINTS_MAX = 8;  // turning and intermediate waypoints together
constexpr float TURRET_IDLE_AIM_AHEAD = 20.0f;
constexpr float DRIVE_TIPPED_UP = 0.2f;  // a ground vehicle whose up component is below it lies tipped

// What the drive does about its speed this update, for a forward speed, the vehicle's maximum
// braking deceleration and the horizontal distance to the goal.
struct drive_braking {
  float distance = 0.0f;  // speed^2 / (2 max), at least 3 (15 for a flyer)
  bool braking = false;   // the goal lies within the braking distance
  float decel = 0.0f;
  float target_speed = 0.0f;
};
drive_braking drive_braking_plan(float speed, float max_decel, float goal_distance, bool flyer);

// Hands the braking of this update to the drive step: while braking the record stops at the
// destination (its stopping mark with the deceleration and the speed aimed at), else the mark is
// cleared.
void drive_braking_apply(ai_drive_record* r, const drive_braking& b);

// The waypoints of a direct path: the start, the turning waypoints (at most 8), intermediate
// waypoints every 40 m toward a goal more than 75 m away (trunc((d - 10) / 40), capped so turning
// and intermediate ones number at most 8) at the start's height, and the goal at the start's
// height. `out` holds DRIVE_DIRECT_WAYPOINTS_MAX + 2 points; the count.
int drive_direct_path_points(const vector3& start, const vector3& goal, const vector3* turns, int turn_count,
                             vector3* out);

// An automobile gets its default inputs, a flyer its AI throttle cleared; others are left alone.
void vehicle_ai_release_controls(vehicle* v);

// The turret's lead smoothed toward the target's velocity: ((s - 1) old + v) / s. A smoothing
// below 1 (unset, zero or negative) counts as 1 (no smoothing), so the lead never divides by zero.
vector3 vehicle_turret_lead(const vector3& old_lead, const vector3& target_velocity, float smooth);
// Where a gunner with neither target nor point aims: 20 m ahead of the vehicle.
vector3 vehicle_turret_idle_aim(const vector3& position, const vector3& forward);

// ---- the drive ----
constexpr int32_t DRIVE_RETRY_MS = 20000;
constexpr int32_t DRIVE_RETRY_FLYER_MS = 5000;
constexpr int32_t DRIVE_PLAN_GRACE_MS = 3000;    // a failing first plan is waited for this long
constexpr int32_t DRIVE_PLAN_RESTART_MS = 7000;  // after this long the grace starts again
constexpr int32_t DRIVE_REFRESH_MIN_MS = 500;
constexpr int32_t DRIVE_REFRESH_MAX_MS = 1000;
constexpr int32_t DRIVE_REPLAN_REFRESH_MS = 1000;
constexpr int32_t DRIVE_REPLAN_FAILURES = 2;
constexpr float DRIVE_DEGENERATE_SQ = 1e-10f;
constexpr float DRIVE_ROAD_GOAL_MARGIN = 2.5f;
// Route option word bits and the option byte's plan-turns bit.
constexpr uint16_t DRIVE_OPTION_ALWAYS = 1u << 12;
constexpr uint16_t DRIVE_OPTION_CROSS_DISABLED = 1u << 14;
constexpr uint16_t DRIVE_OPTION_CALLER = 1u << 15;
constexpr uint8_t DRIVE_OPTION_PLAN_TURNS = 0x1;
// vehicle_ai_plan_path's answers.
constexpr int DRIVE_PLAN_FAILED = 0;
constexpr int DRIVE_PLAN_BUILT = 1;
constexpr int DRIVE_PLAN_WAITING = 2;

// What a drive call asks for besides the point: the goal's navigation cells (-1, -1 unknown),
// whether to follow the roads, the arrival radius and the options.
struct npc_drive_options {
  int32_t cells[2] = {-1, -1};
  bool use_road = false;
  float arrival_radius = 3.0f;
  bool keep_speed = false;
  bool caller_option = false;
  bool cross_disabled = false;
  bool plan_turns = false;
};

// One update: 0 failed (the drive retry time set 20000 ms ahead, 5000 for a flyer), 1 arrived
// (the route cleared), 2 still driving.
int npc_vehicle_drive_to(npc* n, vehicle* v, const vector3& target, const npc_drive_options& options);
// 0 failed, 1 built, 2 waiting for the vehicle's planning turn.
int vehicle_ai_plan_path(vehicle* v, const vector3& goal, const int32_t* cells, uint16_t option_word,
                         uint8_t option_byte, bool use_road);
// The same for a standing route, without the failure memory; the route refresh time goes 1000 ms
// ahead before the search.
int vehicle_ai_replan_path(vehicle* v, const vector3& goal, const int32_t* cells, uint16_t option_word,
                           uint8_t option_byte, bool use_road);
// A road route when asked for and found, else start, turning waypoints, waypoints every 40 m and
// the goal. Always 1 unless the route nodes run out (0).
int vehicle_ai_build_direct_path(vehicle* v, uint8_t option_byte, const vector3& goal, bool use_road);
// No route, or its refresh time passed while no override target and no replan lock hold.
bool vehicle_ai_route_stale(const vehicle* v);
// False once a known building is not enterable and has two or more destruction stages.
bool npc_route_may_cross_disabled_cells(const npc_ai_info* info);
// The vehicle rides the active vehicle rail, or its first occupant is an NPC that stays in it and
// is no ambient pedestrian.
bool vehicle_route_failures_ignored(const vehicle* v);
// The NPC stays in its vehicle (and is no ambient pedestrian), is vehicle or gun crew, drives to a
// location as its goal, or the vehicle is a flyer.
bool npc_ignores_vehicle_reuse_delay(const npc* n, const vehicle* v);
constexpr float ROAD_ESCAPE_FROM_DANGER = 150.0f;
constexpr float ROAD_ESCAPE_FROM_VEHICLE = 50.0f;
// The escape point over the road network from the two nodes either side of the road point nearest
// the vehicle: the first node, in rising distance, more than 150 m from the danger and 50 m from
// the vehicle; the road point a random parameter within 0.25 of it, on the side the search came
// from. False when the search runs out.
bool road_find_escape_point(object_path_road* road, const vehicle* v, vector3* out, const vector3& danger);

// ---- vehicle turrets ----
constexpr float TURRET_SPRAY_MIN = 0.5f;
constexpr float TURRET_SPRAY_MAX = 5.0f;
// A gunner at its seat's turret aims and fires: false when the NPC may not use turrets or holds
// none, else whether the update answered non-zero.
bool npc_operate_vehicle_turret(npc* n, vehicle* v, bool use_point, const ai_awareness_entry* target_record,
                                bool fire_at_unseen, const vector3& point);
// 0 the turret cannot work (or only aims at an unseen target), 2 aimed (and fired when it may).
int npc_vehicle_turret_update(npc* n, turret* t, vehicle* v, bool use_point, const ai_awareness_entry* target_record,
                              bool fire_at_unseen, const vector3& point);
// The NPC riding in the vehicle takes the turret (its seat's by default).
bool npc_mount_vehicle_turret(turret* t, vehicle* v, npc* n);
