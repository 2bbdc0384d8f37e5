#pragma once
// `rl_skin_instance`: a mesh instance whose vertices are skinned by up to 64 bone matrices, always
// drawn on its own. The bone matrices come from two page pools shared by every skin instance,
// made by the renderer factory's start-up over one 16-aligned block: "RL_skin large bone pool"
// (pages of one 64-bone palette) for requests of more than 40 bones and "RL_skin small bone pool"
// (pages of 2 bones) for 1 to 40.
//
// A skin instance may carry a dynamic morph: weighted sparse targets summed each visible frame into
// a delta buffer in dynamic ring 0, bound as vertex stream 1 for the skinned draws.

#include <cstdint>

#include "base/matrix.h"
#include "render/resources/mesh_instance.h"

class page_mempool;
class rl_dynamic_morph_instance;
class rl_morph_container;

constexpr int RL_SKIN_MAX_BONES = 64;
constexpr int RL_SKIN_SMALL_POOL_MAX_BONES = 40;
constexpr uint32_t RL_SKIN_LARGE_PAGES = 128;
constexpr uint32_t RL_SKIN_SMALL_PAGES = 1480;
constexpr uint32_t RL_SKIN_SMALL_PAGES_RENDER_WORLD = 1184;
constexpr size_t RL_SKIN_BONE_SIZE = 48;
constexpr size_t RL_SKIN_SMALL_PAGE_SIZE = 96;

class rl_skin_instance : public rl_mesh_instance {
 public:
  ~rl_skin_instance() override;
  void release() override;
  void draw(rl_draw_context* context, const rl_view* view, uint32_t draw_flags) override;
  void draw_default(rl_draw_context* context, const rl_view* view, uint32_t, uint32_t draw_flags) override;
  // With a morph: this frame's delta buffer (the material effects are not aged here).
  void on_visible(const rl_view* view) override;
  // Bones and morph as for `draw`, then every effect over the skinned geometry (no box, no scissor).
  void draw_material_effects(rl_draw_context* context, int32_t count, rl_decal* const* effects) override;
  // (2, 2) with a morph whose delta buffer is uploaded this frame, else (2, 0).
  void select_shader_variant() override;

  int32_t bone_capacity = 0;
  matrix43* bones = nullptr;
  int32_t bone_count = 0;
  rl_dynamic_morph_instance* morph = nullptr;

  rl_skin_instance();

 private:
  // Binds the morph's delta buffer as stream 1 (when it has one this frame) around a draw, and
  // lets it go after.
  void bind_morph();
  void unbind_morph();
  bool morph_bound_ = false;
};

// From the pool of 300 (500 after the render world's start-up); null when it is empty.
rl_skin_instance* rl_skin_instance_new();
class rl_object_pool;
rl_object_pool& rl_skin_instance_pool();

// Held-back palettes of 64 bones outside the pools, each for one owner that must never go without
// a skin (the game keeps them for the local player and the item in its hand).
constexpr int32_t RL_SKIN_BONE_RESERVES = 2;

// Whether the pool chosen by n has room for n bones, or the held palette `reserve` (0..reserves-1,
// -1 for none) is free (false outside 1..64).
bool rl_skin_instance_can_alloc_bones(int32_t n, int32_t reserve = -1);
// Only without bones and for 1..64: the bones from the held palette `reserve` while it is free, else
// from the chosen pool; false (nothing changed) else.
bool rl_skin_instance_alloc_bones(rl_skin_instance* instance, int32_t n, int32_t reserve = -1);
// Gives the bones back, a held palette to its reserve (bone_capacity stays as it was).
void rl_skin_instance_free_bones(rl_skin_instance* instance);
// Copies n matrices when n is at most the capacity; otherwise nothing.
void rl_skin_instance_set_bones(rl_skin_instance* instance, int32_t n, const matrix43* matrices);
// Adds a weighted target of a kind-1 container to the instance's morph, taking a dynamic morph
// instance (vertex count and buffer size from the mesh) on first use. False when no morph can be
// had (no mesh, an empty pool) or the container does not fit the mesh (its largest vertex index is
// not below the mesh's vertex count).
bool rl_skin_instance_set_morph(rl_skin_instance* instance, const rl_morph_container* container, int32_t target,
                                float weight);
// Drops every target request of the morph (the morph itself stays).
void rl_skin_instance_clear_morph_targets(rl_skin_instance* instance);
void rl_skin_instance_release_morph(rl_skin_instance* instance);

// The bone pools: their page counts (before the factory start-up), their creation and freeing
// (the factory's first step and its shut-down), and the pools themselves (null when not made).
void rl_skin_bone_pools_set_pages(uint32_t large_pages, uint32_t small_pages);
// Room on top of those page counts for `skins` skins in each pool, each of the pool's largest
// request (64 bones large, 40 small): the share of the characters and what they hold.
void rl_skin_bone_pools_set_skins(uint32_t skins);
bool rl_skin_bone_pools_create();
void rl_skin_bone_pools_destroy();
page_mempool* rl_skin_bone_pool(bool large);
