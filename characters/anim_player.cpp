#include "characters/anim_player.h"

#include <cstring>

#include "base/message.h"

// MINIMAL: a fixed test pose stands in for the animation.
bool anim_player_set_test_pose(anim_player* player, const matrix43* pose, int bone_count) {
  if (!player || bone_count < 0 || bone_count > ANIM_PLAYER_MAX_BONES || (bone_count > 0 && !pose)) {
    msg_set("animation player: bad test pose of %d bones", bone_count);
    return false;
  }
  player->bone_count = bone_count;
  for (int i = 0; i < bone_count; ++i) player->pose[i] = pose[i];
  anim_player_update(player);
  return true;
}

void anim_player_update(anim_player* player) {
  if (!player) return;
  for (int i = 0; i < player->bone_count; ++i) player->bones[i] = player->pose[i];
}

int anim_player_bone_count(const anim_player* player) { return player ? player->bone_count : 0; }

matrix43* anim_player_get_bone_matrix(anim_player* player, int bone) {
  if (!player || bone < 0 || bone >= player->bone_count) return nullptr;
  return &player->bones[bone];
}

// MINIMAL: records the list; a real player blends the listed bones into its output.
void anim_player_set_bone_list(anim_player* player, int bone_count, const uint8_t* bones, int flag_a, int flag_b) {
  if (!player) return;
  ++player->bone_list_calls;
  int count = bone_count < 0 ? 0 : (bone_count > ANIM_PLAYER_MAX_BONES ? ANIM_PLAYER_MAX_BONES : bone_count);
  player->last_list_count = count;
  if (count && bones) memcpy(player->last_list, bones, static_cast<size_t>(count));
  player->last_flags[0] = flag_a;
  player->last_flags[1] = flag_b;
}

void anim_player_end_bone_pass(anim_player* player) {
  if (player) ++player->end_pass_calls;
}
