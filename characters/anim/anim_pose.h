#pragma once
// The pose of an animation player: the playing animations (anim_playback.h) blended per bone by
// layer and weight into local transforms, the model and skinning matrices built from them, bone
// modifiers, bone claims, root motion and turn of the last update, and the weighted event curves.
//
// Positions are the player's bone numbering (its instance map's order, else the rig's bones).
// Matrices use the row-vector convention of base/matrix.h: `a x b` applies a first, so a bone's
// model matrix is its local transform x its parent's model matrix (transform_concat).
//
// Bone modifiers (a slot holds a transform M with rotation and position, a second rotation N and a
// weight v; L is the bone's local transform, P its parent's model matrix):
//   kind 1: (L x P) with its rotation multiplied by M's rotation on the right: R = R_LP x R_M
//   kind 2: (L x P) with M's rotation multiplied in on the left: R = R_M x R_LP
//   kind 3: D = N^-1 x M (the turn that takes N to M), slerped from the identity by v when v is
//           below 0.995; the local rotation becomes R_L x D; then x P
//   kind 4: L itself is the model matrix (and the pose pass scales the bone's translation by its
//           accumulated weight)
//   kind 5: the rotation slerped from N to M by v (M when v >= 0.995), re-orthonormalised about
//           the vertical when its determinant is off 1 by more than 0.001, replaces R_L; then x P
//   kind 6: L with M's position added to its position; then x P
//   kind 7: M (rotation and position) is the model matrix
//
// A handle that resolves to nothing makes every function return 0, -1, false or nothing. Pose
// jobs run these for their own player on a worker thread; the modifier pool is guarded by its own
// critical section.

#include <cstdint>

#include "base/matrix.h"
#include "characters/anim/anim_lib.h"

// Bone state flags (anim_bone_state::flags).
constexpr uint32_t ANIM_BONE_MODEL_DONE = 0x1;      // model matrix computed this frame (or claimed)
constexpr uint32_t ANIM_BONE_SKIN_OWNED = 0x2;      // the caller owns the skinning matrix
constexpr uint32_t ANIM_BONE_MODIFIED = 0x4;        // a modifier applies
constexpr uint32_t ANIM_BONE_ANIMATED = 0x8;        // some entry animates the bone
constexpr uint32_t ANIM_BONE_EVALUATED = 0x10;      // the pose pass evaluated the bone
constexpr uint32_t ANIM_BONE_MODEL_CLAIMED = 0x20;  // the caller owns the model matrix

constexpr int ANIM_POSE_MAX_BONES = ANIM_RIG_MAX_BONES;
constexpr int ANIM_MODIFIER_SLOTS = 15;
constexpr int ANIM_MODIFIER_POOL_BLOCKS = 101;
constexpr float ANIM_MODIFIER_FULL_WEIGHT = 0.995f;

enum anim_modifier_kind {
  ANIM_MODIFIER_NONE = 0,
  ANIM_MODIFIER_ROTATE_AFTER = 1,
  ANIM_MODIFIER_ROTATE_BEFORE = 2,
  ANIM_MODIFIER_TURN = 3,
  ANIM_MODIFIER_LOCAL_IS_MODEL = 4,
  ANIM_MODIFIER_BLEND = 5,
  ANIM_MODIFIER_OFFSET = 6,
  ANIM_MODIFIER_REPLACE = 7,
};

// ---- pose ----
// Blends the playing animations into one local transform a position (`local` holds at most 64).
// `levels` (null: the library's defaults) below `threshold` skip a bone. -1 with a reason without
// a bone block; 0 without an instance map or rig; else the number of positions written.
int anim_player_compute_pose(int handle, matrix43* local, const int32_t* levels, int32_t threshold);
// The model pass from `local` (null: skipped and linked bones only), then the skinning pass.
void anim_player_build_matrices(int handle, const matrix43* local, const int32_t* levels, int32_t threshold);
void anim_player_build_model_matrices(int handle, const matrix43* local, const int32_t* levels, int32_t threshold);
// The skinning pass alone (default levels, threshold 0).
void anim_player_build_skin_matrices(int handle);

// ---- bone access (points: bones, then the rig's tags) ----
// The point's model transform (12 floats), the identity for a bad point or no matrices.
matrix43 anim_player_get_bone_matrix(int handle, int point);
bool anim_player_get_bone_transform(int handle, int point, vector3* position, matrix33* orientation);
bool anim_player_get_bone_world_transform(int handle, int point, const matrix43& object, const vector3& offset,
                                          vector3* position, matrix33* orientation);
int anim_player_find_bone(int handle, const char* name);
int anim_player_find_tag(int handle, const char* name);
int anim_player_get_bone_parent(int handle, int bone);
bool anim_player_get_bone_rest_offset(vector3* out, int handle, int bone);
bool anim_player_get_bone_model_rest(vector3* out, int handle, int bone);
// Identity rotation with the bind offset of the bone at `position`; the identity out of range.
void anim_player_get_bone_bind_transform(matrix43* out, int handle, int position);
bool anim_player_is_bone_animated(int handle, int bone);
// The bone's descendants (and itself with include_self) in map order into `out` (room for 64).
bool anim_player_get_bone_descendants(int handle, int bone, bool include_self, int* count, int* out);
// Bone 0 as is, every other bone relative to its parent, rows rescaled by 1 / |first row|.
int anim_player_get_relative_transforms(int handle, matrix43* out);

// ---- bone control ----
// Clears the model (bit 0) and/or skin (bit 1) ownership of the bones and resets those matrices
// to the identity.
void anim_player_release_bones(int handle, int bone, bool model, bool skin);
void anim_player_release_bone_list(int handle, int count, const int* bones, bool model, bool skin);
// The caller writes these matrices; the passes leave them alone until released.
void anim_player_claim_bones(int handle, int count, const int* bones, bool model, bool skin);
void anim_player_set_bone_single_axis(int handle, int bone);
// Stores a modifier of `kind` for `bone` in `slot` (0-14); a slot out of range, a bad bone or no
// bone block is ignored. `second` and `weight` count for kinds 3 and 5 (without `second` the
// identity).
void anim_player_set_modifier(int handle, int kind, int bone, int slot, const matrix43& transform,
                              const matrix33* second, float weight);
void anim_player_clear_modifier(int handle, int bone);
// Clears the modifier of every bone that uses `slot`; the other slots' modifiers stay.
void anim_player_clear_modifier_slot(int handle, int slot);
// Returns the player's modifier block to the pool.
void anim_player_release_modifiers(int handle);
int anim_modifier_pool_free_count();

void anim_player_set_root_scale(int handle, const vector3* scale);  // null: off
bool anim_player_get_pose_bounds(int handle, vector3* min, vector3* max);

// ---- root motion and curves ----
// Root translation of the last update: weighted and normalised (delta), of the synchronised
// entries (delta_sync), and unweighted in the start frame (delta_raw). False for a bad handle.
bool anim_player_get_root_motion(vector3* delta, vector3* delta_sync, vector3* delta_raw, int handle);
// Root heading change from the previous (ticks <= 0) or current time to current time + ticks.
float anim_player_get_root_turn(int handle, int32_t ticks);
// Leases the curve output and fills it with up to 20 weighted curves, largest first; the count.
int anim_player_collect_curves(int handle);
int anim_player_get_curves(int handle, const anim_curve_output** list);
