#include "characters/anim_player.h"

#include <cstdio>
#include <cstring>

#include "base/message.h"

namespace {

struct test_bone {
  const char* name;
  int parent;
  vector3 position;
};

const test_bone TEST_HUMAN[ANIM_TEST_HUMAN_BONES] = {
    {"root", -1, {0.0f, 1.0f, 0.0f}},           {"spine1", 0, {0.0f, 1.25f, 0.0f}},
    {"spine2", 1, {0.0f, 1.5f, 0.0f}},          {"neck", 2, {0.0f, 1.62f, 0.0f}},
    {"head", 3, {0.0f, 1.72f, 0.0f}},           {"r-thigh", 0, {-0.1f, 0.95f, 0.0f}},
    {"r-calf", 5, {-0.1f, 0.52f, 0.04f}},       {"r-foot", 6, {-0.1f, 0.08f, 0.0f}},
    {"l-thigh", 0, {0.1f, 0.95f, 0.0f}},        {"l-calf", 8, {0.1f, 0.52f, 0.04f}},
    {"l-foot", 9, {0.1f, 0.08f, 0.0f}},         {"r-upperarm", 2, {-0.22f, 1.48f, 0.0f}},
    {"r-foretwist", 11, {-0.26f, 1.2f, 0.04f}}, {"r-hand", 12, {-0.28f, 0.95f, 0.0f}},
    {"l-upperarm", 2, {0.22f, 1.48f, 0.0f}},    {"l-foretwist", 14, {0.26f, 1.2f, 0.04f}},
    {"l-hand", 15, {0.28f, 0.95f, 0.0f}},       {"r-finger", 13, {-0.29f, 0.85f, 0.0f}},
};

}  // namespace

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

int anim_player_find_bone(const anim_player* player, const char* name) {
  return player ? anim_rig_find_bone(player->rig, name) : -1;
}

bool anim_player_has_rig(const anim_player* player) { return player && player->rig; }

float anim_player_scale(const anim_player* player) { return player ? player->scale : 1.0f; }

int anim_player_bone_parent(const anim_player* player, int bone) {
  if (!player || !player->rig || bone < 0 || bone >= player->bone_count ||
      static_cast<uint32_t>(bone) >= player->rig->bone_count)
    return -1;
  int parent = player->rig->bones[bone].parent;
  return parent >= 0 && parent < player->bone_count ? parent : -1;
}

bool anim_player_reference_offset(const anim_player* player, int bone, vector3* out) {
  if (!player || !player->rig || bone < 0 || bone >= ANIM_PLAYER_MAX_BONES) return false;
  *out = player->rig->bones[bone].from_parent;
  return true;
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

int anim_test_human_rig(anim_rig* rig, matrix43 pose[ANIM_TEST_HUMAN_BONES]) {
  *rig = anim_rig{};
  snprintf(rig->name, sizeof rig->name, "test human");
  rig->bone_count = ANIM_TEST_HUMAN_BONES;
  rig->base_bone_count = ANIM_TEST_HUMAN_BONES;
  for (int i = 0; i < ANIM_TEST_HUMAN_BONES; ++i) {
    const test_bone& b = TEST_HUMAN[i];
    anim_rig_bone_info& bone = rig->bones[i];
    bone.name = b.name;
    bone.parent = b.parent;
    bone.bind = -b.position;
    bone.from_parent = b.parent >= 0 ? b.position - TEST_HUMAN[b.parent].position : b.position;
    pose[i] = matrix43{};
    pose[i].position = b.position;
  }
  return ANIM_TEST_HUMAN_BONES;
}
