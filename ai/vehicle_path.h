#pragma once
// What the navigation code uses of the vehicle path builder: the vehicle's drive path record, the
// curved path segments of a vehicle route (one shared pool with a free ring) and the vehicle's mesh
// path. Road searches (ai/road_path_search.h) hand their off-network ends to the mesh path.

#include <cstdint>

#include "ai/driving/route_nodes.h"
#include "ai/navigation/nav_route_queries.h"
#include "base/curves.h"
#include "base/vector.h"
#include "world/object_handle.h"

class vehicle;
struct nav_path_point;

// A start or end of a vehicle route: its position and three values a mesh path takes over as
// they are (cell words and a navpoint handle; -1 when unknown).
struct road_endpoint {
  vector3 position;
  int32_t values[3] = {-1, -1, -1};
};

// `vehicle_path_state.flags`.
constexpr uint8_t VEHICLE_PATH_MESH_TO_ROAD = 0x08;    // bit 3: a mesh path leads onto the roads
constexpr uint8_t VEHICLE_PATH_MESH_TO_ROAD_B = 0x10;  // bit 4: set together with bit 3
constexpr uint8_t VEHICLE_PATH_ROAD_IN_USE = 0x20;     // bit 5
constexpr uint8_t VEHICLE_PATH_WIDE = 0x40;            // bit 6: a wide request
constexpr uint8_t VEHICLE_PATH_INCREASING = 0x80;      // bit 7: leaves the start road upwards
// `vehicle_path_state.flags2`.
constexpr uint8_t VEHICLE_PATH_ROAD_BUILT = 0x01;
constexpr uint8_t VEHICLE_PATH_TURNS = 0x02;       // turns into another road at a junction
constexpr uint8_t VEHICLE_PATH_TURNS_LEFT = 0x04;  // that first turn goes to the left-hand side

// A vehicle's drive path record.
struct vehicle_path_state {
  road_endpoint start;
  road_endpoint end;
  object_handle start_road = OBJECT_HANDLE_NONE;
  float start_param = 0.0f;
  uint8_t flags = 0;
  uint8_t flags2 = 0;
};

// The curved pieces of a vehicle route are the drive layer's route nodes, from its pool of 512;
// the names below forward to it for the road search.
using vehicle_path_segment = route_node;
constexpr uint16_t VEHICLE_SEGMENT_ROAD = ROUTE_NODE_FLAGS;
constexpr int VEHICLE_PATH_SEGMENTS_MAX = ROUTE_NODES;

// The segment's curve over its own arrays.
bezier_spline vehicle_path_segment_curve(const vehicle_path_segment* segment);
// Recomputes both lengths (5 chords over each half).
void vehicle_path_segment_measure(vehicle_path_segment* segment);

// Puts every segment on the free ring (a game's start, and tests).
void vehicle_path_segments_reset();
// A cleared segment off the free ring; null (with a reason) when the ring is empty.
vehicle_path_segment* vehicle_path_segment_take();
// Takes the segment out of the ring (the head passes on; a ring of one empties) and releases it.
void vehicle_path_segment_unlink(vehicle_path_segment* segment, vehicle_path_segment** head);
// Adds an unlinked segment at the ring's tail, or in front of its head.
void vehicle_path_ring_append(vehicle_path_segment** head, vehicle_path_segment* segment);
void vehicle_path_ring_prepend(vehicle_path_segment** head, vehicle_path_segment* segment);
// Releases every segment of the ring and empties it.
void vehicle_path_ring_clear(vehicle_path_segment** head);
int vehicle_path_ring_count(const vehicle_path_segment* head);
int vehicle_path_segments_free_count();

// A request for a path over the vehicle mesh.
struct vehicle_mesh_request {
  road_endpoint ends[2];
  uint8_t options[3] = {};
  uint8_t flags = 0;
};

// The vehicle mesh branch of route planning: the request-driven search's route over the vehicle
// mesh (the ends' values: two cell words and a start navpoint) smoothed into route nodes. A
// vehicle's search waits for its turn in the path-request queue (null, queued, until granted).
// Null when there is no route.
vehicle_path_segment* vehicle_mesh_path_find(const vehicle_mesh_request& request, vehicle* v);
constexpr int VEHICLE_PATH_REQUEST_PRIORITY = 1;
// The end behaviour of a vehicle waypoint list after a leg: VEHICLE_PATH_END_* of
// ai/navigation/nav_route_queries.h.

// The AI layer's route record of one vehicle: its drive path state, the ring it drives and what it
// does at the ring's end. A fixed table; a full table refuses.
constexpr int VEHICLE_ROUTES_MAX = 64;
struct vehicle_route {
  object_handle vehicle = OBJECT_HANDLE_NONE;
  vehicle_path_state state;
  vehicle_path_segment* ring = nullptr;
  uint8_t end_behaviour = VEHICLE_PATH_END_STOP;
};
// The vehicle's record, made when `create` is set (null when the table is full, with a reason).
vehicle_route* vehicle_route_of(const vehicle* v, bool create);
// Gives the ring back to the pool and frees the record (the vehicle leaves the world).
void vehicle_route_release(vehicle* v);
// Empties the table and gives every ring back (world load, tests).
void vehicle_routes_reset();
