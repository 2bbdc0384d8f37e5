#pragma once
// The terrain's placed meshes. `rl_height_mesh_instance` is one piece of a loaded zone's detailed
// terrain: a renderable instance in the scene's instance partition that draws one LOD record of its
// mesh at its zone origin and picks its near or distant material by the level-of-detail selector
// the terrain renderer writes into `material_variant` (0 near, 1 middle, 2 far).
// `rl_low_lod_mesh_instance` (a low-detail piece) and `rl_landmark_lod_mesh_instance` (a distant
// landmark) are plain scene entities in the scene's low-detail and landmark partitions. Each class
// has its own fixed pool; every partition change and release requested while the render thread
// draws waits for the next hand-off as a render command.

#include <cstdint>

#include "render/resources/renderable_instance.h"

struct rl_material;
class rl_planar_decal;
class rl_object_pool;

constexpr uint32_t RL_HEIGHT_MESH_TAG = 0x52DD6C14u, RL_LOW_LOD_MESH_TAG = 0x236D1D4Au,
                   RL_LANDMARK_LOD_MESH_TAG = 0x12323434u;
constexpr uint32_t RL_HEIGHT_MESH_CAPACITY = 3000, RL_LOW_LOD_MESH_CAPACITY = 82, RL_LANDMARK_LOD_MESH_CAPACITY = 100;
constexpr uint16_t RL_ENTITY_SHADOW_VIEWS = 0x0400;  // flag bit 10: seen by the shadow views
constexpr uint32_t RL_DRAW_SHADOW_PASS = 0x2;        // draw flag bit 1
// The terrain shaders' zone-cell register.
constexpr uint32_t RL_ZONE_CELL_REGISTER = 52;

class rl_height_mesh_instance final : public rl_renderable_instance {
 public:
  // From the pool (null when empty): in the current scene's instance partition, renderer type 0,
  // never batched.
  static rl_height_mesh_instance* create();
  void release() override;

  void draw(rl_draw_context* context, const rl_view* view, uint32_t draw_flags) override;
  void draw_material_effects(rl_draw_context* context, int32_t count, rl_decal* const* effects) override;
  // Stores the mesh only; the local bounds are the loader's.
  void set_mesh(rl_mesh* new_mesh) override { mesh = new_mesh; }
  // A null map keeps the previous one.
  void set_material_map(rl_material_map* map) override;
  rl_material_map* get_material_map() override { return material_map; }

  // Identity orientation at the origin as world matrix, uploaded with the zone-cell register.
  void set_transforms() const;
  // A planar decal's placement registers, relative to the zone origin.
  void set_decal_placement(const rl_planar_decal* decal) const;

  rl_material_map* material_map = nullptr;
  int32_t lod_index = 0;
  vector3 origin;  // the zone origin the vertices are given in

  rl_height_mesh_instance();
};

// The low-detail piece and the landmark share their fields and drawing.
class rl_terrain_lod_entity : public rl_scene_entity {
 public:
  // Stores the mesh and takes the mesh's bounds (as a box and back) as the local bounds.
  void set_mesh_bounds(rl_mesh* new_mesh);
  rl_mesh* get_mesh() const { return mesh; }
  // Stores mesh, map and LOD; position zero, identity orientation; re-filed in its partition under
  // the deferral rule.
  bool init(rl_mesh* new_mesh, rl_material_map* map, int32_t lod);

  rl_material_map* material_map = nullptr;
  int32_t lod_index = 0;
  rl_mesh* mesh = nullptr;

 protected:
  // Identity at the position, each sub-mesh with the map's first handle (bound for the far pass
  // for a landmark).
  void draw_pieces(bool far_technique);
};

class rl_low_lod_mesh_instance final : public rl_terrain_lod_entity {
 public:
  // From the pool (null when empty), filed in the scene's low-detail partition, renderer type 3.
  static rl_low_lod_mesh_instance* create();
  void release() override;
  virtual void draw(rl_draw_context* context, const rl_view* view, uint32_t draw_flags);

  rl_low_lod_mesh_instance();
  ~rl_low_lod_mesh_instance() override;
};

class rl_landmark_lod_mesh_instance final : public rl_terrain_lod_entity {
 public:
  // From the pool (null when empty), filed in the scene's landmark partition, renderer type 4.
  static rl_landmark_lod_mesh_instance* create();
  void release() override;
  virtual void draw(rl_draw_context* context, const rl_view* view, uint32_t draw_flags);

  rl_landmark_lod_mesh_instance();
  ~rl_landmark_lod_mesh_instance() override;
};

rl_object_pool& rl_height_mesh_instance_pool();
rl_object_pool& rl_low_lod_mesh_instance_pool();
rl_object_pool& rl_landmark_lod_mesh_instance_pool();

// The map entry a height-mesh sub-mesh binds: its own index from 3 on, else 0 (near, selector <= 0)
// or 1 (distant).
int32_t rl_height_mesh_map_entry(int32_t material_index, int32_t selector);
// The zone-cell register: floor(c / 511 + 8) of each coordinate, w 0 (the quotient rounded to
// single precision, 8 added in double and rounded again before the floor).
void rl_zone_cell_constant(const vector3& position, float out[4]);
// Uploads the zone-cell register for the position on the calling thread's device.
void rl_zone_cell_upload(const vector3& position);
// Binds the handle (pass 0) with its bucket's material switched to the far technique (group 3,
// offset 0) for the bind only; the shared material gets its own values back afterwards. A handle
// that does not resolve binds nothing.
void rl_terrain_bind_far(int32_t handle);
// The blend mode of terrain geometry: 0 in a depth-only pass, else 5 with the state manager's
// flag bit 3, else 2.
uint32_t rl_terrain_blend_mode();
