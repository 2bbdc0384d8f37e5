#pragma once
// Keys for the key-sampling tests: tracks whose keys sit at uneven frames and move far enough
// between keys that the packed records and segments split often, and a three-bone chain to pose.

#include <cmath>
#include <cstdint>

#include "base/quaternion.h"
#include "characters/anim_rig_registry.h"
#include "tools/anim_writer.h"

inline quaternion busy_turn(float x, float y, float z) {
  quaternion q{std::sin(x), std::sin(y), std::sin(z), 1.5f};
  quaternion_normalize(q);
  return q;
}

// `keys` rotation and translation keys from frame 0, one to five frames apart (about 3 on average).
inline anim_track_desc busy_track(uint32_t bone, int keys, float seed) {
  anim_track_desc t;
  t.bone = bone;
  uint32_t frame = 0;
  for (int k = 0; k < keys; ++k) {
    const float a = seed + 0.37f * float(k);
    t.rotations.push_back({frame, busy_turn(std::sin(a), 0.8f * std::cos(1.3f * a), 0.2f * a)});
    t.translations.push_back({frame, {0.4f * std::sin(a), 1.0f + 0.1f * float(k % 5), 0.03f * float(k)}});
    frame += uint32_t(1 + (k * 3) % 5);
  }
  return t;
}

inline anim_rig three_bone_rig() {
  anim_rig rig;
  rig.bone_count = rig.base_bone_count = 3;
  static const char* names[3] = {"root", "spine", "arm"};
  for (int i = 0; i < 3; ++i) {
    rig.bones[i].name = names[i];
    rig.bones[i].parent = i - 1;
  }
  return rig;
}
