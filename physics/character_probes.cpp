/*
 * Turns a segment and a filter into a closest-hit request, runs it as a ray cast or a swept cast,
 * and copies the first entry of the hit list into the caller's record. Both probes share the same
 * request builder and result copier and keep no state between calls.
 */
#include "physics/character_probes.h"

#include "physics/casts.h"

namespace {

physics_ray_request closest_hit(const vector3& from, const vector3& to, collision_filter_info filter) {
  return {.from = from, .to = to, .filter_info = filter, .hit_mode = PHYSICS_HIT_CLOSEST};
}

// The cast's nearest hit; `centre` is the point on the (clamped) segment at its fraction.
bool take_first(bool found, const physics_hit_list& hits, character_probe_hit* hit) {
  // On a miss the caller's record is left untouched, so its fields mean nothing after a false
  // return.
  if (!found || hits.count() == 0) return false;
  const physics_ray_hit& first = hits[0];
  hit->position = first.position;
  hit->normal = first.normal;
  hit->centre = first.ray_point;
  return true;
}

}  // namespace

bool character_probe_ray(const vector3& from, const vector3& to, collision_filter_info filter,
                         character_probe_hit* hit) {
  const physics_ray_request request = closest_hit(from, to, filter);
  physics_hit_list hits;
  return take_first(physics_ray_cast(&request, &hits), hits, hit);
}

bool character_probe_sphere(const vector3& from, const vector3& to, float radius, collision_filter_info filter,
                            character_probe_hit* hit) {
  physics_ray_request request = closest_hit(from, to, filter);
  request.radius = radius;
  physics_hit_list hits;
  return take_first(physics_linear_cast(&request, &hits), hits, hit);
}
