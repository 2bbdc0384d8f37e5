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
// The sections follow the header in this order: the track-to-bone table, the weight-curve section
// (flag 0x40) and the track blocks. The root-motion block (its own one-track weight-curve section
// with flag 0x40, then one track block) and the curve offset table lie at their offsets.

#include <cstddef>
#include <cstdint>

#include "base/quaternion.h"
#include "base/vector.h"
#include "characters/anim/anim_keys.h"

constexpr uint32_t ANIM_IMAGE_MAGIC = 0x4d494e41;  // "ANIM"
constexpr uint8_t ANIM_IMAGE_VERSION = 1;
constexpr size_t ANIM_IMAGE_HEADER_SIZE = 0x30;
constexpr size_t ANIM_IMAGE_CURVE_HEADER_SIZE = 0x38;
constexpr uint32_t ANIM_CURVE_TABLE_NONE = 0xFFFFFFFFu;

constexpr uint32_t ANIM_FLAG_CURVES = 0x10;
// Tracks and bones of one animation: a rig has at most 64 bones.
constexpr int ANIM_IMAGE_MAX_TRACKS = 64;
constexpr uint8_t ANIM_TRACK_NO_BONE = 0xFF;
// The first track's translation is turned by the root motion when it is off the vertical axis by
// more than this in x or z.
constexpr float ANIM_ROOT_AXIS_EPSILON = 0.001f;
// Event curves of one animation.
constexpr uint32_t ANIM_IMAGE_MAX_CURVES = 64;

struct anim_clip_keys;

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
  bool has_bone_table = false;
  size_t weight_section = 0;  // 0 without flag 0x40
  // Each track's checked layout and, with weight curves, where its curve keys start and how many
  // it has: read once here so that samplers never walk the blocks or the curve counts.
  anim_track_layout tracks[ANIM_IMAGE_MAX_TRACKS] = {};
  uint32_t weight_first[ANIM_IMAGE_MAX_TRACKS] = {};
  uint16_t weight_count[ANIM_IMAGE_MAX_TRACKS] = {};
  size_t weight_values = 0;
  size_t weight_times = 0;
  size_t root_weight_section = 0;  // 0 without flag 0x40
  size_t root_block = 0;           // the root-motion track block
  anim_track_layout root;
  uint32_t curve_count = 0;
  size_t curve_table = 0;  // 0: no curves (flag 0x10 clear or offset -1)
  // Set by the animation registry at each binding (0 for an image parsed by itself): samplers'
  // key cursors from an earlier binding start afresh even where new bytes took the old place.
  uint32_t binding = 0;
  // The clip's keys decoded into plain floats by the registry at binding (null: not decoded, the
  // samplers read the packed keys).
  const anim_clip_keys* keys = nullptr;
};

// Checks every count, time and offset of the image and fills `out`; false with the first fault in
// the thread's message buffer (and `out` left empty).
bool anim_image_parse(anim_bytes bytes, anim_image* out);

// The checked track block of track `track` / of the root motion; false out of range.
bool anim_image_track(const anim_image& image, int track, anim_track* out);
bool anim_image_root_track(const anim_image& image, anim_track* out);
// Rotation (not normalised) and translation of track `track` at `t` ticks. The first track's
// translation, when it is off the vertical axis by more than 0.001 in x or z, is turned by the
// root-motion rotation at `t` (when the root-motion block has a rotation key).
bool anim_sample_track(const anim_image& image, int track, int32_t t, quaternion* rotation, vector3* translation);
// The same through the track's cursor (null: none), and `root` for the root-motion rotation.
bool anim_sample_track(const anim_image& image, int track, int32_t t, quaternion* rotation, vector3* translation,
                       anim_track_cursor* cursor, anim_rotation_cursor* root);
// Weight of track `track` at `t` (1.0 without weight curves).
bool anim_image_track_weight(const anim_image& image, int track, int32_t t, float* out);
// Event curve `index` of the curve offset table.
bool anim_image_curve(const anim_image& image, uint32_t index, anim_event_curve* out);
