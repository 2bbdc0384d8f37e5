#pragma once
// A human's seat in a vehicle, as the characters ask about it: which seat it holds, who drives, who
// sits in a seat, and whether its seat is on the left side. The vehicles subsystem answers through
// the hook table; the defaults are the neutral answers of a world without vehicles.

class human;
class object;

struct human_vehicle_hooks {
  // MINIMAL: the vehicles subsystem's seat queries: no vehicle has a seat for the human (-1), an
  // occupant (null) or a driver (null), and no seat is on the left side.
  int (*vehicle_get_seat_index)(const object* vehicle, const human* h);
  human* (*vehicle_get_occupant)(const object* vehicle, int seat);
  human* (*vehicle_get_driver)(const object* vehicle);
  bool (*human_vehicle_seat_is_left_side)(const human* h);
  // MINIMAL: the vehicles subsystem's seat tables: every seat is of kind 0 and type 0, and no
  // vehicle is active.
  int (*vehicle_seat_kind)(const object* vehicle, int seat);
  int (*vehicle_seat_type)(const object* vehicle, int seat);
  bool (*vehicle_is_active)(const object* vehicle);
  // MINIMAL: the vehicles subsystem: knocking a human out of its seat gives the seat back and
  // clears the human's vehicle.
  void (*human_vehicle_knock_down)(human* h, int cause);
};
human_vehicle_hooks& human_vehicle_hooks_get();
void human_vehicle_hooks_reset();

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
