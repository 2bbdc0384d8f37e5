#include "physics/character_probes.h"

#include "physics/physics_world.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_shape.h"

namespace {
kit_vec3 kv(const vector3& v) { return {v.x, v.y, v.z}; }
vector3 gv(const kit_vec3& v) { return {v.x, v.y, v.z}; }
}  // namespace

bool character_probe_ray(const vector3& from, const vector3& to, collision_filter_info filter,
                         character_probe_hit* hit) {
  kit_world* world = physics_world_get();
  if (!world) return false;
  kit_ray_input ray;
  ray.from = kv(from);
  ray.to = kv(to);
  ray.filter_info = filter;
  kit_closest_ray_collector collector;
  if (!kit_world_ray_cast(world, ray, &collector) || !collector.has_hit()) return false;
  hit->position = vector3_lerp(from, to, collector.hit.fraction);
  hit->normal = gv(collector.hit.normal);
  hit->centre = hit->position;
  return true;
}

bool character_probe_sphere(const vector3& from, const vector3& to, float radius, collision_filter_info filter,
                            character_probe_hit* hit) {
  kit_world* world = physics_world_get();
  if (!world) return false;
  kit_shape* sphere = kit_shape_create_sphere(radius);
  if (!sphere) return false;
  kit_linear_cast_input cast;
  cast.shape = sphere;
  cast.from.translation = kv(from);
  cast.to = kv(to);
  cast.filter_info = filter;
  kit_closest_cast_collector collector;
  bool found = kit_world_linear_cast(world, cast, &collector) && collector.has_hit();
  kit_shape_remove_reference(sphere);
  if (!found) return false;
  hit->position = gv(collector.hit.position);
  hit->normal = gv(collector.hit.normal);
  hit->centre = vector3_lerp(from, to, collector.hit.fraction);
  return true;
}
