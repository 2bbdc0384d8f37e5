#pragma once
// Materials of meshes: the material record read into a native parameter block and set up against
// its shader (textures without a sampler dropped, vectors laid out by register, named clamps), the
// material object with its key and comparison, the material library that hands equal materials
// one handle (index and serial), overrides and the forced handle, and material maps (a mesh's
// handles in material-number order).
// A texture entry names its bitmap in the bitmap manager (a placeholder until a container fills
// it, drawn with the manager's default bitmap meanwhile); the bind puts the bitmap's texture and,
// for entries that force address modes, their own sampler on the entry's register.

#include <cstddef>
#include <cstdint>

constexpr size_t RL_MATERIAL_PARAMS_SIZE = 28;
constexpr size_t RL_MATERIAL_TEXTURE_SIZE = 12;
constexpr uint8_t RL_MATERIAL_TEXTURE_NONE = 0x8;  // texture flag: the entry has no texture
constexpr int RL_MATERIAL_LIBRARY_SIZE = 2560;     // buckets and list slots
constexpr int RL_MATERIAL_KEY_TABLE_SIZE = 5120;
constexpr int RL_MATERIAL_MAP_POOL_SIZE = 3072;
constexpr int RL_MATERIAL_OVERRIDE_RECORDS = 16;
constexpr int RL_MATERIAL_FIRST_REGISTER = 20;
constexpr int RL_MATERIAL_REGISTER_END = 52;

// Parameter flag bits.
constexpr uint32_t RL_MATERIAL_UNBATCHED = 0x001;
constexpr uint32_t RL_MATERIAL_ALPHA_TEST = 0x002;
constexpr uint32_t RL_MATERIAL_IN_REGISTER_ORDER = 0x008;
constexpr uint32_t RL_MATERIAL_KEEP_ALPHA = 0x010;
constexpr uint32_t RL_MATERIAL_NO_CULL = 0x040;
constexpr uint32_t RL_MATERIAL_DEPTH_SHADER = 0x080;
constexpr uint32_t RL_MATERIAL_VECTOR_CHANGED = 0x100;

struct rl_material_texture {
  uint32_t name_offset = 0;    // into the file's shared parameter data
  const char* name = nullptr;  // that name, null for an entry without a texture
  int32_t handle = -1;         // bitmap handle (base/bitmap.h), -1 none
  uint32_t sampler_crc = 0;
  uint8_t sampler_register = 0;  // the shader's register once set up
  uint8_t flags = 0;             // texture flags (bits 0-2 address modes, bit 3 no texture)
  int32_t sampler_state = -1;    // sampler-cache key of an entry that forces address modes, -1 none
};

struct rl_material_params {
  uint32_t shader_crc = 0;
  int32_t shader = -1;  // shader library entry after set-up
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
// texture names are offsets into `shared` (the file's shared parameter data). With a shader
// library loaded the block is then set up against its shader; without one (offline tools) the
// shader entry stays -1. Null with a reason on a bad record or a failed set-up.
rl_material_params* rl_material_read(const uint8_t* image, size_t image_size, size_t* pos, const uint8_t* shared,
                                     size_t shared_size);
// The set-up against the shader library; false with a reason.
bool rl_material_setup(rl_material_params* params);
void rl_material_params_free(rl_material_params* params);

// The reference value of the alpha test a material raises.
constexpr uint32_t RL_ALPHA_REFERENCE = 128;
// Applies the block's flag rules and binds its shader and vectors. In a depth-only pass a block
// without flag bits 1 and 7 binds "rl_debug_highlight" and uploads nothing.
void rl_material_bind_block(const rl_material_params* params, int32_t group, int32_t offset);
// Lowers the material alpha-test flag the bind raised.
void rl_material_unbind_block();

class rl_layered_material;

struct rl_material {
  uint32_t key = 0;
  uint8_t flags = 0;  // bit 0 key cached, bit 1 registered, bit 2 installed as an override
  int32_t technique_offset = -1;
  int32_t technique_group = -1;
  rl_material_params* params = nullptr;  // owned
  // Set when this is the library's face of a layered material (no block then): the material
  // operations answer for the layered material.
  rl_layered_material* layered = nullptr;
};
constexpr uint8_t RL_MATERIAL_KEY_CACHED = 0x1;
constexpr uint8_t RL_MATERIAL_REGISTERED = 0x2;
constexpr uint8_t RL_MATERIAL_OVERRIDE = 0x4;

rl_material* rl_material_new();
// Removes the material from the library when registered and frees it with its block. While the
// render thread may draw with it (render commands deferred) the material goes on the material
// release queue instead and keeps its library place until the hand-off drains the queue; when the
// queue has no node left the main thread waits for the render thread's frame and releases it at
// once.
void rl_material_release(rl_material* material);
int rl_material_live_count();
// The hand-off (render thread idle): releases every queued material in the order queued; answers
// how many.
int rl_material_release_queue_drain();
// Materials waiting on the queue.
int rl_material_releases_queued();
// A copy of the block (vector capacity = vector count), not registered.
rl_material* rl_material_clone(const rl_material* material);
// Writes register 20 + i (i below the vector count) and marks the block changed.
void rl_material_set_vector(rl_material* material, int reg, const float vector[4]);
uint32_t rl_material_compute_key(rl_material* material);
// Same shader, counts, vectors and textures; `strict` also compares names and sampler checksums.
bool rl_material_equals(const rl_material* a, const rl_material* b, bool strict);

// ---- the library: handles are the bucket index (bits 0-15) and a serial (bits 16-31) ----
// The handle of the material's bucket (shared with every equal material), -1 when full.
int32_t rl_material_library_add(rl_material* material);
void rl_material_library_remove(rl_material* material);
// The override when set, else the bucket's first material; null when the handle does not resolve.
rl_material* rl_material_library_resolve(uint32_t handle);
// Installs (or with null clears) the bucket's override; queued as a render command while deferred.
void rl_material_library_set_override(uint32_t handle, rl_material* material);
// While not -1 every bind by handle uses this handle.
void rl_material_set_forced_handle(int32_t handle);
int32_t rl_material_forced_handle();
// Binds the handle's material for the pass (the forced handle with pass 0 when set).
void rl_material_handle_bind(int32_t handle, int32_t pass);
void rl_material_handle_unbind();
int32_t rl_material_handle_current();
bool rl_material_handle_get_state_flag(int32_t handle);
// (parameter flags AND mask) = mask; a layered material asks the layer owning the pass.
bool rl_material_handle_has_flags(int32_t handle, uint32_t mask, int32_t pass = 0);
// Passes to bind for a draw (the forced handle applies): 1 for a plain material, a layered
// material's count for the thread's pass kind; 0 when the handle does not resolve.
int32_t rl_material_handle_get_pass_count(int32_t handle);
// The forced handle applies; true when the handle does not resolve.
bool rl_material_handle_uses_compiled_groups(int32_t handle);
// Binds or unbinds the handle's material for the pass without making it current and without the
// forced handle (the layers of a layered material).
void rl_material_handle_bind_layer(int32_t handle, int32_t pass);
void rl_material_handle_unbind_layer(int32_t handle, int32_t pass);

// A mesh's material handles in material-number order; the handle array belongs to the caller.
struct rl_material_map {
  uint32_t tag = 0xA55B00B5u;
  const uint32_t* handles = nullptr;
  uint32_t count = 0;
  uint32_t* owned = nullptr;  // a clone's own copy
};
// From the pool of 3072; null with a reason when it is empty.
rl_material_map* rl_material_map_new(const uint32_t* handles, uint32_t count);
rl_material_map* rl_material_map_clone(const rl_material_map* source);
void rl_material_map_release(rl_material_map* map);
// The material number whose material has that name, -1 when none has.
int rl_material_map_find(const char* name, const rl_material_map* map);
int rl_material_map_live_count();
