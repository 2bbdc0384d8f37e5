#pragma once
// The records of the kit's character proxy (kit_character.h) that the proxy's own record holds and
// the game's collectors and listeners derive from: the contact points and their collector, the
// surface constraints, the manifold's contacts, the interaction events, the listener and the
// proxy's construction values. Records only: the proxy's operations are kit_character.h's.

#include <cstdint>

#include "platform/physics/kit_array.h"
#include "platform/physics/kit_query_types.h"
#include "platform/physics/kit_types.h"

struct kit_character_proxy;

// ---- contact points ----
// One point between the proxy's shape and another collidable: a body or another proxy's phantom.
// Start-point queries give the separation in `distance` (below 0 inside); casts the path fraction.
struct kit_character_point {
  kit_vec3 position;  // on the other collidable's surface
  kit_vec3 normal;    // from the other collidable towards the proxy
  float distance = 0.0f;
  kit_object_id root[2] = {KIT_NO_OBJECT, KIT_NO_OBJECT};  // the proxy's phantom, the other
  kit_key_path path[2];
};

// The collectors the casts fill. The game derives from it to drop points or keep them apart;
// what reaches add_point's base version blocks the proxy.
class kit_character_collector {
 public:
  virtual ~kit_character_collector() = default;
  virtual void add_point(const kit_character_point& point) {
    points.push(point);
    if (point.distance < early_out_distance) early_out_distance = point.distance;
  }
  virtual void reset() {
    points.clear();
    early_out_distance = 3.40282e38f;
  }
  kit_array<kit_character_point> points;
  float early_out_distance = 3.40282e38f;  // the smallest distance collected
};

// ---- surface constraints (kit_solver_solve) ----
struct kit_surface_constraint {
  kit_vec3 normal;        // unit, from the surface towards the proxy
  float distance = 0.0f;  // gap to the plane, the keep distance taken off; below 0 inside
  kit_vec3 velocity;      // the surface's velocity
  int priority = 0;       // where planes cannot all hold, lower priorities give way first
  float static_friction = 0.0f;
  float dynamic_friction = 1.0f;  // share of the sliding velocity kept along the plane
  float extra_up_static_friction = 0.0f;
  float extra_down_static_friction = 0.0f;
};

// A fixed list of constraints: the manifold's and room for the planes listeners add.
struct kit_constraint_list {
  kit_surface_constraint* items = nullptr;
  int count = 0;
  int capacity = 0;
  bool add(const kit_surface_constraint& c) {
    if (count >= capacity) return false;
    items[count++] = c;
    return true;
  }
};

// ---- listeners ----
struct kit_character_contact {
  kit_vec3 position;
  kit_vec3 normal;  // towards the proxy
  float distance = 0.0f;
  kit_object_id object = KIT_NO_OBJECT;  // a body or another proxy's phantom
  kit_key_path path;
};

struct kit_object_interaction_event {
  kit_character_contact contact;
  kit_object_id body = KIT_NO_OBJECT;
  float time_step = 0.0f;
  kit_vec3 object_impulse;          // what the kit would apply
  float projected_velocity = 0.0f;  // the proxy's approach into the body; above 0 pushing
  float object_inverse_mass = 0.0f;
};

struct kit_object_interaction_result {
  kit_vec3 impulse;   // starts as the kit's own
  kit_vec3 position;  // where it is applied; starts at the contact
};

// Called in this order within one integrate: process_constraints before every solve, contact
// added and removed as the manifold changes, then once per integrate for each manifold contact
// character_interaction (another proxy) or object_interaction (a body that is not fixed; only
// dynamic bodies receive the impulse).
class kit_character_listener {
 public:
  virtual ~kit_character_listener() = default;
  // One constraint per manifold contact, in the same order; planes may be changed and appended.
  virtual void process_constraints(kit_character_proxy* proxy, const kit_character_contact* manifold, int count,
                                   kit_constraint_list* constraints) {}
  virtual void contact_added(kit_character_proxy* proxy, const kit_character_contact& contact) {}
  virtual void contact_removed(kit_character_proxy* proxy, const kit_character_contact& contact) {}
  virtual void character_interaction(kit_character_proxy* proxy, kit_character_proxy* other,
                                     const kit_character_contact& contact) {}
  virtual void object_interaction(kit_character_proxy* proxy, const kit_object_interaction_event& event,
                                  kit_object_interaction_result* result) {}
};

// ---- the proxy's construction values ----
struct kit_character_info {
  kit_vec3 position;
  kit_vec3 velocity;
  kit_object_id shape_phantom = KIT_NO_OBJECT;  // a caching shape phantom; the proxy takes a reference
  float dynamic_friction = 1.0f;
  float static_friction = 0.0f;
  float keep_contact_tolerance = 0.1f;  // contacts within this separation stay in the manifold
  kit_vec3 up{0.0f, 1.0f, 0.0f};
  float extra_up_static_friction = 0.0f;
  float extra_down_static_friction = 0.0f;
  float keep_distance = 0.05f;              // the gap the proxy keeps to surfaces
  float contact_angle_sensitivity = 10.0f;  // points of one collidable closer in angle are one contact
  int user_planes = 4;                      // room for planes the listeners add
  float max_character_speed = 10.0f;        // surface velocities the solver follows at most
  float character_strength = 3.40282e38f;   // the largest force the proxy pushes bodies with
  float character_mass = 0.0f;              // weight on bodies below it (0: none)
  float max_slope = 1.5707964f;             // surfaces steeper than this get a vertical plane
  float penetration_recovery_speed = 1.0f;
  int max_cast_iterations = 10;
  bool refresh_manifold_in_check_support = false;
};

constexpr int KIT_CHARACTER_MANIFOLD_CAPACITY = 32;
constexpr int KIT_CHARACTER_LISTENER_CAPACITY = 4;
