#pragma once
// The ways in and out of a vehicle: a best-first search over the vehicle's interaction waypoints,
// the clearance probes of the outer nodes, and who owns which waypoint.

#include "base/vector.h"

struct vehicle_interaction_info;
struct vehicle_interaction_state;

// Searches a path for the occupant towards the target waypoint (entering) or away from its current
// waypoint (leaving, target = its current waypoint); true when a path was stored.
bool interaction_plan_path(vehicle_interaction_state* state, int index, int target);
bool interaction_plan_entry(vehicle_interaction_state* state, int index, int seat);
bool interaction_plan_exit(vehicle_interaction_state* state, int index);
int interaction_node_step_cost(const vehicle_interaction_state* state, int index, int waypoint);
int interaction_node_end_cost(const vehicle_interaction_state* state, int index, int waypoint);
// True when the outer node is blocked.
bool interaction_probe_outer_node(vehicle_interaction_state* state, int waypoint);
bool interaction_node_free_for(const vehicle_interaction_state* state, int waypoint, int index);
void interaction_take_node(vehicle_interaction_state* state, int index, int waypoint);
void interaction_recompute_claims(vehicle_interaction_state* state);
void interaction_refresh_outer_nodes(vehicle_interaction_state* state);
bool interaction_short_range_near_entry(const vehicle_interaction_info* info, int entry, int node,
                                        const vector3& point);
