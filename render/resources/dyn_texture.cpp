/*
 * Hands out 32-bit handles for textures made at run time and turns them back into objects, sizes
 * and device texture pairs. The base constructor takes an entry from a fixed table and the
 * destructor returns it, both under the one lock that also covers lookups and the device-reset
 * walks. Handles without the dynamic bit go to the bitmap layer. A cached texture is set up by its
 * init and then fed through set_pixels, which copies the pixels to system memory, uploads them
 * into the back texture and flips; after a reset the same copy is uploaded again.
 */
#include "render/resources/dyn_texture.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/bitmap.h"
#include "base/index_list.h"
#include "base/message.h"
#include "base/sync.h"
#include "render/core/bitmap_texture.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/resources/object_pool.h"

namespace {

// The list: object pointers, link pairs shared by the free and the used list, generation bytes
// (0xFF while free), both heads, the serial and the lock.
struct dyn_texture_list {
  // Indexed by the low 16 bits of a handle; null while the entry is free.
  rl_dyn_texture_base* objects[RL_DYN_TEXTURE_CAPACITY] = {};
  // Outside the lock an entry is on exactly one of the two lists, so one link pair per entry is
  // enough.
  index_link links[RL_DYN_TEXTURE_CAPACITY] = {};
  uint8_t generation[RL_DYN_TEXTURE_CAPACITY] = {};
  index_list free_list;
  index_list used_list;
  uint32_t serial = 0;
  critical_section lock;

  dyn_texture_list() {
    critical_section_init(&lock);
    for (int32_t i = 0; i < RL_DYN_TEXTURE_CAPACITY; ++i) {
      generation[i] = 0xFF;
      index_list_append(&free_list, links, uint16_t(i));
    }
  }
};

// Built on first use, so a texture object constructed during static initialisation elsewhere can
// still register.
dyn_texture_list& list() {
  static dyn_texture_list instance;
  return instance;
}

int32_t g_live_plain = 0;
int32_t g_peak_plain = 0;

// Slot 5 or 6 of every registered object, in used-list order.
template <typename F>
void walk_used(F visit) {
  dyn_texture_list& l = list();
  critical_section_guard guard(&l.lock);
  uint16_t index = l.used_list.first;
  while (index != INDEX_NONE) {
    // Read before the visit, so the walk can go on even if the visitor unlinks this entry. The
    // lock stays held while the visitor runs.
    uint16_t next = index_list_next(&l.used_list, l.links, index);
    if (l.objects[index] != nullptr) visit(l.objects[index]);
    index = next;
  }
}

// The calling context's device comes first, then the renderer's main device; null when there is
// neither, which callers must check.
rl_device* calling_device() {
  rl_device* device = nullptr;
  if (rl_context_get_device(&device)) return device;
  rl_renderer* renderer = rl_renderer::instance();
  return renderer != nullptr ? renderer->main_device : nullptr;
}

// Device formats of the cached pixel formats 0..2.
constexpr uint32_t CACHED_DEVICE_FORMAT[3] = {10, 15, 14};

rl_object_pool& cached_pool() {
  static rl_object_pool pool(RL_POOL_CACHED_DYN_TEXTURE.name, RL_POOL_CACHED_DYN_TEXTURE.tag,
                             sizeof(rl_cached_dyn_texture), RL_POOL_CACHED_DYN_TEXTURE.default_capacity, true);
  return pool;
}

// The pool is described at static initialisation so the factory builds it.
[[maybe_unused]] const bool G_CACHED_POOL_DESCRIBED = (cached_pool(), true);

}  // namespace

// ---- the base ----

rl_dyn_texture_base::rl_dyn_texture_base() {
  dyn_texture_list& l = list();
  critical_section_guard guard(&l.lock);
  // Entries leave at the front and the destructor appends at the back, so a freed index waits
  // behind all other free ones before it is reused.
  uint16_t index = index_list_pop_front(&l.free_list, l.links);
  if (index == INDEX_NONE) return;
  l.objects[index] = this;
  l.generation[index] = uint8_t(l.serial & 0xFF);
  index_list_append(&l.used_list, l.links, index);
  // Entry 3 taken at serial 5 gives 0x01050003: index in the low half, serial above it, plus the
  // dynamic bit.
  handle = index | ((l.serial & 0x7FFFu) << 16) | RL_DYN_TEXTURE_BIT;
  ++l.serial;
}

rl_dyn_texture_base::~rl_dyn_texture_base() {
  if (handle == RL_TEXTURE_NONE) return;
  dyn_texture_list& l = list();
  critical_section_guard guard(&l.lock);
  uint32_t index = handle & 0xFFFFu;
  // The entry is freed only if it still points at this object; otherwise another object's
  // registration would be wiped.
  if (index >= uint32_t(RL_DYN_TEXTURE_CAPACITY) || l.objects[index] != this) return;
  l.objects[index] = nullptr;
  l.generation[index] = 0xFF;
  index_list_unlink(&l.used_list, l.links, uint16_t(index));
  index_list_append(&l.free_list, l.links, uint16_t(index));
  handle = RL_TEXTURE_NONE;
}

rl_dyn_texture_base* rl_dyn_texture_lookup(uint32_t handle) {
  if (handle == RL_TEXTURE_NONE || (handle & RL_DYN_TEXTURE_BIT) == 0) return nullptr;
  uint32_t index = handle & 0xFFFFu;
  if (index >= uint32_t(RL_DYN_TEXTURE_CAPACITY)) return nullptr;
  dyn_texture_list& l = list();
  critical_section_guard guard(&l.lock);
  rl_dyn_texture_base* object = l.objects[index];
  // The whole handle is compared, not just the index, because the entry may have been reused under
  // another serial. The lock covers only the search, so the caller must keep the object alive
  // while using the pointer.
  return object != nullptr && object->handle == handle ? object : nullptr;
}

rl_texture_handle rl_dyn_texture_resolve(uint32_t handle) {
  rl_dyn_texture_base* object = rl_dyn_texture_lookup(handle);
  if (object == nullptr) return {};
  rl_texture_handle* pair = object->get_texture();
  return pair != nullptr ? *pair : rl_texture_handle{};
}

int32_t rl_dyn_texture_count() {
  dyn_texture_list& l = list();
  critical_section_guard guard(&l.lock);
  return l.used_list.count;
}

void rl_dyn_textures_release_all() {
  walk_used([](rl_dyn_texture_base* object) { object->release_device_resources(); });
}

void rl_dyn_textures_recreate_all() {
  walk_used([](rl_dyn_texture_base* object) { object->recreate_device_resources(); });
}

// Outputs are written only when the handle resolves, so callers should preset them. A registered
// object without a device texture does write zeros.
void rl_texture_get_size(uint32_t handle, uint32_t* width, uint32_t* height, uint32_t* levels) {
  if (handle == RL_TEXTURE_NONE) return;
  if ((handle & RL_DYN_TEXTURE_BIT) == 0) {
    int w = 0, h = 0, l = 0;
    if (!bitmap_get_size_levels(bitmap_handle(handle), &w, &h, &l)) return;
    *width = uint32_t(w);
    *height = uint32_t(h);
    *levels = uint32_t(l);
    return;
  }
  if (rl_dyn_texture_base* object = rl_dyn_texture_lookup(handle)) object->get_size(width, height, levels);
}

rl_texture_handle rl_texture_handle_resolve(uint32_t handle) {
  if (handle == RL_TEXTURE_NONE) return {};
  if ((handle & RL_DYN_TEXTURE_BIT) != 0) return rl_dyn_texture_resolve(handle);
  return rl_bitmap_texture_handle(int32_t(handle));
}

// ---- the plain holder ----

rl_dyn_texture* rl_dyn_texture::create() {
  // Allocated with 16-byte alignment, so release must pair an explicit destructor call with the
  // aligned operator delete; a plain delete would not match.
  auto* texture = new (std::align_val_t(16), std::nothrow) rl_dyn_texture;
  if (texture == nullptr) {
    msg_set("No memory for a dynamic texture.");
    return nullptr;
  }
  if (++g_live_plain > g_peak_plain) g_peak_plain = g_live_plain;
  return texture;
}

rl_dyn_texture::~rl_dyn_texture() = default;

void rl_dyn_texture::release() {
  --g_live_plain;
  this->~rl_dyn_texture();
  ::operator delete(this, std::align_val_t(16));
}

void rl_dyn_texture::get_size(uint32_t* width, uint32_t* height, uint32_t* levels) {
  rl_device* device = calling_device();
  if (device == nullptr || texture.texture == 0) {
    *width = *height = *levels = 0;
    return;
  }
  device->get_texture_size(texture, width, height, levels);
}

int32_t rl_dyn_texture_live_count() { return g_live_plain; }
int32_t rl_dyn_texture_peak_count() { return g_peak_plain; }

// ---- the cached texture ----

int32_t rl_cached_pixel_bytes(int32_t pixel_format) {
  if (pixel_format == RL_CACHED_RGBA8) return 4;
  if (pixel_format == RL_CACHED_L8 || pixel_format == RL_CACHED_A8) return 1;
  return -1;
}

rl_cached_dyn_texture* rl_cached_dyn_texture::create() { return cached_pool().make<rl_cached_dyn_texture>(); }

void rl_cached_dyn_texture::release() {
  // Pool objects must go back to their pool; only an object made outside it is deleted.
  if (cached_pool().contains(this)) {
    cached_pool().give_back(this);
    return;
  }
  delete this;
}

rl_cached_dyn_texture::~rl_cached_dyn_texture() {
  std::free(cache);
  cache = nullptr;
  release_textures();
}

// Overwrites both handles without releasing them, so they must be empty first, as release_textures
// leaves them. If only one texture gets made the result is false and that one stays until
// release_textures.
bool rl_cached_dyn_texture::create_textures() {
  rl_device* device = calling_device();
  if (device == nullptr || rl_cached_pixel_bytes(pixel_format) < 0) return false;
  for (rl_texture_handle& texture : textures) {
    texture =
        device->create_texture(uint32_t(width), uint32_t(height), 1, CACHED_DEVICE_FORMAT[pixel_format], 2, 1, nullptr);
  }
  return textures[0].texture != 0 && textures[1].texture != 0;
}

void rl_cached_dyn_texture::release_textures() {
  rl_device* device = calling_device();
  for (rl_texture_handle& texture : textures) {
    if (device != nullptr && (texture.texture != 0 || texture.view != 0)) rl_device_release_texture(device, texture);
    // Cleared even without a device, so a second call finds nothing to release.
    texture = {};
  }
}

void rl_cached_dyn_texture::get_size(uint32_t* w, uint32_t* h, uint32_t* levels) {
  rl_device* device = calling_device();
  // Both textures are created with the same size, so the first answers for whichever is current.
  if (device == nullptr || textures[0].texture == 0) {
    *w = *h = *levels = 0;
    return;
  }
  device->get_texture_size(textures[0], w, h, levels);
}

void rl_cached_dyn_texture::release_device_resources() { release_textures(); }

namespace {

// Uploads into the back texture and makes it current; readers keep the old one until then.
void upload(rl_cached_dyn_texture* t, const void* data, int32_t pitch) {
  // Bit 1 of the flags is the current index, and the back texture is the other one. With flags 0
  // the back is 1 and the flags become 2; the next upload computes 0 and flips back.
  int32_t back = ((int32_t(t->flags >> 1) - 1) & 1);
  rl_texture_handle& texture = t->textures[back];
  rl_device* device = calling_device();
  // Without a texture there is no flip; the pixels remain in the cache for the next re-creation.
  if (device == nullptr || (texture.texture == 0 && texture.view == 0)) return;
  int32_t row = pitch != -1 ? pitch : t->width * rl_cached_pixel_bytes(t->pixel_format);
  device->update_texture(texture, data, uint32_t(row));
  t->flags = (t->flags & ~0x6u) | (uint32_t(back) << 1);
}

}  // namespace

void rl_cached_dyn_texture::recreate_device_resources() {
  // Still -1 when init never accepted a size and format, so there is nothing to rebuild.
  if (pixel_format < 0) return;
  create_textures();
  // The result of create_textures needs no check here, since upload skips a missing back texture.
  if (cache != nullptr) upload(this, cache, cache_pitch);
}

bool rl_cached_dyn_texture_init(rl_cached_dyn_texture* t, int32_t width, int32_t height, int32_t pixel_format) {
  // A format outside 0..2 has no texel size: the cache size would come out negative.
  if (t == nullptr || rl_cached_pixel_bytes(pixel_format) < 0 || width <= 0 || height <= 0) {
    msg_set("A cached texture needs a pixel format of 0 to 2 and a positive size (format %d, %d x %d).", pixel_format,
            width, height);
    return false;
  }
  // Stored before the textures are made, so if creation fails now, a later
  // recreate_device_resources can try again with the same values.
  t->width = width;
  t->height = height;
  t->pixel_format = pixel_format;
  t->usage = 2;
  return t->create_textures();
}

bool rl_cached_dyn_texture_set_pixels(rl_cached_dyn_texture* t, const void* pixels, int32_t pitch) {
  if (t == nullptr) return false;
  int64_t bytes = rl_cached_pixel_bytes(t->pixel_format);
  if (bytes < 0) return msg_set("The cached texture was never given a pixel format."), false;
  // Computed in 64 bits so that large sizes are caught by the check below instead of overflowing.
  int64_t row = pitch != -1 ? int64_t(pitch) : int64_t(t->width) * bytes;
  int64_t size = int64_t(t->height) * row;
  // Also refuses negative pitches other than -1. The upper limit exists because cache_size is a
  // 32-bit signed value. Null pixels go through the same check.
  if (row < int64_t(t->width) * bytes || size > INT32_MAX) {
    msg_set("Rows of %lld bytes do not hold a %d-texel row of the cached texture.", static_cast<long long>(row),
            t->width);
    return false;
  }
  // A copy of the same byte size reuses its buffer. Pointer and size are cleared together, so a
  // failed allocation leaves a consistent empty cache.
  if (size != t->cache_size || pixels == nullptr) {
    std::free(t->cache);
    t->cache = nullptr;
    t->cache_size = 0;
    if (pixels != nullptr) {
      // aligned_alloc wants a multiple of the alignment: 3 rows of 10 bytes make 30, rounded up to
      // 32. cache_size keeps the 30, which the comparison above relies on.
      t->cache = static_cast<uint8_t*>(std::aligned_alloc(16, size_t((size + 15) & ~int64_t(15))));
      if (t->cache == nullptr) return msg_set("No memory for the cached texture's copy."), false;
      t->cache_size = int32_t(size);
    }
  }
  if (t->cache == nullptr || pixels == nullptr) return true;
  // Reads height times row bytes, so the source must hold the full pitch for the last row too.
  std::memcpy(t->cache, pixels, size_t(size));
  t->cache_pitch = pitch;
  upload(t, t->cache, pitch);
  return true;
}
