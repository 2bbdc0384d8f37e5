/*
 * Drives a vehicle toward a point, one update per call, either for a direct caller or for a
 * standing order kept in a fixed table. Both ways meet in drive(), which checks for a tipped
 * vehicle and for arrival, plans a route if one is needed, then runs stuck recovery or a drive
 * step. The record's mode links the stages: planning turns it on, and finding it off after the
 * step means the route ran out. An order then plans another leg, while a direct call reports
 * arrival.
 */
#include "ai/driving/drive_request.h"

#include "ai/civilian/vehicle_driving.h"
#include "ai/driving/drive_record.h"
#include "ai/driving/drive_slots.h"
#include "ai/driving/route_nodes.h"
#include "ai/driving/route_segments.h"
#include "ai/driving/speed_steering.h"
#include "ai/navigation/nav_path_request.h"
#include "base/message.h"
#include "characters/human.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_update.h"
#include "world/object.h"

namespace {

drive_order g_orders[DRIVE_ORDERS];

int32_t failure_kind(int32_t status) {
  if (status == NAV_REQUEST_NO_START) return FAILED_NO_START;
  if (status == NAV_REQUEST_NO_GOAL) return FAILED_NO_END;
  return FAILED_NO_ROUTE;
}

drive_order* order_of(object_handle handle) {
  // Free slots hold OBJECT_HANDLE_NONE, so without the first test a lookup of that handle would
  // return a free slot as an order.
  for (drive_order& o : g_orders)
    if (o.vehicle != OBJECT_HANDLE_NONE && o.vehicle == handle) return &o;
  return nullptr;
}

bool non_player_driver(const vehicle* v) {
  const human* driver = human_from_handle(v->driver_handle);
  return driver && driver->subtype == OBJECT_SUBTYPE_NPC;
}

// Plans when it is the vehicle's turn: true once a route is set.
int plan(vehicle* v, const vector3& destination, bool follow_roads, drive_order* order) {
  ai_drive_record& r = v->ai_drive;
  // A route already noted as failed is refused before the vehicle joins the planning queue, so it
  // takes no turn.
  if (failed_route_find(&r, v->position, destination)) return DRIVE_REQUEST_FAILED;
  path_turn_queue_join(v->handle, 0);
  // Only the head of the queue plans. The others report driving with their mode unchanged, which
  // lets drive() tell waiting from planned.
  if (path_turn_queue_head() != v->handle) return DRIVE_REQUEST_DRIVING;
  drive_path_request path;
  path.start = v->position;
  path.destination = destination;
  path.use_roads = follow_roads ? 1 : 0;
  route_request request;
  route_node* route = ai_drive_plan_route(&r, &path, &request);
  if (!route) {
    failed_route_note(&r, v->position, destination, failure_kind(request.result));
    ++r.plan_failures;
    return DRIVE_REQUEST_FAILED;
  }
  // The old nodes go back to the pool only once a new route exists; a failed plan leaves the
  // current route alone.
  ai_drive_clear_route(&r);
  ai_drive_set_route(&r, route);
  r.request = request;
  // Drivers sent along the roads take turns at junctions.
  if (follow_roads) r.request.flags |= ROUTE_JUNCTIONS;
  r.plan_failures = 0;
  ai_drive_set_mode(&r, AI_DRIVE_MODE_ON);
  if (order) {
    order->planned = 1;
    ++order->plans;
    order->last_plan_frame = vehicle_frame_number();
  }
  return DRIVE_REQUEST_DRIVING;
}

int drive(human*, vehicle* v, const vector3& destination, bool follow_roads, float radius, drive_order* order) {
  if (!v) return DRIVE_REQUEST_FAILED;
  ai_drive_record& r = v->ai_drive;
  // A ground vehicle on its side or roof lets go of its controls and never arrives.
  if (v->subtype != VEHICLE_SUBTYPE_FLYER && v->orientation.up.y < DRIVE_TIPPED_UP) {
    vehicle_ai_release_controls(v);
    return DRIVE_REQUEST_DRIVING;
  }
  if (vector3_distance_xz(v->position, destination) <= radius) {
    drive_apply_stop(v);
    ai_drive_set_mode(&r, AI_DRIVE_MODE_OFF);
    vehicle_ai_release_controls(v);
    return DRIVE_REQUEST_ARRIVED;
  }
  // An order tracks its own planned flag; a direct call has only the mode to show whether a route
  // is under way.
  const bool needs_route = order ? !order->planned : r.mode == AI_DRIVE_MODE_OFF;
  if (needs_route) {
    const int planned = plan(v, destination, follow_roads, order);
    if (planned != DRIVE_REQUEST_DRIVING || r.mode == AI_DRIVE_MODE_OFF) return planned;
  }
  // Stuck recovery that returns true has taken this update, so the drive step is skipped.
  if (r.mode == AI_DRIVE_MODE_ON && !drive_slot_stuck_update(v, &r)) ai_drive_step(v, 0.0f);
  if (r.mode == AI_DRIVE_MODE_ON) return DRIVE_REQUEST_DRIVING;
  // The route ran out short of the point (a leg onto the roads): the next one is planned.
  if (!order) return DRIVE_REQUEST_ARRIVED;
  if (order->plans >= DRIVE_ORDER_PLANS) return DRIVE_REQUEST_FAILED;
  // Clearing the flag makes the next update plan from where this leg ended, up to
  // DRIVE_ORDER_PLANS routes.
  order->planned = 0;
  return DRIVE_REQUEST_DRIVING;
}

}  // namespace

int npc_vehicle_drive_to(human* driver, vehicle* v, const vector3& destination, bool follow_roads,
                         float arrival_radius) {
  return drive(driver, v, destination, follow_roads, arrival_radius, nullptr);
}

bool drive_order_give(vehicle* v, const vector3& destination, bool follow_roads) {
  if (!v || !non_player_driver(v)) {
    msg_set("drive order: the vehicle has no non-player driver");
    return false;
  }
  drive_order* slot = order_of(v->handle);
  for (drive_order& o : g_orders)
    if (!slot && o.vehicle == OBJECT_HANDLE_NONE) slot = &o;
  if (!slot) {
    msg_set("drive order: all %d orders are in use", DRIVE_ORDERS);
    return false;
  }
  *slot = drive_order{};
  slot->vehicle = v->handle;
  slot->destination = destination;
  slot->follow_roads = follow_roads ? 1 : 0;
  // With the mode off, the vehicle does not follow its earlier route while the new order waits for
  // its planning turn.
  ai_drive_set_mode(&v->ai_drive, AI_DRIVE_MODE_OFF);
  return true;
}

const drive_order* drive_order_of(object_handle handle) { return order_of(handle); }

void drive_orders_reset() {
  for (drive_order& o : g_orders) o = drive_order{};
}

void drive_order_update(vehicle* v) {
  drive_order* o = v ? order_of(v->handle) : nullptr;
  // Any result but driving is final: the order stays in its slot, readable through drive_order_of,
  // until it is replaced or the table is reset.
  if (!o || o->result != DRIVE_REQUEST_DRIVING) return;
  human* driver = human_from_handle(v->driver_handle);
  if (!driver || driver->subtype != OBJECT_SUBTYPE_NPC) return;
  o->result = drive(driver, v, o->destination, o->follow_roads != 0, DRIVE_ARRIVAL_RADIUS, o);
}
