#pragma once
// Test players posed from a clip: the animation writer makes a short clip whose local keys give
// the wanted model-space pose on a rig, the library binds it, and a character's animation player
// plays it and runs its pose pass. The caller keeps the clip's bytes as long as the player lives
// and initialises the animation library (anim_lib_init) first.

#include <cstdio>
#include <vector>

#include "base/matrix.h"
#include "base/message.h"
#include "base/quaternion.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim_player.h"
#include "tools/anim_writer.h"

namespace anim_test_pose {

// A rig of `count` bones at `positions` (unturned), each the child of the one before; the names
// are "b0", "b1" ... (constant texts).
inline void chain_rig(anim_rig* rig, const vector3* positions, int count) {
  static const char* const bone_names[] = {
      "b0",  "b1",  "b2",  "b3",  "b4",  "b5",  "b6",  "b7",  "b8",  "b9",  "b10", "b11", "b12", "b13", "b14", "b15",
      "b16", "b17", "b18", "b19", "b20", "b21", "b22", "b23", "b24", "b25", "b26", "b27", "b28", "b29", "b30", "b31",
      "b32", "b33", "b34", "b35", "b36", "b37", "b38", "b39", "b40", "b41", "b42", "b43", "b44", "b45", "b46", "b47",
      "b48", "b49", "b50", "b51", "b52", "b53", "b54", "b55", "b56", "b57", "b58", "b59", "b60", "b61", "b62", "b63"};
  *rig = anim_rig{};
  rig->bone_count = rig->base_bone_count = static_cast<uint32_t>(count);
  for (int i = 0; i < count; ++i) {
    anim_rig_bone_info& b = rig->bones[i];
    b.name = bone_names[i];
    b.parent = i - 1;
    b.bind = -positions[i];
    b.from_parent = i > 0 ? positions[i] - positions[i - 1] : positions[i];
  }
}

// The rotation of a matrix whose rows may carry a scale.
inline matrix33 unscaled(const matrix33& m) {
  const float s = vector3_length(m.right);
  return s > 0.0f ? matrix33{m.right * (1.0f / s), m.up * (1.0f / s), m.forward * (1.0f / s)} : matrix33{};
}

// The clip that holds `pose` (model matrices; a scale in the rotation rows is dropped) on `rig`.
inline bool write_clip(const anim_rig& rig, const matrix43* pose, std::vector<uint8_t>* image) {
  anim_clip_desc d;
  d.frames = 2;
  d.bone_count = rig.bone_count;
  for (uint32_t i = 0; i < rig.bone_count; ++i) {
    const int parent = rig.bones[i].parent;
    matrix43 p = parent >= 0 ? pose[parent] : matrix43{};
    p.orientation = unscaled(p.orientation);
    matrix33 parent_t;
    matrix33_transpose_to(parent_t, p.orientation);
    matrix33 local;
    matrix33_multiply(local, unscaled(pose[i].orientation), parent_t);
    quaternion q;
    quaternion_from_matrix33(q, local);
    const vector3 offset = vector3_unrotated(pose[i].position - p.position, p.orientation) - rig.bones[i].from_parent;
    anim_track_desc t;
    t.bone = i;
    t.rotations = {{0, q}, {d.frames, q}};
    if (vector3_length(offset) > 1e-6f) t.translations = {{0, offset}, {d.frames, offset}};
    d.tracks.push_back(t);
  }
  return anim_image_write(d, image);
}

// Binds `player` to `rig`, plays a clip holding `pose` and poses it; false with a reason.
inline bool pose_player(anim_player* player, const anim_rig* rig, const matrix43* pose, std::vector<uint8_t>* image) {
  static int serial = 0;
  if (!write_clip(*rig, pose, image)) return false;
  char name[32];
  snprintf(name, sizeof name, "test pose %d", serial++);
  const int anim = anim_add_name(name);
  if (anim < 0 || anim_bind(anim, image->data(), static_cast<uint32_t>(image->size()), false) != anim) return false;
  if (!anim_player_bind(player, rig)) return false;
  if (anim_player_play(player->handle, anim, 0, 0.0f, 1.0f, 0.0f, 0.0f) < 0) return false;
  anim_player_update(player->handle, 0.0f);
  anim_player_pose(player);
  if (!anim_player_get_rig(player)) {
    msg_set("test pose: the player has no pose");
    return false;
  }
  return true;
}

}  // namespace anim_test_pose
