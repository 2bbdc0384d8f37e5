#pragma once
// Clone meshes: one mesh drawn many times ("clones"), each copy with its own transform and colour.
// The clones' 32-byte records live in a shared `rl_clone_mesh_pool`; each instance owns one
// contiguous run of them. Runs are packed at the top of the pool's array (the free records are
// those below `free_count`); giving records back moves the runs stored below the gap up and
// updates their owners. In mode 0 a record is one packed transform and colour; in mode 1 the
// records are control points of a cardinal spline with `segments` copies placed on each span.
// Distance fading and levels of detail come from a small table of fade ranges, each with its own
// LOD record of the mesh; the levels and the colour stream (in dynamic vertex ring 1) are made once
// per renderer frame, on the first draw.

#include <cstdint>

#include "render/resources/clone_record.h"
#include "render/resources/renderable_instance.h"

struct rl_material_map;
class rl_clone_mesh_instance;

struct rl_clone_record {
  int16_t values[CLONE_RECORD_VALUES] = {};
};
static_assert(sizeof(rl_clone_record) == 32);

// A fade level: distances from the camera, the LOD record drawn and its flags.
struct rl_clone_level {
  float fade_in_start = 0.0f;
  float fade_in_end = 0.0f;
  float fade_out_start = 5000.0f;
  float fade_out_end = 5000.0f;
  uint32_t lod = 0;
  uint32_t flags = 0;  // bit 0: copies keep their stored orientation; clear: each faces the camera
};
constexpr uint32_t RL_CLONE_LEVEL_KEEP_ORIENTATION = 0x1;
extern const rl_clone_level RL_CLONE_DEFAULT_LEVEL;

class rl_clone_mesh_pool final : public rl_base_object {
 public:
  void release() override;
  ~rl_clone_mesh_pool() override;

  int32_t free_count = 0;
  rl_clone_record* records = nullptr;
  int32_t record_count = 0;
  bool owns_records = false;                // delete[]d when the pool goes
  rl_clone_mesh_instance* first = nullptr;  // the instances holding runs here
  uint32_t tag = 0;
};

// From the pool of 4; null when it is empty. The pool uses `records` (count of them), all free.
rl_clone_mesh_pool* rl_clone_mesh_pool_new(rl_clone_record* records, int32_t count, bool owns_records);
class rl_object_pool;
rl_object_pool& rl_clone_mesh_pool_pool();

class rl_clone_mesh_instance final : public rl_renderable_instance {
 public:
  rl_clone_mesh_instance();
  ~rl_clone_mesh_instance() override;
  void release() override;
  void draw(rl_draw_context* context, const rl_view* view, uint32_t draw_flags) override;
  void set_material_map(rl_material_map* map) override {
    if (map) material_map = map;
  }
  rl_material_map* get_material_map() override { return material_map; }

  int32_t mode = 0;  // 0 packed transforms, 1 cardinal spline
  rl_clone_record* clones = nullptr;
  int32_t clone_count = 0;
  rl_material_map* material_map = nullptr;
  float fade_out_start = 3.4e38f;  // upper limits of every level's fade-out distances
  float fade_out_end = 3.4e38f;
  int32_t level_count = 0;
  const rl_clone_level* levels = nullptr;
  int32_t segments = 0;
  float tension = 0.0f;
  rl_clone_mesh_pool* pool = nullptr;
  rl_clone_mesh_instance* pool_previous = nullptr;
  rl_clone_mesh_instance* pool_next = nullptr;
  int32_t colour_offset = -1;
  int32_t first_level = 0;
  int32_t last_level = 0;
  int64_t selection_frame = -1;
};

rl_clone_mesh_instance* rl_clone_mesh_instance_new();
rl_object_pool& rl_clone_mesh_instance_pool();

// Joins the pool and takes `count` records for the run from the top of the free area (copied from
// `records`); bounds from the mesh's LOD 0 box under every unit. False (no run held, out of the
// pool's ring) when something is missing or the pool has too few free records.
bool rl_clone_mesh_instance_init(rl_clone_mesh_instance* instance, rl_clone_mesh_pool* pool,
                                 const rl_clone_record* records, int32_t count, int32_t mode, int32_t segments,
                                 rl_mesh* mesh, rl_material_map* map, float tension);
// Removes the listed clones (indices into the run, each at most once): each is swapped to the end
// of the run, the run is shortened and the records are given back.
void rl_clone_mesh_instance_remove_clones(rl_clone_mesh_instance* instance, const int32_t* indices, int32_t count);
// The level table (at least one level); a null table or a count below 1 restores the default.
void rl_clone_mesh_instance_set_levels(rl_clone_mesh_instance* instance, const rl_clone_level* levels, int32_t count);

// Copies drawn: the records in mode 0; (records - 3) x segments in mode 1, never below 0.
int32_t rl_clone_mesh_unit_count(const rl_clone_mesh_instance* instance);
// The unit's transform, colour and extra value; false for a unit out of range.
bool rl_clone_mesh_unit(const rl_clone_mesh_instance* instance, int32_t unit, clone_unit* out);
// Picks the levels drawn for a camera at `camera` (null: no camera, level 0 only).
void rl_clone_mesh_select_levels(rl_clone_mesh_instance* instance, const vector3* camera);
// The fade ramps of level k: (1 / (e1 - s1), -s1 / (e1 - s1), 1 / (e2 - s2), -s2 / (e2 - s2)).
void rl_clone_mesh_fade_constants(const rl_clone_mesh_instance* instance, int32_t level, float out[4]);
// Writes one colour per unit into ring 1 (bytes blue, green, red, 255) and keeps its offset;
// -1 when the ring has no room (nothing is drawn that frame).
void rl_clone_mesh_write_colours(rl_clone_mesh_instance* instance);
