#pragma once
// Animation players as the cloth reaches them: a pose of bone matrices (each in the owner's frame)
// that the cloth may rewrite, and the calls that hand the rewritten bones back.
//
// MINIMAL: the animation library is not built. A player holds a fixed test pose; each animation
// pass (anim_player_update) copies it into the current bones, and the bone-list calls are recorded.
// The player's rig (the animation library's rig record) names the bones, links each to its parent
// and keeps the reference pose's offsets from the parents; the ragdolls read and write the current
// bones through it.

#include <cstdint>

#include "base/matrix.h"
#include "characters/anim_rig_registry.h"
#include "render/assets/anim_bones.h"

struct anim_player {
  int bone_count = 0;
  const anim_rig* rig = nullptr;
  float scale = 1.0f;                     // the character's scale (1 = unscaled)
  bool has_pose = true;                   // false: no current pose to read
  int resets = 0;                         // anim_player_reset calls
  int pose_changes = 0;                   // anim_player_pose_changed calls
  matrix43 pose[ANIM_PLAYER_MAX_BONES];   // the fixed test pose
  matrix43 bones[ANIM_PLAYER_MAX_BONES];  // the current bones, which the cloth rewrites
  // Recorded calls.
  int bone_list_calls = 0;
  int end_pass_calls = 0;
  int last_list_count = 0;
  uint8_t last_list[ANIM_PLAYER_MAX_BONES] = {};
  int last_flags[2] = {};
};

// Sets a player's test pose (at most ANIM_PLAYER_MAX_BONES bones) and copies it into the current
// bones; false for a bad count.
bool anim_player_set_test_pose(anim_player* player, const matrix43* pose, int bone_count);
// The animation pass: the current bones become the test pose again.
void anim_player_update(anim_player* player);
int anim_player_bone_count(const anim_player* player);

// The bone's current matrix (12 floats), which the caller may rewrite; null for a bone outside the
// player.
matrix43* anim_player_get_bone_matrix(anim_player* player, int bone);
// Hands the listed bones, whose matrices were rewritten, to the player.
void anim_player_set_bone_list(anim_player* player, int bone_count, const uint8_t* bones, int flag_a, int flag_b);
// Ends the pass of bone rewrites.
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
// The current pose (bone_count transforms in the character's model space, rotation rows carrying
// the scale), null without a pose or without bones.
matrix43* anim_player_get_rig(anim_player* player);
// The bone's position in model space (zero for a bone outside the player).
vector3 anim_player_get_bone_position(const anim_player* player, int bone);
// Clears the current animation. MINIMAL: only counted; the test pose is not touched.
void anim_player_reset(anim_player* player);
// The pose was rewritten outside the player.
void anim_player_pose_changed(anim_player* player);

// A test fixture: a standing human of 1.8 m (model space, y up, facing +z; knees and elbows
// slightly bent) with the bones a ragdoll needs, a neck between "spine2" and "head" and a finger
// below "r-hand": fills a rig record without an image (its names are constant texts) and its pose
// (unturned bones); the bone count.
constexpr int ANIM_TEST_HUMAN_BONES = 18;
int anim_test_human_rig(anim_rig* rig, matrix43 pose[ANIM_TEST_HUMAN_BONES]);
