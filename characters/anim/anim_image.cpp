// The animation image reader: one walk over the header and every section, refusing the image at
// the first count, time or offset that does not fit; then samplers over the kept offsets.

#include "characters/anim/anim_image.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/matrix.h"
#include "base/message.h"

namespace {

uint32_t read_u16(anim_bytes b, size_t at) { return b[at] | (uint32_t(b[at + 1]) << 8); }
uint32_t read_u32(anim_bytes b, size_t at) { return read_u16(b, at) | (read_u16(b, at + 2) << 16); }
float read_f32(anim_bytes b, size_t at) {
  const uint32_t bits = read_u32(b, at);
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

size_t align_to(size_t at, size_t alignment) { return (at + alignment - 1) & ~(alignment - 1); }
size_t time_width(uint32_t flags) { return (flags & ANIM_FLAG_WIDE_TIMES) ? 2 : 1; }
size_t count_width(uint32_t flags) { return (flags & ANIM_FLAG_WIDE_COUNTS) ? 2 : 1; }

bool fits(anim_bytes b, size_t at, size_t length) { return at <= b.size() && length <= b.size() - at; }

bool refuse(const char* format, size_t value) {
  char reason[200];
  snprintf(reason, sizeof reason, format, value);
  msg_set("animation image: %s", reason);
  return false;
}

// Key times must rise (equal neighbours allowed) and stay within the animation's length.
bool times_ok(anim_bytes b, size_t at, uint32_t count, uint32_t flags, uint32_t frames, const char* what) {
  uint32_t previous = 0;
  for (uint32_t k = 0; k < count; k++) {
    const uint32_t frame = time_width(flags) == 2 ? read_u16(b, at + 2 * size_t(k)) : b[at + k];
    if (frame < previous || frame > frames) {
      msg_set("animation image: %s time %u of key %u falls outside the length (%u frames) or goes back", what, frame, k,
              frames);
      return false;
    }
    previous = frame;
  }
  return true;
}

bool track_ok(anim_bytes b, size_t at, uint32_t flags, uint32_t frames, anim_track* out) {
  if (!anim_track_read(b, at, flags, out)) return false;
  return times_ok(b, out->rotation_times, out->rotation_count, flags, frames, "rotation") &&
         times_ok(b, out->translation_times, out->translation_count, flags, frames, "translation");
}

// Checks the weight-curve section of `tracks` tracks at `at`; `*end` is where the next part starts.
bool weight_section_ok(anim_bytes b, size_t at, uint32_t tracks, uint32_t flags, uint32_t frames, size_t* end,
                       anim_image* keep = nullptr) {
  const size_t width = count_width(flags);
  if (!fits(b, at, tracks * width)) return refuse("weight-curve counts at %zu run past the end", at);
  size_t total = 0;
  uint32_t counts[ANIM_IMAGE_MAX_TRACKS] = {};
  for (uint32_t k = 0; k < tracks; k++) {
    counts[k] = width == 2 ? read_u16(b, at + 2 * k) : b[at + k];
    total += counts[k];
  }
  const size_t values = align_to(at + tracks * width, 4);
  const size_t times = values + 4 * total;
  if (!fits(b, values, 4 * total) || !fits(b, times, total * time_width(flags)))
    return refuse("weight-curve keys at %zu run past the end", values);
  for (size_t k = 0; k < total; k++) {
    if (!std::isfinite(read_f32(b, values + 4 * k))) return refuse("weight-curve value %zu is not a number", k);
  }
  size_t own_times = times;
  for (uint32_t k = 0; k < tracks; k++) {
    if (!times_ok(b, own_times, counts[k], flags, frames, "weight-curve")) return false;
    own_times += counts[k] * time_width(flags);
  }
  if (keep) {
    keep->weight_values = values;
    keep->weight_times = times;
    uint32_t first = 0;
    for (uint32_t k = 0; k < tracks; k++) {
      keep->weight_first[k] = first;
      keep->weight_count[k] = uint16_t(counts[k]);
      first += counts[k];
    }
  }
  *end = times + total * time_width(flags);
  return true;
}

bool header_ok(anim_bytes b, anim_image* out, size_t* sections) {
  if (b.size() < ANIM_IMAGE_HEADER_SIZE) return refuse("%zu bytes are too short for the header", b.size());
  if (read_u32(b, 0) != ANIM_IMAGE_MAGIC) return refuse("wrong magic 0x%08zx", read_u32(b, 0));
  if (b[4] != ANIM_IMAGE_VERSION) return refuse("version %zu is not the version read here", b[4]);
  out->flags = b[5];
  out->frames = read_u16(b, 6);
  out->blend_in_frames = b[8];
  out->blend_out_frames = b[9];
  out->track_count = b[10];
  out->bone_count = b[11];
  *sections = (out->flags & ANIM_FLAG_CURVES) ? ANIM_IMAGE_CURVE_HEADER_SIZE : ANIM_IMAGE_HEADER_SIZE;
  if (b.size() < *sections) return refuse("%zu bytes are too short for the curve block header", b.size());
  if (out->track_count > ANIM_IMAGE_MAX_TRACKS) return refuse("%zu tracks (at most 64)", out->track_count);
  if (out->bone_count > ANIM_IMAGE_MAX_TRACKS) return refuse("%zu bones (at most 64)", out->bone_count);
  float totals[7];
  for (size_t i = 0; i < 7; i++) {
    totals[i] = read_f32(b, 0x0c + 4 * i);
    if (!std::isfinite(totals[i])) return refuse("root total %zu is not a number", i);
  }
  out->root_rotation_total = {totals[0], totals[1], totals[2], totals[3]};
  out->root_translation_total = {totals[4], totals[5], totals[6]};
  return true;
}

bool bone_table_ok(anim_bytes b, size_t* at, anim_image* out) {
  const uint32_t table = read_u32(b, 0x28);
  if (table == 0) {
    if (out->track_count > out->bone_count)
      return refuse("more tracks than bones (%zu) without a track-to-bone table", out->bone_count);
    for (uint32_t i = 0; i < out->track_count; i++) out->track_bone[i] = uint8_t(i);
    return true;
  }
  if (table != *at) return refuse("the track-to-bone table at %zu is not where the sections start", table);
  if (!fits(b, *at, out->track_count)) return refuse("the track-to-bone table at %zu runs past the end", *at);
  for (uint32_t i = 0; i < out->track_count; i++) {
    const uint8_t bone = b[*at + i];
    if (bone != ANIM_TRACK_NO_BONE && bone >= out->bone_count) return refuse("track bone %zu is not in the rig", bone);
    out->track_bone[i] = bone;
  }
  out->has_bone_table = true;
  *at += out->track_count;
  return true;
}

bool tracks_ok(anim_bytes b, size_t at, anim_image* out) {
  if (out->flags & ANIM_FLAG_WEIGHT_CURVES) {
    out->weight_section = at;
    if (!weight_section_ok(b, at, out->track_count, out->flags, out->frames, &at, out)) return false;
  }
  for (uint32_t i = 0; i < out->track_count; i++) {
    anim_track track;
    if (!track_ok(b, at, out->flags, out->frames, &track)) return false;
    out->tracks[i] = anim_track_layout_of(track);
    at = track.end;
  }
  return true;
}

bool root_ok(anim_bytes b, size_t sections, anim_image* out) {
  size_t at = read_u32(b, 0x2c);
  if (at < sections || at >= b.size()) return refuse("the root-motion block offset %zu is outside the image", at);
  if (out->flags & ANIM_FLAG_WEIGHT_CURVES) {
    out->root_weight_section = at;
    if (!weight_section_ok(b, at, 1, out->flags, out->frames, &at)) return false;
  }
  anim_track root;
  if (!track_ok(b, at, out->flags, out->frames, &root)) return false;
  out->root_block = at;
  out->root = anim_track_layout_of(root);
  return true;
}

bool curves_ok(anim_bytes b, size_t sections, anim_image* out) {
  if (!(out->flags & ANIM_FLAG_CURVES)) return true;
  const uint32_t count = read_u32(b, 0x30);
  const uint32_t table = read_u32(b, 0x34);
  if (table == ANIM_CURVE_TABLE_NONE) return true;
  if (count > ANIM_IMAGE_MAX_CURVES) return refuse("%zu event curves (at most 64)", count);
  if (table < sections || !fits(b, table, 4 * size_t(count)))
    return refuse("the curve offset table at %zu runs past the end", table);
  for (uint32_t i = 0; i < count; i++) {
    const uint32_t at = read_u32(b, table + 4 * size_t(i));
    anim_event_curve curve;
    if (at < sections || !anim_event_curve_read(b, at, out->flags, &curve)) {
      msg_set("animation image: event curve %u at offset %u runs past the end", i, at);
      return false;
    }
    if (!times_ok(b, curve.times, curve.count, out->flags, out->frames, "event curve")) return false;
  }
  out->curve_count = count;
  out->curve_table = table;
  return true;
}

}  // namespace

bool anim_image_parse(anim_bytes bytes, anim_image* out) {
  if (!out) return false;
  anim_image image;
  image.bytes = bytes;
  size_t sections = 0;
  size_t at = 0;
  if (!header_ok(bytes, &image, &sections) || !bone_table_ok(bytes, &(at = sections), &image) ||
      !tracks_ok(bytes, at, &image) || !root_ok(bytes, sections, &image) || !curves_ok(bytes, sections, &image)) {
    *out = anim_image{};
    return false;
  }
  *out = image;
  return true;
}

bool anim_image_track(const anim_image& image, int track, anim_track* out) {
  if (track < 0 || uint32_t(track) >= image.track_count) {
    msg_set("animation image: track %d of %u", track, image.track_count);
    return false;
  }
  *out = anim_track_from_layout(image.bytes, image.flags, image.tracks[track]);
  return true;
}

bool anim_image_root_track(const anim_image& image, anim_track* out) {
  if (image.root_block == 0) {
    msg_set("animation image: not parsed");
    return false;
  }
  *out = anim_track_from_layout(image.bytes, image.flags, image.root);
  return true;
}

bool anim_sample_track(const anim_image& image, int track, int32_t t, quaternion* rotation, vector3* translation) {
  return anim_sample_track(image, track, t, rotation, translation, nullptr, nullptr);
}

bool anim_sample_track(const anim_image& image, int track, int32_t t, quaternion* rotation, vector3* translation,
                       anim_track_cursor* cursor, anim_rotation_cursor* root_cursor) {
  anim_track keys;
  if (!anim_image_track(image, track, &keys) ||
      !anim_track_rotation(keys, t, rotation, cursor ? &cursor->rotation : nullptr) ||
      !anim_track_translation(keys, t, translation, cursor ? &cursor->translation : nullptr)) {
    return false;
  }
  if (track != 0 ||
      (std::fabs(translation->x) <= ANIM_ROOT_AXIS_EPSILON && std::fabs(translation->z) <= ANIM_ROOT_AXIS_EPSILON)) {
    return true;
  }
  anim_track root;
  if (!anim_image_root_track(image, &root)) return false;
  if (root.rotation_count == 0) return true;
  quaternion turn;
  if (!anim_track_rotation(root, t, &turn, root_cursor)) return false;
  quaternion_normalize(turn);
  matrix33 m;
  quaternion_to_matrix33(m, turn);
  *translation = vector3_rotated(*translation, m);
  return true;
}

bool anim_image_track_weight(const anim_image& image, int track, int32_t t, float* out) {
  if (track < 0 || uint32_t(track) >= image.track_count) {
    msg_set("animation image: track %d of %u", track, image.track_count);
    return false;
  }
  if (!(image.flags & ANIM_FLAG_WEIGHT_CURVES)) {
    *out = 1.0f;
    return true;
  }
  return anim_weight_keys(image.bytes, image.weight_values + 4 * size_t(image.weight_first[track]),
                          image.weight_times + time_width(image.flags) * image.weight_first[track],
                          image.weight_count[track], image.flags, t, out);
}

bool anim_image_curve(const anim_image& image, uint32_t index, anim_event_curve* out) {
  if (index >= image.curve_count) {
    msg_set("animation image: event curve %u of %u", index, image.curve_count);
    return false;
  }
  return anim_event_curve_read(image.bytes, read_u32(image.bytes, image.curve_table + 4 * size_t(index)), image.flags,
                               out);
}
