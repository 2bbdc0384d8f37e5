#pragma once
// Device textures of the bitmap manager's bitmaps: installed as its texture hooks, so every bitmap
// a texture container fills gets a texture and loses it when the container is released. Also the
// file-to-device format codes, the 5-6-5 texel expansion and the star billboard quad.

#include <cstddef>
#include <cstdint>

#include "render/device/rl_device.h"

struct bitmap_entry;

// Flag bits of a bitmap entry read here.
constexpr uint16_t RL_BITMAP_CUBE = 1u << 3;
constexpr uint16_t RL_BITMAP_LINEAR = 1u << 9;

// File codes 400 (DXT1), 401 (DXT3), 402 (DXT5), 403 (R5G6B5), 407 (A8R8G8B8), 408 (signed two
// channel) to device codes: odd codes are read with sRGB conversion. 0 for any other code.
uint32_t rl_texture_format_from_file(uint32_t file_format, bool srgb);
// Makes the bitmap's device texture once, through the calling thread's device (the renderer's
// main device on a thread without a context). Names holding "alpha00".."alpha16" are linear.
// False (texture left null) when the texture cannot be made or the texture table is full.
bool rl_bitmap_create_texture(bitmap_entry* entry);
// Releases the bitmap's texture (the manager's release hook).
void rl_bitmap_release_texture(bitmap_entry* entry);
// Installs both hooks in the bitmap manager (start-up) or removes them (null).
void rl_bitmap_install_texture_hooks(bool install);
// The texture of a loaded bitmap (the manager's default bitmap for one not loaded); the null
// texture when there is none.
rl_texture_handle rl_bitmap_texture_handle(int32_t bitmap);
// Textures made and not yet released.
int32_t rl_bitmap_texture_count();

// The bytes of every level of every slice of a 5-6-5 texture expanded to 32-bit texels (blue,
// green, red, alpha; red, green, blue, alpha with `swap`), into `out` of `room` bytes. Returns
// the bytes written, 0 when `out` is too small or the source runs short. Levels halve down to 1
// (a side of 3 or less becomes 1); later levels' rows are (2 w + 3) & ~3 bytes apart.
size_t rl_expand_565_texels(uint32_t total_height, uint32_t width, uint32_t levels, uint32_t slices, const uint8_t* src,
                            size_t src_size, uint32_t first_pitch, bool swap, uint8_t* out, size_t room);
// The bytes `rl_expand_565_texels` writes.
size_t rl_expand_565_size(uint32_t total_height, uint32_t width, uint32_t levels, uint32_t slices);

// One billboard star: six 12-byte vertices (a, b, c, d times 4096 as 16-bit integers, then the
// corner's u and v of 0 or 4096). Returns 6.
int32_t star_billboard_quad(float a, float b, float c, float d, uint8_t* out);
