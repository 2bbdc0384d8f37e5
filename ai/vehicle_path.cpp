#include "ai/vehicle_path.h"

#include "ai/ai_queue.h"
#include "ai/nav_path_request.h"
#include "base/message.h"
#include "vehicles/vehicle.h"

namespace {

constexpr int HALF_CHORDS = 5;
constexpr float HANDLE_SHARE = 1.0f / 3.0f;

vehicle_path_segment g_segments[VEHICLE_PATH_SEGMENTS_MAX];
vehicle_path_segment* g_free = nullptr;
bool g_ready = false;
vehicle_route g_routes[VEHICLE_ROUTES_MAX];

// The cell handle an end's first two values carry (none when both are -1).
nav_handle road_endpoint_cell(const road_endpoint& e) {
  if (e.values[0] == -1 && e.values[1] == -1) return NAV_HANDLE_NONE;
  return static_cast<nav_handle>(static_cast<uint32_t>(e.values[0])) |
         static_cast<nav_handle>(static_cast<uint32_t>(e.values[1])) << 32;
}

void ring_insert_tail(vehicle_path_segment** head, vehicle_path_segment* s) {
  if (!*head) {
    s->next = s->previous = s;
    *head = s;
    return;
  }
  vehicle_path_segment* tail = (*head)->previous;
  s->previous = tail;
  s->next = *head;
  tail->next = s;
  (*head)->previous = s;
}

void ring_remove(vehicle_path_segment** head, vehicle_path_segment* s) {
  if (s->next == s) {
    *head = nullptr;
  } else {
    s->previous->next = s->next;
    s->next->previous = s->previous;
    if (*head == s) *head = s->next;
  }
  s->next = s->previous = nullptr;
}

void ensure_ready() {
  if (!g_ready) vehicle_path_segments_reset();
}

}  // namespace

bezier_spline vehicle_path_segment_curve(const vehicle_path_segment* s) {
  bezier_spline curve;
  bezier_spline_set(curve, s->points, s->out_handles, s->in_handles, s->point_count);
  return curve;
}

void vehicle_path_segment_measure(vehicle_path_segment* s) {
  const bezier_spline curve = vehicle_path_segment_curve(s);
  s->half_length = bezier_spline_length(curve, 0.0f, 0.5f, HALF_CHORDS);
  s->length = s->half_length + bezier_spline_length(curve, 0.5f, 1.0f, HALF_CHORDS);
}

void vehicle_path_segments_reset() {
  g_free = nullptr;
  for (vehicle_path_segment& s : g_segments) {
    s = vehicle_path_segment{};
    ring_insert_tail(&g_free, &s);
  }
  g_ready = true;
}

vehicle_path_segment* vehicle_path_segment_take() {
  ensure_ready();
  if (!g_free) {
    msg_set("vehicle path segments: all %d are in use", VEHICLE_PATH_SEGMENTS_MAX);
    return nullptr;
  }
  vehicle_path_segment* s = g_free;
  ring_remove(&g_free, s);
  *s = vehicle_path_segment{};
  return s;
}

void vehicle_path_segment_release(vehicle_path_segment* s) {
  if (!s) return;
  ensure_ready();
  ring_insert_tail(&g_free, s);
}

void vehicle_path_segment_unlink(vehicle_path_segment* s, vehicle_path_segment** head) {
  if (!s || !head || !*head) return;
  ring_remove(head, s);
  vehicle_path_segment_release(s);
}

void vehicle_path_ring_append(vehicle_path_segment** head, vehicle_path_segment* s) {
  if (head && s) ring_insert_tail(head, s);
}

void vehicle_path_ring_prepend(vehicle_path_segment** head, vehicle_path_segment* s) {
  if (!head || !s) return;
  ring_insert_tail(head, s);
  *head = s;
}

void vehicle_path_ring_clear(vehicle_path_segment** head) {
  while (head && *head) vehicle_path_segment_unlink(*head, head);
}

int vehicle_path_ring_count(const vehicle_path_segment* head) {
  if (!head) return 0;
  int count = 0;
  const vehicle_path_segment* s = head;
  do {
    ++count;
    s = s->next;
  } while (s != head && count <= VEHICLE_PATH_SEGMENTS_MAX);
  return count;
}

int vehicle_path_segments_free_count() {
  ensure_ready();
  return vehicle_path_ring_count(g_free);
}

vehicle_path_segment* vehicle_straight_segment(const vector3& a, const vector3& b) {
  vehicle_path_segment* s = vehicle_path_segment_take();
  if (!s) return nullptr;
  const vector3 step = (b - a) * HANDLE_SHARE;
  s->point_count = 2;
  s->points[0] = a;
  s->points[1] = b;
  s->out_handles[0] = a + step;
  s->in_handles[0] = a - step;
  s->out_handles[1] = b + step;
  s->in_handles[1] = b - step;
  vehicle_path_segment_measure(s);
  return s;
}

vehicle_path_segment* vehicle_segments_from_waypoints(const nav_path_point* ring) {
  vehicle_path_segment* head = nullptr;
  if (!ring) return nullptr;
  for (const nav_path_point* w = ring; w->next != ring; w = w->next) {
    if (vector3_distance_squared(w->position, w->next->position) <= 0.0f) continue;
    vehicle_path_segment* s = vehicle_straight_segment(w->position, w->next->position);
    if (!s) {
      vehicle_path_ring_clear(&head);
      return nullptr;
    }
    vehicle_path_ring_append(&head, s);
  }
  return head;
}

vehicle_path_segment* vehicle_mesh_path_find(const vehicle_mesh_request& request, vehicle* v) {
  const vector3 a = request.ends[0].position, b = request.ends[1].position;
  if (!vector3_is_finite(a) || !vector3_is_finite(b)) {
    msg_set("vehicle mesh path: an end is not a finite point");
    return nullptr;
  }
  // A driver's search waits for its turn in the path-request queue, as a walker's does.
  ai_request_queue* queue = ai_path_request_queue();
  if (v && queue && !ai_queue_grant(queue, v->handle)) {
    ai_queue_request(queue, v->handle, VEHICLE_PATH_REQUEST_PRIORITY);
    msg_set("vehicle mesh path: 0x%08x waits for its turn to search", v->handle);
    return nullptr;
  }
  nav_route_record route;
  nav_route_endpoint_init(&route.start, a, road_endpoint_cell(request.ends[0]));
  nav_route_endpoint_init(&route.goal, b, road_endpoint_cell(request.ends[1]));
  uint8_t bytes[3] = {request.options[0], request.options[1], request.options[2]};
  bytes[1] |= NAV_REQUEST_FLAG_VEHICLE_MESH;
  const object_handle start_navpoint = static_cast<object_handle>(request.ends[0].values[2]);
  nav_path_request rq;
  nav_path_request_init(&rq, bytes, &route, 0, 0, 0, start_navpoint != OBJECT_HANDLE_NONE, start_navpoint);
  nav_path_result result;
  nav_cell_path_request(&result, rq);
  vehicle_path_segment* head = nullptr;
  if (result.status == NAV_REQUEST_FOUND || result.status == NAV_REQUEST_DIRECT)
    head = vehicle_segments_from_waypoints(result.ring);
  nav_path_clear(&result.ring);
  if (!head) msg_set("vehicle mesh path: no route over the vehicle mesh (status %d)", result.status);
  return head;
}

vehicle_route* vehicle_route_of(const vehicle* v, bool create) {
  if (!v || v->handle == OBJECT_HANDLE_NONE) return nullptr;
  vehicle_route* free_record = nullptr;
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
  vehicle_path_ring_clear(&r->ring);
  *r = vehicle_route{};
}

void vehicle_routes_reset() {
  for (vehicle_route& r : g_routes) {
    vehicle_path_ring_clear(&r.ring);
    r = vehicle_route{};
  }
}
