#pragma once
// The per-frame interaction pass: every vehicle's occupants advance through their actions and
// states; the moves along waypoint transitions with their doors and animations.

class human;
class vehicle;

void vehicles_interaction_pass(float frame_time);
// Keeps the door of the occupant's move in step with its animation (states 3, 4 and 6).
void vehicle_occupant_sync_door(int index, human* h, vehicle* v);
// The move could not go on (a stuck door): the occupant stands at its node again or gets straight in.
void vehicle_occupant_interrupt_move(int index, human* h, vehicle* v);

struct vehicle_interaction_state;
// Stops the occupant's move animation in the vehicle-interaction slot, fading over the frames.
void vehicle_occupant_stop_move_anim(vehicle_interaction_state* state, int index, int blend_frames);
