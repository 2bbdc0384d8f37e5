#pragma once
// The kit's character proxy: a caching shape phantom that slides along surfaces instead of being
// simulated. Each integrate gathers the contact points around the phantom into a manifold, turns
// them into surface constraints (planes with a velocity), lets the listeners change them, solves
// for the largest displacement the planes allow within the step and casts the shape along it; the
// result is the proxy's new position and velocity. Bodies it walks into receive impulses that the
// listeners may change. The proxy also answers whether it stands on something (check_support), and
// the movement utility turns a desired velocity into a new one at a given gain.
//
// Integrate runs in three stages that the caller may split: begin (the first solve and the target
// position), the casts (one work unit per proxy or per range of its collidables, writing only the
// given collectors) and finish (manifold update, listeners, further iterations, the move). The
// kit is single-threaded: the casts run inline on the thread that owns the world, never during a
// step (the start-point queries take collision algorithms and manifolds from Bullet's dispatcher
// pools, which are not safe to share between threads).
//
// The records (contact points and their collector, surface constraints, the manifold's contacts,
// the interaction events, the listener and the proxy's construction values) are
// kit_character_types.h's.

#include <cstdint>

#include "platform/physics/kit_character_types.h"
#include "platform/physics/kit_types.h"

struct kit_world;
struct kit_character_proxy;

// ---- the surface-constraint solver (the constraints are kit_character_types.h's) ----
struct kit_solver_input {
  const kit_surface_constraint* constraints = nullptr;
  int count = 0;
  kit_vec3 velocity;  // wanted
  float delta_time = 0.0f;
  kit_vec3 up{0.0f, 1.0f, 0.0f};
  float max_surface_velocity = 10.0f;  // plane velocities are limited to this length
  float recovery_speed = 1.0f;         // planes the proxy is inside push it out at this speed
};

struct kit_solver_output {
  kit_vec3 displacement;
  kit_vec3 velocity;        // at the end of the time solved
  float delta_time = 0.0f;  // the time solved: delta_time unless the iterations ran out
  // Per constraint (up to KIT_SOLVER_CAPACITY): the plane held the proxy at some time.
  uint8_t touched[64] = {};
};
constexpr int KIT_SOLVER_CAPACITY = 64;  // planes beyond it are ignored

// Moves a point through the planes for delta_time: planes at a gap are reached at their time of
// impact, planes the proxy is inside push it out, static friction holds the proxy where its
// tangential push is small against its push into the plane.
void kit_solver_solve(const kit_solver_input& in, kit_solver_output* out);

// ---- the proxy ----
// Null with a reason when the phantom is not a caching shape phantom with a convex shape (wrappers
// that place one are looked through), or a value is out of range.
kit_character_proxy* kit_character_proxy_create(const kit_character_info& info);
void kit_character_proxy_destroy(kit_character_proxy* proxy);
const kit_character_info& kit_character_proxy_info(const kit_character_proxy* proxy);
// The proxy whose phantom this is (another proxy's contact names the phantom), or null.
kit_character_proxy* kit_character_proxy_of_phantom(kit_object_id phantom);

kit_vec3 kit_character_proxy_position(const kit_character_proxy* proxy);
// Moves the proxy and its phantom (refused during the world's step).
bool kit_character_proxy_set_position(kit_character_proxy* proxy, const kit_vec3& position);
kit_vec3 kit_character_proxy_velocity(const kit_character_proxy* proxy);
void kit_character_proxy_set_velocity(kit_character_proxy* proxy, const kit_vec3& velocity);
// The shape phantom may change shape between integrates (kit_phantom_set_shape); the proxy follows.
// A shape that is not convex (after wrappers) refuses the integrate and the support check.
kit_object_id kit_character_proxy_phantom(const kit_character_proxy* proxy);

// The listener is borrowed; called in the order of adding.
bool kit_character_proxy_add_listener(kit_character_proxy* proxy, kit_character_listener* listener);
bool kit_character_proxy_remove_listener(kit_character_proxy* proxy, kit_character_listener* listener);

int kit_character_proxy_manifold_count(const kit_character_proxy* proxy);
// Forgets the contacts whose surface moves (faster than 0.01 m/s at the contact; every contact
// with `moving_only` false), reported to the listeners as removed: a proxy put somewhere else is
// neither held up by nor carried along with the car or platform it stood on until its next
// integrate finds the new place's contacts. The number dropped; -1, refused, between an
// integrate's begin and finish.
int kit_character_proxy_drop_contacts(kit_character_proxy* proxy, bool moving_only);
const kit_character_contact* kit_character_proxy_manifold(const kit_character_proxy* proxy);

// ---- integrate ----
// One step of `time_step` seconds with the proxy's own collectors.
bool kit_character_proxy_integrate(kit_character_proxy* proxy, float time_step);
// The same in stages. Begin solves the first iteration and gathers the collidables in reach;
// cast fills the two collectors for the current iteration (the collidables first..first+count of
// the gathered list, -1 for all); finish consumes them, runs the remaining iterations inline with
// the same collectors, moves the proxy and raises the interactions.
bool kit_character_proxy_integrate_begin(kit_character_proxy* proxy, float time_step);
int kit_character_proxy_cast_count(const kit_character_proxy* proxy);
bool kit_character_proxy_cast(kit_character_proxy* proxy, int first, int count, kit_character_collector* start,
                              kit_character_collector* cast);
bool kit_character_proxy_integrate_finish(kit_character_proxy* proxy, kit_character_collector* start,
                                          kit_character_collector* cast);

// ---- support ----
constexpr int KIT_SUPPORT_UNSUPPORTED = 0;
constexpr int KIT_SUPPORT_SLIDING = 1;
constexpr int KIT_SUPPORT_SUPPORTED = 2;

struct kit_support_info {
  int state = KIT_SUPPORT_UNSUPPORTED;
  kit_vec3 surface_normal;    // the average of the supporting planes' normals
  kit_vec3 surface_velocity;  // and of their velocities
};
// Whether the manifold's planes hold the proxy up against `direction` (unit, usually down).
bool kit_character_proxy_check_support(kit_character_proxy* proxy, const kit_vec3& direction, kit_support_info* out);

// ---- the movement utility ----
struct kit_movement_input {
  kit_vec3 forward{0.0f, 0.0f, 1.0f};
  kit_vec3 up{0.0f, 1.0f, 0.0f};
  kit_vec3 surface_normal{0.0f, 1.0f, 0.0f};
  kit_vec3 current_velocity;
  // In the surface's frame: x along the surface in the forward direction, y along the surface to
  // the side, z along the normal.
  kit_vec3 desired_velocity;
  kit_vec3 surface_velocity;
  float gain = 1.0f;
  float max_velocity_delta = 100.0f;
};
// The current velocity (relative to the surface) moved towards the desired one by `gain` of the
// difference, the change never longer than max_velocity_delta.
kit_vec3 kit_movement_calculate(const kit_movement_input& in);
