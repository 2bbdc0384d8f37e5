#include "camera/camera_probe.h"

#include <algorithm>
#include <cmath>

#include "camera/camera_controller.h"
#include "characters/human.h"
#include "characters/human_collision.h"
#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "physics/rigid_body.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/player_services.h"

namespace {

constexpr uint8_t TYPE_HUMAN = 0;
constexpr uint8_t TYPE_ITEM = 1;
// A physics object moving faster than this (squared speed) does not block the camera.
constexpr float MOVING_SPEED_SQUARED = 0.1f;

bool filter_callback(object* obj, void*) { return camera_collision_filter(obj); }

// The local player stands attached at the vehicle's door, climbs in or sits in it: its body and its
// swinging doors never push his camera in against himself.
bool carries_local_player(const object* vehicle) {
  const human* h = human_from_handle(local_player_handle());
  return h && h->vehicle_handle == vehicle->handle && human_body_carried(h);
}

// The slide ignores humans and the player's own vehicle only.
bool slide_filter(object* obj, void*) {
  if (!obj) return true;
  if (obj->type == TYPE_HUMAN) return false;
  const object_handle vehicle = local_player_vehicle_handle();
  return vehicle == OBJECT_HANDLE_NONE || obj->handle != vehicle;
}

// The point before the hit that keeps CAMERA_SLIDE_GAP from the surface along its normal.
vector3 pulled_back(const vector3& from, const vector3& direction, float length, const physics_ray_hit& hit) {
  const float travelled = hit.fraction * length;
  const float cosine = std::fabs(vector3_dot(direction, hit.normal));
  const float pull = cosine > 1e-4f ? std::min(CAMERA_SLIDE_GAP / cosine, travelled) : travelled;
  return from + direction * (travelled - pull);
}

}  // namespace

bool camera_cast(const vector3& from, const vector3& to, float radius, uint32_t layer, physics_cast_filter_fn filter,
                 physics_ray_hit* out) {
  physics_ray_request request;
  request.from = from;
  request.to = to;
  request.radius = radius;
  request.filter_callback = filter;
  request.filter_info = collision_filter_make(layer, 0);
  request.hit_mode = PHYSICS_HIT_CLOSEST;
  physics_hit_list hits;
  const bool hit = radius > 0.0f ? physics_linear_cast(&request, &hits) : physics_ray_cast(&request, &hits);
  if (!hit || hits.count() == 0) return false;
  *out = hits[0];
  return true;
}

// missing: the camera fade of nearby characters and the test of the player's turret and ladder;
// they are not asked.
bool camera_collision_filter(const object* obj) {
  if (!obj) return true;
  if (obj->type == TYPE_HUMAN || obj->type == TYPE_ITEM) return false;
  if (obj->type == OBJECT_TYPE_VEHICLE)
    return local_player_vehicle_handle() == OBJECT_HANDLE_NONE && !carries_local_player(obj);
  if (obj->body != BODY_NONE && obj->body != 0 &&
      vector3_length_squared(physkit_body_get_linear_velocity(obj->body)) > MOVING_SPEED_SQUARED)
    return false;
  return true;
}

bool camera_probe(const vector3& from, const vector3& to, float radius, uint32_t layer, vector3* hit_point) {
  physics_ray_hit hit;
  if (!camera_cast(from, to, radius, layer, filter_callback, &hit)) {
    *hit_point = to;
    return false;
  }
  *hit_point = radius > 0.0f ? hit.position : hit.ray_point;
  return true;
}

vector3 camera_probe_slide(const vector3& from, const vector3& to, bool slide) {
  const vector3 along = to - from;
  const float length = vector3_length(along);
  if (length < 1e-6f) return to;
  const vector3 direction = along * (1.0f / length);
  physics_ray_hit hit;
  if (!camera_cast(from, to, 0.0f, CAMERA_SLIDE_LAYER, slide_filter, &hit)) return to;
  const vector3 stop = pulled_back(from, direction, length, hit);
  if (!slide) return stop;
  // The rest of the way, along the surface, once.
  const vector3 rest = to - stop;
  const vector3 on_surface = rest - hit.normal * vector3_dot(rest, hit.normal);
  const float rest_length = vector3_length(on_surface);
  if (rest_length < 1e-6f) return stop;
  const vector3 end = stop + on_surface;
  physics_ray_hit second;
  if (!camera_cast(stop, end, 0.0f, CAMERA_SLIDE_LAYER, slide_filter, &second)) return end;
  return pulled_back(stop, on_surface * (1.0f / rest_length), rest_length, second);
}
