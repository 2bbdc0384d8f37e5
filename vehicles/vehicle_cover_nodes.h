#pragma once
// Cover nodes a standing vehicle offers: its cover entry's spots (vehicles/tables/vehicle_cover.h)
// turned into cover nodes one at a time, and later checked: a node something now blocks is
// removed, and a vehicle whose spots no longer match its nodes loses them all and builds them
// again after a wait. At most one node is created and one checked per frame for all vehicles.

#include "base/vector.h"
#include "world/object_handle.h"

class object;
class vehicle;
struct vehicle_cover_node;

// The queries a spot needs; the defaults ask the physics world.
struct vehicle_cover_queries {
  // Terrain height under the point; false when there is no terrain.
  bool (*terrain_height)(float x, float z, float* out);
  // Whether anything but humans, items, zone objects and the vehicle itself fills the spot's
  // capsule.
  bool (*spot_blocked)(const vector3& position, const object* vehicle);
};
vehicle_cover_queries& vehicle_cover_queries_get();
void vehicle_cover_queries_reset();

constexpr float VEHICLE_COVER_LEDGE = 0.3f;
constexpr int32_t VEHICLE_COVER_REBUILD_WAIT_MS = 1500;

// Whether an object blocks a spot of the vehicle: anything but humans, items, zone objects and the
// vehicle itself.
bool vehicle_cover_object_blocks(const object* o, const object* vehicle);

// The frame-wide marks: cleared at the start of the vehicles' pass, set by a creation and by a
// check.
void vehicle_cover_frame_begin();
bool vehicle_cover_created_this_frame();
bool vehicle_cover_checked_this_frame();
// The pacing's own marks of a creation or a check in this frame.
void vehicle_cover_mark_created();
void vehicle_cover_mark_checked();

// A cover node for the spot around the vehicle; its handle, none when the spot lies over a ledge,
// is blocked or the node could not be made.
object_handle vehicle_cover_create_node(const vehicle_cover_node& spot, vehicle* v);
// One step of keeping the vehicle's nodes in order at the spot.
void vehicle_cover_place_node(vehicle* v, const vehicle_cover_node& spot);
// Destroys every cover node the vehicle made.
void vehicle_cover_nodes_destroy(vehicle* v);
