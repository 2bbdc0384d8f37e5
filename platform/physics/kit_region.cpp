// Region volumes: after each step the bodies overlapping a region's volume (broad-phase boxes, the
// filter, then the dispatcher's closest points) are compared with the last step's set.

#include <algorithm>

#include "platform/physics/kit_cast_internal.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_region.h"
#include "platform/physics/kit_shape_state.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world_internal.h"
#include "platform/physics/kit_world_state.h"

namespace {

// Looks through tree wrappers only. Any other outer shape, a translate or transform included, ends
// the walk, and then the body's whole shape is the volume.
const kit_shape* volume_of(const kit_body* b) {
  const kit_shape* s = b->shape;
  while (s->type == KIT_SHAPE_BV_TREE) s = s->child;
  return s->type == KIT_SHAPE_BOUNDING_VOLUME && s->bounding ? s->bounding : b->shape;
}

class region_candidates : public btBroadphaseAabbCallback {
 public:
  explicit region_candidates(kit_vector<kit_object_id>* out) : m_out_(out) {}
  bool process(const btBroadphaseProxy* proxy) override {
    const kit_object* o = kit_object_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (o->kind == KIT_BROAD_PHASE_ENTITY) m_out_->push_back(o->id);
    return true;
  }

 private:
  kit_vector<kit_object_id>* m_out_;
};

// Appends the ids of the bodies that touch the region's volume, sorted. The ids are collected
// first, so the filter and the distance test run after the broad-phase walk has ended.
void find_inside(kit_world* w, const kit_body* region, kit_vector<kit_object_id>* inside) {
  const kit_shape* volume = volume_of(region);
  btTransform at = kit_body_frame(region);
  btVector3 lo, hi;
  volume->bullet->getAabb(at, lo, hi);
  kit_vector<kit_object_id> candidates;
  region_candidates collect(&candidates);
  w->broadphase->aabbTest(lo, hi, collect);
  for (kit_object_id id : candidates) {
    const kit_body* b = kit_body_lookup(id);
    if (!b || b == region) continue;
    // Asked before the distance, so a refused pair costs no closest-point work. Without a filter
    // every candidate is measured.
    if (w->filter && !w->filter->collidable_pair(kit_collidable_of(region), kit_collidable_of(b))) continue;
    float distance = 0.0f;
    // Touching counts as inside: a distance of 0 or -0.02 is kept, 0.01 is not.
    if (kit_shapes_distance(w, region->rigid, volume->bullet, at, b->rigid, b->rigid->getCollisionShape(),
                            b->rigid->getWorldTransform(), 0.0f, &distance) &&
        distance <= 0.0f) {
      inside->push_back(id);
    }
  }
  // report() finds ids by binary search in this set and, a step later, in the same set stored as
  // r.inside. Both must be sorted.
  std::sort(inside->begin(), inside->end());
}

// Sends the difference of two sorted sets. With 3 and 5 inside before and 5 and 9 now, 9 gets
// entered, then 3 gets left, and 5 gets nothing.
void report(kit_world* w, kit_region& r, const kit_vector<kit_object_id>& now) {
  kit_object_id region = r.body;
  kit_region_listener* l = r.listener;
  for (kit_object_id id : now) {
    if (!std::binary_search(r.inside.begin(), r.inside.end(), id)) l->entered(w, region, id);
  }
  for (kit_object_id id : r.inside) {
    if (!std::binary_search(now.begin(), now.end(), id)) l->left(w, region, id);
  }
}

}  // namespace

bool kit_region_attach(kit_world* world, kit_object_id body, kit_region_listener* listener) {
  kit_body* b = kit_body_lookup(body);
  if (!world || !b || b->world != world || !listener) return kit_fail("body %08x is not in this world", body);
  // kit_regions_after_step holds references into this vector while listeners run, so it must not
  // grow or shrink then.
  if (world->stepping || world->lock_depth > 0) return kit_fail("regions cannot change during the step");
  for (const kit_region& r : world->regions) {
    if (r.body == body) return kit_fail("body %08x is a region already", body);
  }
  if (int(world->regions.size()) == KIT_REGION_CAPACITY)
    return kit_fail("a world takes %d regions", KIT_REGION_CAPACITY);
  kit_region r;
  r.body = body;
  r.listener = listener;
  world->regions.push_back(std::move(r));
  return true;
}

bool kit_region_detach(kit_world* world, kit_object_id body) {
  if (!world) return false;
  if (world->stepping || world->lock_depth > 0) return kit_fail("regions cannot change during the step");
  for (size_t i = 0; i < world->regions.size(); ++i) {
    if (world->regions[i].body != body) continue;
    // The remembered set goes with the region, so no left event follows.
    world->regions.erase(world->regions.begin() + std::ptrdiff_t(i));
    return true;
  }
  return kit_fail("body %08x is not a region", body);
}

// Called for bodies that may not be regions, so finding none is no error. One match is enough,
// since attach refuses a second region on a body.
void kit_regions_body_left(kit_world* world, kit_object_id body) {
  for (size_t i = 0; i < world->regions.size(); ++i) {
    if (world->regions[i].body != body) continue;
    world->regions.erase(world->regions.begin() + std::ptrdiff_t(i));
    return;
  }
}

void kit_regions_after_step(kit_world* world) {
  for (kit_region& r : world->regions) {
    const kit_body* b = kit_body_lookup(r.body);
    if (!b || b->world != world) continue;
    kit_vector<kit_object_id> now;
    find_inside(world, b, &now);
    report(world, r, now);
    // Swapped only after the report, which needs the old set. A new region starts with an empty
    // set, so its first pass reports everything already inside as entered.
    r.inside.swap(now);
  }
}
