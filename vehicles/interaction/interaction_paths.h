#pragma once
// The ways in and out of a vehicle: a best-first search over the vehicle's interaction waypoints,
// the clearance probes of the outer nodes, and who owns which waypoint.

#include <cstdint>

#include "base/vector.h"

struct vehicle_interaction_info;
struct vehicle_interaction_state;

// Costs of 1000 or more are impassable; 1001 marks a node rejected after its probe.
constexpr float INTERACTION_COST_IMPASSABLE = 1000.0f;
constexpr int INTERACTION_OPEN_LIST_MAX = 50;
constexpr int32_t INTERACTION_STEP_MS = 3000;

// Searches a path for the occupant towards the target waypoint (entering) or away from its current
// waypoint (leaving, target = its current waypoint); true when a path was stored.
bool interaction_plan_path(vehicle_interaction_state* state, int index, int target);
bool interaction_plan_entry(vehicle_interaction_state* state, int index, int seat);
bool interaction_plan_exit(vehicle_interaction_state* state, int index);
// Costs are fractional (0.7, 1.7, ...); an owner whose entry has gone marks the claims dirty.
float interaction_node_step_cost(vehicle_interaction_state* state, int index, int waypoint);
float interaction_node_end_cost(vehicle_interaction_state* state, int index, int waypoint);
// True when the outer node is blocked.
bool interaction_probe_outer_node(vehicle_interaction_state* state, int waypoint);
bool interaction_node_free_for(const vehicle_interaction_state* state, int waypoint, int index);
void interaction_take_node(vehicle_interaction_state* state, int index, int waypoint);
void interaction_recompute_claims(vehicle_interaction_state* state);
void interaction_refresh_outer_nodes(vehicle_interaction_state* state);
// `point` is in the vehicle's space, as the record's positions are.
bool interaction_short_range_near_entry(const vehicle_interaction_info* info, int entry, int node,
                                        const vector3& point);

// ---- helpers shared with the pass ----
// Whether the occupant is on its way out (role leaving, or an action of leaving pending).
bool interaction_occupant_leaving(const vehicle_interaction_state* state, int index);
// The node type of a waypoint (-1 outside the record) and its flag byte (0 outside).
int interaction_node_type(const vehicle_interaction_info* info, int waypoint);
int interaction_node_flags(const vehicle_interaction_info* info, int waypoint);
// The waypoint at a path position, -1 outside the path or the record.
int interaction_path_node(const vehicle_interaction_state* state, int index, int position);
// The local player's move axes (control actions 2 and 3: strafe, move); tests may set them.
void interaction_move_stick(float* strafe, float* move);
void interaction_move_stick_override(bool on, float strafe, float move);
