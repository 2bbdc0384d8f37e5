#pragma once
// The drive request a character's driving goes through: one update of driving its vehicle toward
// a point, planning the route when the vehicle's turn in the planning queue comes. Until the
// planner's vehicle actions drive, drive orders (the console's `drive_to`) run it each frame for
// the vehicles they name.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class vehicle;

constexpr int DRIVE_REQUEST_FAILED = 0;
constexpr int DRIVE_REQUEST_ARRIVED = 1;
constexpr int DRIVE_REQUEST_DRIVING = 2;
constexpr float DRIVE_ARRIVAL_RADIUS = 3.0f;

// One update: 1 arrived (within the radius horizontally, or the route ran out), 2 driving, 0 no
// route can be made. Under an order, a route that runs out short of the point is followed by the
// next leg's plan.
int npc_vehicle_drive_to(human* driver, vehicle* v, const vector3& destination, bool follow_roads,
                         float arrival_radius);

// A standing order for a vehicle's driver to drive to a point: one for every automobile the largest
// pool registers (the drivers benchmark registers 128; the game's pool is smaller).
constexpr int DRIVE_ORDERS = 128;
// Routes an order plans before it gives up (each leg of a route onto the roads is one).
constexpr int DRIVE_ORDER_PLANS = 8;
struct drive_order {
  object_handle vehicle = OBJECT_HANDLE_NONE;
  vector3 destination;
  uint8_t follow_roads = 0;
  uint8_t planned = 0;
  int32_t result = DRIVE_REQUEST_DRIVING;
  int32_t plans = 0;             // routes planned for the order
  uint32_t last_plan_frame = 0;  // the vehicles' frame number of the last plan
};
// A new order for the vehicle (an older one is replaced); false when the table is full or the
// vehicle has no non-player driver.
bool drive_order_give(vehicle* v, const vector3& destination, bool follow_roads);
const drive_order* drive_order_of(object_handle vehicle);
void drive_orders_reset();
// The vehicle's order, if it has one, runs its drive request for this frame.
void drive_order_update(vehicle* v);
