#pragma once
// A human's seat in a vehicle, as the characters ask about it: which seat it holds, who drives, who
// sits in a seat, and whether its seat is on the left side. The vehicles subsystem answers through
// character_vehicle_services; the defaults are the neutral answers of a world without vehicles.

class human;
class object;

// The vehicle the human's vehicle handle names, null without one (or when it is gone).
object* human_vehicle(const human* h);
// The seat 0..7 the human holds in its vehicle, -1 without a vehicle or a seat.
int human_vehicle_seat(const human* h);
// The driver of the human's vehicle, null without a vehicle or a driver.
human* human_vehicle_driver(const human* h);
// Whether the human drives its vehicle.
bool human_is_vehicle_driver(const human* h);
// The human in a seat of the human's vehicle, null without a vehicle, a valid seat or an occupant.
human* human_vehicle_occupant(const human* h, int seat);
// Whether the human's seat is entered by a door on the left (false without a vehicle).
bool human_vehicle_seat_on_left_side(const human* h);

bool human_shares_vehicle_with_player(const human* h);
