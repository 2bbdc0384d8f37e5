// Phantoms over Bullet ghost objects: the broad phase's pair cache tells a ghost of every pair it
// gains and loses (through Bullet's ghost pair callback), which becomes the phantom's events and
// its record of overlapping bodies. Ghosts never get contact points: the dispatcher skips them.

#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <algorithm>

#include "platform/physics/kit_array.h"
#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_cast_internal.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_phantom_state.h"
#include "platform/physics/kit_query_types.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_shape_state.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world_internal.h"
#include "platform/physics/kit_world_state.h"
#include "platform/physics/kit_world_types.h"

// Ties Bullet ghost objects to the kit's object ids. The broad phase calls the ghost's two
// overrides as pairs come and go, and they update the phantom's overlap list and call its
// listener. A phantom is built by new_phantom, given a box or a shape, then registered; changes of
// place or shape pass through changeable first and moved last. Penetration queries gather
// candidate bodies, filter them and hand each to penetration_walk, which measures the leaves with
// kit_shapes_distance. A world keeps its phantoms in an array whose slots match world_index, and
// holds a reference on each.
class kit_ghost : public btGhostObject {
 public:
  explicit kit_ghost(kit_phantom* phantom) : m_phantom_(phantom) {}

  void addOverlappingObjectInternal(btBroadphaseProxy* other, btBroadphaseProxy*) override {
    const kit_object* o = kit_object_of(static_cast<btCollisionObject*>(other->m_clientObject));
    kit_phantom* p = m_phantom_;
    // The listener stands before the type test on purpose: with the type first, short-circuiting
    // would keep added events from AABB and simple-shape phantoms, whose answer is ignored but who
    // must still be told.
    bool accepted =
        !p->listener || p->listener->collidable_added(p->id, o->id) || p->phantom_type != KIT_PHANTOM_CACHING_SHAPE;
    if (accepted && p->record) p->overlaps.push_back(o->id);
  }

  void removeOverlappingObjectInternal(btBroadphaseProxy* other, btDispatcher*, btBroadphaseProxy*) override {
    const kit_object* o = kit_object_of(static_cast<btCollisionObject*>(other->m_clientObject));
    kit_phantom* p = m_phantom_;
    auto it = std::find(p->overlaps.begin(), p->overlaps.end(), o->id);
    // No entry means the body was refused or recording is off, so the listener hears nothing about
    // its leaving. Otherwise the last entry fills the gap, which means the order of the overlaps
    // is not stable.
    if (it == p->overlaps.end()) return;
    *it = p->overlaps.back();
    p->overlaps.pop_back();
    // Called after the entry is gone, so a listener that reads the overlaps here no longer finds
    // this body.
    if (p->listener) p->listener->collidable_removed(p->id, o->id);
  }

 private:
  kit_phantom* m_phantom_;
};

namespace {

// The shared first half of both create functions. The ghost has no collision shape yet, so the
// caller must set one, and a transform, before the phantom can enter a world or be asked for its
// box.
kit_phantom* new_phantom(int type, uint32_t filter_info) {
  kit_phantom* p = kit_new<kit_phantom>();
  p->kind = KIT_BROAD_PHASE_PHANTOM;
  p->phantom_type = type;
  p->filter_info = filter_info;
  p->ghost = new kit_ghost(p);
  p->ghost->setCollisionFlags(p->ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  p->ghost->setUserPointer(p);
  p->collision = p->ghost;
  return p;
}

// Takes ownership of a finished phantom. If registering fails, the destructor frees the ghost and
// the box and drops the shape reference, so callers must have stored all of these in the phantom
// beforehand.
kit_object_id registered(kit_phantom* p) {
  if (kit_object_register(p)) return p->id;
  kit_delete(p);
  return KIT_NO_OBJECT;
}

// Equal corners pass, so a flat or point-sized box is allowed. The finite test comes first and
// also turns away NaN.
bool valid_box(const kit_vec3& min, const kit_vec3& max) {
  return kit_vec3_is_finite(min) && kit_vec3_is_finite(max) && min.x <= max.x && min.y <= max.y && min.z <= max.z;
}

// Bullet boxes are centred on their object, so the corners become half extents and a position:
// (0,0,0) to (2,4,6) gives half extents (1,2,3) placed at (1,2,3). The old box is freed while the
// ghost still points at it, so nothing may read the ghost's shape until the new one is set.
void place_box(kit_phantom* p, const kit_vec3& min, const kit_vec3& max) {
  btVector3 lo = bt_vec(min), hi = bt_vec(max);
  delete p->box;
  p->box = new btBoxShape((hi - lo) * 0.5f);
  p->box->setMargin(0.0f);
  p->ghost->setCollisionShape(p->box);
  p->ghost->setWorldTransform(btTransform(btQuaternion::getIdentity(), (lo + hi) * 0.5f));
}

// The gate for changes of box, shape and transform. Overlap events run from inside the step, so a
// listener that tries to move a phantom of the same world there is turned down. A phantom outside
// any world can change at any time.
bool changeable(kit_phantom* p, kit_object_id id) {
  if (!p) return kit_fail("phantom %08x is stale", id);
  if (p->world && (p->world->stepping || p->world->lock_depth > 0)) {
    return kit_fail("a phantom cannot change inside its world's step");
  }
  return true;
}

// Gives the broad phase the ghost's new bounds at once. Outside a world there is nothing to
// refresh: Bullet computes the bounds from the current shape and transform when the ghost is
// added.
void moved(kit_phantom* p) {
  if (p->world) kit_dynamics_bullet(p->world->dynamics)->updateSingleAabb(p->ghost);
}

// A stale id, a body's id and a phantom held by another world all come back null.
kit_phantom* member(kit_world* w, kit_object_id id) {
  kit_phantom* p = kit_phantom_lookup(id);
  return p && p->world == w ? p : nullptr;
}

// The body's leaves that the phantom's shape touches: the filter per child, the dispatcher's
// closest points per leaf.
class penetration_walk {
 public:
  // The grown box is computed once and reused for every body, so the phantom must not move or
  // change shape during the walk. With a tolerance of 0.1, a box from 0 to 1 on an axis is tested
  // as -0.1 to 1.1.
  penetration_walk(kit_world* w, kit_phantom* p, kit_array<kit_body_pair>* out, float tolerance)
      : m_world_(w), m_phantom_(p), m_out_(out), m_tolerance_(tolerance) {
    p->ghost->getCollisionShape()->getAabb(p->ghost->getWorldTransform(), m_min_, m_max_);
    m_min_ -= btVector3(tolerance, tolerance, tolerance);
    m_max_ += btVector3(tolerance, tolerance, tolerance);
  }
  // m_body_ must be set before the walk starts, because enter and leaf read it to know whose child
  // they are looking at. The key path starts empty for each body.
  void body(const kit_object* o) {
    m_body_ = o;
    kit_key_path path;
    kit_walk_shape(o->shape, kit_object_shape_frame(o), path, *this);
  }
  bool enter(const kit_shape* container, uint32_t key, const btTransform& at, const btCollisionShape* child) {
    btVector3 lo, hi;
    child->getAabb(at, lo, hi);
    // The cheap box test goes first, so the filter is asked just about children within reach.
    // Returning false leaves out the child and whatever lies below it.
    if (!TestAabbAgainstAabb2(lo, hi, m_min_, m_max_)) return false;
    kit_filter* f = m_world_->filter;
    return !f || f->child_against_collidable(kit_collidable_of(m_phantom_), kit_collidable_of(m_body_), key,
                                             kit_shape_child_filter_info(container, key));
  }
  void leaf(const kit_shape* leaf, const btTransform& at, const kit_key_path& path) {
    // A field's triangles under a shape that is clearly above them cannot come within reach.
    if (leaf->type == KIT_SHAPE_HEIGHT_FIELD && kit_height_field_clear_of(leaf, at, m_min_, m_max_)) return;
    // The phantom goes in as the first object and the leaf as the second, so the point and normal
    // come back on the body's side. The distance is checked again afterwards: with a tolerance of
    // 0, results of -0.02 and 0 are kept and 0.01 is dropped.
    float distance = 0.0f;
    btVector3 point, normal;
    if (!kit_shapes_distance(m_world_, m_phantom_->ghost, m_phantom_->ghost->getCollisionShape(),
                             m_phantom_->ghost->getWorldTransform(), m_body_->collision, leaf->bullet, at, m_tolerance_,
                             &distance, &point, &normal) ||
        distance > m_tolerance_) {
      return;
    }
    // One entry per touched leaf, so a body touched on three leaves appears three times.
    m_out_->push({m_phantom_->id, m_body_->id, KIT_KEY_NONE, kit_key_path_innermost(path), kit_from_bt(point),
                  kit_from_bt(normal), distance});
  }

 private:
  kit_world* m_world_;
  kit_phantom* m_phantom_;
  kit_array<kit_body_pair>* m_out_;
  float m_tolerance_;
  const kit_object* m_body_ = nullptr;
  btVector3 m_min_, m_max_;
};

// Gathers ids without any filtering. Whatever has a proxy in the box lands here, the asking
// phantom included, and the caller sorts out which ids are bodies of its world.
class box_candidates : public btBroadphaseAabbCallback {
 public:
  explicit box_candidates(kit_vector<kit_object_id>* out) : m_out_(out) {}
  bool process(const btBroadphaseProxy* proxy) override {
    m_out_->push_back(kit_object_of(static_cast<const btCollisionObject*>(proxy->m_clientObject))->id);
    return true;
  }

 private:
  kit_vector<kit_object_id>* m_out_;
};

// Keeps the deepest of the closest points the dispatcher finds, as a point on the second object's
// surface with that object's normal. The algorithm reports the point on its manifold's second
// object, with that object's normal; a swapped algorithm's manifold starts with our second object.
class closest_result : public btManifoldResult {
 public:
  closest_result(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) : btManifoldResult(a, b) {}
  // Replaces Bullet's version without calling it, so no point is written to a manifold and the
  // query leaves no contacts behind.
  void addContactPoint(const btVector3& normal_on_b, const btVector3& point_on_b, btScalar depth) override {
    found = true;
    // Written as a negated comparison so that a NaN depth is dropped too; on a tie the first point
    // stays. Depths of 0.05, -0.02 and 0.01 in turn leave -0.02.
    if (!(depth < distance)) return;
    distance = depth;
    const bool swapped = m_manifoldPtr && m_manifoldPtr->getBody0() != m_body0Wrap->getCollisionObject();
    // Moving along the normal by the depth leads from one surface to the other. With the normal
    // (0,1,0), a point at height 1 and a depth of -0.1, the swapped case yields height 0.9 and the
    // normal (0,-1,0).
    point = swapped ? point_on_b + normal_on_b * depth : point_on_b;
    normal = swapped ? -normal_on_b : normal_on_b;
  }
  btScalar distance = BT_LARGE_FLOAT;
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 1, 0};
  bool found = false;
};

}  // namespace

// The ghost goes first because it still points at the box or shape. The reference a world holds
// keeps a phantom from being destroyed while its ghost is in that world.
kit_phantom::~kit_phantom() {
  delete ghost;
  delete box;
  kit_shape_remove_reference(shape);
}

// Bodies and phantoms share one id table, so the kind is checked before the downcast and a body's
// id gives null.
kit_phantom* kit_phantom_lookup(kit_object_id id) {
  kit_object* o = kit_object_lookup(id);
  return o && o->kind == KIT_BROAD_PHASE_PHANTOM ? static_cast<kit_phantom*>(o) : nullptr;
}

// Runs Bullet's closest-point algorithm for one pair, outside the step's own pairs. If no
// algorithm exists for the two shapes, the outputs stay untouched; if one runs but reports no
// point, distance is left at BT_LARGE_FLOAT and the result is false.
bool kit_shapes_distance(kit_world* world, const btCollisionObject* object_a, const btCollisionShape* a,
                         const btTransform& at_a, const btCollisionObject* object_b, const btCollisionShape* b,
                         const btTransform& at_b, float within, float* distance, btVector3* point_on_b,
                         btVector3* normal_on_b) {
  btCollisionObjectWrapper wrap_a(nullptr, a, object_a, at_a, -1, -1);
  btCollisionObjectWrapper wrap_b(nullptr, b, object_b, at_b, -1, -1);
  btCollisionAlgorithm* algorithm =
      world->dispatcher->findAlgorithm(&wrap_a, &wrap_b, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
  if (!algorithm) return false;
  closest_result result(&wrap_a, &wrap_b);
  // Must be set before processCollision, since the algorithms read it to decide how far apart the
  // shapes may be and still report a point.
  result.m_closestPointDistanceThreshold = within;
  algorithm->processCollision(&wrap_a, &wrap_b, kit_dynamics_bullet(world->dynamics)->getDispatchInfo(), &result);
  // The dispatcher allocated the algorithm from its own storage, so it is destroyed by hand and
  // given back there; a plain delete would free memory that the heap never handed out.
  algorithm->~btCollisionAlgorithm();
  world->dispatcher->freeCollisionAlgorithm(algorithm);
  *distance = result.distance;
  if (point_on_b) *point_on_b = result.point;
  if (normal_on_b) *normal_on_b = result.normal;
  return result.found;
}

kit_object_id kit_phantom_create_aabb(const kit_vec3& min, const kit_vec3& max, uint32_t filter_info,
                                      bool record_overlaps) {
  // All checks come before anything is allocated, so a refusal has nothing to undo. The comma
  // expression records the reason and then yields KIT_NO_OBJECT.
  if (!kit_system_is_started()) return kit_fail("the physics kit is not started"), KIT_NO_OBJECT;
  if (!valid_box(min, max)) return kit_fail("a phantom box must be finite with min <= max"), KIT_NO_OBJECT;
  kit_phantom* p = new_phantom(KIT_PHANTOM_AABB, filter_info);
  p->record = record_overlaps;
  place_box(p, min, max);
  return registered(p);
}

kit_object_id kit_phantom_create_shape(int type, kit_shape* shape, const kit_transform& transform,
                                       uint32_t filter_info) {
  if (!kit_system_is_started()) return kit_fail("the physics kit is not started"), KIT_NO_OBJECT;
  if (type != KIT_PHANTOM_SIMPLE_SHAPE && type != KIT_PHANTOM_CACHING_SHAPE) {
    return kit_fail("unknown shape phantom type %d", type), KIT_NO_OBJECT;
  }
  if (!shape || !shape->bullet) return kit_fail("a shape phantom needs a shape"), KIT_NO_OBJECT;
  if (!kit_vec3_is_finite(transform.translation) || !kit_rotation_is_valid(transform.rotation, 1e-3f)) {
    return kit_fail("a phantom transform must be finite and a rotation"), KIT_NO_OBJECT;
  }
  kit_phantom* p = new_phantom(type, filter_info);
  p->shape = shape;
  // Taken before registering, so that if registering fails, the destructor drops a reference that
  // was really added.
  kit_shape_add_reference(shape);
  p->ghost->setCollisionShape(shape->bullet);
  p->ghost->setWorldTransform(bt_transform(transform));
  return registered(p);
}

int kit_phantom_type(kit_object_id phantom) {
  kit_phantom* p = kit_phantom_lookup(phantom);
  return p ? p->phantom_type : -1;
}

// Allowed during the step, unlike the other setters. Bodies already recorded are not announced
// again, so a new listener may get a removed event for a body it never saw added.
bool kit_phantom_set_listener(kit_object_id phantom, kit_phantom_listener* listener) {
  kit_phantom* p = kit_phantom_lookup(phantom);
  if (!p) return kit_fail("phantom %08x is stale", phantom);
  p->listener = listener;
  return true;
}

bool kit_phantom_set_aabb(kit_object_id phantom, const kit_vec3& min, const kit_vec3& max) {
  kit_phantom* p = kit_phantom_lookup(phantom);
  if (!changeable(p, phantom)) return false;
  if (p->phantom_type != KIT_PHANTOM_AABB || !valid_box(min, max)) return kit_fail("not an AABB phantom or a bad box");
  place_box(p, min, max);
  moved(p);
  return true;
}

bool kit_phantom_set_shape(kit_object_id phantom, kit_shape* shape) {
  kit_phantom* p = kit_phantom_lookup(phantom);
  if (!changeable(p, phantom)) return false;
  if (p->phantom_type == KIT_PHANTOM_AABB || !shape || !shape->bullet)
    return kit_fail("not a shape phantom or no shape");
  // The new reference comes before the old one is dropped: if the same shape is set again and the
  // phantom holds its last reference, the other order would destroy it first.
  kit_shape_add_reference(shape);
  kit_shape_remove_reference(p->shape);
  p->shape = shape;
  p->ghost->setCollisionShape(shape->bullet);
  moved(p);
  return true;
}

bool kit_phantom_set_transform(kit_object_id phantom, const kit_transform& transform) {
  kit_phantom* p = kit_phantom_lookup(phantom);
  if (!changeable(p, phantom)) return false;
  if (p->phantom_type == KIT_PHANTOM_AABB) return kit_fail("an AABB phantom moves by its box");
  if (!kit_vec3_is_finite(transform.translation) || !kit_rotation_is_valid(transform.rotation, 1e-3f)) {
    return kit_fail("a phantom transform must be finite and a rotation");
  }
  p->ghost->setWorldTransform(bt_transform(transform));
  moved(p);
  return true;
}

bool kit_world_add_phantom(kit_world* world, kit_object_id phantom) {
  kit_phantom* p = kit_phantom_lookup(phantom);
  if (!world || !p) return kit_fail("no world or phantom %08x is stale", phantom);
  if (world->stepping || world->lock_depth > 0) return kit_fail("phantoms cannot enter a world during its step");
  if (p->world) return kit_fail("phantom %08x is already in a world", phantom);
  // The record is complete before Bullet gets the ghost, because adding it can raise overlap
  // events at once, and a listener may look at the phantom from there.
  p->world = world;
  ++p->references;
  p->world_index = int(world->phantoms.size());
  world->phantoms.push_back(p);
  kit_dynamics_bullet(world->dynamics)
      ->addCollisionObject(p->ghost, btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
  return true;
}

bool kit_world_remove_phantom(kit_world* world, kit_object_id phantom) {
  kit_phantom* p = member(world, phantom);
  if (!p) return kit_fail("phantom %08x is not in this world", phantom);
  if (world->stepping || world->lock_depth > 0) return kit_fail("phantoms cannot leave a world during its step");
  {
    // Removing the ghost drops its pairs, and each drop can call the listener. The lock is held
    // for that time, and the phantom still belongs to the world while the events run.
    kit_world_lock lock(world);
    kit_dynamics_bullet(world->dynamics)->removeCollisionObject(p->ghost);
  }
  // The last phantom fills the gap: removing slot 1 of four moves slot 3 into slot 1. If the
  // phantom is itself the last, it is written onto itself, so world_index may be set to -1 only
  // afterwards.
  kit_phantom* last = world->phantoms.back();
  world->phantoms[size_t(p->world_index)] = last;
  last->world_index = p->world_index;
  world->phantoms.pop_back();
  p->world_index = -1;
  p->world = nullptr;
  p->overlaps.clear();
  // Must stay last, because it may drop the final reference and destroy the phantom.
  kit_object_remove_reference(phantom);
  return true;
}

// Taking phantoms from the back avoids moving others. The world must be neither stepping nor
// locked: a refused removal would not shrink the list, and the loop would not end.
void kit_phantoms_release(kit_world* world) {
  while (!world->phantoms.empty()) kit_world_remove_phantom(world, world->phantoms.back()->id);
}

int kit_phantom_overlap_count(kit_object_id phantom) {
  kit_phantom* p = kit_phantom_lookup(phantom);
  return p ? int(p->overlaps.size()) : 0;
}

// An index holds just until the overlaps next change, since a removal moves the last entry into
// the gap.
kit_object_id kit_phantom_overlap(kit_object_id phantom, int index) {
  kit_phantom* p = kit_phantom_lookup(phantom);
  return p && index >= 0 && index < int(p->overlaps.size()) ? p->overlaps[size_t(index)] : KIT_NO_OBJECT;
}

bool kit_phantom_get_penetrations(kit_object_id phantom, kit_array<kit_body_pair>* out, float tolerance) {
  kit_phantom* p = kit_phantom_lookup(phantom);
  if (!p || !out) return kit_fail("phantom %08x is stale", phantom);
  // Phrased as what must hold, so a NaN tolerance fails as well.
  if (!(tolerance >= 0.0f && tolerance < 1e30f)) return kit_fail("a contact tolerance must be finite and >= 0");
  if (!p->world) return kit_fail("phantom %08x is not in a world", phantom);
  if (!kit_query_allowed(p->world)) return false;
  kit_world* w = p->world;
  kit_vector<kit_object_id> candidates;
  // A simple-shape phantom may have moved since the last step, so it asks the broad phase now. The
  // other types walk a copy of their record.
  if (p->phantom_type == KIT_PHANTOM_SIMPLE_SHAPE) {
    btVector3 lo, hi;
    p->ghost->getCollisionShape()->getAabb(p->ghost->getWorldTransform(), lo, hi);
    lo -= btVector3(tolerance, tolerance, tolerance);
    hi += btVector3(tolerance, tolerance, tolerance);
    box_candidates collect(&candidates);
    w->broadphase->aabbTest(lo, hi, collect);
  } else {
    candidates = p->overlaps;
  }
  // Raised around the walk and lowered after it; nothing may return between the two, or the world
  // would keep counting a query that has ended.
  ++w->querying;
  penetration_walk walk(w, p, out, tolerance);
  for (kit_object_id id : candidates) {
    const kit_body* b = kit_body_lookup(id);
    if (!b || b->world != w) continue;
    if (w->filter && !w->filter->collidable_pair(kit_collidable_of(p), kit_collidable_of(b))) continue;
    walk.body(b);
  }
  --w->querying;
  return true;
}

// Needs no world, since the box comes from the ghost's own shape and transform.
bool kit_phantom_get_aabb(kit_object_id phantom, kit_vec3* min, kit_vec3* max) {
  kit_phantom* p = kit_phantom_lookup(phantom);
  if (!p || !min || !max) return kit_fail("phantom %08x is stale", phantom);
  btVector3 lo, hi;
  p->ghost->getCollisionShape()->getAabb(p->ghost->getWorldTransform(), lo, hi);
  *min = kit_from_bt(lo);
  *max = kit_from_bt(hi);
  return true;
}

bool kit_world_get_phantom_penetrations(kit_world* world, kit_object_id phantom, const kit_object_id* bodies, int count,
                                        kit_array<kit_body_pair>* out, float tolerance) {
  kit_phantom* p = kit_phantom_lookup(phantom);
  if (!world || !p || !out || count < 0 || (count > 0 && !bodies)) {
    return kit_fail("no world, bodies or output, or phantom %08x is stale", phantom);
  }
  if (p->phantom_type != KIT_PHANTOM_SIMPLE_SHAPE) return kit_fail("phantom %08x is not a simple-shape one", phantom);
  if (p->world && p->world != world) return kit_fail("phantom %08x is in another world", phantom);
  if (!(tolerance >= 0.0f && tolerance < 1e30f)) return kit_fail("a contact tolerance must be finite and >= 0");
  if (!kit_query_allowed(world)) return false;
  btVector3 lo, hi;
  p->ghost->getCollisionShape()->getAabb(p->ghost->getWorldTransform(), lo, hi);
  lo -= btVector3(tolerance, tolerance, tolerance);
  hi += btVector3(tolerance, tolerance, tolerance);
  ++world->querying;
  penetration_walk walk(world, p, out, tolerance);
  for (int i = 0; i < count; ++i) {
    const kit_body* b = kit_body_lookup(bodies[i]);
    if (!b || b->world != world) continue;
    // Repeats for the given bodies the box test the broad phase would make, using the bounds
    // stored in each body's proxy. Bodies without a proxy are skipped, and an id listed twice is
    // measured and appended twice.
    const btBroadphaseProxy* proxy = b->collision->getBroadphaseHandle();
    if (!proxy || !TestAabbAgainstAabb2(proxy->m_aabbMin, proxy->m_aabbMax, lo, hi)) continue;
    if (world->filter && !world->filter->collidable_pair(kit_collidable_of(p), kit_collidable_of(b))) continue;
    walk.body(b);
  }
  --world->querying;
  return true;
}
