#pragma once
// `rl_compound_mesh_instance`: many parts of one mesh drawn at once, each part one LOD record with
// its own transform (position and Euler angles) relative to the instance. A fixed-point kd-tree
// over the parts answers which parts a volume touches (material effects, queries); parts whose
// materials cannot be batched are drawn one by one. Deformable and destroyable instances derive
// from it and work on the leading `active_parts` parts.

#include <cstdint>

#include "base/matrix.h"
#include "render/resources/renderable_instance.h"

class rl_fp_kdtree;
struct rl_fp_kdtree_item;
struct rl_fp_kdtree_node;
class rl_object_pool;

// Part flags.
constexpr uint32_t RL_PART_SHOWN = 0x1;
constexpr uint32_t RL_PART_DEFORMABLE = 0x2;  // destroyables: member of the drawn prefix
constexpr uint32_t RL_PART_BATCH_WHEN_FAR = 0x80000000u;
// Description flags.
constexpr uint32_t RL_PART_DESC_SHOWN = 0x1;
constexpr uint32_t RL_PART_DESC_BATCH_WHEN_FAR = 0x2;

struct rl_compound_part {
  vector3 position;
  float pitch = 0.0f, bank = 0.0f, heading = 0.0f;
  uint16_t tag = 0xFFFF;
  uint16_t lod = 0;
  uint32_t flags = 0;
};

struct rl_part_description {
  matrix33 orientation;
  vector3 position;
  uint32_t lod = 0;
  uint32_t flags = 0;
  uint32_t index = 0;  // the part to change (set_parts only)
};

// A box placed in the world, with an optional filter: a part is kept when `function` is null, the
// value is -1, or function(context, part) answers the value.
struct rl_part_query {
  vector3 position;
  matrix33 orientation;
  vector3 box_min;
  vector3 box_max;
  int32_t filter_value = -1;
  void* context = nullptr;
  int32_t (*function)(void* context, int32_t part) = nullptr;
};

// What the compound instances need of the scene renderer for batching and individual draws.
// The scene renderer installs the entry add and writes the frame's camera before its lists.
// missing: the scene's far-batching distance; nothing sets it, so no part counts as far.
struct rl_compound_render_hooks {
  vector3 camera_position;
  vector3 camera_forward{0.0f, 0.0f, 1.0f};
  float far_batching_distance = 1.0e30f;
  uint32_t active_layers = 0xFFFFFFFFu;
  // Appends an individual draw {argument, depth, fade}; false when the buffer is full.
  bool (*draw_entry_add)(rl_draw_entry_buffer* buffer, int32_t argument, float depth, bool fade) = nullptr;
};
rl_compound_render_hooks& rl_compound_render_hooks_get();

constexpr int RL_COMPOUND_MAX_MATERIALS = 256;

class rl_compound_mesh_instance : public rl_renderable_instance {
 public:
  static rl_compound_mesh_instance* create();
  void release() override;
  ~rl_compound_mesh_instance() override;

  void on_visible(const rl_view* view) override;
  void draw(rl_draw_context* context, const rl_view* view, uint32_t draw_flags) override;
  void draw_default(rl_draw_context* context, const rl_view* view, uint32_t part, uint32_t draw_flags) override;
  int32_t get_submesh_range(const uint16_t** indices, int32_t* start, int32_t* number, int32_t i) override;
  int32_t get_lod(uint32_t part_shifted) override;
  void get_submesh_vertex_range(int32_t* first, int32_t* second, int32_t i) override;
  void collect_individual_draws(rl_draw_entry_buffer* buffer) override;
  // Slot 8: parts with a material that cannot be batched hand in individual draws (unless far and
  // flagged to batch when far); every other shown part writes one stream record and one batch
  // record per sub-mesh into its materials' claimed slots. Effects of shown parts become part
  // records, 256 at a time.
  void submit_batched(rl_batched_pass* pass, rl_draw_entry_buffer* buffer) override;
  int32_t add_material_effect(const decal_request* request, int32_t group_id) override;
  void draw_material_effects(rl_draw_context* context, int32_t count, rl_decal* const* effects) override;
  void set_material_map(rl_material_map* map) override;
  rl_material_map* get_material_map() override { return material_map; }
  // 22
  virtual void select_shader_variant();
  // 23: false for an index outside the parts.
  virtual bool get_part(rl_part_description* out, int32_t part);
  // 24: the parts whose boxes the query's box touches, in kd-tree order, at most `max`.
  virtual int32_t query_parts(int32_t* out, int32_t max, const rl_part_query& query);

  // The transform part p is drawn with: the LOD's centre offset, the part's, the instance's.
  matrix43 part_world_transform(int32_t part) const;
  // The part's own transform (Euler angles and position).
  matrix43 part_transform(int32_t part) const;
  bool part_lod_valid(int32_t part) const;
  // Whether any sub-mesh of the part's LOD has a material that cannot be batched.
  bool part_has_unbatchable_material(int32_t part) const;
  // Batch counts per material number (`counts` of RL_COMPOUND_MAX_MATERIALS), see the batching rule.
  void batch_counts(uint32_t* counts) const;
  // Draws one part (nothing unless shown with a valid LOD); with `skip_unbatchable` a part with a
  // material that cannot be batched is left for its individual draw.
  void draw_part(int32_t part, bool skip_unbatchable);

  rl_material_map* material_map = nullptr;
  rl_compound_part* parts = nullptr;
  int32_t part_count = 0;
  int32_t active_parts = 0;
  rl_fp_kdtree_node* kd_scratch = nullptr;
  rl_fp_kdtree_item* kd_items = nullptr;
  rl_fp_kdtree* kd_tree = nullptr;

  rl_compound_mesh_instance();
  // Frees the part storage and the tree (subclasses that borrow them clear the fields first).
  void free_parts();

 protected:
  bool part_is_far(int32_t part) const;
  void draw_parts();
  void draw_sorted_effects(rl_draw_context* context, int32_t only_part);
};

rl_object_pool& rl_compound_mesh_instance_pool();

// Allocates the parts and the kd storage, fills the parts, resets the transform and builds the
// kd-tree. False (storage freed) when the tree cannot be built or memory runs out.
bool rl_compound_mesh_instance_init(rl_compound_mesh_instance* instance, rl_mesh* mesh, rl_material_map* map,
                                    const rl_part_description* descriptions, int32_t count);
// Position, angles and shown bits of the parts named by each description's index; rebuilds the tree.
void rl_compound_mesh_instance_set_parts(rl_compound_mesh_instance* instance, const rl_part_description* descriptions,
                                         int32_t count);
// Shown bits (0 and 1) of the listed parts; indices outside 0..part_count-1 are ignored.
void rl_compound_mesh_instance_set_part_visibility(rl_compound_mesh_instance* instance, const int16_t* parts,
                                                   int32_t count, bool shown);
// Local bounds from the parts with a valid LOD, or the box -1..1 without one.
void rl_compound_mesh_instance_refresh_bounds(rl_compound_mesh_instance* instance);
// The kd-tree over the parts with a valid LOD; false when it cannot be built.
bool rl_compound_mesh_instance_build_tree(rl_compound_mesh_instance* instance);

// Shared by the compound family: a part's LOD box turned and moved by `t` into a fixed box.
void rl_part_box_fixed(const rl_mesh* mesh, uint16_t lod, const matrix43& t, rl_fp_kdtree_item& item);
// The query's box in the instance's space.
void rl_part_query_local_box(const rl_part_query& query, const matrix43& instance, vector3& min, vector3& max);
