/*
 * Passes calls on a record that holds a handle to the animation library, with guards that turn a
 * null record into a neutral result. Binding gives the record its library player, and the pose
 * pass then fills that player's model and skinning matrices. Outside code may rewrite model
 * matrices through the returned pointers, mark them with a bone list and end the pass, which
 * rebuilds the skinning matrices. That rebuild must follow the rewrites, or skinning keeps the old
 * pose. The last function fills a fixed human rig for tests.
 */
#include "characters/anim_player.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_pose.h"

namespace {

struct test_bone {
  const char* name;
  int parent;
  vector3 position;
};

// Positions are absolute in model space, and each parent index is lower than the bone's own, the
// order the rig parser also demands. Inserting a bone in the middle shifts the parent indices that
// point past it.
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

bool anim_player_bind(anim_player* player, const anim_rig* rig) {
  if (!player) return false;
  // The player held before is given back first, so a failed bind leaves the record at -1.
  anim_player_unbind(player);
  const int handle = anim_player_alloc(rig, -1);
  if (handle < 0) return false;
  if (!anim_player_alloc_bones(handle)) {
    // The handle is not in the record yet, so unbind could not free it later.
    anim_player_free(handle);
    return false;
  }
  player->handle = handle;
  return true;
}

void anim_player_unbind(anim_player* player) {
  if (!player || player->handle < 0) return;
  // Modifiers are released while the handle still names the player; the -1 set afterwards makes a
  // second unbind do nothing.
  anim_player_release_modifiers(player->handle);
  anim_player_free(player->handle);
  player->handle = -1;
}

void anim_player_pose(anim_player* player) {
  if (!player || !anim_player_alloc_bones(player->handle)) return;
  matrix43 local[ANIM_PLAYER_MAX_BONES];
  if (anim_player_compute_pose(player->handle, local, nullptr, 0) < 0) return;
  anim_player_build_matrices(player->handle, local, nullptr, 0);
}

int anim_player_bone_count(const anim_player* player) {
  return player ? anim_player_get_bone_count(player->handle) : 0;
}

matrix43* anim_player_bone_matrix(anim_player* player, int bone) {
  matrix43* model = nullptr;
  if (!player || bone < 0 || bone >= anim_player_bone_count(player)) return nullptr;
  anim_player_get_model_matrices(player->handle, &model);
  return model ? &model[bone] : nullptr;
}

void anim_player_set_bone_list(anim_player* player, int bone_count, const uint8_t* bones, int model, int skin) {
  if (!player) return;
  ++player->bone_list_calls;
  // Keeps the copy below within last_list: -3 counts as 0, and a count above ANIM_PLAYER_MAX_BONES
  // is cut to it.
  const int count = std::clamp(bone_count, 0, ANIM_PLAYER_MAX_BONES);
  player->last_list_count = count;
  if (count && bones) memcpy(player->last_list, bones, static_cast<size_t>(count));
  player->last_flags[0] = model;
  player->last_flags[1] = skin;
  anim_player_record* r = anim_player_resolve(player->handle);
  if (!model || !r || !r->bone_states || !bones) return;
  const int n = anim_player_bone_count(player);
  for (int i = 0; i < count; ++i) {
    // Indices at or past the player's bone count are skipped, as they would write outside the bone
    // states.
    if (bones[i] < n) r->bone_states[bones[i]].flags |= ANIM_BONE_MODEL_DONE;
  }
}

void anim_player_end_bone_pass(anim_player* player) {
  if (!player) return;
  ++player->end_pass_calls;
  anim_player_build_skin_matrices(player->handle);
}

int anim_player_find_bone(const anim_player* player, const char* name) {
  return player ? anim_player_find_bone(player->handle, name) : -1;
}

bool anim_player_has_rig(const anim_player* player) { return player && anim_player_rig(player->handle); }

float anim_player_scale(const anim_player* player) { return player ? player->scale : 1.0f; }

int anim_player_bone_parent(const anim_player* player, int bone) {
  if (!player || bone < 0 || bone >= anim_player_bone_count(player)) return -1;
  const int parent = anim_player_get_bone_parent(player->handle, bone);
  // A parent index at or past the bone count is reported as -1, so the bone reads as a root.
  return parent < anim_player_bone_count(player) ? parent : -1;
}

bool anim_player_reference_offset(const anim_player* player, int bone, vector3* out) {
  return player && out && anim_player_get_bone_rest_offset(out, player->handle, bone);
}

matrix43* anim_player_get_rig(anim_player* player) {
  matrix43* model = nullptr;
  if (!player || anim_player_bone_count(player) <= 0) return nullptr;
  return anim_player_get_model_matrices(player->handle, &model) ? model : nullptr;
}

vector3 anim_player_get_bone_position(const anim_player* player, int bone) {
  const matrix43* m = anim_player_bone_matrix(const_cast<anim_player*>(player), bone);
  return m ? m->position : vector3{};
}

void anim_player_pose_reset(anim_player* player) {
  if (!player) return;
  ++player->resets;
  anim_player_reset(player->handle);
}

void anim_player_pose_changed(anim_player* player) {
  if (!player) return;
  ++player->pose_changes;
  anim_player_build_skin_matrices(player->handle);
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
    // A root keeps its absolute position, so summing offsets up the parents gives the model
    // position again. "r-calf" at (-0.1, 0.52, 0.04) under "r-thigh" at (-0.1, 0.95, 0) gets the
    // offset (0, -0.43, 0.04) and the bind (0.1, -0.52, -0.04).
    bone.from_parent = b.parent >= 0 ? b.position - TEST_HUMAN[b.parent].position : b.position;
    pose[i] = matrix43{};
    pose[i].position = b.position;
  }
  return ANIM_TEST_HUMAN_BONES;
}
