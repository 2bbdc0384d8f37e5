#pragma once
// The physics world of the kit: its construction values, membership of bodies, the step with the
// hooks that run inside it, the game's collision filter, and the island view after a step.
//
// One call of kit_world_step runs one kit step of the given length (no hidden substeps), in this
// order: collision detection (contact points removed as bodies part are reported as they go),
// contact point added for every new point, post-collide, the solver, integration, post-simulation.
// Nothing enters or leaves the world while it steps: adds and removes made from a hook are refused,
// so the caller keeps them for after the step.

#include <cstdint>

#include "platform/physics/kit_types.h"

struct kit_world;
struct kit_shape;

// ---- construction ----
constexpr int KIT_BORDER_IGNORE = 0;  // nothing at all (the kit's "assert": no assertions here)
constexpr int KIT_BORDER_FIX_ENTITY = 1;
constexpr int KIT_BORDER_REMOVE_ENTITY = 2;
constexpr int KIT_BORDER_DO_NOTHING = 3;  // only the entity-left-broad-phase hook

constexpr int KIT_SIMULATION_DISCRETE = 1;
constexpr int KIT_SIMULATION_CONTINUOUS = 2;

class kit_filter;

struct kit_world_info {
  kit_vec3 gravity{0.0f, -9.81f, 0.0f};
  kit_vec3 broad_phase_min{-1000.0f, -1000.0f, -1000.0f};
  kit_vec3 broad_phase_max{1000.0f, 1000.0f, 1000.0f};
  int border_behaviour = KIT_BORDER_DO_NOTHING;
  // Continuous simulation gives bodies of the default, critical and ragdoll qualities a sweep
  // against tunnelling; discrete simulation none.
  int simulation_type = KIT_SIMULATION_CONTINUOUS;
  float collision_tolerance = 0.1f;             // contact points are made and kept within this distance
  float contact_resting_velocity = 1.0f;        // below this closing speed a contact does not bounce
  float expected_max_linear_velocity = 200.0f;  // kept; Bullet's broad phase has no use for it
  float expected_min_step_time = 1.0f / 30.0f;  // kept, likewise
  int solver_iterations = 4;
  float solver_tau = 0.6f;              // contact and joint stiffness: Bullet's error reduction is tau / 3
  float solver_damping = 1.0f;          // Bullet's constraint damping
  float default_convex_radius = 0.05f;  // becomes the kit's default (kit_shape.h)
  int cylinder_segments = 16;           // likewise
  kit_filter* filter = nullptr;         // borrowed; null lets everything collide
};

// The kit's solver presets 1..9: 2, 4 or 8 iterations, each soft, medium or hard (tau 0.3, 0.6,
// 0.8; damping 0.9, 1.0, 1.1). Preset 5 is 4 iterations, tau 0.6, damping 1.0. False for others.
bool kit_world_info_apply_solver_preset(kit_world_info* info, int preset);

// Null with a reason when the kit is not started, the box is empty or a value is out of range.
kit_world* kit_world_create(const kit_world_info& info);
// Removes every object (dropping the world's references) and frees the world; refused inside a
// step.
bool kit_world_destroy(kit_world* world);

// ---- membership (refused during a step) ----
// A body added without activation rests until something wakes it.
bool kit_world_add_body(kit_world* world, kit_object_id body, bool activate);
// Adds each body in turn; the number added.
int kit_world_add_bodies(kit_world* world, const kit_object_id* bodies, int count, bool activate);
bool kit_world_remove_body(kit_world* world, kit_object_id body);
int kit_world_remove_bodies(kit_world* world, const kit_object_id* bodies, int count);
int kit_world_body_count(const kit_world* world);
// The phantoms and actions the world holds now.
int kit_world_phantom_count(const kit_world* world);
int kit_world_action_count(const kit_world* world);
bool kit_world_is_stepping(const kit_world* world);

// ---- stepping ----
// One kit step of `step_length` seconds (finite, above 0). Refused inside a step.
bool kit_world_step(kit_world* world, float step_length);
kit_vec3 kit_world_gravity(const kit_world* world);
void kit_world_get_broad_phase_box(const kit_world* world, kit_vec3* min, kit_vec3* max);

// ---- the collision filter ----
// Both sides of a test as the filter sees them.
struct kit_object;
struct kit_collidable {
  kit_object_id object = KIT_NO_OBJECT;
  uint32_t filter_info = 0;
  const kit_shape* shape = nullptr;
  int broad_phase_type = 0;
  const kit_object* record = nullptr;  // the object itself, for kit_collidable_find_property
};
// kit_object_find_property on the collidable's object, read from its record without the id's
// lookup (filters run for every pair and every new contact point).
bool kit_collidable_find_property(const kit_collidable& collidable, uint32_t key, uint64_t* value);

// The game's decision whether two things may collide. The kit asks it for every pair of world
// objects whose boxes start to overlap, for every new contact point on a list or collection child,
// and (through the casts) for rays. It runs inside the step and must not change the world.
class kit_filter {
 public:
  virtual ~kit_filter() = default;
  virtual bool collidable_pair(const kit_collidable& a, const kit_collidable& b) = 0;
  // Child `key` of b's list or collection, with its own info (0 when it has none), against a.
  virtual bool child_against_collidable(const kit_collidable& a, const kit_collidable& b, uint32_t key,
                                        uint32_t child_info) = 0;
  virtual bool child_pair(const kit_collidable& a, uint32_t key_a, uint32_t info_a, const kit_collidable& b,
                          uint32_t key_b, uint32_t info_b) = 0;
  virtual bool ray_against_collidable(uint32_t ray_info, const kit_collidable& c) = 0;
  virtual bool ray_against_child(uint32_t ray_info, const kit_collidable& c, uint32_t key, uint32_t child_info) = 0;
};

void kit_world_set_filter(kit_world* world, kit_filter* filter);
kit_filter* kit_world_filter(const kit_world* world);
// The object as the filter sees it (for casts and queries that run the filter themselves).
kit_collidable kit_object_collidable(kit_object_id object);

// Filter refresh after an object's filter info, a property the filter reads, or a list child's
// enabled bit or info changed. Both modes re-check every pair of the object: pairs now refused are
// dropped with their contacts, pairs now allowed are made. (Over Bullet a pair left out is not
// found again until the boxes part and meet again, so a refresh that only drops would lose pairs.)
constexpr int KIT_FILTER_UPDATE_FULL_CHECK = 0;
constexpr int KIT_FILTER_UPDATE_DISABLE_ONLY = 1;
// Collections: leave contacts already made on list children as they are (new contact points are
// filtered in any case), or drop those of disabled or refused children now.
constexpr int KIT_FILTER_COLLECTIONS_IGNORE = 0;
constexpr int KIT_FILTER_COLLECTIONS_CHECK = 1;
// Outside the collision pass of a step this takes effect at once; inside it (from a contact hook)
// it runs when the pass ends.
bool kit_world_update_filter(kit_world* world, kit_object_id object, int mode, int collection_mode);

// ---- hooks ----
constexpr int KIT_CONTACT_TYPE_TOI = 0;  // never produced: Bullet has no time-of-impact events
constexpr int KIT_CONTACT_TYPE_MANIFOLD = 1;

constexpr int KIT_CONTACT_ACCEPT = 0;
// The point is dropped before the solver sees it; Bullet may find it again in a later step, and it
// is then reported again.
constexpr int KIT_CONTACT_REJECT = 1;
// The point is kept but never solved: no further added event while it lasts, a removed event when
// it goes, and it does not count as touching for the pair events.
constexpr int KIT_CONTACT_REJECT_KEEP = 2;

struct kit_contact_point_added_event {
  kit_world* world = nullptr;
  int type = KIT_CONTACT_TYPE_MANIFOLD;
  kit_object_id body[2] = {KIT_NO_OBJECT, KIT_NO_OBJECT};
  uint32_t key[2] = {KIT_KEY_NONE, KIT_KEY_NONE};  // the child touched on each side
  const kit_shape* shape[2] = {nullptr, nullptr};  // the shape touched on each side
  kit_vec3 position;                               // on body[1]'s surface
  kit_vec3 normal;                                 // from body[1] towards body[0]
  float distance = 0.0f;                           // below 0 when the bodies overlap
  // Normal speed of body[0]'s point relative to body[1]'s; below 0 while they close.
  float separating_velocity = 0.0f;
  // Written by the hooks.
  int decision = KIT_CONTACT_ACCEPT;
  // The mass changer: scales the inverse mass and inertia of each body for the whole contact of
  // the pair, from this point until the pair stops touching. (0, 1) makes body[0] immovable by
  // body[1].
  bool change_mass = false;
  float inverse_mass_factor[2] = {1.0f, 1.0f};
};

struct kit_contact_point_removed_event {
  kit_world* world = nullptr;
  kit_object_id body[2] = {KIT_NO_OBJECT, KIT_NO_OBJECT};
  uint32_t key[2] = {KIT_KEY_NONE, KIT_KEY_NONE};
};

// Hooks of a world. Every operation has an empty default. Removed events and pair endings also
// come outside the step when a body leaves the world or its pairs are re-filtered.
class kit_world_listener {
 public:
  virtual ~kit_world_listener() = default;
  virtual void contact_point_added(kit_contact_point_added_event& event) {}
  virtual void contact_point_removed(const kit_contact_point_removed_event& event) {}
  // Two bodies start (end) touching: their first accepted point appears (their last one goes).
  // The lower id comes first.
  virtual void contact_pair_started(kit_world* world, kit_object_id a, kit_object_id b) {}
  virtual void contact_pair_ended(kit_world* world, kit_object_id a, kit_object_id b) {}
  // After collision detection, before the solver: bodies may change motion type, shapes their
  // children, and the filter may be refreshed.
  virtual void post_collide(kit_world* world, float step_length) {}
  virtual void post_simulation(kit_world* world) {}
  // A body's box no longer lies wholly inside the broad-phase box (once per crossing).
  virtual void entity_left_broad_phase(kit_world* world, kit_object_id body) {}
  // Raised by the constraint operations.
  virtual void constraint_added(kit_world* world, uint32_t constraint) {}
  virtual void constraint_removed(kit_world* world, uint32_t constraint) {}
};

constexpr int KIT_LISTENER_CAPACITY = 8;
// The world borrows the listener; it is called in the order of adding. Listeners are added and
// removed outside the hooks.
bool kit_world_add_listener(kit_world* world, kit_world_listener* listener);
bool kit_world_remove_listener(kit_world* world, kit_world_listener* listener);

// ---- body listeners ----
// Hear one body leave its world (outside the step, as kit_world_remove_body runs or the world is
// destroyed) or be deleted (its id goes stale right after the call). A listener stays on the body
// until it removes itself or the body is deleted; it may remove itself from inside its own call.
class kit_body_listener {
 public:
  virtual ~kit_body_listener() = default;
  virtual void body_removed(kit_world* world, kit_object_id body) {}
  virtual void body_deleted(kit_object_id body) {}
};

constexpr int KIT_BODY_LISTENER_CAPACITY = 1024;  // per body (a floor under many cars); a full list refuses
// Refused for a stale id, a phantom, a null listener or one already on the body.
bool kit_body_add_listener(kit_object_id body, kit_body_listener* listener);
bool kit_body_remove_listener(kit_object_id body, kit_body_listener* listener);
int kit_body_listener_count(kit_object_id body);

// ---- islands after a step ----
// Bullet builds its islands afresh every step from the overlapping pairs, so the view is that of
// the last step: bodies joined by pairs or constraints share an island, and an island is active
// when one of its bodies is.
struct kit_island_info {
  bool active = false;
  int entity_count = 0;
  int constraint_count = 0;    // touching pairs and constraints inside the island
  uint64_t solver_memory = 0;  // bytes the solver's rows and bodies for the island take
};
int kit_world_island_count(kit_world* world, bool active);
bool kit_world_get_island(kit_world* world, bool active, int index, kit_island_info* out);
// Up to `capacity` bodies of the island; returns how many it has.
int kit_world_island_bodies(kit_world* world, bool active, int index, kit_object_id* out, int capacity);
// Islands are rebuilt every step over Bullet, so splitting and merging have nothing to do; both
// return false.
bool kit_world_split_island(kit_world* world, bool active, int index);
bool kit_world_merge_islands(kit_world* world, bool active, int first, int second);
