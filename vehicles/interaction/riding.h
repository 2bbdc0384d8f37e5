#pragma once
// Riding, driving and gunning: seating an occupant, the ride in the seat, carrying the occupants
// with the vehicle, and the camera switches between the character and the vehicle.

struct vehicle_interaction_state;
class human;
class vehicle;

void vehicle_occupants_place(vehicle* v);
void vehicle_occupants_place_teleport(vehicle* v);
void vehicle_camera_to_vehicle(human* h, vehicle* v);
void vehicle_camera_to_human(human* h);
// Flags dead non-player characters lying at a seat's doorway.
void vehicle_clear_doorway_bodies(vehicle_interaction_state* state, int waypoint);
// While the character is placed by root motion, turns the frame's root motion into its movement.
void human_vehicle_root_motion(human* h);

// Plays a one-shot animation of the vehicle's interaction animation set in the seat (state 7);
// false when the occupant is not seated, not riding (unless forced) or the set has no such one.
bool vehicle_occupant_play_seat_anim(vehicle* v, human* h, int anim_action, bool forced, bool clear_look);
// Seats the occupant now (action 5); true when it sits.
bool vehicle_occupant_seat_now(vehicle_interaction_state* state, int index);
