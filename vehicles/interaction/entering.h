#pragma once
// Boarding a vehicle: the request, the readiness test, the seat choice, the approach, getting
// straight in and being put in without animation.

class human;
class vehicle;
struct vehicle_enter_request;

// True when boarding started, was already under way to that seat, or (reserve only) the seat was claimed.
bool human_enter_vehicle(human* h, vehicle* v, const vehicle_enter_request* request);
bool human_can_start_boarding(human* h);
