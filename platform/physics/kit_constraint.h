#pragma once
// Constraints of the physics kit, set up in world space from the two bodies' transforms at
// creation and kept in each body's own frame, so the same data can be bound again to other bodies.
// A constraint lives in one world: creating it adds it (the world's listeners hear
// constraint_added), removing it frees it (constraint_removed). Removing a body from the world
// removes each of its constraints with one event, and a breakable constraint that breaks is
// removed the same way after the step. Ids carry generations like object ids; stale ones are
// refused. Nothing is created or removed inside the step.
//
// Forces are the kit's: motor and friction limits in newtons (newton metres for angular ones),
// turned into Bullet's impulses per step with the step's length.

#include <cstdint>

#include "platform/physics/kit_types.h"

struct kit_world;

using kit_constraint_id = uint32_t;
constexpr kit_constraint_id KIT_NO_CONSTRAINT = 0xffffffffu;
constexpr int KIT_CONSTRAINT_HINGE = 1;
constexpr int KIT_CONSTRAINT_CAPACITY = 4096;

struct kit_motor {
  bool on = false;
  float target_velocity = 0.0f;  // rad/s or m/s
  float max_force = 0.0f;        // the limit in both directions
};

struct kit_constraint_info {
  int kind = KIT_CONSTRAINT_BALL_AND_SOCKET;  // ball and socket, hinge, limited hinge, prismatic, ragdoll
  kit_vec3 pivot;                             // world space
  kit_vec3 axis{1.0f, 0.0f, 0.0f};            // hinge and slide axis, ragdoll twist axis (world space)
  kit_vec3 plane_axis{0.0f, 0.0f, 1.0f};      // ragdoll plane axis (world space, across the twist axis)
  // Hinge (when `limited`), limited hinge: angles in radians; prismatic: distances along the axis.
  bool limited = false;
  float min_limit = 0.0f;
  float max_limit = 0.0f;
  float max_friction = 0.0f;     // limited hinge and prismatic; ragdoll
  float limit_stiffness = 1.0f;  // 0..1: how hard the limits push back
  // Ragdoll: the cone about the twist axis, the plane limits (how far the twist axis may tip
  // towards and away from the plane axis) and the twist limits, radians.
  float cone_angle = 0.0f;
  float plane_min = 0.0f;
  float plane_max = 0.0f;
  float twist_min = 0.0f;
  float twist_max = 0.0f;
  kit_motor motor;  // hinge and prismatic
  // Above 0 wraps the constraint as breakable: it breaks when the force it needs passes this.
  float breaking_threshold = 0.0f;
  int priority = 1;
};

// `b` may be KIT_NO_OBJECT for a constraint to the world's fixed frame.
kit_constraint_id kit_constraint_create(kit_world* world, kit_object_id a, kit_object_id b,
                                        const kit_constraint_info& info);
bool kit_constraint_remove(kit_world* world, kit_constraint_id constraint);
bool kit_constraint_is_valid(kit_constraint_id constraint);
// KIT_CONSTRAINT_BREAKABLE for a breakable one (its inner kind from kit_constraint_data_kind).
int kit_constraint_kind(kit_constraint_id constraint);
int kit_constraint_data_kind(kit_constraint_id constraint);
bool kit_constraint_bodies(kit_constraint_id constraint, kit_object_id* a, kit_object_id* b);
int kit_world_constraint_count(const kit_world* world);

// The pivot in body A's frame; setting it moves the joint on A's side.
bool kit_constraint_get_pivot_a(kit_constraint_id constraint, kit_vec3* pivot);
bool kit_constraint_set_pivot_a(kit_constraint_id constraint, const kit_vec3& pivot);
// The same data (pivots and axes in the bodies' frames) on other bodies of the same world.
bool kit_constraint_rebind(kit_constraint_id constraint, kit_object_id a, kit_object_id b);
bool kit_constraint_set_motor(kit_constraint_id constraint, const kit_motor& motor);
// The info the constraint was made from, with its current motor, friction and limits (the pivot and
// axes as they were given, in world space at creation).
bool kit_constraint_get_info(kit_constraint_id constraint, kit_constraint_info* out);
bool kit_constraint_set_friction(kit_constraint_id constraint, float max_friction);
// 0..1 (clamped): how hard the limits of a hinge or ragdoll constraint push back from now on.
bool kit_constraint_set_limit_stiffness(kit_constraint_id constraint, float stiffness);
// New angle limits (radians, min <= max) of a limited hinge, from now on; false for other kinds.
bool kit_constraint_set_hinge_limits(kit_constraint_id constraint, float min_limit, float max_limit);
// Hinge angle (B against A about the axis, radians) or slide distance; 0 for other kinds.
float kit_constraint_position(kit_constraint_id constraint);

// The constraint-tree inertia optimiser for ragdolls: raises inertias so that no body's largest
// moment is less than its neighbour's over `factor` (1.5 in the game) and no body's smallest moment
// is less than its largest over `factor`. Bodies keep their mass.
bool kit_constraint_tree_optimize_inertia(const kit_constraint_id* constraints, int count, float factor);
