#pragma once
// Materials of meshes: the material record read into a native parameter block, the material
// object, the material library that hands out handles, and material maps (a mesh's handles in
// material-number order).
// MINIMAL: the shader library and the bitmaps are not built: the reader checks the record's
// sizes, counts and texture names but runs no shader set-up, and the library keys materials by
// their name checksum (not by their parameters) with one handle per name.

#include <cstddef>
#include <cstdint>

constexpr size_t RL_MATERIAL_PARAMS_SIZE = 28;
constexpr size_t RL_MATERIAL_TEXTURE_SIZE = 12;
constexpr uint32_t RL_MATERIAL_TEXTURE_NONE = 0x8;  // texture flag: the entry has no texture
constexpr int RL_MATERIAL_LIBRARY_SIZE = 2560;

struct rl_material_texture {
  uint32_t name_offset = 0;    // into the file's shared parameter data
  const char* name = nullptr;  // that name, null for an entry without a texture
  uint32_t sampler_crc = 0;
  uint8_t sampler_register = 0;
  uint8_t flags = 0;
};

struct rl_material_params {
  uint32_t shader_crc = 0;
  uint32_t name_crc = 0;
  uint32_t flags = 0;
  uint16_t texture_count = 0;
  uint8_t vector_count = 0;
  uint8_t vector_capacity = 0;
  rl_material_texture* textures = nullptr;
  uint32_t* vector_names = nullptr;
  float (*vectors)[4] = nullptr;
};

// Reads the record at `*pos` of the image (16-aligned) into a new block and advances `*pos`;
// texture names are offsets into `shared` (the file's material parameter block). Null when the
// vectors are not 16-aligned, the counts overrun the image, the consumed bytes differ from the
// total size or a texture name lies outside the shared block.
rl_material_params* rl_material_read(const uint8_t* image, size_t image_size, size_t* pos, const uint8_t* shared,
                                     size_t shared_size);
void rl_material_params_free(rl_material_params* params);

struct rl_material {
  uint32_t key = 0;
  uint8_t flags = 0;                     // bit 1 registered
  rl_material_params* params = nullptr;  // owned
};
constexpr uint8_t RL_MATERIAL_REGISTERED = 0x2;

rl_material* rl_material_new();
// Removes the material from the library when registered and frees it with its block.
void rl_material_release(rl_material* material);
int rl_material_live_count();

// The library: a handle (bits 0-15 the entry, 16-31 a serial) or -1 when it is full.
int32_t rl_material_library_add(rl_material* material);
void rl_material_library_remove(rl_material* material);
// The first material registered under the handle; null when the handle no longer resolves.
rl_material* rl_material_library_resolve(uint32_t handle);

// A mesh's material handles in material-number order; the handle array belongs to the caller.
struct rl_material_map {
  const uint32_t* handles = nullptr;
  uint32_t count = 0;
};
rl_material_map* rl_material_map_new(const uint32_t* handles, uint32_t count);
void rl_material_map_release(rl_material_map* map);
// The material number whose material has that name, -1 when none has.
int rl_material_map_find(const char* name, const rl_material_map* map);
