#pragma once
// The vehicle and convoy goals: getting out, back onto the navigation mesh, driving to a location
// or along a rail, manning flyers and vehicle turrets, passengers (waiting for them, letting them
// clear, dropping them off), pulling off the road, loitering, smashing a building, chasing a
// target and accompanying the chase, leading, following and escorting convoys.

#include <cstdint>

#include "ai/planner/planner_types.h"

class npc;
class object;

// Installs every goal's evaluation and hooks into the goal table's slots.
bool ai_vehicle_goals_install();

// ---- priorities ----
constexpr int AI_PRI_GET_OUT_OF_VEHICLE = 150000;
constexpr int AI_PRI_GET_BACK_ON_NAVMESH = 140000;
constexpr int AI_PRI_DRIVE_TO_LOCATION = 115000;
constexpr int AI_PRI_WAIT_PASSENGER_CLEAR = 101000;
constexpr int AI_PRI_MAN_FLYER = 95000;
constexpr int AI_PRI_DRIVE_ON_RAIL = 90200;
constexpr int AI_PRI_CHASE_COURIER = 90100;
constexpr int AI_PRI_SMASH_BUILDING = 20000;
constexpr int AI_PRI_PULL_OFF_ROAD = 6001;
constexpr int AI_PRI_WAIT_FOR_PASSENGERS_VIP = 6000;
constexpr int AI_PRI_MAN_TURRET_DRIVEN = 4800;
constexpr int AI_PRI_DROP_OFF_PASSENGERS = 4700;
constexpr int AI_PRI_WAIT_FOR_PASSENGERS = 4600;
constexpr int AI_PRI_CHASE = 3900;
constexpr int AI_PRI_MAN_TURRET_ENEMY = 3000;
constexpr int AI_PRI_ACCOMPANY_CHASE = 2900;
constexpr int AI_PRI_CHASE_NEAR = 2000;
constexpr int AI_PRI_CONVOY_ESCORT = 1400;
constexpr int AI_PRI_MAN_TURRET = 1350;
constexpr int AI_PRI_LOITER_FLYER = 1100;

constexpr float AI_SMASH_MASS_MIN = 2000.0f;

// ---- the evaluations (each answers -1 when it does not apply) ----
int ai_get_out_of_vehicle_evaluate(npc* n, const ai_world_state& current);
int ai_get_back_on_navmesh_evaluate(npc* n, const ai_world_state& current);
int ai_drive_to_location_evaluate(npc* n, const ai_world_state& current);
int ai_man_flyer_evaluate(npc* n, const ai_world_state& current);
int ai_drive_on_rail_evaluate(npc* n, const ai_world_state& current);
int ai_wait_passenger_clear_evaluate(npc* n, const ai_world_state& current);
int ai_pull_off_road_evaluate(npc* n, const ai_world_state& current);
int ai_drop_off_passengers_evaluate(npc* n, const ai_world_state& current);
int ai_wait_for_passengers_evaluate(npc* n, const ai_world_state& current);
// The allies' walk of "wait for passengers": another allied character on foot holds a seat of the
// vehicle, or stands within 30 m heading for it (its plan rides it as a passenger, or follows the
// driver); with a squad target human, one moving with that human whose plan boards a vehicle.
bool ai_vehicle_passengers_coming(const npc* driver, object* vehicle);
int ai_man_turret_in_vehicle_evaluate(npc* n, const ai_world_state& current);
int ai_loiter_flyer_evaluate(npc* n, const ai_world_state& current);
int ai_smash_building_evaluate(npc* n, const ai_world_state& current);
int ai_chase_target_evaluate(npc* n, const ai_world_state& current);
int ai_accompany_chase_target_evaluate(npc* n, const ai_world_state& current);
int ai_convoy_lead_evaluate(npc* n, const ai_world_state& current);
int ai_convoy_follow_evaluate(npc* n, const ai_world_state& current);
int ai_convoy_escort_evaluate(npc* n, const ai_world_state& current);

// The convoy decisions from the convoy's started flag, the squad's convoy state (0 to 3, -1 no
// member) and whether the convoy holds the squad.
int ai_convoy_lead_priority(bool started, int state);
int ai_convoy_follow_priority(bool started, int state, bool holds_squad);

// ---- before planning and plan found ----
bool ai_drive_to_location_before_planning(ai_goal_context& context, npc* n);
bool ai_man_flyer_before_planning(ai_goal_context& context, npc* n);
void ai_man_flyer_plan_found(npc* n, const ai_goal_context& context);
bool ai_drive_on_rail_before_planning(ai_goal_context& context, npc* n);
void ai_drive_on_rail_plan_found(npc* n, const ai_goal_context& context);
bool ai_man_turret_in_vehicle_before_planning(ai_goal_context& context, npc* n);
void ai_man_turret_in_vehicle_plan_found(npc* n, const ai_goal_context& context);
bool ai_smash_building_before_planning(ai_goal_context& context, npc* n);
void ai_smash_building_plan_found(npc* n, const ai_goal_context& context);
bool ai_chase_target_before_planning(ai_goal_context& context, npc* n);
void ai_chase_target_plan_found(npc* n, const ai_goal_context& context);
bool ai_convoy_lead_before_planning(ai_goal_context& context, npc* n);
void ai_convoy_lead_plan_found(npc* n, const ai_goal_context& context);
bool ai_convoy_escort_before_planning(ai_goal_context& context, npc* n);
void ai_convoy_escort_plan_found(npc* n, const ai_goal_context& context);
