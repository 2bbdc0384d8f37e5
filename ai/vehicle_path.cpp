/*
 * Keeps a fixed table with one route record per vehicle and plans paths over the vehicle mesh. A
 * search validates both ends, waits for its queue turn, runs the navigation request and turns the
 * waypoints into a ring of pooled route nodes. The segment and ring functions forward to that same
 * pool, so a ring has to be cleared before its pointer is dropped, as release and reset do here.
 */
#include "ai/vehicle_path.h"

#include "ai/navigation/ai_queue.h"
#include "ai/navigation/nav_path_request.h"
#include "base/message.h"
#include "vehicles/vehicle.h"

namespace {

vehicle_route g_routes[VEHICLE_ROUTES_MAX];

// The cell handle an end's first two values carry (none when both are -1).
nav_handle road_endpoint_cell(const road_endpoint& e) {
  // Only a pair of -1 means unknown; a single -1 is still packed as a cell word.
  if (e.values[0] == -1 && e.values[1] == -1) return NAV_HANDLE_NONE;
  // The first value is the low word and the second the high word: 5 and 2 give 0x0000000200000005.
  // Going through uint32_t stops a negative low word from sign-extending over the high one.
  return static_cast<nav_handle>(static_cast<uint32_t>(e.values[0])) |
         static_cast<nav_handle>(static_cast<uint32_t>(e.values[1])) << 32;
}

}  // namespace

bezier_spline vehicle_path_segment_curve(const vehicle_path_segment* s) { return route_node_spline(s); }
void vehicle_path_segment_measure(vehicle_path_segment* s) { route_node_measure(s); }
void vehicle_path_segments_reset() { route_node_pool_reset(); }
vehicle_path_segment* vehicle_path_segment_take() { return route_node_take(); }
void vehicle_path_segment_unlink(vehicle_path_segment* s, vehicle_path_segment** head) {
  if (s && head && *head) route_node_release(s, head);
}
void vehicle_path_ring_append(vehicle_path_segment** head, vehicle_path_segment* s) { route_node_list_append(head, s); }

void vehicle_path_ring_prepend(vehicle_path_segment** head, vehicle_path_segment* s) {
  if (!head || !s) return;
  // In a ring the tail sits just before the head, so appending and then moving the head puts the
  // segment first: A B plus C becomes A B C, which read from C is C A B.
  route_node_list_append(head, s);
  *head = s;
}

void vehicle_path_ring_clear(vehicle_path_segment** head) { route_node_list_release(head); }
int vehicle_path_ring_count(const vehicle_path_segment* head) { return route_node_list_count(head); }
int vehicle_path_segments_free_count() { return route_node_free_count(); }

vehicle_path_segment* vehicle_mesh_path_find(const vehicle_mesh_request& request, vehicle* v) {
  const vector3 a = request.ends[0].position, b = request.ends[1].position;
  if (!vector3_is_finite(a) || !vector3_is_finite(b)) {
    msg_set("vehicle mesh path: an end is not a finite point");
    return nullptr;
  }
  // A driver's search waits for its turn in the path-request queue, as a walker's does.
  ai_request_queue* queue = ai_path_request_queue();
  // Without a vehicle or a queue the search runs at once. Otherwise an ungranted vehicle is queued
  // and gets null, so null can also mean "ask again later", not just "no route".
  if (v && queue && !ai_queue_grant(queue, v->handle)) {
    ai_queue_request(queue, v->handle, VEHICLE_PATH_REQUEST_PRIORITY);
    msg_set("vehicle mesh path: 0x%08x waits for its turn to search", v->handle);
    return nullptr;
  }
  nav_route_record route;
  nav_route_endpoint_init(&route.start, a, road_endpoint_cell(request.ends[0]));
  nav_route_endpoint_init(&route.goal, b, road_endpoint_cell(request.ends[1]));
  // The options are copied so that adding the mesh flag leaves the caller's request unchanged.
  uint8_t bytes[3] = {request.options[0], request.options[1], request.options[2]};
  bytes[1] |= NAV_REQUEST_FLAG_VEHICLE_MESH;
  const object_handle start_navpoint = static_cast<object_handle>(request.ends[0].values[2]);
  nav_path_request rq;
  nav_path_request_init(&rq, bytes, &route, 0, 0, 0, start_navpoint != OBJECT_HANDLE_NONE, start_navpoint);
  nav_path_result result;
  nav_cell_path_request(&result, rq);
  vehicle_path_segment* head = nullptr;
  // Nodes are built from the waypoints before the waypoint ring is cleared below, which happens
  // whatever the status. The returned ring is the caller's to release.
  if (result.status == NAV_REQUEST_FOUND || result.status == NAV_REQUEST_DIRECT)
    head = route_nodes_from_waypoints(result.ring, nullptr);
  nav_path_clear(&result.ring);
  if (!head) msg_set("vehicle mesh path: no route over the vehicle mesh (status %d)", result.status);
  return head;
}

vehicle_route* vehicle_route_of(const vehicle* v, bool create) {
  if (!v || v->handle == OBJECT_HANDLE_NONE) return nullptr;
  vehicle_route* free_record = nullptr;
  // The whole table is searched before a free slot is used, because a free slot may come before
  // the vehicle's own record. Stopping at the first free one could give a vehicle two records.
  for (vehicle_route& r : g_routes) {
    if (r.vehicle == v->handle) return &r;
    if (!free_record && r.vehicle == OBJECT_HANDLE_NONE) free_record = &r;
  }
  if (!create) return nullptr;
  if (!free_record) {
    msg_set("vehicle routes: all %d records are in use", VEHICLE_ROUTES_MAX);
    return nullptr;
  }
  *free_record = vehicle_route{};
  free_record->vehicle = v->handle;
  return free_record;
}

void vehicle_route_release(vehicle* v) {
  vehicle_route* r = vehicle_route_of(v, false);
  if (!r) return;
  // The ring goes back first; resetting the record drops the pointer to it, and its nodes would
  // stay out of the pool.
  vehicle_path_ring_clear(&r->ring);
  *r = vehicle_route{};
}

void vehicle_routes_reset() {
  for (vehicle_route& r : g_routes) {
    vehicle_path_ring_clear(&r.ring);
    r = vehicle_route{};
  }
}
