#pragma once
// The seats of vehicles as the characters reach them.

class human;
class object;

// MINIMAL: vehicles and their seats are not built: giving back a human's seat is only counted,
// with the last human, for the callers' tests.
void human_release_vehicle_seat(human* h);
int vehicle_seat_releases();
const human* vehicle_seat_last_released();
void vehicle_seat_releases_clear();

// MINIMAL: vehicles are not built: no human is ever under one, so nobody is moved out (false).
bool human_escape_from_under_vehicle(human* h, object* vehicle);
