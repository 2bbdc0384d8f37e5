/*
 * Finds the surface points within a blast's sphere, and casts rays against a single body's shape.
 * The blast search first gathers candidate bodies with a box query, then tests them against a
 * temporary sphere phantom, and finally resolves each contact to its owning object and merges it
 * into the caller's array. The array itself is the working set, so no second pass is needed.
 */
#include "physics/blast_contacts.h"

#include <cmath>

#include "physics/collision_filter.h"
#include "physics/physics_world_state.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "world/object.h"
#include "world/object_hierarchy.h"

namespace {

// Layer 0 meets every layer: a blast marks whatever it touches.
constexpr collision_filter_info BLAST_CONTACT_INFO = collision_filter_make(0, 0);

kit_vec3 kv(const vector3& v) { return {v.x, v.y, v.z}; }
vector3 gv(const kit_vec3& v) { return {v.x, v.y, v.z}; }

// A point of the body's frame: the transpose of its rotation.
kit_vec3 to_local(const kit_transform& placement, const vector3& p) {
  // The transpose undoes a pure rotation, so each dot product is the offset along one body axis.
  // For an unrotated body at (10, 0, 0), the point (12, 1, 0) becomes (2, 1, 0).
  const kit_vec3 d = kv(p - gv(placement.translation));
  const kit_rotation& r = placement.rotation;
  return {r.column[0].x * d.x + r.column[0].y * d.y + r.column[0].z * d.z,
          r.column[1].x * d.x + r.column[1].y * d.y + r.column[1].z * d.z,
          r.column[2].x * d.x + r.column[2].y * d.y + r.column[2].z * d.z};
}

// Building movers keep one point per piece; other objects one per surface material.
bool same_key(const blast_contact& a, const blast_contact& b, bool by_piece) {
  if (a.object != b.object) return false;
  return by_piece ? a.key == b.key : a.material == b.material;
}

// Keeps the point unless one of its key lies nearer; false once the list is full.
void keep_nearest(const blast_contact& point, bool by_piece, blast_contact* out, int capacity, int* count) {
  for (int i = 0; i < *count; ++i) {
    if (!same_key(out[i], point, by_piece)) continue;
    // A key has at most one entry, so the search can stop at the first match. A stored t of 0.6
    // gives way to 0.4; on a tie the earlier point stays.
    if (point.t < out[i].t) out[i] = point;
    return;
  }
  // A new key that finds the list full is dropped, while keys already listed can still be replaced
  // by nearer points.
  if (*count < capacity) out[(*count)++] = point;
}

}  // namespace

int physics_blast_contacts(const vector3& centre, float radius, blast_contact* out, int capacity) {
  kit_world* world = physics_world_get();
  // Written as !(radius > 0) so that a NaN radius is refused too; radius <= 0 would let it
  // through.
  if (!world || !out || capacity <= 0 || !(radius > 0.0f) || !std::isfinite(radius) || !std::isfinite(centre.x) ||
      !std::isfinite(centre.y) || !std::isfinite(centre.z))
    return 0;
  kit_shape* sphere = kit_shape_create_sphere(radius);
  if (!sphere) return 0;
  kit_transform at;
  at.translation = kv(centre);
  const kit_object_id phantom = kit_phantom_create_shape(KIT_PHANTOM_SIMPLE_SHAPE, sphere, at, BLAST_CONTACT_INFO);
  // Released before the phantom is checked, so the creator's reference is given up on failure as
  // well.
  kit_shape_remove_reference(sphere);
  if (phantom == KIT_NO_OBJECT) return 0;
  const vector3 reach{radius, radius, radius};
  kit_array<kit_object_id> bodies;
  kit_array<kit_body_pair> pairs;
  // The box only narrows the candidates: with radius 2, a point offset by 1.9 on each axis is
  // inside the box but about 3.3 from the centre. The penetration test decides.
  kit_world_query_aabb(world, kv(centre - reach), kv(centre + reach), &bodies);
  kit_world_get_phantom_penetrations(world, phantom, bodies.data(), bodies.count(), &pairs, 0.0f);
  // The contacts are already in the local array, so the phantom can go before they are examined.
  kit_object_remove_reference(phantom);
  int count = 0;
  for (int i = 0; i < pairs.count(); ++i) {
    const kit_body_pair& pair = pairs[i];
    object* owner = physics_entity_owner(pair.b);
    // Bodies without an owner, or whose owner is being destroyed, leave no point.
    if (!owner || owner->is_being_destroyed()) continue;
    blast_contact point;
    point.position = gv(pair.position);
    point.normal = gv(pair.normal);
    // A distance of 3 with radius 4 gives 0.75; a contact beyond the radius is capped at 1.
    point.t = std::fmin(vector3_distance(point.position, centre) / radius, 1.0f);
    point.object = owner->handle;
    point.body = pair.b;
    point.key = pair.key_b;
    // A building's shape keys are its pieces, which name their materials.
    const bool by_piece = owner->type == OBJECT_TYPE_MOVER && owner->subtype == OBJECT_SUBTYPE_BUILDING_MOVER;
    // Must be set before the merge, which compares materials for everything but building movers.
    point.material = owner->get_hit_material(pair.key_b, by_piece ? static_cast<int>(pair.key_b) : -1, pair.b);
    keep_nearest(point, by_piece, out, capacity, &count);
  }
  return count;
}

bool physics_body_shape_ray(body_handle body, const vector3& from, const vector3& to, vector3* point, vector3* normal) {
  const kit_shape* shape = physkit_body_get_shape(body);
  kit_transform placement;
  if (!shape || !kit_body_get_transform(body, &placement)) return false;
  kit_ray_input ray;
  // Both ends move into the body's frame. A rigid transform keeps proportions, so the hit fraction
  // also holds along the world-space segment.
  ray.from = to_local(placement, from);
  ray.to = to_local(placement, to);
  ray.filter_children = false;
  kit_closest_ray_collector collector;
  if (!kit_body_ray_cast(body, ray, &collector) || !collector.has_hit()) return false;
  // From x = 0 to x = 10, a fraction of 0.3 gives x = 3. Either output may be null, and neither is
  // written on a miss.
  if (point) *point = from + (to - from) * collector.hit.fraction;
  // A normal is a direction, so it is rotated back to world space but not translated.
  if (normal) *normal = gv(kit_rotate(placement.rotation, collector.hit.normal));
  return true;
}
