#pragma once
// Inside the physics kit: Bullet, and the records behind the kit's ids and pointers. Only the
// kit's own sources include this header.

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/physics/kit_action.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_character.h"
#include "platform/physics/kit_constraint.h"
#include "platform/physics/kit_memory.h"
#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_region.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world.h"

// ---- errors ----
// Sets the calling thread's kit error text; always returns false so refusals read `return kit_fail(...)`.
bool kit_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- memory: every kit record and container goes through the counting allocator ----
// A container cannot be told that the C heap is exhausted: the program ends with a line on stderr.
[[noreturn]] void kit_out_of_system_memory(size_t bytes);

template <class T>
struct kit_allocator {
  using value_type = T;
  kit_allocator() = default;
  template <class U>
  kit_allocator(const kit_allocator<U>&) {}
  T* allocate(size_t n) {
    void* p = kit_memory_alloc(n * sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    if (!p) kit_out_of_system_memory(n * sizeof(T));
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { kit_memory_free(p); }
  template <class U>
  bool operator==(const kit_allocator<U>&) const {
    return true;
  }
};

template <class T>
using kit_vector = std::vector<T, kit_allocator<T>>;

template <class T, class... A>
T* kit_new(A&&... args) {
  void* p = kit_memory_alloc(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
  return p ? new (p) T(std::forward<A>(args)...) : nullptr;
}

template <class T>
void kit_delete(T* p) {
  if (!p) return;
  p->~T();
  kit_memory_free(p);
}

// ---- records side by side (kit_pool.cpp) ----
// A kind of record kept in chunks of a few dozen, side by side, instead of one heap block each.
struct kit_pool_chunk;
struct kit_pool {
  // Records of `bytes` each, their places rounded up to 16 bytes (Bullet's alignment).
  explicit constexpr kit_pool(size_t bytes) : record_size((bytes + 15) & ~size_t(15)) {}
  size_t record_size;
  kit_pool_chunk* open = nullptr;  // chunks with a free place, newest first
};
// A place for one record and the chunk it lies in; null with a reason when the heap refuses a chunk.
void* kit_pool_take(kit_pool* pool, kit_pool_chunk** chunk);
void kit_pool_give(kit_pool* pool, kit_pool_chunk* chunk, void* record);

// A record of a type that notes its `pool_chunk`, made in the pool and given back to it.
template <class T, class... A>
T* kit_pool_new(kit_pool* pool, A&&... args) {
  kit_pool_chunk* chunk = nullptr;
  void* place = kit_pool_take(pool, &chunk);
  if (!place) return nullptr;
  T* record = new (place) T(std::forward<A>(args)...);
  record->pool_chunk = chunk;
  return record;
}

template <class T>
void kit_pool_delete(kit_pool* pool, T* record) {
  if (!record) return;
  kit_pool_chunk* chunk = record->pool_chunk;
  record->~T();
  kit_pool_give(pool, chunk, record);
}

// ---- math between the kit and Bullet ----
inline btVector3 bt_vec(const kit_vec3& v) { return btVector3(v.x, v.y, v.z); }
inline kit_vec3 kit_from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion bt_quat(const kit_quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline kit_quat kit_from_bt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
btMatrix3x3 bt_matrix(const kit_rotation& r);
kit_rotation kit_from_bt(const btMatrix3x3& m);
inline btTransform bt_transform(const kit_transform& t) {
  return btTransform(bt_matrix(t.rotation), bt_vec(t.translation));
}
inline kit_transform kit_from_bt(const btTransform& t) {
  return {kit_from_bt(t.getBasis()), kit_from_bt(t.getOrigin())};
}
bool kit_matrix_is_symmetric(const kit_matrix3& m, float tolerance);

// ---- shapes ----
struct kit_shape {
  int type = 0;
  int references = 1;
  // What bodies collide with; owned unless `shares_bullet` (wrappers that add nothing over Bullet).
  btCollisionShape* bullet = nullptr;
  bool shares_bullet = false;
  // Core geometry, for mass properties and queries.
  kit_vec3 a, b, c;  // capsule and cylinder ends, triangle corners
  kit_vec3 half_extents;
  float radius = 0.0f;
  float convex_radius = 0.0f;
  kit_vector<btVector3> vertices;  // convex vertices
  kit_vector<kit_plane> planes;
  // Wrappers.
  kit_shape* child = nullptr;
  kit_shape* bounding = nullptr;
  kit_transform placement;  // translate and transform
  // Lists and collections: one Bullet compound child per kit child.
  kit_vector<kit_shape*> children;
  kit_vector<uint32_t> child_infos;
  kit_vector<uint8_t> child_enabled;
  kit_collection_source* source = nullptr;
  kit_vector<uint32_t> keys;  // compound child index -> the game's key
  // Height fields and meshes.
  kit_vector<float> heights;
  int width = 0;
  int depth = 0;
  kit_vec3 scale;
  float min_height = 0.0f;
  float max_height = 0.0f;
  btStridingMeshInterface* mesh = nullptr;
  btCollisionShape* inner = nullptr;  // a Bullet shape placed inside `bullet` (height fields)
  // The game's data tied to the shape's life (kit_shape_set_user_data).
  void* user_data = nullptr;
  void (*user_release)(void*) = nullptr;
};

// The shape that decides what a contact key means: wrappers peeled off.
const kit_shape* kit_shape_keyed(const kit_shape* shape);
// The key of a contact point on the shape from Bullet's part and index, or KIT_KEY_NONE.
uint32_t kit_shape_key_from_bullet(const kit_shape* shape, int part, int index);
// Bullet shapes of our own (kit_shape_bullet.cpp).
btConvexInternalShape* kit_bullet_segment_create(const btVector3& a, const btVector3& b, float radius);
btConvexInternalShape* kit_bullet_cylinder_create(const btVector3& a, const btVector3& b, float radius,
                                                  float convex_radius);

// ---- world objects ----
struct kit_object {
  virtual ~kit_object() = default;
  int kind = 0;  // KIT_BROAD_PHASE_ENTITY, ...
  kit_object_id id = KIT_NO_OBJECT;
  int references = 1;
  uint32_t filter_info = 0;
  kit_world* world = nullptr;
  // Next to the id and filter info: a cast reads these for every object its ray passes.
  btCollisionObject* collision = nullptr;
  kit_shape* shape = nullptr;
  int property_count = 0;
  uint32_t property_keys[KIT_PROPERTY_CAPACITY] = {};
  uint64_t property_values[KIT_PROPERTY_CAPACITY] = {};
};

// A kit body's Bullet body, with what the step keeps of every moving body, so that the kit record
// stays out of the step. Its marks sit in Bullet's third user index, in the part of the Bullet body
// the step reads anyway.
struct kit_rigid_body : btRigidBody {
  // `previous` was taken while the body slept and nothing has moved the body since: while it
  // sleeps on, the step need not take it again.
  static constexpr int PREVIOUS_ASLEEP = 1;
  static constexpr int OUTSIDE_BORDER = 2;  // its box left the broad phase's box

  explicit kit_rigid_body(const btRigidBodyConstructionInfo& info) : btRigidBody(info) { setUserIndex3(0); }
  bool marked(int mark) const { return (getUserIndex3() & mark) != 0; }
  void set_mark(int mark, bool on) { setUserIndex3(on ? getUserIndex3() | mark : getUserIndex3() & ~mark); }

  btTransform previous = btTransform::getIdentity();  // Bullet transform before the last step
  kit_pool_chunk* pool_chunk = nullptr;               // where the body lies
};

struct kit_body : kit_object {
  kit_rigid_body* rigid = nullptr;
  // The Bullet body sits at the centre of mass along the principal axes of inertia: the body frame
  // times `principal` (identity when the two agree, and then there is no wrapper compound).
  btCompoundShape* mass_wrapper = nullptr;
  btTransform principal = btTransform::getIdentity();
  btTransform principal_inverse = btTransform::getIdentity();
  // The dynamic motion, kept while the body is fixed or keyframed.
  float mass = 1.0f;
  kit_vec3 center_of_mass;
  kit_matrix3 inertia;
  btVector3 principal_moments{1, 1, 1};
  uint8_t motion_type = KIT_MOTION_DYNAMIC;
  int quality_type = KIT_QUALITY_DEFAULT;
  int solver_deactivation = KIT_DEACTIVATION_LOW;
  int8_t auto_remove_level = 0;
  float max_linear_velocity = 200.0f;
  float max_angular_velocity = 200.0f;
  bool active_before_fixed = true;
  int world_index = -1;  // place in the world's body list
  int island_slot = -1;  // place in the island view's list (active or not) of its island
  bool island_active = false;
  kit_pool_chunk* pool_chunk = nullptr;  // where this record lies
  kit_vector<kit_body_listener*> listeners;
  ~kit_body() override;
};
// Body records and their Bullet bodies come from pools (null with a reason when the heap refuses).
kit_body* kit_body_new();
void kit_body_free(kit_body* body);

kit_object* kit_object_lookup(kit_object_id id);
kit_body* kit_body_lookup(kit_object_id id);
// Gives the object an id (false when the table is full).
bool kit_object_register(kit_object* object);
inline kit_object* kit_object_of(const btCollisionObject* co) { return static_cast<kit_object*>(co->getUserPointer()); }
// The body's listeners hear it leave its world, or its deletion (kit_world.cpp).
void kit_body_notify_removed(kit_body* body, kit_world* world);
void kit_body_notify_deleted(kit_body* body);
// Frees the object's Bullet parts and record (its id goes stale).
void kit_object_destroy(kit_object* object);
void kit_system_world_count_change(int delta);

// Body internals shared by the body and world sources.
bool kit_motion_is_dynamic(uint8_t motion);
bool kit_principal_frame(const kit_vec3& center, const kit_matrix3& inertia, btTransform* frame, btVector3* moments);
btTransform kit_body_frame(const kit_body* body);  // the body's own frame from the Bullet transform
void kit_body_apply_quality(kit_body* body, int simulation_type);
void kit_body_apply_deactivation(kit_body* body);
void kit_body_apply_motion(kit_body* body);  // Bullet flags, mass and gravity for the motion type
bool kit_body_rebuild_collision_shape(kit_body* body);
// The body's transform before the last step, set outside the step (it moved, or entered a world).
void kit_body_set_previous(kit_body* body, const btTransform& previous);
// Inline: the overlap filter builds two for every pair whose boxes start to overlap.
inline kit_collidable kit_collidable_of(const kit_object* object) {
  kit_collidable c;
  c.object = object->id;
  c.filter_info = object->filter_info;
  c.shape = object->shape;
  c.broad_phase_type = object->kind;
  c.record = object;
  return c;
}

// ---- phantoms ----
class kit_ghost;
struct kit_phantom : kit_object {
  int phantom_type = KIT_PHANTOM_AABB;
  bool record = true;
  kit_phantom_listener* listener = nullptr;
  kit_ghost* ghost = nullptr;
  btBoxShape* box = nullptr;  // AABB phantoms: their box, centred on the ghost
  kit_vector<kit_object_id> overlaps;
  int world_index = -1;
  struct kit_character_proxy* character = nullptr;  // the proxy that moves this phantom, if any
  ~kit_phantom() override;
};
kit_phantom* kit_phantom_lookup(kit_object_id id);

// ---- region volumes ----
struct kit_region {
  kit_object_id body = KIT_NO_OBJECT;
  kit_region_listener* listener = nullptr;
  kit_vector<kit_object_id> inside;  // sorted
};

// ---- the world ----
class kit_dynamics_world;
class kit_contact_solver;
struct kit_pair_state;

struct kit_contact_record {
  kit_world* world = nullptr;
  kit_pair_state* pair = nullptr;
  kit_object_id body[2] = {KIT_NO_OBJECT, KIT_NO_OBJECT};
  uint32_t key[2] = {KIT_KEY_NONE, KIT_KEY_NONE};
  kit_contact_record* next_free = nullptr;
};

struct kit_pair_state {
  kit_object_id body[2] = {KIT_NO_OBJECT, KIT_NO_OBJECT};  // lower id first
  int touching = 0;                                        // accepted points alive
  bool change_mass = false;
  float inverse_mass_factor[2] = {1.0f, 1.0f};  // for body[0], body[1]
  bool end_pending = false;
};

struct kit_island {
  bool active = false;
  int first = 0;  // into kit_world::island_bodies
  int count = 0;
  int constraints = 0;  // touching pairs and joints
  int joints = 0;
  int contact_points = 0;
};

using kit_pair_map = std::unordered_map<uint64_t, kit_pair_state, std::hash<uint64_t>, std::equal_to<uint64_t>,
                                        kit_allocator<std::pair<const uint64_t, kit_pair_state>>>;

struct kit_world {
  kit_world_info info;
  btDefaultCollisionConfiguration* configuration = nullptr;
  btCollisionDispatcher* dispatcher = nullptr;
  btBroadphaseInterface* broadphase = nullptr;
  btOverlapFilterCallback* overlap_filter = nullptr;
  btOverlappingPairCallback* ghost_pairs = nullptr;  // tells phantoms of their pairs
  kit_contact_solver* solver = nullptr;
  kit_dynamics_world* dynamics = nullptr;
  kit_filter* filter = nullptr;
  kit_world_listener* listeners[KIT_LISTENER_CAPACITY] = {};
  int listener_count = 0;
  kit_vector<kit_body*> bodies;
  kit_vector<kit_phantom*> phantoms;
  kit_vector<kit_region> regions;
  kit_vector<kit_action*> actions;
  kit_vector<struct kit_constraint_record*> constraints;
  // Step state.
  bool stepping = false;
  // From collision detection to the end of the contact pass: a pair that loses its last point may
  // gain a new one before the pass ends, so its end waits.
  bool collision_pass = false;
  // Above 0 while Bullet or the kit walks the pairs and manifolds (the hooks called from there run
  // inside): filter refreshes wait, and nothing that would drop pairs may run.
  int lock_depth = 0;
  bool destroying = false;
  // Above 0 while a cast or query runs (its filter callbacks run inside): casts started there are
  // refused.
  int querying = 0;
  float step_length = 0.0f;
  // Contacts.
  kit_vector<kit_contact_record*> record_chunks;
  kit_contact_record* free_records = nullptr;
  kit_pair_map pairs;
  kit_vector<uint64_t> ending_pairs;
  // Manifolds noted during collision detection, and those the contact pass reads.
  kit_vector<btPersistentManifold*> fresh_manifolds;
  kit_vector<btPersistentManifold*> reading_manifolds;
  kit_vector<kit_contact_record*> gone_points;  // dropped during collision detection, not told of yet
  int mass_changed_pairs = 0;
  // At most the velocity limits of every body in the world (never raised): a body moving slower
  // needs no look at its own limits after the solve.
  float lowest_linear_limit = INFINITY;
  float lowest_angular_limit = INFINITY;
  struct deferred_refresh {
    kit_object_id object;
    int collection_mode;
  };
  kit_vector<deferred_refresh> deferred_refreshes;
  // The island view, built on first use after a step.
  bool islands_valid = false;
  kit_vector<kit_island> islands[2];  // inactive, active
  kit_vector<kit_object_id> island_bodies;
};

// How many world locks are held in the process: shapes shared between worlds change only at 0.
extern int kit_worlds_locked;

// Holds the world's pairs still for a scope; refreshes asked for meanwhile run when the outermost
// lock ends outside the collision pass.
class kit_world_lock {
 public:
  explicit kit_world_lock(kit_world* world) : world_(world) {
    ++world->lock_depth;
    ++kit_worlds_locked;
  }
  ~kit_world_lock();
  kit_world_lock(const kit_world_lock&) = delete;
  kit_world_lock& operator=(const kit_world_lock&) = delete;

 private:
  kit_world* world_;
};

// Listener fan-out.
template <class F>
void kit_world_notify(kit_world* world, F&& call) {
  if (world->destroying) return;
  for (int i = 0; i < world->listener_count; ++i) call(world->listeners[i]);
}

// Contacts (kit_contacts.cpp).
void kit_contacts_install();
// Collision detection starts: the points Bullet drops from here on are told of in the contact pass.
void kit_contacts_before_detection(kit_world* world);
// During collision detection: a manifold whose points the contact pass must read (new points, or
// kept points whose distance Bullet refreshed); a manifold Bullet drops leaves the note.
void kit_contacts_note_manifold(kit_world* world, btPersistentManifold* manifold);
void kit_contacts_forget_manifold(kit_world* world, const btPersistentManifold* manifold);
// True when the contact pass would drop every point of list child `index` of `owner` against
// `other` (the child is switched off, or the filter refuses it against a body that is no list).
bool kit_contacts_child_refused(kit_world* world, const kit_object* owner, int index, const kit_object* other);
void kit_contacts_after_detection(kit_world* world);
void kit_contacts_finish_pass(kit_world* world);
void kit_contacts_release(kit_world* world);
void kit_contacts_refilter(kit_world* world, kit_body* body, int collection_mode);
// The touching pair a solved point belongs to (null for points the kit has not reported), and the
// body the point's record names first (the manifold's first body).
const kit_pair_state* kit_contact_pair_of(const btManifoldPoint& point);
kit_object_id kit_contact_first_body(const btManifoldPoint& point);
// Normal speed of the manifold's first body against its second at the point; below 0 closing.
btScalar kit_contact_separating_velocity(const btPersistentManifold* manifold, const btManifoldPoint& point);
// Pair refresh (kit_world.cpp).
void kit_world_refresh_pairs(kit_world* world, kit_object* object, int collection_mode);
void kit_world_run_deferred_refreshes(kit_world* world);
// A body entered the world or changed its velocity limits.
void kit_world_note_velocity_limits(kit_world* world, const kit_body* body);
// The step and its Bullet world (kit_step.cpp).
kit_dynamics_world* kit_dynamics_world_create(kit_world* world);
void kit_dynamics_world_destroy(kit_dynamics_world* dynamics);
btDiscreteDynamicsWorld* kit_dynamics_bullet(kit_dynamics_world* dynamics);
void kit_dynamics_add_non_static(kit_dynamics_world* dynamics, btRigidBody* body);
void kit_dynamics_remove_non_static(kit_dynamics_world* dynamics, btRigidBody* body);
bool kit_dynamics_step(kit_dynamics_world* dynamics, float step_length);
// The solver with the mass changer (kit_solver.cpp).
kit_contact_solver* kit_contact_solver_create(kit_world* world);
void kit_contact_solver_destroy(kit_contact_solver* solver);
btConstraintSolver* kit_contact_solver_bullet(kit_contact_solver* solver);
// Islands (kit_islands.cpp).
void kit_islands_build(kit_world* world);

// ---- casts and queries (kit_cast.cpp, kit_query.cpp) ----
// False with a reason when a cast or query may not run now (inside the step, its hooks or another
// cast's filter callbacks).
bool kit_query_allowed(const kit_world* world);

// Casts for the kit's own actions, which run inside the step after collision detection and before
// the solver, while the broad phase and the bodies stand still. Refused while the world walks its
// pairs or another cast runs; otherwise as kit_world_ray_cast and kit_world_linear_cast. The ray
// passes `skip` (the action's own body) without testing it.
bool kit_step_ray_cast(kit_world* world, const kit_ray_input& ray, kit_ray_collector* collector,
                       kit_object_id skip = KIT_NO_OBJECT);
bool kit_step_linear_cast(kit_world* world, const kit_linear_cast_input& cast, kit_cast_collector* collector);

// Walks a kit shape placed at `t` down to its leaves (convex shapes, meshes, height fields), looking
// through wrappers and descending into the enabled children of lists and collections. The visitor's
// `enter(container, key, child_transform, child_bullet)` decides per child (the child's Bullet shape
// at its place, for box tests); `leaf(shape, transform, path)` gets each leaf with its key path.
template <class V>
void kit_walk_shape(const kit_shape* s, const btTransform& t, kit_key_path& path, V& visitor) {
  switch (s->type) {
    case KIT_SHAPE_TRANSLATE:
    case KIT_SHAPE_TRANSFORM: kit_walk_shape(s->child, t * bt_transform(s->placement), path, visitor); return;
    case KIT_SHAPE_BV_TREE:
    case KIT_SHAPE_BOUNDING_VOLUME: kit_walk_shape(s->child, t, path, visitor); return;
    case KIT_SHAPE_LIST:
    case KIT_SHAPE_COLLECTION: {
      const auto* compound = static_cast<const btCompoundShape*>(s->bullet);
      bool list = s->type == KIT_SHAPE_LIST;
      for (int i = 0; i < int(s->children.size()); ++i) {
        if (list && !s->child_enabled[size_t(i)]) continue;
        uint32_t key = list ? uint32_t(i) : s->keys[size_t(i)];
        if (!visitor.enter(s, key, t * compound->getChildTransform(i), compound->getChildShape(i))) continue;
        // Paths deeper than the kit's keep their outer keys.
        int depth = path.depth;
        if (depth < KIT_KEY_PATH_DEPTH) path.keys[path.depth++] = key;
        kit_walk_shape(s->children[size_t(i)], t, path, visitor);
        if (depth < KIT_KEY_PATH_DEPTH) path.keys[--path.depth] = KIT_KEY_NONE;
      }
      return;
    }
    default: visitor.leaf(s, t, path);
  }
}

// The world frame a cast sees an object's kit shape in.
btTransform kit_object_shape_frame(const kit_object* object);

// Closest distance of two placed Bullet shapes (below 0 when they overlap), through the world's
// dispatcher; false when they are farther apart than `within`. When asked, also the closest point
// on b's surface and b's surface normal there (pointing towards a).
bool kit_shapes_distance(kit_world* world, const btCollisionObject* object_a, const btCollisionShape* a,
                         const btTransform& at_a, const btCollisionObject* object_b, const btCollisionShape* b,
                         const btTransform& at_b, float within, float* distance, btVector3* point_on_b = nullptr,
                         btVector3* normal_on_b = nullptr);
// True when a height field placed at `at` keeps out of the world box `min`..`max`: the box lies
// beside the field or above every sample under it. Lets a query skip the field's triangles.
bool kit_height_field_clear_of(const kit_shape* field, const btTransform& at, const btVector3& min,
                               const btVector3& max);
// Phantoms and regions leave a world that is destroyed or a body that leaves it.
void kit_phantoms_release(kit_world* world);
void kit_regions_after_step(kit_world* world);
void kit_regions_body_left(kit_world* world, kit_object_id body);

// Actions and constraints inside the step (before the solver) and as bodies leave.
void kit_actions_apply(kit_world* world, float step_length);
void kit_actions_body_left(kit_world* world, kit_object_id body);
void kit_constraints_before_solve(kit_world* world, float step_length);
void kit_constraints_after_step(kit_world* world);
void kit_constraints_body_left(kit_world* world, kit_object_id body);
void kit_constraints_release(kit_world* world);

// ---- character proxies (kit_character*.cpp) ----
struct kit_character_proxy {
  kit_character_info info;
  btVector3 position{0, 0, 0};
  btVector3 velocity{0, 0, 0};
  kit_character_contact manifold[KIT_CHARACTER_MANIFOLD_CAPACITY];
  int manifold_count = 0;
  kit_character_listener* listeners[KIT_CHARACTER_LISTENER_CAPACITY] = {};
  int listener_count = 0;
  kit_character_collector own_start, own_cast;
  kit_vector<kit_surface_constraint> constraints;  // the manifold's, the max-slope copies and the user planes
  kit_vector<kit_object_id> candidates;            // collidables in reach of the current cast
  // The integrate in progress.
  bool integrating = false;
  float time_step = 0.0f;
  float remaining = 0.0f;
  int iteration = 0;
  btVector3 wanted{0, 0, 0};  // the velocity at the start of the integrate
  btVector3 target{0, 0, 0};
  btVector3 solved_velocity{0, 0, 0};
  float solved_time = 0.0f;
};
// The proxy's phantom in its world, or null with a reason.
kit_phantom* kit_character_phantom(const kit_character_proxy* proxy);
// The convex shape the proxy casts and its place in the phantom's frame (wrappers looked through).
bool kit_character_leaf(const kit_shape* shape, const kit_shape** leaf, btTransform* local);
// Gathers the bodies and other proxies' phantoms the filter lets the proxy meet between two positions.
void kit_character_gather(kit_character_proxy* proxy, kit_phantom* phantom, const btVector3& from, const btVector3& to);
// The start-point query at the proxy's position and the cast to its target over gathered collidables.
void kit_character_cast_range(kit_character_proxy* proxy, kit_phantom* phantom, int first, int count,
                              kit_character_collector* start, kit_character_collector* cast);
