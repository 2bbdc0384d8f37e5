#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConcaveCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_shape_state.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world.h"
#include "platform/physics/kit_world_internal.h"
#include "platform/physics/kit_world_state.h"
#include "platform/physics/kit_world_types.h"

namespace {

// Set while the kit lists a pair's manifolds for the contact pass.
thread_local bool listing_for_contacts = false;

// The pair whose collision detection runs on this thread (the dispatcher's near callback).
struct detecting_pair {
  kit_world* world = nullptr;
  const btCollisionObject* a = nullptr;
  const btCollisionObject* b = nullptr;
};
thread_local detecting_pair detecting;

// An empty scratch list of the world's dispatcher (defined with it below).
btManifoldArray& dispatcher_scratch(btDispatcher* dispatcher);

// A convex child of a list against a triangle mesh or a height field. When the contact pass would
// drop every point of the child against that body (Bullet makes the points, the kit refuses them)
// and the child's manifold holds no point, testing its triangles changes nothing: the manifold
// would take only points the pass removes. The collision and its manifold stay as Bullet makes
// them, so the points and the order of everything else are the same.
class kit_convex_concave : public btConvexConcaveCollisionAlgorithm {
 public:
  using btConvexConcaveCollisionAlgorithm::btConvexConcaveCollisionAlgorithm;

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* result) override {
    if (refused_and_empty(a, b)) return;
    btConvexConcaveCollisionAlgorithm::processCollision(a, b, info, result);
  }

  template <bool SWAPPED>
  struct create : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override {
      void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(kit_convex_concave));
      return new (memory) kit_convex_concave(info, a, b, SWAPPED);
    }
  };

 private:
  bool refused_and_empty(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) {
    kit_world* w = detecting.world;
    const btCollisionObjectWrapper* convex = a->getCollisionShape()->isConvex() ? a : b;
    const btCollisionObjectWrapper* concave = convex == a ? b : a;
    // The convex side is a child of a compound: Bullet's walk names its parent and its index.
    const btCollisionObjectWrapper* parent = convex->m_parent;
    if (!w || !parent || !parent->getCollisionShape()->isCompound()) return false;
    const btCollisionObject* owner_object = parent->getCollisionObject();
    const btCollisionObject* other_object = concave->getCollisionObject();
    const bool in_pair = (owner_object == detecting.a && other_object == detecting.b) ||
                         (owner_object == detecting.b && other_object == detecting.a);
    if (!in_pair || convex->getCollisionObject() != owner_object) return false;
    const kit_object* owner = kit_object_of(owner_object);
    const kit_object* other = kit_object_of(other_object);
    const kit_shape* keyed = owner ? kit_shape_keyed(owner->shape) : nullptr;
    if (!other || !keyed || keyed->bullet != parent->getCollisionShape()) return false;
    if (!kit_contacts_child_refused(w, owner, convex->m_index, other)) return false;
    btManifoldArray& manifolds = dispatcher_scratch(m_dispatcher);
    getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i)
      if (manifolds[i]->getNumContacts() > 0) return false;
    return true;
  }
};
// Same size as Bullet's: it comes from Bullet's algorithm pool.
static_assert(sizeof(kit_convex_concave) == sizeof(btConvexConcaveCollisionAlgorithm));

// Bullet's pair of two compounds lists only the manifolds of its child-tree path. When either
// compound has no child tree (placed shapes, height fields, bodies off their centre of mass) it
// takes the plain compound path, whose child manifolds it leaves out, and their points would go
// unreported. The kit's own listing gets those too; Bullet's calls (a parent compound refreshing
// its children's points) get Bullet's answer, so collision detection is unchanged.
class kit_compound_pair : public btCompoundCompoundCollisionAlgorithm {
 public:
  using btCompoundCompoundCollisionAlgorithm::btCompoundCompoundCollisionAlgorithm;

  void getAllContactManifolds(btManifoldArray& manifolds) override {
    btCompoundCompoundCollisionAlgorithm::getAllContactManifolds(manifolds);
    if (listing_for_contacts) btCompoundCollisionAlgorithm::getAllContactManifolds(manifolds);
  }

  struct create : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override {
      void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(kit_compound_pair));
      return new (memory) kit_compound_pair(info, a, b, false);
    }
  };
};
// Same size as Bullet's: it comes from Bullet's algorithm pool.
static_assert(sizeof(kit_compound_pair) == sizeof(btCompoundCompoundCollisionAlgorithm));

// Manifolds are made and kept within the world's collision tolerance (Bullet's own threshold
// depends on each shape's size).
class kit_dispatcher : public btCollisionDispatcher {
 public:
  kit_dispatcher(btCollisionConfiguration* configuration, kit_world* world)
      : btCollisionDispatcher(configuration), world_(world), tolerance_(world->info.collision_tolerance) {
    setNearCallback(near_callback);
    registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE, &compound_pair_);
    // Where Bullet's configuration pairs a convex shape with a concave one (planes have their own).
    for (int convex = 0; convex < CONCAVE_SHAPES_START_HERE; ++convex) {
      for (int concave = CONCAVE_SHAPES_START_HERE + 1; concave < CONCAVE_SHAPES_END_HERE; ++concave) {
        if (concave == STATIC_PLANE_PROXYTYPE) continue;
        registerCollisionCreateFunc(convex, concave, &convex_concave_);
        registerCollisionCreateFunc(concave, convex, &swapped_convex_concave_);
      }
    }
  }

  btManifoldArray& scratch() {
    scratch_.resizeNoInitialize(0);
    return scratch_;
  }

  // Phantoms only watch: they never get contact points.
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    return ((a->getInternalType() | b->getInternalType()) & btCollisionObject::CO_GHOST_OBJECT) == 0 &&
           btCollisionDispatcher::needsCollision(a, b);
  }

  btPersistentManifold* getNewManifold(const btCollisionObject* a, const btCollisionObject* b) override {
    btPersistentManifold* manifold = btCollisionDispatcher::getNewManifold(a, b);
    manifold->setContactBreakingThreshold(tolerance_);
    return manifold;
  }

  // A manifold the contact pass would read must not outlive its note.
  void releaseManifold(btPersistentManifold* manifold) override {
    kit_contacts_forget_manifold(world_, manifold);
    btCollisionDispatcher::releaseManifold(manifold);
  }

 private:
  // Bullet's own pair dispatch, then the pair's manifolds are offered to the contact pass while
  // their points are still in the cache: the pass reads only the manifolds of pairs with a body
  // awake (the dispatch skips the others, so their manifolds take no new points).
  static void near_callback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto& self = static_cast<kit_dispatcher&>(dispatcher);
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    detecting = detecting_pair{self.world_, a, b};
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    detecting = detecting_pair{};
    if (!pair.m_algorithm) return;
    if (!a->isActive() && !b->isActive()) return;
    self.manifolds_.resizeNoInitialize(0);
    listing_for_contacts = true;
    pair.m_algorithm->getAllContactManifolds(self.manifolds_);
    listing_for_contacts = false;
    for (int i = 0; i < self.manifolds_.size(); ++i) kit_contacts_note_manifold(self.world_, self.manifolds_[i]);
  }

  kit_world* world_;
  float tolerance_;
  btManifoldArray manifolds_;
  kit_compound_pair::create compound_pair_;
  kit_convex_concave::create<false> convex_concave_;
  kit_convex_concave::create<true> swapped_convex_concave_;
  btManifoldArray scratch_;
};

btManifoldArray& dispatcher_scratch(btDispatcher* dispatcher) {
  return static_cast<kit_dispatcher*>(dispatcher)->scratch();
}

// Every pair of world objects whose boxes start to overlap: two bodies that cannot move never
// collide, two phantoms never meet; the game's filter decides the rest. The Bullet objects answer
// the first two (phantoms are ghosts; fixed and keyframed bodies are Bullet's static and
// kinematic ones), so only the pairs the filter decides read the kit's records.
class kit_overlap_filter : public btOverlapFilterCallback {
 public:
  explicit kit_overlap_filter(kit_world* world) : world_(world) {}

  // The broad phase asks again for every overlap of a moving box, step after step, before it looks
  // the pair up; a pair it holds stays whatever the answer (a refresh drops those refused now), so
  // only new pairs are put to the filter.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return world_->broadphase->getOverlappingPairCache()->findPair(p0, p1) != nullptr || allowed(p0, p1);
  }

  bool allowed(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    bool phantom_a = a->getInternalType() == btCollisionObject::CO_GHOST_OBJECT;
    bool phantom_b = b->getInternalType() == btCollisionObject::CO_GHOST_OBJECT;
    if (phantom_a && phantom_b) return false;
    if (!phantom_a && !phantom_b && a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
    kit_filter* filter = world_->filter;
    return !filter || filter->collidable_pair(kit_collidable_of(kit_object_of(a)), kit_collidable_of(kit_object_of(b)));
  }

 private:
  kit_world* world_;
};

bool valid_info(const kit_world_info& info) {
  const kit_vec3& lo = info.broad_phase_min;
  const kit_vec3& hi = info.broad_phase_max;
  if (!kit_vec3_is_finite(lo) || !kit_vec3_is_finite(hi) || !(lo.x < hi.x && lo.y < hi.y && lo.z < hi.z)) {
    return kit_fail("the broad-phase box is empty or not finite");
  }
  if (!kit_vec3_is_finite(info.gravity)) return kit_fail("gravity is not finite");
  if (!(info.collision_tolerance >= 0.0f) || !(info.contact_resting_velocity >= 0.0f) ||
      !(info.default_convex_radius >= 0.0f) || !std::isfinite(info.collision_tolerance) ||
      !std::isfinite(info.contact_resting_velocity) || !std::isfinite(info.default_convex_radius)) {
    return kit_fail("collision tolerance, resting velocity or convex radius out of range");
  }
  if (info.solver_iterations < 1 || info.solver_iterations > 1000 || !(info.solver_tau >= 0.0f) ||
      !(info.solver_tau <= 1.0f) || !(info.solver_damping > 0.0f) || !std::isfinite(info.solver_damping)) {
    return kit_fail("solver iterations %d, tau %g or damping %g out of range", info.solver_iterations, info.solver_tau,
                    info.solver_damping);
  }
  if (info.simulation_type != KIT_SIMULATION_DISCRETE && info.simulation_type != KIT_SIMULATION_CONTINUOUS) {
    return kit_fail("unknown simulation type %d", info.simulation_type);
  }
  return true;
}

void apply_solver_info(kit_world* w) {
  btContactSolverInfo& s = kit_dynamics_bullet(w->dynamics)->getSolverInfo();
  s.m_numIterations = w->info.solver_iterations;
  // The kit's medium stiffness (tau 0.6) is Bullet's default error reduction (0.2).
  s.m_tau = w->info.solver_tau;
  s.m_erp = w->info.solver_tau / 3.0f;
  s.m_erp2 = w->info.solver_tau / 3.0f;
  s.m_damping = w->info.solver_damping;
  s.m_restitutionVelocityThreshold = w->info.contact_resting_velocity;
}

kit_body* member(kit_world* world, kit_object_id id) {
  kit_body* b = kit_body_lookup(id);
  return b && b->world == world ? b : nullptr;
}

// Bullet builds its manifold and algorithm pools in full when the world is made; a level uses a
// few hundred at most, and Bullet takes any beyond the pool from the heap, so smaller pools give the
// same contacts and a quicker start.
constexpr int MANIFOLD_POOL_SIZE = 512;
constexpr int ALGORITHM_POOL_SIZE = 512;

btDefaultCollisionConstructionInfo collision_construction_info() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = MANIFOLD_POOL_SIZE;
  info.m_defaultMaxCollisionAlgorithmPoolSize = ALGORITHM_POOL_SIZE;
  return info;
}

}  // namespace

bool kit_world_info_apply_solver_preset(kit_world_info* info, int preset) {
  static const int iterations[] = {2, 4, 8};
  static const float tau[] = {0.3f, 0.6f, 0.8f};
  static const float damping[] = {0.9f, 1.0f, 1.1f};
  if (preset < 1 || preset > 9) return kit_fail("unknown solver preset %d", preset);
  info->solver_iterations = iterations[(preset - 1) / 3];
  info->solver_tau = tau[(preset - 1) % 3];
  info->solver_damping = damping[(preset - 1) % 3];
  return true;
}

kit_world* kit_world_create(const kit_world_info& info) {
  if (!kit_system_is_started()) return kit_fail("the physics kit is not started"), nullptr;
  if (!valid_info(info)) return nullptr;
  kit_world* w = kit_new<kit_world>();
  w->info = info;
  w->filter = info.filter;
  kit_set_default_convex_radius(info.default_convex_radius);
  kit_set_cylinder_segments(info.cylinder_segments);
  w->configuration = new btDefaultCollisionConfiguration(collision_construction_info());
  w->dispatcher = new kit_dispatcher(w->configuration, w);
  w->broadphase = new btDbvtBroadphase();
  w->overlap_filter = new kit_overlap_filter(w);
  w->broadphase->getOverlappingPairCache()->setOverlapFilterCallback(w->overlap_filter);
  w->ghost_pairs = new btGhostPairCallback();
  w->broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(w->ghost_pairs);
  w->solver = kit_contact_solver_create(w);
  w->dynamics = kit_dynamics_world_create(w);
  kit_dynamics_bullet(w->dynamics)->setGravity(bt_vec(info.gravity));
  apply_solver_info(w);
  kit_system_world_count_change(1);
  return w;
}

bool kit_world_destroy(kit_world* world) {
  if (!world) return false;
  if (world->stepping || world->lock_depth > 0)
    return kit_fail("a world cannot be destroyed during its step or its hooks");
  world->destroying = true;  // no hooks from here on: the listeners may be gone already
  world->regions.clear();
  world->actions.clear();
  kit_constraints_release(world);
  kit_phantoms_release(world);
  while (!world->bodies.empty()) kit_world_remove_body(world, world->bodies.back()->id);
  kit_dynamics_world_destroy(world->dynamics);
  kit_contact_solver_destroy(world->solver);
  delete world->broadphase;
  delete world->overlap_filter;
  delete world->ghost_pairs;
  delete world->dispatcher;
  delete world->configuration;
  kit_contacts_release(world);
  kit_delete(world);
  kit_system_world_count_change(-1);
  return true;
}

bool kit_world_add_body(kit_world* world, kit_object_id body, bool activate) {
  kit_body* b = kit_body_lookup(body);
  if (!world || !b) return kit_fail("no world or body %08x is stale", body);
  if (world->stepping || world->lock_depth > 0)
    return kit_fail("bodies cannot enter a world during its step or its hooks");
  if (b->world) return kit_fail("body %08x is already in a world", body);
  b->world = world;
  ++b->references;
  b->world_index = int(world->bodies.size());
  world->bodies.push_back(b);
  kit_body_apply_quality(b, world->info.simulation_type);
  kit_dynamics_bullet(world->dynamics)->addRigidBody(b->rigid);
  // The broad-phase box a step gives (with Bullet's contact margin) from the start: casts and
  // queries must not see a body differently before the world's first step.
  kit_dynamics_bullet(world->dynamics)->updateSingleAabb(b->rigid);
  if (b->motion_type != KIT_MOTION_FIXED && b->rigid->getActivationState() != DISABLE_DEACTIVATION) {
    if (activate) {
      b->rigid->activate(true);
    } else {
      b->rigid->forceActivationState(ISLAND_SLEEPING);
    }
  }
  kit_body_set_previous(b, b->rigid->getWorldTransform());
  b->rigid->set_mark(kit_rigid_body::OUTSIDE_BORDER, false);
  kit_world_note_velocity_limits(world, b);
  world->islands_valid = false;
  return true;
}

void kit_world_note_velocity_limits(kit_world* world, const kit_body* body) {
  world->lowest_linear_limit = std::min(world->lowest_linear_limit, body->max_linear_velocity);
  world->lowest_angular_limit = std::min(world->lowest_angular_limit, body->max_angular_velocity);
}

int kit_world_add_bodies(kit_world* world, const kit_object_id* bodies, int count, bool activate) {
  int added = 0;
  for (int i = 0; i < count; ++i) added += kit_world_add_body(world, bodies[i], activate) ? 1 : 0;
  return added;
}

bool kit_world_remove_body(kit_world* world, kit_object_id body) {
  kit_body* b = member(world, body);
  if (!b) return kit_fail("body %08x is not in this world", body);
  if (world->stepping || world->lock_depth > 0)
    return kit_fail("bodies cannot leave a world during its step or its hooks");
  kit_regions_body_left(world, body);
  kit_actions_body_left(world, body);
  kit_constraints_body_left(world, body);
  kit_body_notify_removed(b, world);
  {
    // Bullet drops the body's pairs here: the removed and pair-ended hooks run now.
    kit_world_lock lock(world);
    kit_dynamics_bullet(world->dynamics)->removeRigidBody(b->rigid);
  }
  kit_body* last = world->bodies.back();
  world->bodies[size_t(b->world_index)] = last;
  last->world_index = b->world_index;
  world->bodies.pop_back();
  b->world_index = -1;
  b->world = nullptr;
  world->islands_valid = false;
  kit_object_remove_reference(body);
  return true;
}

int kit_world_remove_bodies(kit_world* world, const kit_object_id* bodies, int count) {
  int removed = 0;
  for (int i = 0; i < count; ++i) removed += kit_world_remove_body(world, bodies[i]) ? 1 : 0;
  return removed;
}

int kit_world_body_count(const kit_world* world) { return world ? int(world->bodies.size()) : 0; }
int kit_world_phantom_count(const kit_world* world) { return world ? int(world->phantoms.size()) : 0; }
int kit_world_action_count(const kit_world* world) { return world ? int(world->actions.size()) : 0; }
bool kit_world_is_stepping(const kit_world* world) { return world && world->stepping; }

bool kit_world_step(kit_world* world, float step_length) {
  if (!world) return false;
  if (world->stepping) return kit_fail("a world cannot step inside its own step");
  if (!std::isfinite(step_length) || step_length <= 0.0f) return kit_fail("step length %g", step_length);
  return kit_dynamics_step(world->dynamics, step_length);
}

kit_vec3 kit_world_gravity(const kit_world* world) { return world ? world->info.gravity : kit_vec3{}; }

void kit_world_get_broad_phase_box(const kit_world* world, kit_vec3* min, kit_vec3* max) {
  *min = world->info.broad_phase_min;
  *max = world->info.broad_phase_max;
}

void kit_world_set_filter(kit_world* world, kit_filter* filter) {
  if (world) world->filter = filter;
}

kit_filter* kit_world_filter(const kit_world* world) { return world ? world->filter : nullptr; }

bool kit_world_add_listener(kit_world* world, kit_world_listener* listener) {
  if (!world || !listener) return false;
  if (world->listener_count == KIT_LISTENER_CAPACITY) {
    return kit_fail("a world takes %d listeners", KIT_LISTENER_CAPACITY);
  }
  world->listeners[world->listener_count++] = listener;
  return true;
}

bool kit_world_remove_listener(kit_world* world, kit_world_listener* listener) {
  if (!world) return false;
  for (int i = 0; i < world->listener_count; ++i) {
    if (world->listeners[i] != listener) continue;
    for (int j = i + 1; j < world->listener_count; ++j) world->listeners[j - 1] = world->listeners[j];
    world->listeners[--world->listener_count] = nullptr;
    return true;
  }
  return false;
}

bool kit_world_update_filter(kit_world* world, kit_object_id object, int mode, int collection_mode) {
  kit_object* o = kit_object_lookup(object);
  if (!world || !o || o->world != world) return kit_fail("object %08x is not in this world", object);
  if (mode != KIT_FILTER_UPDATE_FULL_CHECK && mode != KIT_FILTER_UPDATE_DISABLE_ONLY) {
    return kit_fail("unknown filter update mode %d", mode);
  }
  if (world->lock_depth > 0) {
    world->deferred_refreshes.push_back({object, collection_mode});
    return true;
  }
  kit_world_refresh_pairs(world, o, collection_mode);
  return true;
}

void kit_world_run_deferred_refreshes(kit_world* world) {
  while (!world->deferred_refreshes.empty()) {
    kit_vector<kit_world::deferred_refresh> waiting;
    waiting.swap(world->deferred_refreshes);
    for (const kit_world::deferred_refresh& r : waiting) {
      kit_object* o = kit_object_lookup(r.object);
      if (o && o->world == world) kit_world_refresh_pairs(world, o, r.collection_mode);
    }
  }
}

int kit_worlds_locked = 0;

kit_world_lock::~kit_world_lock() {
  --kit_worlds_locked;
  if (--world_->lock_depth == 0 && !world_->collision_pass) kit_world_run_deferred_refreshes(world_);
}

namespace {

// Pairs of one proxy that the filter refuses now.
class refused_pairs : public btOverlapCallback {
 public:
  refused_pairs(btBroadphaseProxy* proxy, const kit_overlap_filter* filter) : proxy_(proxy), filter_(filter) {}
  bool processOverlap(btBroadphasePair& pair) override {
    if (pair.m_pProxy0 != proxy_ && pair.m_pProxy1 != proxy_) return false;
    return !filter_->allowed(pair.m_pProxy0, pair.m_pProxy1);
  }

 private:
  btBroadphaseProxy* proxy_;
  const kit_overlap_filter* filter_;
};

// Proxies whose boxes overlap one proxy's box: the pair cache adds those the filter allows (and
// keeps those it has).
class allowed_pairs : public btBroadphaseAabbCallback {
 public:
  allowed_pairs(btBroadphaseProxy* proxy, btOverlappingPairCache* cache) : proxy_(proxy), cache_(cache) {}
  bool process(const btBroadphaseProxy* other) override {
    if (other != proxy_) cache_->addOverlappingPair(proxy_, const_cast<btBroadphaseProxy*>(other));
    return true;
  }

 private:
  btBroadphaseProxy* proxy_;
  btOverlappingPairCache* cache_;
};

}  // namespace

void kit_world_refresh_pairs(kit_world* world, kit_object* object, int collection_mode) {
  kit_world_lock lock(world);
  btDiscreteDynamicsWorld* bw = kit_dynamics_bullet(world->dynamics);
  btBroadphaseProxy* proxy = object->collision->getBroadphaseHandle();
  if (!proxy) return;
  btOverlappingPairCache* cache = bw->getBroadphase()->getOverlappingPairCache();
  refused_pairs refused(proxy, static_cast<const kit_overlap_filter*>(world->overlap_filter));
  cache->processAllOverlappingPairs(&refused, bw->getDispatcher());
  allowed_pairs allowed(proxy, cache);
  bw->getBroadphase()->aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, allowed);
  if (collection_mode == KIT_FILTER_COLLECTIONS_CHECK && object->kind == KIT_BROAD_PHASE_ENTITY) {
    kit_contacts_refilter(world, static_cast<kit_body*>(object), collection_mode);
  }
  world->islands_valid = false;
}

// ---- body listeners ----

bool kit_body_add_listener(kit_object_id body, kit_body_listener* listener) {
  kit_body* b = kit_body_lookup(body);
  if (!b || !listener) return kit_fail("no listener or body %08x is stale", body);
  if (std::find(b->listeners.begin(), b->listeners.end(), listener) != b->listeners.end()) {
    return kit_fail("the listener is on body %08x already", body);
  }
  if (int(b->listeners.size()) == KIT_BODY_LISTENER_CAPACITY) {
    return kit_fail("a body takes %d listeners", KIT_BODY_LISTENER_CAPACITY);
  }
  b->listeners.push_back(listener);
  return true;
}

bool kit_body_remove_listener(kit_object_id body, kit_body_listener* listener) {
  kit_body* b = kit_body_lookup(body);
  if (!b) return kit_fail("body %08x is stale", body);
  auto it = std::find(b->listeners.begin(), b->listeners.end(), listener);
  if (it == b->listeners.end()) return kit_fail("the listener is not on body %08x", body);
  b->listeners.erase(it);
  return true;
}

int kit_body_listener_count(kit_object_id body) {
  const kit_body* b = kit_body_lookup(body);
  return b ? int(b->listeners.size()) : 0;
}

namespace {

// Each listener on the body when the call starts hears it once, unless an earlier one removed it.
template <class F>
void notify_body_listeners(kit_body* b, F&& call) {
  const kit_vector<kit_body_listener*> copy = b->listeners;
  for (kit_body_listener* l : copy) {
    if (std::find(b->listeners.begin(), b->listeners.end(), l) != b->listeners.end()) call(l);
  }
}

}  // namespace

void kit_body_notify_removed(kit_body* body, kit_world* world) {
  if (body->listeners.empty()) return;
  const kit_object_id id = body->id;
  notify_body_listeners(body, [&](kit_body_listener* l) { l->body_removed(world, id); });
}

void kit_body_notify_deleted(kit_body* body) {
  if (body->listeners.empty()) return;
  const kit_object_id id = body->id;
  notify_body_listeners(body, [&](kit_body_listener* l) { l->body_deleted(id); });
  body->listeners.clear();
}
