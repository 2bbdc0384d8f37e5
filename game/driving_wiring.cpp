#include "game/driving_wiring.h"

#include "ai/driving/drive_record.h"
#include "ai/driving/drive_request.h"
#include "ai/driving/flyer_slots.h"
#include "ai/driving/junctions.h"
#include "ai/driving/route_nodes.h"
#include "ai/follow_groups.h"
#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "physics/vehicle_contact.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_hooks.h"
#include "world/world.h"

namespace {

void drive_init(vehicle* v, vehicle_ai_drive*) { ai_drive_reset(v); }
void drive_release(vehicle* v, vehicle_ai_drive*) { ai_drive_release(v); }

// First the planning turn queue, then every automobile's and flyer's driving record.
void vehicles_pass() {
  path_turn_queue_update();
  const world& w = world_main();
  for (int i = 0; i < w.object_count; ++i) {
    vehicle* v = vehicle_from_object(w.objects[i]);
    if (v && !v->is_dead() && (v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE || v->subtype == VEHICLE_SUBTYPE_FLYER))
      ai_drive_housekeeping(v);
  }
}

void lists_reset() {
  path_turn_queue_reset();
  flyer_slots_reset();
  drive_orders_reset();
}

bool driving_world_load(int) {
  road_junction_reset();
  route_node_pool_reset();
  lists_reset();
  return true;
}

// The second start-up step: every route node gets its point storage.
bool route_nodes_step() {
  route_node_pool_bind();
  return true;
}

// Leaving the world frees every follow group (their members go with it) and empties the planning
// turn queue, the flyer slots and the drive orders.
bool follow_groups_world_left(int) {
  ai_follow_groups_reset();
  lists_reset();
  return true;
}

}  // namespace

bool driving_wiring_install() {
  vehicle_ai_hooks& ai = vehicle_ai_hooks_get();
  ai.drive_init = drive_init;
  ai.drive_release = drive_release;
  ai.vehicles_pass = vehicles_pass;
  ai.vehicle_lists_reset = lists_reset;
  ai.drive_follow_path = drive_order_update;
  ai.drive_swerve = vehicle_hit_swerve;
  static const bool world_hook = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "driving", driving_world_load);
  static const bool left_hook = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LEFT, "follow groups", follow_groups_world_left);
  return world_hook && left_hook && startup_hook_add(STARTUP_SECOND_INIT, "route nodes", route_nodes_step);
}
