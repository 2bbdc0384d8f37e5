/*
 * Converts between the rig's scaled model transforms and the world transforms of a ragdoll's
 * bodies. Pose to bodies runs through to_world and the inverse of bone_rotation; bodies to pose
 * runs through body_world and then to_model. Bones without a body are placed from a cached
 * transform relative to their parent, so ragdoll_fill_pose_cache must run before
 * ragdoll_write_pose or ragdoll_blend_pose, and parents must precede children in the bone order.
 * ragdoll_store_pose and ragdoll_restore_pose use the same cache for a plain copy of the pose, so
 * the two uses must not overlap.
 */
#include "physics/ragdoll_pose.h"

#include "base/frame_timer.h"
#include "base/quaternion.h"
#include "physics/character_hooks.h"
#include "physics/ragdoll_build.h"
#include "physics/ragdoll_slot_state.h"
#include "physics/rigid_body.h"

namespace {

// A quaternion's w is the cosine of half its angle, so 0.98 means about 23 degrees away from no
// rotation.
constexpr float RELAXED_W = 0.98f;
// Body 1 leads because ragdoll_match_pose, when it keeps the root, shifts the frame there, and the
// bodies after it have to see that shift.
constexpr int BODY_ORDER[RAGDOLL_BODY_COUNT] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0};

// The object's placement with the scale held apart: frame_of orthonormalises the axes, so their
// transpose is their inverse.
struct object_frame {
  vector3 position;
  matrix33 orientation;
  float scale = 1.0f;
};

matrix33 scaled(const matrix33& m, float s) { return {m.right * s, m.up * s, m.forward * s}; }

// The bone's model transform freed of the scale.
matrix43 unscaled_bone(const matrix43& bone, float scale) {
  // Only the axes carry the scale: at scale 2 they shrink from length 2 to 1, while the position
  // stays in rig units. A scale of 0 skips the division.
  matrix43 out = bone;
  if (scale != 1.0f && scale != 0.0f) out.orientation = scaled(bone.orientation, 1.0f / scale);
  matrix33_orthonormalize_safe(out.orientation);
  return out;
}

// A model transform of the rig into the world: rotation turned by the object, position scaled,
// turned and moved.
matrix43 to_world(const matrix43& model, const object_frame& f) {
  // A bone at (0, 1, 0) with scale 2, on an unturned object at (10, 0, 0), lands at (10, 2, 0);
  // to_model takes it back to (0, 1, 0).
  matrix43 m = unscaled_bone(model, f.scale);
  matrix43 out;
  matrix33_multiply(out.orientation, m.orientation, f.orientation);
  out.position = vector3_to_world(m.position * f.scale, f.position, f.orientation);
  return out;
}

// The inverse: a world transform as the rig keeps it.
matrix43 to_model(const matrix43& world, const object_frame& f) {
  matrix43 out;
  matrix33 inverse;
  matrix33_transpose_to(inverse, f.orientation);
  matrix33_multiply(out.orientation, world.orientation, inverse);
  out.position = vector3_unrotated(world.position - f.position, f.orientation);
  if (f.scale != 1.0f && f.scale != 0.0f) {
    // Puts back into the axes the scale that unscaled_bone took out, so the rig gets its pose in
    // the form it was read.
    out.orientation = scaled(out.orientation, f.scale);
    out.position *= 1.0f / f.scale;
  }
  return out;
}

// local := child relative to parent (both unscaled).
matrix43 relative(const matrix43& child, const matrix43& parent) {
  // Concatenating the result with the parent gives the child again, which is how the cached locals
  // become world transforms later.
  matrix43 inverse, out;
  matrix43_invert_to(inverse, parent);
  transform_concat(out, child, inverse);
  return out;
}

object_frame frame_of(const ragdoll_slot* slot, const vector3& position, const matrix33& orientation) {
  object_frame f{position, orientation, slot->owner_rig ? character_hooks_get().scale(slot->owner_rig) : 1.0f};
  matrix33_orthonormalize_safe(f.orientation);
  return f;
}

bool body_world(const ragdoll_slot* slot, int body, matrix43* out) {
  matrix33 rotation;
  if (!physkit_body_get_transform(slot->bodies[body], &out->position, &rotation)) return false;
  // ragdoll_match_pose applies the transpose of bone_rotation to go the other way; the two must
  // stay inverse to each other.
  matrix33_multiply(out->orientation, slot->bone_rotation[body], rotation);
  return true;
}

// The bone's world transform from its body; a body with a parent body keeps the animated
// distance between the two bones along the direction from the parent body.
bool driven_bone_world(const ragdoll_slot* slot, int body, const matrix43* pose, float scale, matrix43* out) {
  if (!body_world(slot, body, out)) return false;
  int parent = RAGDOLL_PARENT_BODY[body];
  // A body without a parent body, or whose parent cannot be read, keeps its physical position.
  if (parent < 0 || slot->bodies[parent] == BODY_NONE) return true;
  matrix33 unused;
  vector3 parent_position;
  if (!physkit_body_get_transform(slot->bodies[parent], &parent_position, &unused)) return true;
  // Hides stretch in the joints: with bones 0.4 apart in the pose and scale 1.5, the bone is set
  // 0.6 from the parent body even if the bodies have drifted to 0.65. It is measured from the
  // parent's body, not from the corrected parent bone, so corrections do not add up along a limb.
  float length = vector3_distance(pose[slot->table[body].bone].position, pose[slot->table[parent].bone].position);
  out->position = parent_position + vector3_normalized_safe(out->position - parent_position) * (length * scale);
  return true;
}

// Halfway toward no rotation and the reference offset; the mark clears once close.
void relax(ragdoll_slot* slot, int bone, const anim_player* player) {
  if (!slot->filled[bone]) return;
  matrix43 reference;
  vector3 offset;
  if (character_hooks_get().reference_offset(player, bone, &offset)) reference.position = offset;
  // Halves the remaining turn per call, whatever the frame time: 90 degrees become 45, then 22.5,
  // where w is about 0.981 and the mark clears. The bone then keeps that small rest.
  matrix43_interpolate(slot->cache[bone], slot->cache[bone], reference, 0.5f);
  quaternion q;
  quaternion_from_matrix33(q, slot->cache[bone].orientation);
  if (q.w > RELAXED_W) slot->filled[bone] = 0;
}

// A bone without a body: its parent's world transform (the object's for a root) with the cache.
matrix43 cached_bone_world(const ragdoll_slot* slot, int bone, int parent, const matrix43* world,
                           const object_frame& f) {
  matrix43 local = slot->cache[bone];
  // The cache is in rig units, the concatenation in world lengths. world[parent] must already be
  // filled for this bone.
  local.position *= f.scale;
  matrix43 base{f.orientation, f.position};
  matrix43 out;
  transform_concat(out, local, parent >= 0 ? world[parent] : base);
  return out;
}

bool body_ok(const ragdoll_slot* slot, int body) { return body >= 0 && slot->bodies[body] != BODY_NONE; }

}  // namespace

void ragdoll_store_pose(int index, anim_player* player) {
  ragdoll_slot* slot = ragdoll_slot_get(index);
  if (!slot) return;
  const character_hooks& anim = character_hooks_get();
  matrix43* pose = anim.pose(player);
  const int bone_count = anim.bone_count(player);
  for (int j = 0; j < ANIM_PLAYER_MAX_BONES; ++j) {
    // These are model transforms, unlike the parent-relative ones ragdoll_fill_pose_cache writes
    // to the same array. Entries past the rig's bones are reset.
    slot->cache[j] = pose && j < bone_count ? pose[j] : matrix43{};
    if (!pose) slot->cache[j].position = {};
  }
}

void ragdoll_restore_pose(int index, anim_player* player) {
  ragdoll_slot* slot = ragdoll_slot_get(index);
  const character_hooks& anim = character_hooks_get();
  matrix43* pose = anim.pose(player);
  if (!slot || !pose) return;
  for (int j = 0; j < anim.bone_count(player); ++j) pose[j] = slot->cache[j];
  anim.pose_changed(player);
}

void ragdoll_fill_pose_cache(int index, anim_player* player) {
  ragdoll_slot* slot = ragdoll_slot_get(index);
  if (!slot || !player) return;
  const character_hooks& anim = character_hooks_get();
  matrix43* pose = anim.pose(player);
  const float scale = anim.scale(player);
  for (int j = 0; j < anim.bone_count(player); ++j) {
    slot->bone_body[j] = -1;
    // Without a built body table the bones stay at -1 and are cached as undriven.
    for (int b = 0; b < RAGDOLL_BODY_COUNT && slot->body_count > 0; ++b) {
      if (slot->table[b].bone == j) slot->bone_body[j] = static_cast<int8_t>(b);
    }
    if (slot->bone_body[j] >= 0) continue;
    int parent = anim.bone_parent(player, j);
    vector3 offset;
    // A root bone has no parent to be relative to, so it takes the reference offset, as does a
    // bone of a rig without a pose.
    if (pose && parent >= 0) {
      slot->cache[j] = relative(unscaled_bone(pose[j], scale), unscaled_bone(pose[parent], scale));
    } else if (anim.reference_offset(player, j, &offset)) {
      // The bind pose: the reference offset without a turn.
      slot->cache[j] = matrix43{};
      slot->cache[j].position = offset;
    } else {
      return;
    }
    // Lets relax start again on this bone.
    slot->filled[j] = 1;
  }
}

void ragdoll_match_pose(int index, const vector3& position, const matrix33& orientation, const vector3& velocity,
                        float blend, bool keep_root, bool drive) {
  ragdoll_slot* slot = ragdoll_slot_in_use(index);
  if (!slot || slot->body_count <= 0) return;
  object_frame f = frame_of(slot, position, orientation);
  matrix43* pose = character_hooks_get().pose(slot->owner_rig);
  float dt = frame_time_step();
  for (int body : BODY_ORDER) {
    body_handle b = slot->bodies[body];
    if (b == BODY_NONE) continue;
    // Without a pose (a rig never posed, as a rider's or an unseen character's) the bodies gather at
    // the object's placement, never at the world's origin.
    matrix43 target = to_world(pose ? pose[slot->table[body].bone] : matrix43{}, f);
    matrix43 current;
    if (!physkit_body_get_transform(b, &current.position, &current.orientation)) continue;
    // Moves the whole frame so that body 1 stays where physics has it: with the body at x 5 and
    // its target at 3, the bodies after it shift by 2. This must come before the next line, which
    // makes the difference zero.
    if (keep_root && body == 1) f.position += current.position - target.position;
    if (keep_root && body == 1) target.position = current.position;
    // The body's own rotation for the bone's target.
    matrix33 inverse;
    matrix33_transpose_to(inverse, slot->bone_rotation[body]);
    matrix33_multiply(target.orientation, inverse, target.orientation);
    // Sets the velocities that reach the target in one frame instead of moving the body: 0.1 away
    // at a step of 0.02 s gives 5. With a zero step the body is placed directly.
    if (drive && dt > 0.0f) {
      physkit_body_set_linear_velocity(b, (target.position - current.position) * (1.0f / dt));
      matrix33 back, turn;
      matrix33_transpose_to(back, current.orientation);
      // The turn from the current to the target orientation; its angle over the step gives the
      // angular velocity.
      matrix33_multiply(turn, back, target.orientation);
      vector3 axis;
      float angle = 0.0f;
      matrix33_to_axis_angle(turn, axis, angle);
      physkit_body_set_angular_velocity(b, axis * (angle / dt));
      continue;
    }
    matrix43 placed;
    // Blend 0 puts the body at the target, 1 leaves it where it is. The velocities below follow
    // suit: at 0.25, a given 4 and an own 0 make 3.
    matrix43_interpolate(placed, target, current, blend);
    physkit_body_set_transform(b, placed.position, placed.orientation);
    // With the root kept, the bodies hold on to their own velocities.
    if (!keep_root) {
      physkit_body_set_linear_velocity(b, velocity * (1.0f - blend) + physkit_body_get_linear_velocity(b) * blend);
      physkit_body_set_angular_velocity(b, physkit_body_get_angular_velocity(b) * blend);
    }
  }
}

void ragdoll_finish_placement(int, const vector3&, const matrix33&, const vector3&, float, bool, bool) {}

void ragdoll_write_pose(int index, const vector3& position, const matrix33& orientation) {
  ragdoll_slot* slot = ragdoll_slot_in_use(index);
  if (!slot) return;
  anim_player* player = slot->owner_rig;
  const character_hooks& anim = character_hooks_get();
  anim.pose_reset(player);
  matrix43* pose = anim.pose(player);
  if (!pose) return;
  object_frame f = frame_of(slot, position, orientation);
  matrix43 world[ANIM_PLAYER_MAX_BONES];
  const int bone_count = anim.bone_count(player);
  for (int j = 0; j < bone_count; ++j) {
    int body = slot->bone_body[j];
    // A body whose transform cannot be read falls through to the cache like a bone without one.
    if (body_ok(slot, body) && driven_bone_world(slot, body, pose, f.scale, &world[j])) continue;
    // Relaxation happens only here, so a ragdoll that is merely blended keeps its cached locals.
    relax(slot, j, player);
    world[j] = cached_bone_world(slot, j, anim.bone_parent(player, j), world, f);
  }
  // Written back in a second pass, because driven_bone_world still measures bone lengths in the
  // pose during the first.
  for (int j = 0; j < bone_count; ++j) pose[j] = to_model(world[j], f);
  anim.pose_changed(player);
}

void ragdoll_blend_pose(int index, const vector3& position, const matrix33& orientation, float blend) {
  ragdoll_slot* slot = ragdoll_slot_in_use(index);
  if (!slot) return;
  anim_player* player = slot->owner_rig;
  const character_hooks& anim = character_hooks_get();
  matrix43* pose = anim.pose(player);
  if (!pose) return;
  object_frame f = frame_of(slot, position, orientation);
  float x = blend < 0.0f ? 0.0f : (blend > 1.0f ? 1.0f : blend);
  matrix43 world[ANIM_PLAYER_MAX_BONES];
  const int bone_count = anim.bone_count(player);
  for (int j = 0; j < bone_count; ++j) {
    int body = slot->bone_body[j];
    int parent = anim.bone_parent(player, j);
    matrix43 animated = to_world(pose[j], f);
    matrix43 physical;
    if (body_ok(slot, body) && body_world(slot, body, &physical)) {
      // Uses the body's position as it is, without the length correction of driven_bone_world.
      matrix43_interpolate(world[j], animated, physical, x);
      continue;
    }
    matrix43 local;
    if (parent >= 0) {
      // Bones without a body blend relative to their parent, from the animated local at 0 to the
      // cached one at 1, so they follow whatever blend the parent got.
      matrix43 animated_local = relative(unscaled_bone(pose[j], f.scale), unscaled_bone(pose[parent], f.scale));
      matrix43_interpolate(local, animated_local, slot->cache[j], x);
    } else {
      matrix43 reference = slot->cache[j];
      vector3 offset;
      if (anim.reference_offset(player, j, &offset)) reference.position = offset;
      // The factor is turned round here: at blend 0 the root takes the rotation of the pose, at 1
      // the cached one. Its position runs from the reference offset to the cached position instead
      // of using the pose's.
      matrix43_interpolate(local, slot->cache[j], unscaled_bone(pose[j], f.scale), 1.0f - x);
      local.position = vector3_lerp(slot->cache[j].position, reference.position, 1.0f - x);
    }
    local.position *= f.scale;
    matrix43 base{f.orientation, f.position};
    transform_concat(world[j], local, parent >= 0 ? world[parent] : base);
  }
  // Delayed until the first pass is done, as children read their parent's animated transform from
  // the pose.
  for (int j = 0; j < bone_count; ++j) pose[j] = to_model(world[j], f);
  anim.pose_changed(player);
}
