#pragma once
// The seats of vehicles as the characters reach them.

class human;

// MINIMAL: vehicles and their seats are not built: giving back a human's seat is only counted,
// with the last human, for the callers' tests.
void human_release_vehicle_seat(human* h);
int vehicle_seat_releases();
const human* vehicle_seat_last_released();
void vehicle_seat_releases_clear();
