#include "physics/character_probes.h"

#include "physics/character_proxy.h"
#include "physics/physics_world.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_shape.h"

bool character_probe_ray(const vector3& from, const vector3& to, collision_filter_info filter,
                         character_probe_hit* hit) {
  kit_world* world = physics_world_get();
  if (!world) return false;
  kit_ray_input ray;
  ray.from = kit_vec(from);
  ray.to = kit_vec(to);
  ray.filter_info = filter;
  kit_closest_ray_collector collector;
  if (!kit_world_ray_cast(world, ray, &collector) || !collector.has_hit()) return false;
  hit->position = vector3_lerp(from, to, collector.hit.fraction);
  hit->normal = vector3_of(collector.hit.normal);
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
  cast.from.translation = kit_vec(from);
  cast.to = kit_vec(to);
  cast.filter_info = filter;
  kit_closest_cast_collector collector;
  bool found = kit_world_linear_cast(world, cast, &collector) && collector.has_hit();
  kit_shape_remove_reference(sphere);
  if (!found) return false;
  hit->position = vector3_of(collector.hit.position);
  hit->normal = vector3_of(collector.hit.normal);
  hit->centre = vector3_lerp(from, to, collector.hit.fraction);
  return true;
}
