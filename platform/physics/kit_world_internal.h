#pragma once
// Inside the physics kit: what the kit's sources call of one another around a world and its step:
// the contact pass, the pair refresh, the step's Bullet world and solver, the island view, and what
// phantoms, regions, actions and constraints do inside the step and as bodies leave. Only the kit's
// own sources include this header; the records are kit_world_state.h's.

#include <btBulletDynamicsCommon.h>

#include "platform/physics/kit_types.h"

struct kit_world;
struct kit_object;
struct kit_body;
struct kit_pair_state;
class kit_dynamics_world;
class kit_contact_solver;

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
