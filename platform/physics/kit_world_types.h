#pragma once
// The records of a physics world (kit_world.h) that the kit's own records hold and the game's
// filter and listeners derive from: the construction values, both sides of a filter test and the
// filter, the contact events and the world's listener. Records only: the operations are
// kit_world.h's.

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

// Listeners a world holds at most (kit_world_add_listener).
constexpr int KIT_LISTENER_CAPACITY = 8;
