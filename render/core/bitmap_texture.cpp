/*
 * Gives bitmaps their device textures and takes them back, through functions that can be installed
 * as the bitmap manager's hooks. Creation picks a format code, has the device build the texture
 * from the entry's texels and keeps the handle in a fixed table; the entry's first texture slot
 * then points at that record, which is how lookup and release find it. The 5-6-5 expansion and the
 * star quad share none of this state and write to the caller's buffer.
 */
#include "render/core/bitmap_texture.h"

#include <cstring>

#include "base/bitmap.h"
#include "base/message.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"

namespace {

// The device textures, one record per bitmap that has one; the entry points at its record.
struct texture_record {
  rl_texture_handle handle;
  bool cube = false;
  bool used = false;
};
// Entries hold raw pointers into this array, so a record must stay at its index while it is in
// use.
texture_record g_textures[BITMAP_MAX];
int32_t g_texture_count = 0;

rl_device* texture_device() {
  rl_device* device = nullptr;
  if (rl_context_get_device(&device)) return device;
  rl_renderer* renderer = rl_renderer::instance();
  return renderer != nullptr ? renderer->main_device : nullptr;
}

bool linear_by_name(const char* name) {
  char pattern[8] = "alpha00";
  for (int i = 0; i <= 16; ++i) {
    pattern[5] = char('0' + i / 10);
    pattern[6] = char('0' + i % 10);
    if (strstr(name, pattern) != nullptr) return true;
  }
  return false;
}

// The record stays unclaimed until the caller sets `used`, which happens after the device has made
// the texture, so a failed creation takes up no place.
texture_record* free_record() {
  for (texture_record& r : g_textures) {
    if (!r.used) return &r;
  }
  return nullptr;
}

// Never gives 0, so a long chain of levels stays at 1 once it gets there: 12, 6, 3, 1, 1.
uint32_t next_side(uint32_t side) { return side <= 3 ? 1 : side / 2; }

}  // namespace

uint32_t rl_texture_format_from_file(uint32_t file_format, bool srgb) {
  switch (file_format) {
    case 400: return srgb ? 1 : 2;
    case 401: return srgb ? 3 : 4;
    case 402: return srgb ? 5 : 6;
    case 403: return srgb ? 13 : 12;
    case 407: return srgb ? 11 : 10;
    case 408: return 9;
    default: return 0;
  }
}

bool rl_bitmap_create_texture(bitmap_entry* entry) {
  if (entry == nullptr) return false;
  if (entry->texture[0] != nullptr) return true;
  // The flag has to be set before the format is chosen: file code 400 gives device code 2 for a
  // linear bitmap and 1 otherwise.
  if (linear_by_name(entry->name)) entry->flags |= RL_BITMAP_LINEAR;
  uint32_t format = rl_texture_format_from_file(entry->format, (entry->flags & RL_BITMAP_LINEAR) == 0);
  rl_device* device = texture_device();
  texture_record* record = free_record();
  if (device == nullptr || record == nullptr) {
    msg_set("No texture for bitmap '%s': %s", entry->name, device == nullptr ? "no device" : "texture table full");
    return false;
  }
  bool cube = (entry->flags & RL_BITMAP_CUBE) != 0;
  rl_texture_handle handle =
      cube ? device->create_cube_texture(entry->width, entry->height, entry->levels, format, 1, 0, entry->texels)
           : device->create_texture(entry->width, entry->height, entry->levels, format, 1, 0, entry->texels);
  if (handle.texture == 0) {
    msg_set("The device made no texture for bitmap '%s'", entry->name);
    return false;
  }
  record->handle = handle;
  record->cube = cube;
  record->used = true;
  ++g_texture_count;
  entry->texture[0] = record;
  return true;
}

void rl_bitmap_release_texture(bitmap_entry* entry) {
  if (entry == nullptr || entry->texture[0] == nullptr) return;
  auto* record = static_cast<texture_record*>(entry->texture[0]);
  entry->texture[0] = nullptr;
  if (rl_device* device = texture_device()) {
    // The kind comes from the record, not from the entry's flags, so the release call matches the
    // create call even if the flags have changed since.
    if (record->cube) {
      rl_device_release_cube_texture(device, record->handle);
    } else {
      rl_device_release_texture(device, record->handle);
    }
  }
  *record = texture_record{};
  --g_texture_count;
}

void rl_bitmap_install_texture_hooks(bool install) {
  if (install) {
    bitmap_set_texture_hooks([](bitmap_entry* e) { rl_bitmap_create_texture(e); }, rl_bitmap_release_texture);
  } else {
    bitmap_set_texture_hooks(nullptr, nullptr);
  }
}

rl_texture_handle rl_bitmap_texture_handle(int32_t bitmap) {
  if (bitmap < 0) return {};
  const bitmap_entry* entry = bitmap_get_entry(bitmap);
  if (entry == nullptr || entry->texture[0] == nullptr) return {};
  return static_cast<const texture_record*>(entry->texture[0])->handle;
}

int32_t rl_bitmap_texture_count() { return g_texture_count; }

size_t rl_expand_565_size(uint32_t total_height, uint32_t width, uint32_t levels, uint32_t slices) {
  // Guards the division below. With total height 8, width 4, 2 levels and 2 slices, a slice is 4
  // high and takes 64 + 16 = 80 bytes, 160 in all.
  if (slices == 0) return 0;
  uint64_t per_slice = 0;
  uint32_t w = width, h = total_height / slices;
  for (uint32_t level = 0; level < levels; ++level) {
    per_slice += uint64_t(w) * h * 4;
    w = next_side(w);
    h = next_side(h);
  }
  return size_t(per_slice * slices);
}

size_t rl_expand_565_texels(uint32_t total_height, uint32_t width, uint32_t levels, uint32_t slices, const uint8_t* src,
                            size_t src_size, uint32_t first_pitch, bool swap, uint8_t* out, size_t room) {
  size_t need = rl_expand_565_size(total_height, width, levels, slices);
  if (need == 0 || need > room || src == nullptr || first_pitch < width * 2) return 0;
  size_t read = 0, written = 0;
  for (uint32_t slice = 0; slice < slices; ++slice) {
    uint32_t w = width, h = total_height / slices;
    for (uint32_t level = 0; level < levels; ++level) {
      size_t pitch = level == 0 ? first_pitch : ((2 * w + 3) & ~3u);
      // The last row needs just its texels, not the padding up to the pitch. A source that runs
      // short in a later level returns 0 with the earlier levels already written to `out`.
      if (read + pitch * (h - 1) + w * 2 > src_size) return 0;
      for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = src + read + pitch * y;
        for (uint32_t x = 0; x < w; ++x) {
          uint32_t t = uint32_t(row[x * 2]) | uint32_t(row[x * 2 + 1]) << 8;
          // Each channel lands in the high bits with zeros below, and the mask or cast drops its
          // neighbours' bits: 0xFFFF becomes 248, 252, 248.
          uint8_t red = uint8_t((t >> 8) & 0xF8), green = uint8_t((t >> 5) * 4), blue = uint8_t(t * 8);
          uint8_t* o = out + written;
          o[0] = swap ? red : blue;
          o[1] = green;
          o[2] = swap ? blue : red;
          o[3] = 255;
          written += 4;
        }
      }
      read += pitch * h;
      w = next_side(w);
      h = next_side(h);
    }
  }
  return written;
}

// `out` must have room for 72 bytes. Each input must lie from -8 to just under 8, since 8 * 4096 =
// 32768 no longer fits a signed 16-bit integer.
int32_t star_billboard_quad(float a, float b, float c, float d, uint8_t* out) {
  const int16_t values[4] = {int16_t(a * 4096.0f), int16_t(b * 4096.0f), int16_t(c * 4096.0f), int16_t(d * 4096.0f)};
  const int16_t corners[6][2] = {{0, 0}, {4096, 0}, {0, 4096}, {0, 4096}, {4096, 0}, {4096, 4096}};
  for (int i = 0; i < 6; ++i) {
    memcpy(out + i * 12, values, 8);
    memcpy(out + i * 12 + 8, corners[i], 4);
  }
  return 6;
}
