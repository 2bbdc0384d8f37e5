#pragma once
// Leaving a vehicle: the request, beginning to leave, the ranking of the exit kinds, the way out,
// popping out, ejection and finishing.

#include <cstdint>

struct vehicle_interaction_state;
class human;
class vehicle;

// The request; the occupant index, or -1.
int human_exit_vehicle(const uint32_t* exit_flags, human* h);
void vehicle_occupant_begin_leaving(vehicle_interaction_state* state, int index, bool immediate);
// Computes the exit costs and the best kind once per pass.
void vehicle_rank_exit_kinds(vehicle_interaction_state* state);
// Leaving without a path.
void vehicle_occupant_pop_out(vehicle_interaction_state* state, int index);
void vehicle_occupant_eject(vehicle_interaction_state* state, int index, int ragdoll_mode);
void vehicle_occupants_all_out(vehicle* v);
