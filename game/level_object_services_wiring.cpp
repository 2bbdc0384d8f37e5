/*
 * Connects the service tables of destruction, debris, effects, weapons and characters to the
 * physics, constraint, node and camera functions that answer them. Functions whose signatures
 * already fit go into the tables directly; the small ones here resolve objects to their types,
 * drop unused arguments or add a condition. The longest path is debris creation, where a debris
 * record is translated into a physics body description and passed to the physics layer.
 * Installation only writes pointers, so repeating it leaves the same tables.
 */
#include "game/level_object_services_wiring.h"

#include "base/timestamp.h"
#include "camera/camera_controller.h"
#include "characters/level_object_services.h"
#include "characters/player.h"
#include "destruction/level_object_services.h"
#include "destruction/zvk_mover.h"
#include "effects/level_object_services.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_shape.h"
#include "weapons/item.h"
#include "weapons/level_object_services.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/bomb_tag_node.h"
#include "world/level_objects/constraint.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/debris.h"

namespace {

// The local player's aim lock-on once it has been held longer than `held_ms`.
object_handle held_lock_on_target(int32_t held_ms) {
  // The timer's validity is tested before any time is measured from it, so a lock without a
  // running timer counts as no lock.
  const player* p = local_player_get();
  if (!p || p->lock_target == OBJECT_HANDLE_NONE || !timestamp_valid(p->lock_timer)) return OBJECT_HANDLE_NONE;
  // The comparison is strict: with held_ms at 500, a lock held for 500 ms still gives no target
  // and one held for 501 ms gives it.
  return timestamp_time_since(p->lock_timer) > held_ms ? p->lock_target : OBJECT_HANDLE_NONE;
}

void attachments_follow(zvk_mover* building, object* to, const uint16_t* pieces, int count) {
  constraint_attachments_follow(building, to, pieces, count);
}

// Debris bodies through the physics layer's body record.
body_handle debris_body(const debris_body_record& r) {
  // Defaults come first because the record covers only part of the description; a zero filter_info
  // likewise keeps the default filter instead of overwriting it.
  physkit_body_create_info info;
  physkit_body_init_defaults(&info);
  if (r.filter_info) info.filter_info = r.filter_info;
  info.position = r.position;
  info.orientation = r.orientation;
  // A ready shape takes precedence: shape_index is read only when the record carries no shape.
  if (r.shape) {
    info.shape_kind = PHYSKIT_SHAPE_KIND_GIVEN;
    info.shape = r.shape;
  } else {
    info.shape_kind = PHYSKIT_SHAPE_KIND_REGISTRY;
    info.shape_index = r.shape_index;
  }
  info.mass = r.mass;
  info.friction = r.friction;
  info.restitution = r.restitution;
  info.linear_damping = r.linear_damping;
  info.angular_damping = r.angular_damping;
  info.material_a = r.material_id;
  info.material_b = r.effect_material_id;
  info.quality_type = r.quality;
  info.solver_deactivation = r.solver_deactivation;
  info.auto_remove_level = r.removal_level;
  info.owner = r.owner;
  // The mass is passed on in either case, but the record's inertia and centre of mass are used
  // only with this flag.
  if (r.explicit_mass) {
    info.flags |= PHYSKIT_BODY_EXPLICIT_MASS;
    info.inertia = r.inertia;
    info.center_of_mass = r.center_of_mass;
  }
  return physkit_rigid_body_create(info);
}

bool debris_body_moves(body_handle body) {
  // This asks for the kind of motion, not the speed: a dynamic body lying still counts as one that
  // moves, while a keyframed one does not, even when it is being animated.
  const uint8_t motion = physkit_body_get_motion_type(body);
  return motion != KIT_MOTION_FIXED && motion != KIT_MOTION_KEYFRAMED;
}

// One hook serves both directions of the shape's reference count, so each add must be matched by
// one remove.
void debris_shape_reference(kit_shape* shape, bool add) {
  if (add)
    kit_shape_add_reference(shape);
  else
    kit_shape_remove_reference(shape);
}

// Writes through the pointer without a test, so the caller must pass a valid one; the answer is
// always available.
bool camera_forward(vector3* out) {
  *out = camera_flat_forward();
  return true;
}

// An explosion's push; a push from another object than the one the piece hangs from is strong.
void debris_hit(object* o, const vector3& push, const vector3& turn, bool from_elsewhere) {
  // Objects that are not debris are ignored. The hook brings no contact point, so the piece's own
  // position is given as the point of the push.
  if (object_debris* d = debris_from_object(o)) debris_push(d, push, d->position, turn, from_elsewhere);
}

// The bomb's touch script: the character's car takes the bomb.
bool vehicle_bomb(object* character, item* it) {
  // Both pointers are tested before their handles are read; if either is null, the bomb is
  // reported as not taken.
  return character && it && bftp_node_on_bomb_picked_up(character->handle, it->handle);
}

// The characters' questions.
void cover_note_death(object* node, human*) { cover_node_on_hit(cover_node_from_object(node)); }

// The player is ignored: whether use can start depends on the node alone.
bool node_use_can_start(player*, object* node) { return action_node_usable(action_node_from_object(node)); }

}  // namespace

bool level_object_services_wiring_install() {
  // The constraints tied to buildings and machine movers.
  destruction_level_object_services& d = destruction_level_object_services_get();
  d.attachments_follow = attachments_follow;
  d.linked_object = constraint_linked_object;
  d.constraint_pivot = constraint_first_pivot;
  d.motor_running = constraint_motor_running;
  d.motor_off = constraint_motor_off;
  // Debris: bodies, pushes and its fade-out over the destruction budget.
  debris_hooks& debris = debris_hooks_get();
  debris.create_body = debris_body;
  // Bodies created by debris_body are given back to the same physics layer.
  debris.remove_body = physkit_rigid_body_release;
  debris.point_impulse = physkit_body_apply_point_impulse;
  debris.angular_impulse = physkit_body_apply_angular_impulse;
  debris.body_moves = debris_body_moves;
  debris.shape_reference = debris_shape_reference;
  debris.camera_forward = camera_forward;
  effects_level_object_services_get().debris_hit = debris_hit;
  weapons_level_object_services_get().lock_on_target = held_lock_on_target;
  weapons_level_object_services_get().vehicle_bomb = vehicle_bomb;
  // A death is passed to the cover node as a hit; which human died is not handed on.
  character_level_object_services_get().cover_node_note_death = cover_note_death;
  character_level_object_services_get().node_use_can_start = node_use_can_start;
  return true;
}
