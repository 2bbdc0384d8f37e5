#pragma once
// A character's animation player as the lower layers reach it: the ragdolls (physics/
// character_hooks.h) and the cloth (render/assets/anim_bones.h) hold a pointer to this record and
// call through their hook tables, which game/ fills with the functions below. The record names a
// player of the animation library (characters/anim/anim_lib.h) by its handle; the bones are that
// player's model matrices (each in the owner's frame, unscaled: the ragdoll applies the
// character's scale itself), which the ragdoll and the cloth may rewrite after the pose pass.
//
// The lower layers' names map onto the library's operations: `reset` is anim_player_reset of the
// playback (anim_playback.h), `get_rig` the model matrices, `bone_parent` anim_player_get_bone_parent,
// `reference_offset` anim_player_get_bone_rest_offset, `set_bone_list` marks rewritten model
// matrices as computed this frame and `end_bone_pass` is the skinning pass
// (anim_player_build_skin_matrices).

#include <cstdint>

#include "base/matrix.h"
#include "characters/anim_rig_registry.h"
#include "render/assets/anim_bones.h"

struct anim_player {
  int handle = -1;     // the library's player, -1 none
  float scale = 1.0f;  // the character's scale (1 = unscaled)
  // Counts of the calls from outside the animation (ragdoll resets, rewritten poses, cloth passes)
  // and the last bone list the cloth handed over.
  int resets = 0;
  int pose_changes = 0;
  int bone_list_calls = 0;
  int end_pass_calls = 0;
  int last_list_count = 0;
  uint8_t last_list[ANIM_PLAYER_MAX_BONES] = {};
  int last_flags[2] = {};
};

// Takes a library player for the rig with its bone block; false with a reason (the record keeps
// no player).
bool anim_player_bind(anim_player* player, const anim_rig* rig);
// Frees the library player.
void anim_player_unbind(anim_player* player);
// The pose pass: renews the bone block, poses the playing animations at their current times and
// builds the model and skinning matrices.
void anim_player_pose(anim_player* player);
int anim_player_bone_count(const anim_player* player);

// The bone's current model matrix, which the caller may rewrite; null for a bone outside the
// player or without a bone block.
matrix43* anim_player_bone_matrix(anim_player* player, int bone);
// The listed bones, whose model matrices were rewritten: with `model` they count as computed this
// frame; the skinning matrices follow at anim_player_end_bone_pass.
void anim_player_set_bone_list(anim_player* player, int bone_count, const uint8_t* bones, int model, int skin);
// Ends the pass of bone rewrites: the skinning matrices are rebuilt from the model matrices.
void anim_player_end_bone_pass(anim_player* player);

// ---- the rig ----
// The bone's index by name in the player's rig, -1 when it has none (or no rig).
int anim_player_find_bone(const anim_player* player, const char* name);
bool anim_player_has_rig(const anim_player* player);
float anim_player_scale(const anim_player* player);
// The parent bone, -1 for a root or a bone outside the player's rig.
int anim_player_bone_parent(const anim_player* player, int bone);
// The reference pose's offset of the bone from its parent; false without a rig or for a bone
// outside it.
bool anim_player_reference_offset(const anim_player* player, int bone, vector3* out);
// The current pose (bone-count model matrices), null without a valid pose.
matrix43* anim_player_get_rig(anim_player* player);
// The bone's position in model space (zero for a bone outside the player).
vector3 anim_player_get_bone_position(const anim_player* player, int bone);
// Clears the current animation: the library's anim_player_reset (the synchronised entries stay).
void anim_player_pose_reset(anim_player* player);
// The pose was rewritten outside the player: the skinning matrices follow it.
void anim_player_pose_changed(anim_player* player);

// A test fixture: a standing human of 1.8 m (model space, y up, facing +z; knees and elbows
// slightly bent) with the bones a ragdoll needs, a neck between "spine2" and "head" and a finger
// below "r-hand": fills a rig record without an image (its names are constant texts) and its pose
// (unturned bones); the bone count.
constexpr int ANIM_TEST_HUMAN_BONES = 18;
int anim_test_human_rig(anim_rig* rig, matrix43 pose[ANIM_TEST_HUMAN_BONES]);
