#include "vehicles/interaction/interaction_paths.h"

// MINIMAL: the interaction path search is not built yet: no path is ever found and every node is free.
bool interaction_plan_path(vehicle_interaction_state*, int, int) { return false; }
bool interaction_plan_entry(vehicle_interaction_state*, int, int) { return false; }
bool interaction_plan_exit(vehicle_interaction_state*, int) { return false; }
int interaction_node_step_cost(const vehicle_interaction_state*, int, int) { return 0; }
int interaction_node_end_cost(const vehicle_interaction_state*, int, int) { return 0; }
bool interaction_probe_outer_node(vehicle_interaction_state*, int) { return false; }
bool interaction_node_free_for(const vehicle_interaction_state*, int, int) { return true; }
void interaction_take_node(vehicle_interaction_state*, int, int) {}
void interaction_recompute_claims(vehicle_interaction_state*) {}
void interaction_refresh_outer_nodes(vehicle_interaction_state*) {}
bool interaction_short_range_near_entry(const vehicle_interaction_info*, int, int, const vector3&) { return false; }
