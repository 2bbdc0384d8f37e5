// Ray and linear casts. Bullet's own world casts report only the innermost child of a compound and
// ask the filter per object, so the kit walks the broad phase itself (the same tree walk Bullet
// does), then each body's kit shape: the filter is asked per child on the way down, the key path
// is kept, and each leaf is cast with Bullet's own single-shape routines (a ray meets a box through
// the kit's exact box test, which leaves to Bullet only the rays near the box's surface).

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/physics/kit_box_ray.h"
#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_cast_internal.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_query_types.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_shape_state.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world_state.h"
#include "platform/physics/kit_world_types.h"

namespace {

// Casts count as queries for the refusal of nested casts; the filter runs inside.
class query_scope {
 public:
  // A world may be null here: kit_body_ray_cast passes the world of a body that may be in none,
  // and then nothing is counted. While the count is above 0, kit_query_allowed and
  // step_cast_allowed refuse, so a filter that starts another cast on this world gets false.
  explicit query_scope(kit_world* world) : m_world_(world) {
    if (m_world_) ++m_world_->querying;
  }
  // Lowers the count on whatever path leaves the scope, so an early return cannot leave the world
  // refusing later casts.
  ~query_scope() {
    if (m_world_) --m_world_->querying;
  }
  // A copy would lower the count a second time for a single raise.
  query_scope(const query_scope&) = delete;
  query_scope& operator=(const query_scope&) = delete;

 private:
  kit_world* m_world_;
};

// Without shape info there is no part or triangle to name, as for hits from the exact box test.
// The result is then KIT_KEY_NONE, which append_key leaves out of the path.
uint32_t leaf_key(const kit_shape* leaf, const btCollisionWorld::LocalShapeInfo* info) {
  return info ? kit_shape_key_from_bullet(leaf, info->m_shapePart, info->m_triangleIndex) : KIT_KEY_NONE;
}

// A full path stays as it is: with KIT_KEY_PATH_DEPTH keys already in it the new key is dropped,
// and the hit names its outer children alone.
void append_key(kit_key_path* path, uint32_t key) {
  if (key != KIT_KEY_NONE && path->depth < KIT_KEY_PATH_DEPTH) path->keys[path->depth++] = key;
}

// The ray's walk through one object's shape: the filter per child, Bullet's ray test per leaf.
class ray_walk : public btCollisionWorld::RayResultCallback {
 public:
  // Keeps the ray by reference, so the caller's input must outlive the walk. The ends are
  // transforms because Bullet's ray test takes them so; a point has no rotation, hence identity.
  ray_walk(kit_filter* filter, const kit_ray_input& ray, kit_ray_collector* collector)
      : m_filter_(filter), m_ray_(ray), m_collector_(collector) {
    m_from_.setIdentity();
    m_to_.setIdentity();
    m_from_.setOrigin(bt_vec(ray.from));
    m_to_.setOrigin(bt_vec(ray.to));
  }

  // One walk serves many objects in turn. m_object_ must be set before the shape is walked, since
  // enter, leaf and addSingleResult read it, and the path starts empty for each object.
  void cast(const kit_object* object, const btTransform& frame) {
    m_object_ = object;
    kit_key_path path;
    kit_walk_shape(object->shape, frame, path, *this);
  }

  // Returning false drops the child and everything under it. The cheap tests come first and the
  // filter last, so the filter isn't asked about children whose boxes the ray misses.
  bool enter(const kit_shape* container, uint32_t key, const btTransform& at, const btCollisionShape* child) {
    if (m_collector_->early_out_fraction <= 0.0f) return false;
    btVector3 lo, hi;
    child->getAabb(at, lo, hi);
    // btRayAabb takes the farthest fraction of interest and writes the entry fraction back, so it
    // gets a copy and the collector's own value stays. With an early out of 0.4, a child whose box
    // the ray enters at 0.6 is skipped.
    btScalar param = m_collector_->early_out_fraction;
    btVector3 normal;
    if (!btRayAabb(m_from_.getOrigin(), m_to_.getOrigin(), lo, hi, param, normal)) return false;
    if (!m_filter_ || !m_ray_.filter_children) return true;
    // Only shapes with children reach here: simple shapes never build the collidable.
    return m_filter_->ray_against_child(m_ray_.filter_info, kit_collidable_of(m_object_), key,
                                        kit_shape_child_filter_info(container, key));
  }

  // Stores the leaf, its frame and its path for addSingleResult, which gets no more than Bullet's
  // result and needs these to build the kit's hit.
  void leaf(const kit_shape* leaf, const btTransform& at, const kit_key_path& path) {
    if (m_collector_->early_out_fraction <= 0.0f) return;
    m_leaf_ = leaf;
    m_leaf_frame_ = &at;
    m_path_ = &path;
    // Bullet drops hits at or beyond m_closestHitFraction. Setting it from the collector at each
    // leaf carries the limit over from earlier leaves and objects.
    m_closestHitFraction = m_collector_->early_out_fraction;
    // The cast to btBoxShape rests on the leaf's type. When box_ray returns true the leaf is
    // settled, hit or not, and asking Bullet too could report it twice.
    if (leaf->type == KIT_SHAPE_BOX && box_ray(static_cast<const btBoxShape&>(*leaf->bullet), at)) return;
    // The wrapper carries the leaf's own shape and frame in place of the object's, so a child
    // inside a compound is tested alone, where the walk placed it.
    btCollisionObjectWrapper wrap(nullptr, leaf->bullet, m_object_->collision, at, -1, -1);
    btCollisionWorld::rayTestSingleInternal(m_from_, m_to_, &wrap, *this);
  }

  // The exact box test; false where Bullet's own test must answer.
  bool box_ray(const btBoxShape& box, const btTransform& at) {
    btScalar fraction = 0;
    btVector3 normal;
    switch (kit_box_ray(box, at, m_from_.getOrigin(), m_to_.getOrigin(), &fraction, &normal)) {
      // A miss is a full answer: true tells leaf not to go on to Bullet.
      case KIT_BOX_RAY_MISS: return true;
      case KIT_BOX_RAY_ASK_BULLET: return false;
      case KIT_BOX_RAY_HIT: break;
    }
    // Bullet reports only hits before the collector's early out.
    if (fraction < m_closestHitFraction) {
      // The null shape info means no leaf key is added, so a box is named by the keys of the
      // children above it.
      btCollisionWorld::LocalRayResult result(m_object_->collision, nullptr, normal, fraction);
      // True says the normal is already in world space, as kit_box_ray gives it, so it isn't
      // rotated again.
      addSingleResult(result, true);
    }
    // Also reached when the hit lies at or past the limit, say 0.5 against an early out of 0.5:
    // the box is settled and nothing is reported.
    return true;
  }

  // Both the exact box test and Bullet's own test end here. The collector steers the rest: if
  // add_hit lowers early_out_fraction, the returned value narrows Bullet's search within this
  // leaf; if it leaves it alone, farther hits keep coming.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normal_in_world) override {
    kit_ray_hit hit;
    hit.fraction = result.m_hitFraction;
    // A local normal is turned by the leaf's frame. For a leaf turned 90 degrees about z, a local
    // (1, 0, 0) becomes (0, 1, 0) in the world.
    btVector3 n = normal_in_world ? result.m_hitNormalLocal : m_leaf_frame_->getBasis() * result.m_hitNormalLocal;
    hit.normal = kit_from_bt(n.normalized());
    hit.root = m_object_->id;
    // Copied before the leaf's key is added, as the walk goes on using its own path for the leaves
    // that follow.
    hit.path = *m_path_;
    append_key(&hit.path, leaf_key(m_leaf_, result.m_localShapeInfo));
    m_collector_->add_hit(hit);
    m_closestHitFraction = m_collector_->early_out_fraction;
    return m_closestHitFraction;
  }

 private:
  kit_filter* m_filter_;
  const kit_ray_input& m_ray_;
  kit_ray_collector* m_collector_;
  btTransform m_from_, m_to_;
  const kit_object* m_object_ = nullptr;
  const kit_shape* m_leaf_ = nullptr;
  // This and m_path_ point at leaf's arguments, so they hold good just while leaf runs.
  const btTransform* m_leaf_frame_ = nullptr;
  const kit_key_path* m_path_ = nullptr;
};

// The broad phase's ray walk, set up as Bullet sets up its own.
class broad_phase_ray : public btBroadphaseRayCallback {
 public:
  // Fills the fields the tree walk reads: the inverse of the unit direction, its signs and the
  // ray's length. From (0, 0, 0) to (3, 0, 4) the direction is (0.6, 0, 0.8) and m_lambda_max is
  // 1.8 + 3.2 = 5. A zero component gets BT_LARGE_FLOAT instead of a division by zero.
  broad_phase_ray(const btVector3& from, const btVector3& to) {
    btVector3 direction = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] =
          direction[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[i];
    }
    // A sign of 1 means the ray runs towards the negative end of that axis; the box test uses it
    // to pick which side of a box is met first.
    m_signs[0] = m_rayDirectionInverse[0] < 0.0;
    m_signs[1] = m_rayDirectionInverse[1] < 0.0;
    m_signs[2] = m_rayDirectionInverse[2] < 0.0;
    m_lambda_max = direction.dot(to - from);
  }
};

template <class F>
class broad_phase_visit : public broad_phase_ray {
 public:
  broad_phase_visit(const btVector3& from, const btVector3& to, F& visit)
      : broad_phase_ray(from, to), m_visit_(visit) {}
  // Returning true keeps the tree walk going. Its length is not shortened as hits come in, so the
  // visitors themselves check the collector's early out for each object.
  bool process(const btBroadphaseProxy* proxy) override {
    m_visit_(kit_object_of(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
    return true;
  }

 private:
  F& m_visit_;
};

// The box is the moving shape's extent about its own origin, by which the tree walk widens the
// boxes it tests; a ray passes zeros. The visitor is held by reference and used within this call
// alone.
template <class F>
void walk_broad_phase(kit_world* w, const btVector3& from, const btVector3& to, const btVector3& aabb_min,
                      const btVector3& aabb_max, F&& visit) {
  broad_phase_visit<F> callback(from, to, visit);
  w->broadphase->rayTest(from, to, callback, aabb_min, aabb_max);
}

bool valid_ray(const kit_ray_input& ray, const void* collector) {
  if (!collector) return kit_fail("a cast needs a collector");
  if (!kit_vec3_is_finite(ray.from) || !kit_vec3_is_finite(ray.to)) return kit_fail("a ray's ends must be finite");
  return true;
}

// A step of a shape walked once for several casts: a child entered, with its box and the index of
// the step after everything under it, or a leaf with its place and key path.
struct kit_walk_step {
  // Tells the two kinds of step apart: null for an entered child, which uses the box and `after`,
  // and set for a leaf, which uses `at` and `path`.
  const kit_shape* leaf = nullptr;
  btTransform at;
  kit_key_path path;
  btVector3 child_min{0, 0, 0}, child_max{0, 0, 0};
  int after = 0;
};

// Walks one object's shape for casts that share their start, shape, caster and filter and differ
// only in where they end: it keeps each child that the box round all their sweeps reaches and the
// filter lets through. A child outside that box is outside each sweep's box, so each cast run over
// the kept steps meets the same children in the same order as its own walk.
class shared_start_walk {
 public:
  // The caster is described just as cast_walk describes it, so the filter gets the same question
  // from either walk. The cast is kept by reference.
  shared_start_walk(kit_filter* filter, const kit_linear_cast_input& cast, const btVector3& box_min,
                    const btVector3& box_max)
      : m_filter_(filter), m_cast_(cast), m_box_min_(box_min), m_box_max_(box_max) {
    m_caster_.object = cast.caster;
    m_caster_.filter_info = cast.filter_info;
    m_caster_.shape = cast.shape;
    m_caster_.broad_phase_type = KIT_BROAD_PHASE_PHANTOM;
  }

  // The steps of `object`'s shape (begin() of a cast has taken it).
  void gather(const kit_object* object) {
    m_collidable_ = kit_collidable_of(object);
    // The steps of the previous object go, while the vectors keep their capacity for the next one.
    m_steps_.clear();
    m_open_.clear();
    kit_key_path path;
    kit_walk_shape(object->shape, kit_object_shape_frame(object), path, *this);
  }

  // Unlike cast_walk::enter this looks at no early out, because the casts each have their own;
  // replay checks that later. The filter's answer for a child is taken once here and serves all
  // the casts.
  bool enter(const kit_shape* container, uint32_t key, const btTransform& at, const btCollisionShape* child) {
    kit_walk_step step;
    child->getAabb(at, step.child_min, step.child_max);
    // Boxes that just touch are kept. With a shared box from -1 to 4 on x, a child from 5 to 6 is
    // dropped, since 5 > 4, along with everything under it.
    for (int axis = 0; axis < 3; ++axis)
      if (step.child_min[axis] > m_box_max_[axis] || step.child_max[axis] < m_box_min_[axis]) return false;
    if (m_filter_ && m_cast_.filter_children &&
        !m_filter_->child_against_collidable(m_caster_, m_collidable_, key,
                                             kit_shape_child_filter_info(container, key)))
      return false;
    // Noted before the push, so it is the index the new step gets. An index stays right when the
    // vector grows and moves its steps, where a pointer would not.
    m_open_.push_back(static_cast<int>(m_steps_.size()));
    m_steps_.push_back(step);
    return true;
  }

  // kit_walk_shape calls this once for each child enter accepted, innermost first, so the last
  // open index is the child being left. For a child holding two simple shapes the steps are child
  // 0, inner child 1, leaf 2, inner child 3, leaf 4, and `after` becomes 3, 5 and 5 for steps 1, 3
  // and 0.
  void leave() {
    m_steps_[size_t(m_open_.back())].after = static_cast<int>(m_steps_.size());
    m_open_.pop_back();
  }

  // Stores copies of the frame and path: the walk changes its path as it goes on, and the steps
  // are read after it has ended.
  void leaf(const kit_shape* leaf, const btTransform& at, const kit_key_path& path) {
    kit_walk_step step;
    step.leaf = leaf;
    step.at = at;
    step.path = path;
    m_steps_.push_back(step);
  }

  // Good until the next gather, which clears and refills the steps.
  const kit_walk_step* steps() const { return m_steps_.data(); }
  int count() const { return static_cast<int>(m_steps_.size()); }

 private:
  kit_filter* m_filter_;
  const kit_linear_cast_input& m_cast_;
  btVector3 m_box_min_, m_box_max_;
  kit_collidable m_caster_;
  kit_collidable m_collidable_;
  std::vector<kit_walk_step> m_steps_;
  std::vector<int> m_open_;
};

// The linear cast's walk through one object's shape.
class cast_walk : public btCollisionWorld::ConvexResultCallback {
 public:
  // The end takes the start's rotation, so the shape slides without turning. Treating the shape as
  // a btConvexShape relies on valid_cast having passed.
  cast_walk(kit_filter* filter, const kit_linear_cast_input& cast, kit_cast_collector* collector)
      : m_filter_(filter), m_cast_(cast), m_collector_(collector) {
    m_from_ = bt_transform(cast.from);
    m_to_ = btTransform(m_from_.getBasis(), bt_vec(cast.to));
    m_shape_ = static_cast<const btConvexShape*>(cast.shape->bullet);
    m_caster_.object = cast.caster;
    m_caster_.filter_info = cast.filter_info;
    m_caster_.shape = cast.shape;
    m_caster_.broad_phase_type = KIT_BROAD_PHASE_PHANTOM;
    // Rotation without translation gives the shape's box about its own origin. That one box then
    // fits any point of the path, as the tree walk and sweep_reaches need.
    btTransform turn(m_from_.getBasis());
    m_shape_->getAabb(turn, m_aabb_min_, m_aabb_max_);
  }

  const btVector3& aabb_min() const { return m_aabb_min_; }
  const btVector3& aabb_max() const { return m_aabb_max_; }
  const btVector3& from() const { return m_from_.getOrigin(); }
  const btVector3& to() const { return m_to_.getOrigin(); }

  void visit(const kit_object* object) {
    if (!begin(object)) return;
    kit_key_path path;
    kit_walk_shape(object->shape, kit_object_shape_frame(object), path, *this);
  }

  // Takes the object as the one the cast's hits go to; false when the cast cannot hit it.
  bool begin(const kit_object* object) {
    if (m_collector_->early_out_fraction <= 0.0f) return false;
    // Objects other than entities are passed over, and so is the caster, which would otherwise hit
    // itself at its start.
    if (object->kind != KIT_BROAD_PHASE_ENTITY || object->id == m_cast_.caster) return false;
    // Set before the filter is asked; enter, leaf and addSingleResult then rely on both, so begin
    // must come before a walk or a replay.
    m_object_ = object;
    m_collidable_ = kit_collidable_of(object);
    return !m_filter_ || m_filter_->collidable_pair(m_caster_, m_collidable_);
  }

  bool enter(const kit_shape* container, uint32_t key, const btTransform& at, const btCollisionShape* child) {
    if (m_collector_->early_out_fraction <= 0.0f) return false;
    btVector3 lo, hi;
    child->getAabb(at, lo, hi);
    if (!sweep_reaches(lo, hi)) return false;
    if (!m_filter_ || !m_cast_.filter_children) return true;
    return m_filter_->child_against_collidable(m_caster_, m_collidable_, key,
                                               kit_shape_child_filter_info(container, key));
  }

  // Whether the swept shape reaches a child's box before the collector's early out.
  bool sweep_reaches(const btVector3& child_min, const btVector3& child_max) const {
    // Growing the child's box by the shape's turns the sweep into a ray of its origin. A shape
    // from -1 to 1 on x and a child from 5 to 6 give a box from 4 to 7; moving from 0 to 10 the
    // origin enters at 0.4, so an early out of 0.3 skips the child.
    btScalar param = m_collector_->early_out_fraction;
    btVector3 normal;
    return btRayAabb(m_from_.getOrigin(), m_to_.getOrigin(), child_min - m_aabb_max_, child_max - m_aabb_min_, param,
                     normal);
  }

  // Runs the cast over the children a shared walk kept of the object begin() took, as its own walk
  // would: a child its sweep misses is passed over with everything under it.
  void replay(const kit_walk_step* steps, int count) {
    // The steps must come from the same object begin took. The loop has no increment of its own,
    // as a step may move on by one or jump over a whole subtree.
    for (int i = 0; i < count;) {
      if (m_collector_->early_out_fraction <= 0.0f) return;
      const kit_walk_step& step = steps[i];
      if (step.leaf) {
        leaf(step.leaf, step.at, step.path);
        ++i;
      } else {
        // Going on by one enters the child's subtree; `after` jumps past it. If a child at step 0
        // has `after` 5, a sweep that misses it goes on at step 5 without testing its inner
        // children.
        i = sweep_reaches(step.child_min, step.child_max) ? i + 1 : step.after;
      }
    }
  }

  void leaf(const kit_shape* leaf, const btTransform& at, const kit_key_path& path) {
    if (m_collector_->early_out_fraction <= 0.0f) return;
    m_leaf_ = leaf;
    m_path_ = &path;
    m_closestHitFraction = m_collector_->early_out_fraction;
    btCollisionObjectWrapper wrap(nullptr, leaf->bullet, m_object_->collision, at, -1, -1);
    // The cast's max_extra_penetration goes to Bullet as the penetration it allows.
    btCollisionWorld::objectQuerySingleInternal(m_shape_, m_from_, m_to_, &wrap, *this, m_cast_.max_extra_penetration);
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override {
    kit_cast_hit hit;
    // A hit just after the start counts as one at the start: with a tolerance of 0.01, 0.004
    // becomes 0 while 0.01 stays. If the collector takes that 0 as its early out, the checks for
    // `<= 0` end the rest of the cast.
    hit.fraction = result.m_hitFraction < m_cast_.start_point_tolerance ? 0.0f : result.m_hitFraction;
    hit.position = kit_from_bt(result.m_hitPointLocal);
    hit.normal = kit_from_bt(result.m_hitNormalLocal.normalized());
    // Index 0 is the caster's side and 1 the side that was hit; a key path is filled for side 1
    // alone.
    hit.root[0] = m_cast_.caster;
    hit.root[1] = m_object_->id;
    hit.path[1] = *m_path_;
    append_key(&hit.path[1], leaf_key(m_leaf_, result.m_localShapeInfo));
    m_collector_->add_hit(hit);
    m_closestHitFraction = m_collector_->early_out_fraction;
    return m_closestHitFraction;
  }

 private:
  kit_filter* m_filter_;
  const kit_linear_cast_input& m_cast_;
  kit_cast_collector* m_collector_;
  btTransform m_from_, m_to_;
  const btConvexShape* m_shape_;
  btVector3 m_aabb_min_, m_aabb_max_;
  kit_collidable m_caster_;
  const kit_object* m_object_ = nullptr;
  kit_collidable m_collidable_;
  const kit_shape* m_leaf_ = nullptr;
  const kit_key_path* m_path_ = nullptr;
};

// Must pass before a cast_walk is built, as its constructor reads the shape and treats it as
// convex without checking.
bool valid_cast(const kit_linear_cast_input& cast, const void* collector) {
  if (!collector) return kit_fail("a cast needs a collector");
  if (!cast.shape || !kit_shape_type_is_convex(cast.shape->type)) return kit_fail("a linear cast needs a convex shape");
  if (!kit_vec3_is_finite(cast.from.translation) || !kit_vec3_is_finite(cast.to) ||
      !kit_rotation_is_valid(cast.from.rotation, 1e-3f)) {
    return kit_fail("a linear cast's start and end must be finite");
  }
  return true;
}

}  // namespace

bool kit_query_allowed(const kit_world* world) {
  if (!world) return kit_fail("no world");
  if (world->stepping || world->lock_depth > 0)
    return kit_fail("casts and queries cannot run inside the step or its hooks");
  if (world->querying > 0) return kit_fail("casts and queries cannot run inside a filter callback");
  return true;
}

// The kind is tested before the object is treated as a kit_body, so the mass wrapper is read from
// entities alone.
btTransform kit_object_shape_frame(const kit_object* object) {
  // A body without a mass wrapper has its shape where Bullet places it (no product to form).
  if (object->kind == KIT_BROAD_PHASE_ENTITY && static_cast<const kit_body*>(object)->mass_wrapper) {
    return kit_body_frame(static_cast<const kit_body*>(object));
  }
  return object->collision->getWorldTransform();
}

namespace {

// Leaves out the `stepping` test of kit_query_allowed, because the kit's own actions cast from
// inside the step. The pair walk and running filters still refuse.
bool step_cast_allowed(const kit_world* world) {
  if (!world) return kit_fail("no world");
  if (world->lock_depth > 0) return kit_fail("casts cannot run while the world walks its pairs");
  if (world->querying > 0) return kit_fail("casts and queries cannot run inside a filter callback");
  return true;
}

// Expects a checked world, ray and collector. True means the cast ran, whether or not it hit; hits
// go to the collector.
bool ray_cast(kit_world* world, const kit_ray_input& ray, kit_ray_collector* collector,
              kit_object_id skip = KIT_NO_OBJECT) {
  query_scope scope(world);
  kit_filter* filter = world->filter;
  ray_walk walk(filter, ray, collector);
  btVector3 from = bt_vec(ray.from), to = bt_vec(ray.to), zero(0, 0, 0);
  walk_broad_phase(world, from, to, zero, zero, [&](const kit_object* o) {
    // Runs for each object the tree walk offers: once the collector's early out reaches 0 the
    // remaining objects fall through here at little cost.
    if (collector->early_out_fraction <= 0.0f || o->kind != KIT_BROAD_PHASE_ENTITY || o->id == skip) return;
    if (filter && !filter->ray_against_collidable(ray.filter_info, kit_collidable_of(o))) return;
    walk.cast(o, kit_object_shape_frame(o));
  });
  return true;
}

bool linear_cast(kit_world* world, const kit_linear_cast_input& cast, kit_cast_collector* collector) {
  query_scope scope(world);
  cast_walk walk(world->filter, cast, collector);
  walk_broad_phase(world, walk.from(), walk.to(), walk.aabb_min(), walk.aabb_max(),
                   [&](const kit_object* o) { walk.visit(o); });
  return true;
}

}  // namespace

// The order matters: each check returns false before the next part runs, so ray_cast isn't reached
// with a null world or collector.
bool kit_world_ray_cast(kit_world* world, const kit_ray_input& ray, kit_ray_collector* collector) {
  return kit_query_allowed(world) && valid_ray(ray, collector) && ray_cast(world, ray, collector);
}

bool kit_step_ray_cast(kit_world* world, const kit_ray_input& ray, kit_ray_collector* collector, kit_object_id skip) {
  return step_cast_allowed(world) && valid_ray(ray, collector) && ray_cast(world, ray, collector, skip);
}

bool kit_step_linear_cast(kit_world* world, const kit_linear_cast_input& cast, kit_cast_collector* collector) {
  return step_cast_allowed(world) && valid_cast(cast, collector) && linear_cast(world, cast, collector);
}

// The ray is given in the body's own frame: the shape is walked at identity, so the normals come
// back in that frame too. A body in no world is cast against without a filter. The filter's
// ray_against_collidable isn't asked here, just its test per child.
bool kit_body_ray_cast(kit_object_id body, const kit_ray_input& ray, kit_ray_collector* collector) {
  kit_body* b = kit_body_lookup(body);
  if (!b) return kit_fail("body %08x is stale", body);
  if (b->world && !kit_query_allowed(b->world)) return false;
  if (!valid_ray(ray, collector)) return false;
  query_scope scope(b->world);
  ray_walk walk(b->world ? b->world->filter : nullptr, ray, collector);
  walk.cast(b, btTransform::getIdentity());
  return true;
}

bool kit_shape_ray_cast(const kit_shape* shape, const kit_ray_input& ray, kit_ray_collector* collector) {
  if (!shape || !shape->bullet) return kit_fail("no shape to cast against");
  if (!valid_ray(ray, collector)) return false;
  // A bare collidable stands in for a body: no world, no filter, no root.
  btCollisionObject collision;
  collision.setCollisionShape(shape->bullet);
  kit_object bare;
  bare.collision = &collision;
  bare.shape = const_cast<kit_shape*>(shape);
  // With no filter, enter returns before it would build a collidable from `bare`, which has little
  // more than a shape and a collision object set.
  ray_walk walk(nullptr, ray, collector);
  walk.cast(&bare, btTransform::getIdentity());
  return true;
}

bool kit_world_linear_cast(kit_world* world, const kit_linear_cast_input& cast, kit_cast_collector* collector) {
  return kit_query_allowed(world) && valid_cast(cast, collector) && linear_cast(world, cast, collector);
}

// Goes through the list without the broad phase, in the order given. Ids that no longer find a
// body are skipped without failing the call, and an id listed twice is cast against twice.
bool kit_linear_cast_against(kit_world* world, const kit_linear_cast_input& cast, const kit_object_id* bodies,
                             int count, kit_cast_collector* collector) {
  if (!kit_query_allowed(world) || !valid_cast(cast, collector)) return false;
  if (count < 0 || (count > 0 && !bodies)) return kit_fail("a cast list of %d bodies", count);
  query_scope scope(world);
  cast_walk walk(world->filter, cast, collector);
  for (int i = 0; i < count; ++i) {
    if (const kit_body* b = kit_body_lookup(bodies[i])) walk.visit(b);
  }
  return true;
}

bool kit_linear_casts_against(kit_world* world, const kit_linear_cast_input* casts, int cast_count,
                              const kit_object_id* bodies, int count, kit_cast_collector* const* collectors) {
  if (!kit_query_allowed(world)) return false;
  if (cast_count < 0 || cast_count > KIT_SHARED_CASTS_MAX || (cast_count > 0 && (!casts || !collectors)))
    return kit_fail("a shared cast of %d casts", cast_count);
  if (count < 0 || (count > 0 && !bodies)) return kit_fail("a cast list of %d bodies", count);
  // Checks all the casts before running one, so a refused call leaves the collectors without hits.
  // The start is compared byte by byte: 0.0 and -0.0 count as different. The ends, start tolerance
  // and extra penetration may differ, as each cast's own walk applies them.
  for (int c = 0; c < cast_count; ++c) {
    const kit_linear_cast_input& a = casts[c];
    if (!valid_cast(a, collectors[c])) return false;
    const kit_linear_cast_input& first = casts[0];
    if (a.shape != first.shape || a.caster != first.caster || a.filter_info != first.filter_info ||
        a.filter_children != first.filter_children || std::memcmp(&a.from, &first.from, sizeof(kit_transform)) != 0)
      return kit_fail("shared casts must start alike");
  }
  if (cast_count == 0) return true;
  query_scope scope(world);
  // Room for the most casts allowed, held in place; a cast_walk is built just for the casts given,
  // as it has no default constructor.
  std::optional<cast_walk> walks[KIT_SHARED_CASTS_MAX];
  // Starts inside out, so the first setMin and setMax replace it. For casts from x = 0 to 4 and to
  // -2 with a shape from -0.5 to 0.5, the box ends up from -2.5 to 4.5.
  btVector3 box_min(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), box_max = -box_min;
  for (int c = 0; c < cast_count; ++c) {
    cast_walk& walk = walks[c].emplace(world->filter, casts[c], collectors[c]);
    box_min.setMin(walk.from() + walk.aabb_min());
    box_min.setMin(walk.to() + walk.aabb_min());
    box_max.setMax(walk.from() + walk.aabb_max());
    box_max.setMax(walk.to() + walk.aabb_max());
  }
  // casts[0] can speak for all, since the shape, caster and filter settings were found equal.
  shared_start_walk shared(world->filter, casts[0], box_min, box_max);
  for (int i = 0; i < count; ++i) {
    const kit_body* b = kit_body_lookup(bodies[i]);
    if (!b) continue;
    bool gathered = false;
    for (int c = 0; c < cast_count; ++c) {
      // Asked per cast, since each collector has its own early out: one cast may be finished while
      // another still needs this body.
      if (!walks[c]->begin(b)) continue;
      // Walks the body's shape when the first cast accepts it and reuses the steps for the rest; a
      // body that no cast accepts isn't walked.
      if (!gathered) shared.gather(b);
      gathered = true;
      walks[c]->replay(shared.steps(), shared.count());
    }
  }
  return true;
}

// Hits arrive in the order of the walk, not along the ray. The stable sort keeps hits of equal
// fraction in the order they arrived.
void kit_all_ray_collector::sort() {
  std::stable_sort(hits.data(), hits.data() + hits.count(),
                   [](const kit_ray_hit& a, const kit_ray_hit& b) { return a.fraction < b.fraction; });
}

// Ties are common here, as hits within the start tolerance all carry fraction 0; they keep their
// order of arrival.
void kit_all_cast_collector::sort() {
  std::stable_sort(hits.data(), hits.data() + hits.count(),
                   [](const kit_cast_hit& a, const kit_cast_hit& b) { return a.fraction < b.fraction; });
}
