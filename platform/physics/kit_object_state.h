#pragma once
// Inside the physics kit: the records behind the kit's object ids (kit_system.h), bodies
// (kit_body.h) among them, with their Bullet bodies; the object table that hands them out and the
// body internals the body and world sources share. Only the kit's own sources include this header.

#include <btBulletDynamicsCommon.h>

#include <cstdint>

#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world_types.h"

struct kit_shape;
struct kit_world;
class kit_body_listener;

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
