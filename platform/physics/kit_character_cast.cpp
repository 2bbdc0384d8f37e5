// The character proxy's queries: what lies in reach of one move (bodies, and the phantoms of other
// proxies), the closest points around the proxy's shape at its position (the start points, within
// the keep-contact tolerance) and the linear cast of its shape to the target. These only read the
// world and write the given collectors.

#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_cast_internal.h"
#include "platform/physics/kit_character_state.h"
#include "platform/physics/kit_character_types.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_phantom_state.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_query_types.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_shape_state.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world_internal.h"
#include "platform/physics/kit_world_state.h"
#include "platform/physics/kit_world_types.h"

namespace {

// Finds what one move could touch and measures it in two ways. kit_character_gather fills the
// proxy's candidates from the broad phase; kit_character_cast_range takes a range of them,
// start_query adding near points to one collector and the shape casts adding hits to the other. A
// point's distance is a length in the start collector but a fraction of the move in the cast
// collector. Candidates are kept as ids and looked up again for the casts, so one that is gone by
// then is skipped. Position and target must be set before either function runs.
class gather_callback : public btBroadphaseAabbCallback {
 public:
  gather_callback(kit_character_proxy* proxy, kit_phantom* phantom) : proxy_(proxy), phantom_(phantom) {
    self_ = kit_collidable_of(phantom);
  }
  bool process(const btBroadphaseProxy* bp) override {
    const kit_object* o = kit_object_of(static_cast<const btCollisionObject*>(bp->m_clientObject));
    if (!o || o == phantom_ || o->world != phantom_->world) return true;
    if (o->kind == KIT_BROAD_PHASE_PHANTOM && !static_cast<const kit_phantom*>(o)->character) return true;
    kit_filter* f = phantom_->world->filter;
    if (f && !f->collidable_pair(self_, kit_collidable_of(o))) return true;
    proxy_->candidates.push_back(o->id);
    return true;
  }

 private:
  kit_character_proxy* proxy_;
  kit_phantom* phantom_;
  kit_collidable self_;
};

// Every closest point the dispatcher finds between the proxy's shape and one leaf.
class point_result : public btManifoldResult {
 public:
  point_result(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, float tolerance)
      : btManifoldResult(a, b), tolerance_(tolerance) {
    // Raises Bullet's own threshold so that it also reports points of shapes that are still apart,
    // up to the tolerance.
    m_closestPointDistanceThreshold = tolerance;
  }
  void addContactPoint(const btVector3& normal_on_b, const btVector3& point_on_b, btScalar depth) override {
    // A positive depth is a gap and a negative one an overlap, so overlaps of any size pass.
    // Points past the capacity for one leaf are dropped in the order they arrive.
    if (depth > tolerance_ || count >= CAPACITY) return;
    points[count] = {normal_on_b, point_on_b, depth, m_partId1, m_index1};
    ++count;
  }
  struct point {
    btVector3 normal, position;
    float distance;
    int part, index;
  };
  static constexpr int CAPACITY = 16;
  point points[CAPACITY];
  int count = 0;

 private:
  float tolerance_;
};

class start_query {
 public:
  start_query(kit_character_proxy* proxy, kit_phantom* phantom, const kit_shape* leaf, const btTransform& at,
              kit_character_collector* out)
      : proxy_(proxy), phantom_(phantom), leaf_(leaf), at_(at), out_(out) {
    leaf->bullet->getAabb(at, min_, max_);
    btVector3 margin(proxy->info.keep_contact_tolerance, proxy->info.keep_contact_tolerance,
                     proxy->info.keep_contact_tolerance);
    // Growing the proxy's box by the tolerance lets enter discard a child by its box without
    // losing one that is near enough to give a point.
    min_ -= margin;
    max_ += margin;
  }

  void object(const kit_object* o, const kit_shape* shape, const btTransform& frame) {
    // Must be set before the walk, since enter and leaf both read it.
    object_ = o;
    kit_key_path path;
    kit_walk_shape(shape, frame, path, *this);
  }

  // Returning false leaves the child out of the walk. The box test comes first, so the filter is
  // asked only about children in reach.
  bool enter(const kit_shape* container, uint32_t key, const btTransform& at, const btCollisionShape* child) {
    btVector3 lo, hi;
    child->getAabb(at, lo, hi);
    if (!TestAabbAgainstAabb2(lo, hi, min_, max_)) return false;
    kit_filter* f = phantom_->world->filter;
    return !f || f->child_against_collidable(kit_collidable_of(phantom_), kit_collidable_of(object_), key,
                                             kit_shape_child_filter_info(container, key));
  }

  void leaf(const kit_shape* leaf, const btTransform& at, const kit_key_path& path) {
    kit_world* w = phantom_->world;
    // The leaf's shape and transform are paired with the object that owns it, because the leaf may
    // be a nested child with no collision object of its own.
    btCollisionObjectWrapper wrap_a(nullptr, leaf_->bullet, phantom_->collision, at_, -1, -1);
    btCollisionObjectWrapper wrap_b(nullptr, leaf->bullet, object_->collision, at, -1, -1);
    btCollisionAlgorithm* algorithm =
        w->dispatcher->findAlgorithm(&wrap_a, &wrap_b, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    if (!algorithm) return;
    point_result result(&wrap_a, &wrap_b, proxy_->info.keep_contact_tolerance);
    algorithm->processCollision(&wrap_a, &wrap_b, kit_dynamics_bullet(w->dynamics)->getDispatchInfo(), &result);
    // The memory belongs to the dispatcher, so the algorithm is destroyed by hand and then handed
    // back rather than deleted.
    algorithm->~btCollisionAlgorithm();
    w->dispatcher->freeCollisionAlgorithm(algorithm);
    for (int i = 0; i < result.count; ++i) {
      const point_result::point& p = result.points[i];
      kit_character_point out;
      out.position = kit_from_bt(p.position);
      out.normal = kit_from_bt(p.normal.normalized());
      out.distance = p.distance;
      out.root[0] = phantom_->id;
      out.root[1] = object_->id;
      out.path[1] = path;
      uint32_t key = kit_shape_key_from_bullet(leaf, p.part, p.index);
      // Adds the part inside the leaf to the path when there is one and room for it. same_contact
      // compares this innermost key, so points on different parts stay separate contacts.
      if (key != KIT_KEY_NONE && out.path[1].depth < KIT_KEY_PATH_DEPTH) out.path[1].keys[out.path[1].depth++] = key;
      out_->add_point(out);
    }
  }

 private:
  kit_character_proxy* proxy_;
  kit_phantom* phantom_;
  const kit_shape* leaf_;
  btTransform at_;
  kit_character_collector* out_;
  const kit_object* object_ = nullptr;
  btVector3 min_, max_;
};

// The kit's linear cast reports to this; every hit goes on to the proxy's collector.
class cast_forward : public kit_cast_collector {
 public:
  cast_forward(kit_character_collector* out, kit_object_id phantom) : out_(out), phantom_(phantom) {}
  void add_hit(const kit_cast_hit& hit) override {
    kit_character_point p;
    p.position = hit.position;
    p.normal = hit.normal;
    // The fraction of the move goes into the distance field; blocking_hit compares it with 1 and
    // consume multiplies it by the move's length.
    p.distance = hit.fraction;
    p.root[0] = phantom_;
    p.root[1] = hit.root[1];
    p.path[1] = hit.path[1];
    out_->add_point(p);
  }

 private:
  kit_character_collector* out_;
  kit_object_id phantom_;
};

// A cast against another proxy's shape.
class phantom_cast : public btCollisionWorld::ConvexResultCallback {
 public:
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override {
    if (result.m_hitFraction < fraction) {
      fraction = result.m_hitFraction;
      normal = result.m_hitNormalLocal.normalized();
      position = result.m_hitPointLocal;
    }
    return fraction;
  }
  // Starts beyond any real fraction, so the first hit replaces it, and a value still above 1 after
  // the cast means a miss.
  float fraction = 2.0f;
  btVector3 normal, position;
};

}  // namespace

// Asked again at each stage rather than remembered, since the phantom may leave its world or
// change its shape between calls.
kit_phantom* kit_character_phantom(const kit_character_proxy* proxy) {
  kit_phantom* p = kit_phantom_lookup(proxy->info.shape_phantom);
  if (!p) return kit_fail("the proxy's phantom %08x is gone", proxy->info.shape_phantom), nullptr;
  if (!p->world) return kit_fail("the proxy's phantom is not in a world"), nullptr;
  const kit_shape* leaf = nullptr;
  btTransform local;
  if (!kit_character_leaf(p->shape, &leaf, &local)) return kit_fail("the proxy's phantom shape is not convex"), nullptr;
  return p;
}

bool kit_character_leaf(const kit_shape* shape, const kit_shape** leaf, btTransform* local) {
  btTransform t = btTransform::getIdentity();
  const kit_shape* s = shape;
  while (s && (s->type == KIT_SHAPE_TRANSLATE || s->type == KIT_SHAPE_TRANSFORM)) {
    // Placements multiply from the outermost wrapper inwards, so the result takes the leaf's frame
    // to that of the outer shape.
    t = t * bt_transform(s->placement);
    s = s->child;
  }
  // On failure neither output is written, so callers must check the result before using them.
  if (!s || !kit_shape_type_is_convex(s->type)) return false;
  *leaf = s;
  *local = t;
  return true;
}

void kit_character_gather(kit_character_proxy* proxy, kit_phantom* phantom, const btVector3& from,
                          const btVector3& to) {
  // Emptied before anything can return, so a shape that is not convex leaves no candidates from an
  // earlier round.
  proxy->candidates.clear();
  const kit_shape* leaf = nullptr;
  btTransform local;
  if (!kit_character_leaf(phantom->shape, &leaf, &local)) return;
  const btMatrix3x3& basis = phantom->collision->getWorldTransform().getBasis();
  btVector3 lo, hi, lo2, hi2;
  leaf->bullet->getAabb(btTransform(basis, from) * local, lo, hi);
  leaf->bullet->getAabb(btTransform(basis, to) * local, lo2, hi2);
  // One box around both ends covers the whole straight path, since the rotation stays the same
  // during a move.
  lo.setMin(lo2);
  hi.setMax(hi2);
  // With a tolerance of 0.1 and a keep distance of 0.05 the box grows by 0.15 on each side, so
  // surfaces just beyond the target are found as well.
  float reach = proxy->info.keep_contact_tolerance + proxy->info.keep_distance;
  btVector3 margin(reach, reach, reach);
  gather_callback callback(proxy, phantom);
  phantom->world->broadphase->aabbTest(lo - margin, hi + margin, callback);
}

void kit_character_cast_range(kit_character_proxy* proxy, kit_phantom* phantom, int first, int count,
                              kit_character_collector* start, kit_character_collector* cast) {
  const kit_shape* leaf = nullptr;
  btTransform local;
  if (!kit_character_leaf(phantom->shape, &leaf, &local)) return;
  kit_world* w = phantom->world;
  const btMatrix3x3& basis = phantom->collision->getWorldTransform().getBasis();
  btTransform at_from = btTransform(basis, proxy->position) * local;
  btTransform at_to = btTransform(basis, proxy->target) * local;
  // Compared as a square: a move of 1e-6 or less counts as none, and then only start points are
  // collected.
  bool moves = (proxy->target - proxy->position).length2() > 1e-12f;
  kit_vector<kit_object_id> bodies;
  start_query query(proxy, phantom, leaf, at_from, start);
  // Has to be matched by the decrement after the loop, so nothing in between may return.
  ++w->querying;
  for (int i = first; i < first + count; ++i) {
    const kit_object* o = kit_object_lookup(proxy->candidates[size_t(i)]);
    if (!o || o->world != w) continue;
    if (o->kind == KIT_BROAD_PHASE_ENTITY) {
      // Bodies give their start points now but are cast against together after the loop; other
      // proxies' shapes are cast one by one inside it.
      bodies.push_back(o->id);
      query.object(o, o->shape, kit_object_shape_frame(o));
      continue;
    }
    // Another proxy: its own convex shape where its phantom is.
    const kit_phantom* other = static_cast<const kit_phantom*>(o);
    const kit_shape* other_leaf = nullptr;
    btTransform other_local;
    if (!kit_character_leaf(other->shape, &other_leaf, &other_local)) continue;
    // The other shape's wrappers were stripped above, so their placement has to be put back into
    // the transform.
    btTransform other_at = other->collision->getWorldTransform() * other_local;
    query.object(o, other_leaf, other_at);
    if (!moves) continue;
    btCollisionObjectWrapper wrap(nullptr, other_leaf->bullet, other->collision, other_at, -1, -1);
    phantom_cast hit;
    btCollisionWorld::objectQuerySingleInternal(static_cast<const btConvexShape*>(leaf->bullet), at_from, at_to, &wrap,
                                                hit, KIT_CAST_TOLERANCE);
    if (hit.fraction <= 1.0f) {
      kit_character_point p;
      p.position = kit_from_bt(hit.position);
      p.normal = kit_from_bt(hit.normal);
      p.distance = hit.fraction;
      p.root[0] = phantom->id;
      p.root[1] = o->id;
      cast->add_point(p);
    }
  }
  --w->querying;
  if (!moves || bodies.empty()) return;
  kit_linear_cast_input input;
  // The bare leaf is passed because at_from already contains the wrappers' placement; with the
  // phantom's own shape it would count twice.
  input.shape = leaf;
  input.from = kit_from_bt(at_from);
  // Only a position is needed for the end, as the cast does not rotate the shape.
  input.to = kit_from_bt(at_to.getOrigin());
  input.filter_info = phantom->filter_info;
  input.caster = phantom->id;
  cast_forward forward(cast, phantom->id);
  kit_linear_cast_against(w, input, bodies.data(), int(bodies.size()), &forward);
}
