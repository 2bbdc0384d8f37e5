#include "characters/anim/anim_image.h"

#include "base/message.h"

// MINIMAL: only the header's length and blend times are read until the image reader lands.
bool anim_image_parse(anim_bytes bytes, anim_image* out) {
  if (!out || bytes.size() < 0x30) {
    msg_set("animation image too short (%zu bytes)", bytes.size());
    return false;
  }
  *out = anim_image{};
  out->bytes = bytes;
  out->flags = bytes[5];
  out->frames = static_cast<uint32_t>(bytes[6] | (bytes[7] << 8));
  out->blend_in_frames = bytes[8];
  out->blend_out_frames = bytes[9];
  out->track_count = bytes[10];
  out->bone_count = bytes[11];
  return true;
}
