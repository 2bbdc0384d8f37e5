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

int anim_rig_find_bone(const anim_rig* rig, const char* name) {
  if (!rig || !name) return -1;
  for (int i = 0; i < rig->bone_count && i < ANIM_PLAYER_MAX_BONES; ++i) {
    if (strncmp(rig->names[i], name, ANIM_BONE_NAME_SIZE) == 0) return i;
  }
  return -1;
}

int anim_player_bone_parent(const anim_player* player, int bone) {
  if (!player || !player->rig || bone < 0 || bone >= player->bone_count || bone >= player->rig->bone_count) return -1;
  int parent = player->rig->parent[bone];
  return parent >= 0 && parent < player->bone_count ? parent : -1;
}

matrix43* anim_player_get_rig(anim_player* player) {
  if (!player || !player->has_pose || player->bone_count <= 0) return nullptr;
  return player->bones;
}

vector3 anim_player_get_bone_position(const anim_player* player, int bone) {
  if (!player || bone < 0 || bone >= player->bone_count) return {};
  return player->bones[bone].position;
}

void anim_player_reset(anim_player* player) {
  if (player) ++player->resets;
}

void anim_player_pose_changed(anim_player* player) {
  if (player) ++player->pose_changes;
}
