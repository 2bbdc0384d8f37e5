#pragma once
// Animation players as the cloth reaches them: a pose of bone matrices (each in the owner's frame)
// that the cloth may rewrite, and the calls that hand the rewritten bones back.
//
// MINIMAL: the animation library is not built. A player holds a fixed test pose; each animation
// pass (anim_player_update) copies it into the current bones, and the bone-list calls are recorded.

#include <cstdint>

#include "base/matrix.h"

constexpr int ANIM_PLAYER_MAX_BONES = 64;

struct anim_player {
  int bone_count = 0;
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
