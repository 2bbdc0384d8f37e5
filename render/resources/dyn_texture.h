#pragma once
// Textures the renderer makes at run time (render targets, cached textures) register in one
// program-wide list of 256 entries, which gives each a 32-bit texture handle used like a loaded
// bitmap's and lets the device-reset road release and re-create all of them. A handle has bit 24
// set, the list index in bits 0-15 and the low 15 bits of a running serial in bits 16-30, so the
// handle of a destroyed object does not resolve to the object that later reuses its entry.
//
// `rl_dyn_texture` is the plain holder of one device texture; `rl_cached_dyn_texture` keeps a copy
// of its last pixels, double-buffers two device textures and re-creates itself after a reset.

#include <cstdint>

#include "render/core/rl_base_object.h"
#include "render/device/rl_device.h"

constexpr int32_t RL_DYN_TEXTURE_CAPACITY = 256;
constexpr uint32_t RL_DYN_TEXTURE_BIT = 0x01000000u;
constexpr uint32_t RL_TEXTURE_NONE = 0xFFFFFFFFu;

class rl_dyn_texture_base : public rl_base_object {
 public:
  // Registers in the list (handle -1 when the list is full: the object works but cannot be
  // found by handle and takes no part in device resets).
  rl_dyn_texture_base();
  // Gives the entry back when it is still this object's.
  ~rl_dyn_texture_base() override;

  // 3: the device texture pair drawn with.
  virtual rl_texture_handle* get_texture() = 0;
  // 4: width, height and levels of the texture (zeros without one).
  virtual void get_size(uint32_t* width, uint32_t* height, uint32_t* levels) = 0;
  // 5 and 6: around a device reset.
  virtual void release_device_resources() {}
  virtual void recreate_device_resources() {}

  uint32_t tag = 0;
  uint32_t handle = RL_TEXTURE_NONE;
};

class rl_dyn_texture final : public rl_dyn_texture_base {
 public:
  // Null when out of memory. Live and peak counts are kept.
  static rl_dyn_texture* create();
  void release() override;
  rl_texture_handle* get_texture() override { return &texture; }
  void get_size(uint32_t* width, uint32_t* height, uint32_t* levels) override;

  rl_texture_handle texture;

 private:
  rl_dyn_texture() = default;
  ~rl_dyn_texture() override;
};
int32_t rl_dyn_texture_live_count();
int32_t rl_dyn_texture_peak_count();

// Pixel formats of a cached texture: four bytes a texel, or one byte (two device formats).
constexpr int32_t RL_CACHED_RGBA8 = 0, RL_CACHED_L8 = 1, RL_CACHED_A8 = 2;

class rl_cached_dyn_texture final : public rl_dyn_texture_base {
 public:
  // From the pool of 9 (null when it is empty).
  static rl_cached_dyn_texture* create();
  // Frees the cache, releases both textures and goes back to the pool.
  void release() override;
  rl_texture_handle* get_texture() override { return &textures[current()]; }
  void get_size(uint32_t* width, uint32_t* height, uint32_t* levels) override;
  void release_device_resources() override;
  // Both textures again; the cached pixels uploaded when there are some.
  void recreate_device_resources() override;

  // Index (0 or 1) of the texture drawn with.
  int32_t current() const { return int32_t((flags >> 1) & 1); }

  int32_t width = -1;
  int32_t height = -1;
  int32_t pixel_format = -1;
  int32_t usage = -1;
  uint32_t flags = 0;
  rl_texture_handle textures[2];
  uint8_t* cache = nullptr;
  int32_t cache_pitch = -1;
  int32_t cache_size = 0;

  rl_cached_dyn_texture() = default;
  ~rl_cached_dyn_texture() override;

  // Makes both device textures; releases them.
  bool create_textures();
  void release_textures();
};

// Stores the size and format and makes both device textures. A pixel format outside 0..2 or a
// size that is not positive is refused (false with a reason): its bytes per texel are unknown.
bool rl_cached_dyn_texture_init(rl_cached_dyn_texture* texture, int32_t width, int32_t height, int32_t pixel_format);
// Copies the pixels into the cache (rows `pitch` bytes apart, -1: width x bytes per texel) and
// uploads them into the back texture, which then becomes current. Null pixels drop the cache.
// False (nothing changed) for rows shorter than a texel row or a size beyond 2 GB.
bool rl_cached_dyn_texture_set_pixels(rl_cached_dyn_texture* texture, const void* pixels, int32_t pitch);
// Bytes a texel of the pixel format; -1 for a format outside 0..2.
int32_t rl_cached_pixel_bytes(int32_t pixel_format);

// ---- the list ----
// The object a handle names; null for -1, a bitmap handle, a stale or a foreign handle.
rl_dyn_texture_base* rl_dyn_texture_lookup(uint32_t handle);
// The texture pair of a dynamic handle; {0, 0} when it does not resolve.
rl_texture_handle rl_dyn_texture_resolve(uint32_t handle);
// Live entries of the list.
int32_t rl_dyn_texture_count();
// Device reset: every registered object's slot 5, then after the reset slot 6, in list order.
void rl_dyn_textures_release_all();
void rl_dyn_textures_recreate_all();

// The size of any texture handle: -1 leaves the outputs alone, a bitmap handle asks the bitmap
// layer, a dynamic one its object; a dynamic handle that does not resolve leaves them alone.
void rl_texture_get_size(uint32_t handle, uint32_t* width, uint32_t* height, uint32_t* levels);
// The device texture of any handle: a dynamic one through the list, else the loaded bitmap's.
rl_texture_handle rl_texture_handle_resolve(uint32_t handle);
