#pragma once
// `rl_mesh_instance`: the drawable placement of one LOD record of a mesh with a material map. It
// draws each sub-mesh of its LOD with the material its map holds for the sub-mesh's material
// number (a sub-mesh without a handle is skipped) and takes its bounds from the LOD's box.

#include <cstdint>

#include "render/resources/renderable_instance.h"

constexpr uint32_t RL_DRAW_KEEP_MATERIAL = 0x2;  // draw flag: leave the material bound, no effects

class rl_mesh_instance : public rl_renderable_instance {
 public:
  // From the pool (null when it is empty); batchable, its material map not yet chosen.
  static rl_mesh_instance* create();
  void release() override;

  void draw(rl_draw_context* context, const rl_view* view, uint32_t draw_flags) override;
  void draw_default(rl_draw_context* context, const rl_view* view, uint32_t, uint32_t draw_flags) override;
  int32_t get_submesh_range(const uint16_t** indices, int32_t* start, int32_t* number, int32_t i) override;
  void get_submesh_vertex_range(int32_t* first, int32_t* second, int32_t i) override;
  // Each effect drawn over the instance's LOD within its projected box (render/scene/decals.h).
  void draw_material_effects(rl_draw_context* context, int32_t count, rl_decal* const* effects) override;
  void set_material_map(rl_material_map* map) override;
  rl_material_map* get_material_map() override { return material_map; }
  // Slot 22: rigid geometry without morph (shader type 1, variant 0).
  virtual void select_shader_variant();
  // Slot 23: mesh, map and LOD; identity transform; re-filed in its partition when shown.
  virtual void init(rl_mesh* new_mesh, rl_material_map* map, int32_t new_lod);

  // Sets the world transform and draws every sub-mesh of the LOD with its material, each pass
  // of it.
  void draw_geometry();
  // Sorts the effect ring and draws it (`draw_material_effects`).
  void draw_effects(rl_draw_context* context);

  rl_material_map* material_map = nullptr;
  int32_t lod = 0;

  rl_mesh_instance();
};

// The instances' pool (built by the factory at start-up).
class rl_object_pool;
rl_object_pool& rl_mesh_instance_pool();

// Local bounds from the current LOD's box; re-filed in the partition under the deferral rule.
void rl_mesh_instance_refresh_bounds(rl_mesh_instance* instance);
