// Animation images: parsed, then every track, weight, event curve and the root motion sampled at
// a few times, and the tracks again from the keys decoded into the key store.
#include <cstdint>
#include <vector>

#include "characters/anim/anim_clip_keys.h"
#include "characters/anim/anim_image.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/anim_writer.h"

namespace {

quaternion turn(float radians) {
  quaternion q;
  quaternion_from_axis_angle(q, {0.0f, 1.0f, 0.0f}, radians);
  return q;
}

void seeds(fuzz_seed_list& out) {
  // A track-to-bone table, weight curves, two event curves and a turning, travelling root.
  anim_clip_desc d;
  d.frames = 30;
  d.bone_count = 4;
  anim_track_desc a;
  a.bone = 2;
  a.rotations = {{0, turn(0.0f)}, {10, turn(1.0f)}, {30, turn(2.0f)}};
  a.translations = {{0, {0.2f, 1.0f, 0.0f}}, {30, {0.2f, 1.1f, 0.0f}}};
  a.weights = {{0, 0.5f}, {30, 1.0f}};
  anim_track_desc b;
  b.bone = ANIM_TRACK_NO_BONE;
  d.tracks = {a, b};
  d.root.rotations = {{0, turn(0.0f)}, {30, turn(0.5f)}};
  d.root.translations = {{0, {}}, {30, {0.0f, 0.0f, 1.0f}}};
  d.curves = {{1, {{0, 0}, {15, 255}}}, {2, {}}};
  fuzz_input bytes;
  if (anim_image_write(d, &bytes)) out.push_back(bytes);
  // 16-bit times and counts, tracks on bones 0 to n-1, no optional sections.
  anim_clip_desc wide;
  wide.frames = 700;
  wide.bone_count = 2;
  anim_track_desc t;
  for (uint32_t f = 0; f <= 700; f += 2) t.rotations.push_back({f, turn(float(f) * 0.01f)});
  wide.tracks = {t, anim_track_desc{}};
  wide.tracks[1].bone = 1;
  if (anim_image_write(wide, &bytes)) out.push_back(bytes);
}

void run(const uint8_t* data, size_t size) {
  anim_keys_build_scale_table();
  // A copy of exactly the input's size, so a read past it is caught.
  const std::vector<uint8_t> bytes(data, data + size);
  anim_image image;
  if (!anim_image_parse(anim_bytes(bytes), &image)) return;
  const int32_t length = int32_t(image.frames) * ANIM_TICKS_PER_KEY_FRAME;
  const int32_t times[] = {-80, 0, 1, length / 3, length, length + 800};
  if (const anim_clip_keys* keys = anim_clip_keys_decode(image)) {
    anim_plain_cursor cursors[ANIM_IMAGE_MAX_TRACKS], root;
    for (int32_t t : times) {
      quaternion q;
      vector3 v;
      for (int track = 0; track < int(image.track_count); track++)
        anim_clip_keys_sample(*keys, image, track, t, &q, &v, &cursors[track], &root);
    }
    anim_clip_keys_release(keys);
  }
  for (int32_t t : times) {
    quaternion q;
    vector3 v;
    float w;
    for (int track = 0; track < int(image.track_count); track++) {
      anim_sample_track(image, track, t, &q, &v);
      anim_image_track_weight(image, track, t, &w);
    }
    for (uint32_t c = 0; c < image.curve_count; c++) {
      anim_event_curve curve;
      if (anim_image_curve(image, c, &curve)) anim_event_curve_value(curve, t, &w);
    }
    anim_track root;
    if (anim_image_root_track(image, &root)) {
      vector3 in_b, in_start;
      anim_root_rotation_change(root, 0, t, &w);
      anim_root_translation_change(root, 0, t, &in_b, &in_start);
      anim_root_translation_in_a(root, t, length, &v);
      anim_root_velocity(root, 0, t, &v);
    }
  }
  anim_root_total_turn(image.root_rotation_total);
  anim_root_moves(image.root_translation_total);
}

}  // namespace

ZVK_FUZZ_TARGET(anim_image, seeds, run, nullptr);
