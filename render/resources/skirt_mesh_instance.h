#pragma once
// `rl_skirt_mesh_instance`: a terrain stitch piece. It draws its mesh's current LOD with one
// material picked by `material_variant` from the world's terrain material list, with the terrain
// skirt shaders (type 3, variant 2) and the zone-cell register. Alone (overlay off) it is not
// batched and draws only the skirt; with the overlay on it draws as an ordinary mesh instance
// with its material map and the skirt material is blended over it.

#include <cstdint>

#include "render/resources/mesh_instance.h"

// The world's list of terrain material handles (owned by the world; it outlives its skirts).
struct rl_terrain_material_list {
  const uint32_t* handles = nullptr;
  int32_t count = 0;
};

constexpr uint32_t RL_SKIRT_SHADER_TYPE = 3, RL_SKIRT_SHADER_VARIANT = 2;
constexpr float RL_SKIRT_ENTRY_DEPTH = 3.4028235e38f;

class rl_skirt_mesh_instance final : public rl_mesh_instance {
 public:
  // From the pool (null when empty): neither batchable nor waiting for a map; overlay off.
  static rl_skirt_mesh_instance* create();
  void release() override;

  // Overlay on: the mesh instance's draw first (its effects with it), then the skirt; overlay off:
  // the skirt, then its effects unless flags bit 1 is set. Effects are drawn once either way.
  void draw(rl_draw_context* context, const rl_view* view, uint32_t draw_flags) override;
  // The skirt, then its effects unless flags bit 1 is set.
  void draw_default(rl_draw_context* context, const rl_view* view, uint32_t, uint32_t draw_flags) override;
  // The mesh's own submission without its effects, then exactly one entry for the skirt (argument
  // 0, the largest depth); a full buffer drops it.
  void submit_batched(rl_batched_pass* pass, rl_draw_entry_buffer* buffer) override;

  // Draws the skirt geometry (tint, zone cell, overlay blend, each sub-mesh with the list's
  // material).
  void draw_skirt();
  // The list entry the skirt binds: min(material_variant, count - 1); -1 without a usable list.
  int32_t material_entry() const;

  // Points at the skirt's own copy of the creator's list: the creator's record may be cleared on
  // the main thread while the render thread still draws the skirt (its release waits for the
  // hand-off).
  const rl_terrain_material_list* terrain_materials = nullptr;
  rl_terrain_material_list terrain_list_held{};
  uint8_t overlay = 0;

  rl_skirt_mesh_instance();

 private:
  void draw_effects(rl_draw_context* context, uint32_t draw_flags);
};

rl_object_pool& rl_skirt_mesh_instance_pool();

// The creator's set-up after `init`: the list and the overlay (which also makes the skirt
// batchable). A null or empty list, or a negative material variant, is refused with a reason and
// leaves the skirt unchanged.
bool rl_skirt_mesh_instance_configure(rl_skirt_mesh_instance* skirt, const rl_terrain_material_list* list,
                                      bool overlay);
