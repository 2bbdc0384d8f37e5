#pragma once
// Animation images (".anim_pc") from keys given as plain rotations and positions. The writer
// quantises the keys into the packed form the game decodes (base records of at most 16 rotation
// keys with per-component scale bits, translation segments with byte deltas), picks the 8- or
// 16-bit widths, and then decodes its own output with the game's reader: every key must come back
// within the format's step. The layout is in docs/formats.md ("Animation images").

#include <cstdint>
#include <string>
#include <vector>

#include "base/quaternion.h"
#include "base/vector.h"

// The decoding step of a rotation component and of a translation delta.
constexpr float ANIM_WRITER_ROTATION_STEP = 16385.0f / 268435456.0f;
constexpr float ANIM_WRITER_TRANSLATION_STEP = 1.0f / 4000.0f;

struct anim_rotation_key_desc {
  uint32_t frame = 0;  // at 60 per second
  quaternion rotation;
};
struct anim_translation_key_desc {
  uint32_t frame = 0;
  vector3 position;  // metres
};
struct anim_weight_key_desc {
  uint32_t frame = 0;
  float value = 1.0f;
};
struct anim_track_desc {
  uint32_t bone = 0;  // 0xFF: a track with no bone
  std::vector<anim_rotation_key_desc> rotations;
  std::vector<anim_translation_key_desc> translations;
  std::vector<anim_weight_key_desc> weights;
};
struct anim_curve_key_desc {
  uint32_t frame = 0;
  uint8_t value = 0;  // 255 = 1.0
};
struct anim_curve_desc {
  uint32_t id = 0;
  std::vector<anim_curve_key_desc> keys;
};
struct anim_clip_desc {
  uint32_t frames = 0;     // length at 60 per second
  uint32_t blend_in = 0;   // frames at 30 per second
  uint32_t blend_out = 0;  // frames at 30 per second
  uint32_t bone_count = 0;
  std::vector<anim_track_desc> tracks;  // a track-to-bone table is written unless track i is bone i
  anim_track_desc root;                 // the root-motion keys (its bone is not used)
  std::vector<anim_curve_desc> curves;
};

// The image of `desc`, checked by decoding it. False with a reason in the thread's message buffer
// for keys out of order or past the length, more than 64 tracks or bones, a position beyond the
// segments' reach (512 m) or output that does not decode within the step.
bool anim_image_write(const anim_clip_desc& desc, std::vector<uint8_t>* out);

// The rotation of a key as written: normalised, its sign following the previous key's so that
// neighbouring keys stay close.
std::vector<quaternion> anim_writer_rotation_targets(const std::vector<anim_rotation_key_desc>& keys);
