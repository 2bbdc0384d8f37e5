#pragma once
// `rl_mesh_instance`: the drawable placement of one LOD record of a mesh with a material map. It
// draws each sub-mesh of its LOD with the material its map holds for the sub-mesh's material
// number (a sub-mesh without a handle is skipped) and takes its bounds from the LOD's box.

#include <cstdint>

#include "render/resources/renderable_instance.h"

constexpr uint32_t RL_DRAW_KEEP_MATERIAL = 0x2;  // draw flag: leave the material bound, no effects
// The material numbers a mesh instance batches (the per-material counts live on the stack).
constexpr uint32_t RL_MESH_BATCH_MATERIALS = 256;
// Part records go to the batched pass in blocks of this many.
constexpr int32_t RL_MESH_PART_BLOCK = 16;

class rl_mesh_instance : public rl_renderable_instance {
 public:
  // From the pool (null when it is empty); batchable, its material map not yet chosen.
  static rl_mesh_instance* create();
  void release() override;

  // Slot 4: ages the effects, then reserves the instance's batched sub-mesh draws per material in
  // the frame's batched pass (list selector 0, drawn, batchable).
  void on_visible(const rl_view* view) override;
  void draw(rl_draw_context* context, const rl_view* view, uint32_t draw_flags) override;
  // Slot 8: an instance with a material that cannot be batched hands in an individual draw (unless
  // far and flagged to batch when far); otherwise one stream record and one batch record per
  // sub-mesh go into the claimed slots. Its effects become part records.
  void submit_batched(rl_batched_pass* pass, rl_draw_entry_buffer* buffer) override;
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
  // Batched sub-mesh draws per material number into `counts` (RL_MESH_BATCH_MATERIALS of them);
  // updates flag bit 12 (a material that cannot be batched) unless the map is not chosen.
  void batch_counts(const rl_batched_pass* pass, uint32_t* counts);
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
