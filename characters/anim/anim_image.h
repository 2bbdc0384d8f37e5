#pragma once
// An animation image (".anim_pc") checked once and kept as a native record of its sections: the
// header, the track-to-bone table, the weight curves, every track block, the root-motion block and
// the event curves. The image itself is never written; samplers read it through these offsets.
//
// Header (little-endian): a magic and a version (bytes 0x00-0x04, ours), flags (0x05), length in
// frames at 60 per second (0x06), default blend-in and blend-out in frames at 30 per second (0x08,
// 0x09), track count (0x0a), rig bone count (0x0b), total root rotation (0x0c) and translation
// (0x1c), the offsets of the track-to-bone table (0x28, 0 none) and of the root-motion block
// (0x2c), and with flag 0x10 the curve count and the offset of the curve offset table (0x30).

#include <cstddef>
#include <cstdint>

#include "base/quaternion.h"
#include "base/vector.h"
#include "characters/anim/anim_keys.h"

constexpr uint32_t ANIM_FLAG_CURVES = 0x10;
// Tracks and bones of one animation: a rig has at most 64 bones.
constexpr int ANIM_IMAGE_MAX_TRACKS = 64;
constexpr uint8_t ANIM_TRACK_NO_BONE = 0xFF;

struct anim_image {
  anim_bytes bytes;
  uint32_t flags = 0;
  uint32_t frames = 0;            // at 60 per second; ticks = frames x 80
  uint32_t blend_in_frames = 0;   // at 30 per second
  uint32_t blend_out_frames = 0;  // at 30 per second
  uint32_t track_count = 0;
  uint32_t bone_count = 0;
  quaternion root_rotation_total;
  vector3 root_translation_total;
  // Rig bone of each track (ANIM_TRACK_NO_BONE: unused track); track i is bone i without a table.
  uint8_t track_bone[ANIM_IMAGE_MAX_TRACKS] = {};
  size_t weight_section = 0;  // 0 without flag 0x40
  size_t track_blocks[ANIM_IMAGE_MAX_TRACKS] = {};
  size_t root_weight_section = 0;  // 0 without flag 0x40
  size_t root_block = 0;           // the root-motion track block
  uint32_t curve_count = 0;
  size_t curve_table = 0;  // 0: no curves (flag 0x10 clear or offset -1)
};

// Checks every count, time and offset of the image and fills `out`; false with the first fault in
// the thread's message buffer.
bool anim_image_parse(anim_bytes bytes, anim_image* out);
