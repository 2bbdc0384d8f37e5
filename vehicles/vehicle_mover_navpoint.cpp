/*
 * Finds the bridge lane a car is on by going from its wheels to the bodies they touch, from those
 * to the objects that own them, and from a building mover among these to its road-bridge
 * navpoints. The wheels only pick the mover; the distance to the lane is measured from the car's
 * own position.
 */
#include "vehicles/vehicle_mover_navpoint.h"

#include <algorithm>

#include "base/geometry.h"
#include "physics/rigid_body.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/drive_train.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/navpoint.h"
#include "world/object.h"
#include "world/object_attach.h"
#include "world/object_hierarchy.h"

namespace {

bool is_lane_point(const navpoint* p) { return p && p->navpoint_type == NAVPOINT_ROAD_BRIDGE; }

}  // namespace

object_handle vehicle_mover_lane_navpoint(object* mover, const vector3& position) {
  if (!mover || mover->type != OBJECT_TYPE_MOVER || mover->subtype != OBJECT_SUBTYPE_BUILDING_MOVER)
    return OBJECT_HANDLE_NONE;
  // The children form a ring: walk it once round.
  object* child = mover->first_child;
  for (int n = object_child_count(mover); n > 0 && child; --n, child = child->next_sibling) {
    const navpoint* a = navpoint_from_object(child);
    if (!is_lane_point(a)) continue;
    for (int i = 0; i < a->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
      const navpoint* b = a->links[i];
      if (!is_lane_point(b)) continue;
      const float radius = std::max(a->outer_radius, b->outer_radius);
      // With radii 3 and 5 the lane reaches 5 to either side: a position 4 away gives 16 against
      // 25 and matches. The first matching pair in child order wins, not the nearest.
      if (point_segment_distance_squared(position, a->position, b->position) <= radius * radius) return a->handle;
    }
  }
  return OBJECT_HANDLE_NONE;
}

bool vehicle_find_mover_navpoint(vehicle* v, object_handle* out) {
  if (out) *out = OBJECT_HANDLE_NONE;
  automobile* car = automobile_from_object(v);
  if (!car || !car->physics_built || !car->physics.instance) return false;
  for (int w = 0; w < car->physics.instance->wheel_count(); ++w) {
    const kit_object_id body = car->physics.instance->wheel(w).contact_body;
    // A wheel in the air touches no body and says nothing about the lane, so the next wheel is
    // tried.
    if (body == KIT_NO_OBJECT) continue;
    const object_handle lane = vehicle_mover_lane_navpoint(physkit_entity_get_owner(body), car->position);
    if (lane == OBJECT_HANDLE_NONE) continue;
    if (out) *out = lane;
    return true;
  }
  return false;
}
