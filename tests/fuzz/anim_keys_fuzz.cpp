// Animation key tracks: arbitrary bytes read as a track block, a weight-curve section and an event
// curve, and sampled at a few times.

#include <cstdint>
#include <vector>

#include "characters/anim/anim_keys.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

// Input: flags byte, block offset byte, then the image.
void seeds(fuzz_seed_list& out) {
  // Two rotation keys (one record each) and two translation keys in one segment.
  out.push_back({0x00, 0x00, 2, 2,  0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x30, 0x00, 0x3C, 0x00, 0, 0, 0, 0, 0, 0,
                 0,    0,    0, 10, 2,    0,    64,   0,    0,    0,    0,    0,    1,    2,    3, 4, 5, 6, 0, 10});
  // 16-bit counts and times, a third key list and a weight-curve section.
  out.push_back({0xE2, 0x00, 1, 0, 1, 0, 1, 0, 0x00, 0x00, 0x00, 0x3F, 0x0F, 0,    0,    0, 0,
                 0,    0,    0, 0, 0, 0, 1, 0, 0,    0,    0,    0,    0,    0,    0,    0, 0,
                 0,    0,    0, 0, 0, 0, 0, 0, 0,    0,    0,    0,    0,    0x80, 0x3F, 5, 0});
}

void run(const uint8_t* data, size_t size) {
  if (size < 2) return;
  anim_keys_build_scale_table();
  const uint32_t flags = data[0];
  const size_t offset = data[1];
  // A copy of exactly the image's size, so a read past it is caught.
  const std::vector<uint8_t> bytes(data + 2, data + size);
  const anim_bytes image(bytes);
  const int32_t times[] = {-80, 0, 400, 801, 4800, 1 << 30};
  anim_track track;
  if (anim_track_read(image, offset, flags, &track)) {
    for (int32_t t : times) {
      quaternion q;
      vector3 v;
      float f;
      anim_track_rotation(track, t, &q);
      anim_track_translation(track, t, &v);
      anim_root_rotation_change(track, 0, t, &f);
      vector3 in_b, in_start;
      anim_root_translation_change(track, t, 0, &in_b, &in_start);
      anim_root_translation_in_a(track, t, 4800, &v);
      anim_root_velocity(track, 0, t, &v);
    }
  }
  for (int32_t t : times) {
    float w;
    anim_weight_curve(image, offset, 4, flags | ANIM_FLAG_WEIGHT_CURVES, uint32_t(t & 3), t, &w);
  }
  anim_event_curve curve;
  if (anim_event_curve_read(image, offset, flags, &curve)) {
    for (int32_t t : times) {
      float v;
      anim_event_curve_value(curve, t, &v);
    }
  }
}

}  // namespace

ZVK_FUZZ_TARGET(anim_keys, seeds, run, nullptr);
