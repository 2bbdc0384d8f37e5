#pragma once
// The animation player's bones as the cloth reaches them: the bone matrices (each in the owner's
// frame) that the cloth rewrites, and the calls that hand the rewritten bones back. The animation
// player is the characters'; until they install its calls, a player has no bones.

#include <cstdint>

#include "base/matrix.h"

struct anim_player;

// The most bones an animation player has.
constexpr int ANIM_PLAYER_MAX_BONES = 64;

struct anim_bone_hooks {
  int (*bone_count)(const anim_player* player);
  // The bone's current matrix, which the caller may rewrite; null for a bone outside the player.
  matrix43* (*bone_matrix)(anim_player* player, int bone);
  // Hands the listed bones, whose matrices were rewritten, to the player.
  void (*set_bone_list)(anim_player* player, int bone_count, const uint8_t* bones, int flag_a, int flag_b);
  // Ends the pass of bone rewrites.
  void (*end_bone_pass)(anim_player* player);
};
anim_bone_hooks& anim_bone_hooks_get();
void anim_bone_hooks_reset();
