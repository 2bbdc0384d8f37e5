#pragma once
// Boarding a vehicle: the request, the readiness test, the seat choice, the approach, getting
// straight in and being put in without animation.

#include <cstdint>

class human;
class vehicle;
struct vehicle_interaction_state;

// The boarding request as the caller passes it (the player's controls: {-1, -1, -1, 0}).
struct vehicle_enter_request {
  int32_t seat = -1;          // seat key asked for, -1 none
  int32_t any_seat = 0;       // nonzero: any free seat will do (the lowest key wins)
  int32_t claimed_seat = -1;  // callers pass -1
  uint8_t flags = 0;          // bit 0 immediate, bit 2 forced, bit 3 reserve only
};

// True when boarding started, was already under way to that seat, or (reserve only) the seat was claimed.
bool human_enter_vehicle(human* h, vehicle* v, const vehicle_enter_request* request);
bool human_can_start_boarding(human* h);

// The same call with the request first.
bool human_enter_vehicle_request(const vehicle_enter_request* request, vehicle* v, human* h);
// Picks and claims a seat for the occupant (its wanted seat, or any free one); false when none.
bool vehicle_choose_seat(vehicle_interaction_state* state, int index);
