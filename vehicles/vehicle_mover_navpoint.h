#pragma once
// Whether a car stands on a lane of navpoints laid on a building: a bridge or ramp that is a
// building mover carries road-bridge navpoints (kind 22) linked in pairs, and a car whose wheels
// touch that mover and that lies within the larger radius of a linked pair of them is on its
// lane. The driving AI then keeps to the lane and takes no part in what the movers around do.

#include "world/object_handle.h"

class object;
class vehicle;
struct vector3;

// The lane navpoint of the building mover `mover` whose segment to a linked navpoint of its kind
// passes within the larger of the two radii of `position`; none when there is no such pair (or
// `mover` is no building mover).
object_handle vehicle_mover_lane_navpoint(object* mover, const vector3& position);
// Whether the automobile's wheels touch a building mover with a lane the automobile lies on; the
// lane's navpoint goes to `out` when given (none when false). False for anything but a built car.
bool vehicle_find_mover_navpoint(vehicle* v, object_handle* out);
