#pragma once
// The bitmap manager: every bitmap the game draws, found by name through the main name table and
// then the package (downloadable content) name table. Names not loaded yet get placeholder
// entries, so a handle exists before (or without) its texture. Texture containers (base/peg.h)
// fill entries when they are loaded or registered and empty them again when released.

#include <cstddef>
#include <cstdint>

#include "base/peg.h"

// Handle of a bitmap: its entry index. Bit 24 is always clear (dynamic textures use it).
using bitmap_handle = int32_t;

constexpr int32_t BITMAP_MAX = 4096;
constexpr int32_t PEG_MAX = 256;

// A bitmap entry. The render device keeps its texture in the first field.
struct bitmap_entry {
  void* texture[2] = {nullptr, nullptr};  // device texture handle, null until created
  const uint8_t* texels = nullptr;        // null for a placeholder
  uint32_t texel_size = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t format = 0;
  uint16_t flags = 0;
  uint8_t levels = 0;
  uint8_t frames_across = 1;  // animation frame sheet counts
  uint8_t frames_down = 1;
  int16_t peg = -1;  // the container slot that fills it, -1 for a placeholder
  char name[PEG_NAME_SIZE] = {};
};

// The hooks through which the render device makes and frees device textures. The create hook
// runs for each bitmap a container fills (the boot callback), the release hook before a
// container's bitmaps are emptied. Either may be null.
using bitmap_texture_fn = void (*)(bitmap_entry* entry);
void bitmap_set_texture_hooks(bitmap_texture_fn create, bitmap_texture_fn release);

// Starts the manager: makes the built-in default bitmap (a magenta and black check) shown for
// missing ones. Calling it again first empties everything (start of a test, restart).
bool bitmap_init();
// Releases every container and forgets every bitmap; the default handle goes back to -1.
void bitmap_shutdown();

// Handle of a name (case-insensitive, at most 63 characters), searched in the main and then the package
// name table; an unknown name gets a placeholder in the main table. -1 for a null or empty name
// or when the table is full.
bitmap_handle bitmap_find_or_create(const char* name);
// The entry of a handle, or null for an unknown handle. A placeholder resolves to the default
// bitmap's entry (null before bitmap_init). The time picks nothing: animated bitmaps are frame
// sheets whose frame the renderer chooses from the counts.
bitmap_entry* bitmap_get_entry(bitmap_handle handle, float time = 0.0f);
// Width, height and mip levels of a loaded bitmap; false (nothing written) for unknown handles
// and placeholders. Outputs may be null.
bool bitmap_get_size_levels(bitmap_handle handle, int* width, int* height, int* levels);
bool bitmap_get_size(bitmap_handle handle, int* width, int* height);
// The default bitmap, -1 until bitmap_init.
bitmap_handle bitmap_default_handle();
// True when the handle's bitmap holds texels (not a placeholder).
bool bitmap_is_loaded(bitmap_handle handle);

// Flags of peg_load.
constexpr uint32_t PEG_LOAD_PACKAGE_NAMES = 1u << 0;  // names go to the package table

// Loads both halves of a container ("X.cpeg_pc" and "X.gpeg_pc" from a path with either
// extension or none) and registers its bitmaps by name in the main name table (the package table
// with PEG_LOAD_PACKAGE_NAMES). False with a reason naming the file on any fault.
// missing: the container's load into the caller's memory pool (the container keeps its own
// buffers).
bool peg_load(const char* path, void* pool, uint32_t flags);
// Registers a container whose halves the caller holds (a package set delivered them); the
// manager keeps pointers into `gpu` until peg_release. With `register_names` the bitmaps enter
// the package name table, else they are reached only through peg_bitmap_handle.
// missing: the container's use of the caller's GPU pool.
bool peg_register(const char* name, const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu, size_t gpu_size,
                  void* gpu_pool, bool register_names);
// Empties the bitmaps of a container (their handles turn into placeholders) and forgets it.
bool peg_release(const char* name);
// True when a container of that name is registered; folders and extension are ignored.
bool peg_is_registered(const char* name);
// Handle of the index-th bitmap of a registered container, or -1.
bitmap_handle peg_bitmap_handle(const char* name, int index);
