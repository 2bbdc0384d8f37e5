#pragma once
// Destroyable model instances: a building drawn as a compound instance whose parts are the chunks
// of its mesh (one LOD record per chunk). Every instance cut from one building shares one base
// that holds all chunk records in one array, where each instance owns a contiguous run (the drawn
// records first) and records of no instance sit in the detached area at the front, and one
// fixed-point kd-tree over all chunks whose items carry owner words (serial << 16 | run position;
// 0xFFFF << 16 | absolute position when detached). Every change queues a rebuild on the mesh
// recompile thread, which merges the drawn chunks into one vertex and index buffer; until it
// arrives (and after a rebuild that gives up) the instance draws chunk by chunk.
//
// Chunk lists name chunk indices; an index below 0, at or past the chunk count, or of a chunk
// that is not in the area the operation works on is skipped. Every change holds the recompile
// thread, so no rebuild reads the records while they move.
//
// Further down: the building render model's item interface over these instances, and the model
// instance of one debris piece.

#include <cstdint>
#include <vector>

#include "render/core/mesh_recompile.h"
#include "render/device/rl_device.h"
#include "render/resources/compound_mesh_instance.h"

struct rl_destroyable_model_instance;
struct decal_request;
class rl_object_pool;
class mempool_base;

constexpr uint32_t RL_CHUNK_OWNER_NONE = 0xFFFFu;
constexpr uint32_t RL_CHUNK_NOT_OWNED = 0x4;  // record flag: drawn by another mover (informational)
constexpr int RL_DESTROYABLE_MAX_CHUNKS = 0xFFFF;

struct rl_destroyable_merged_range {
  uint16_t material = 0;
  uint32_t first_index = 0;
  uint32_t index_count = 0;
};

struct rl_destroyable_merged_mesh {
  rl_buffer_handle vertex_buffer;
  rl_buffer_handle index_buffer;
  uint16_t stride = 0;
  uint16_t index_size = 0;
  uint32_t vertex_count = 0;
  uint32_t vertex_format = 0;
  uint32_t primitive_kind = 0;  // 2 triangle list, 0 strip
  uint32_t range_count = 0;
  rl_destroyable_merged_range* ranges = nullptr;
};
// Frees the ranges, releases both buffers through the calling thread's device and frees the record.
void rl_destroyable_merged_mesh_release(rl_destroyable_merged_mesh* merged);

// A prebuilt index from the destruction code (read only).
struct rl_destroyable_model_index {
  int32_t node_count = 0;
  const rl_fp_kdtree_node* nodes = nullptr;
  int32_t item_count = 0;
  const rl_fp_kdtree_item* items = nullptr;
  const uint16_t* item_index = nullptr;
};

struct rl_destroyable_chunk_split {
  int32_t move_count = 0;
  const int16_t* move = nullptr;
  int32_t hide_count = 0;
  const int16_t* hide = nullptr;
  int32_t show_count = 0;
  const int16_t* show = nullptr;
};

class rl_destroyable_model_instance_shared_base final : public rl_base_object {
 public:
  ~rl_destroyable_model_instance_shared_base() override;
  void release() override;

  uint32_t tag = 0;
  uint16_t* chunk_position = nullptr;
  uint16_t* chunk_at = nullptr;
  uint16_t* item_index = nullptr;
  rl_compound_part* chunks = nullptr;
  rl_fp_kdtree_item* items = nullptr;
  rl_fp_kdtree_node* nodes = nullptr;
  rl_fp_kdtree* tree = nullptr;
  int32_t chunk_count = 0;
  int32_t detached_count = 0;
  int32_t serial_counter = 0;
  rl_destroyable_model_instance* first_instance = nullptr;
  int32_t instance_count = 0;
  const rl_destroyable_model_index* index = nullptr;
  void* block = nullptr;
  int64_t block_size = 0;
};

struct rl_destroyable_model_instance final : public rl_compound_mesh_instance, public mesh_recompile_object {
  static rl_destroyable_model_instance* create();
  void release() override;
  ~rl_destroyable_model_instance() override;

  void draw(rl_draw_context* context, const rl_view* view, uint32_t draw_flags) override;
  void prepare_frame() override;
  bool get_part(rl_part_description* out, int32_t chunk) override;
  int32_t query_parts(int32_t* out, int32_t max, const rl_part_query& query) override;

  void* recompile(mesh_recompile_request* request) override;
  void recompile_apply(void* result) override;
  void recompile_superseded() override;
  mesh_recompile_release_fn result_release() const override;

  // Absolute array position of the run's first record.
  int32_t run_start() const;
  // The chunk's absolute position when it is in this instance's run, else -1.
  int32_t chunk_in_run(int32_t chunk) const;

  rl_destroyable_model_instance* ring_next = nullptr;
  rl_destroyable_model_instance* ring_previous = nullptr;
  rl_destroyable_model_instance_shared_base* shared = nullptr;
  int32_t serial = 0;
  uint32_t saved_flags = 0;
  rl_destroyable_merged_mesh* merged = nullptr;
  int32_t decal_requests = 0;  // building decal records handed in (see rl_destroyable_model_add_decal)
};

rl_object_pool& rl_destroyable_model_instance_pool();
rl_object_pool& rl_destroyable_shared_base_pool();

rl_destroyable_model_instance* rl_destroyable_model_instance_new();
// Builds a new base over n chunks from the descriptions; without a list the run is every chunk,
// with one the listed chunks (the rest detached). False when no base can be had.
bool rl_destroyable_model_instance_init(rl_destroyable_model_instance* instance, rl_mesh* mesh, rl_material_map* map,
                                        const rl_destroyable_model_index* index,
                                        const rl_part_description* descriptions, int32_t count, const int16_t* list,
                                        int32_t list_count);
// Joins the other instance's base with every detached chunk (no list) or the listed detached ones.
bool rl_destroyable_model_instance_init_from_shared(rl_destroyable_model_instance* instance,
                                                    rl_destroyable_model_instance* other, const int16_t* list,
                                                    int32_t list_count);
// Descriptions carry the chunk index in `index`; chunks outside the run are skipped.
void rl_destroyable_model_instance_set_chunks(rl_destroyable_model_instance* instance, int32_t count,
                                              const rl_part_description* descriptions);
void rl_destroyable_model_instance_set_chunk_visibility(rl_destroyable_model_instance* instance, bool drawn,
                                                        const int16_t* chunks, int32_t count, bool defer);
void rl_destroyable_model_instance_remove_chunks(rl_destroyable_model_instance* instance, const int16_t* chunks,
                                                 int32_t count);
void rl_destroyable_model_instance_add_chunks(rl_destroyable_model_instance* instance, const int16_t* chunks,
                                              int32_t count);
// Null (nothing changed) when no instance is free.
rl_destroyable_model_instance* rl_destroyable_model_instance_split(rl_destroyable_model_instance* instance,
                                                                   const rl_destroyable_chunk_split& request);
void rl_destroyable_model_instance_fade_chunk_effects(rl_destroyable_model_instance* instance, int32_t chunk);
// The merged geometry in memory: vertices in the instance's space, one index range per material.
struct rl_destroyable_merge_result {
  std::vector<uint8_t> vertices;
  std::vector<uint8_t> indices;
  std::vector<rl_destroyable_merged_range> ranges;
  uint32_t vertex_count = 0;
  uint32_t index_size = 2;
  uint32_t stride = 0;
  uint32_t vertex_format = 0;
  uint32_t primitive_kind = 2;
};
// False when nothing is merged (no map or mesh, another vertex format, no drawn batchable chunk,
// an index outside the vertices, or the request replaced while it ran).
bool rl_destroyable_model_instance_merge(const rl_destroyable_model_instance* instance, mesh_recompile_request* request,
                                         rl_destroyable_merge_result* out);
// The merged mesh of the drawn prefix (recompile thread; the request may be null outside it).
rl_destroyable_merged_mesh* rl_destroyable_model_instance_rebuild(rl_destroyable_model_instance* instance,
                                                                  mesh_recompile_request* request);
void rl_destroyable_model_instance_apply_rebuild(rl_destroyable_model_instance* instance,
                                                 rl_destroyable_merged_mesh* merged);
// Drops the merged mesh and queues a rebuild.
void rl_destroyable_model_instance_invalidate(rl_destroyable_model_instance* instance, bool already_holding);

// Fade hook of chunk effects (the decal groups' fade-out over `ms`).
// The decal groups fill it at start-up (render/scene/decals.cpp).
struct rl_destroyable_hooks {
  void (*group_fade_out)(int32_t group_id, int32_t ms) = nullptr;
};
rl_destroyable_hooks& rl_destroyable_hooks_get();

// Builds both pools and the kd-tree pool from the memory (tests and tools without the renderer's
// start-up); `reset` forgets them.
bool rl_destroyable_pools_init(mempool_base* memory);
void rl_destroyable_pools_reset();

// ---- the building render model's items ----
// Items are the chunks of the building's mesh (one per piece, one per piece group); a mode shows
// (3) or hides (0) an item. Each model has a base of its own: a share or clone copies the root's
// chunk records, so every mover's model can show any item of the building.
constexpr uint8_t RL_ITEM_HIDDEN = 0;
constexpr uint8_t RL_ITEM_SHOWN = 3;
constexpr uint32_t RL_ITEM_NOT_OWNED = 0x1;  // drawn by another mover of the family, or hidden
constexpr uint32_t RL_ITEM_SHATTERS = 0x2;   // a group item one of whose pieces shatters

// A transform record: at a build `index` is the item's group, in updates the item itself.
struct rl_model_transform {
  matrix43 transform;
  uint32_t flags = 0;
  uint32_t index = 0;
};

rl_destroyable_model_instance* rl_destroyable_model_take();
bool rl_destroyable_model_init(rl_destroyable_model_instance* model, const rl_mesh* mesh, const void* material_map,
                               const rl_model_transform* records, int count, const uint32_t* visible,
                               int visible_count);
bool rl_destroyable_model_share(rl_destroyable_model_instance* model, const rl_destroyable_model_instance* root,
                                const uint32_t* items, int count);
bool rl_destroyable_model_clone(rl_destroyable_model_instance* model, const rl_destroyable_model_instance* donor,
                                const void* material_map, const uint32_t* items, int count);
void rl_destroyable_model_set_transforms(rl_destroyable_model_instance* model, const rl_model_transform* records,
                                         int count);
void rl_destroyable_model_set_modes(rl_destroyable_model_instance* model, const uint32_t* items, int count,
                                    uint8_t mode);
void rl_destroyable_model_mark_not_owned(rl_destroyable_model_instance* model, uint32_t item);
void rl_destroyable_model_stop_item_effects(rl_destroyable_model_instance* model, uint32_t item, int32_t ms);
// A building's saved decal record (36 bytes: u32 key naming the decal row by name_crc, the position,
// the orientation as a quaternion x y z w, u16 a and u16 b) as a decal request: filled from the row,
// placed and turned, a x 100 / 65535 wide and long and b x 100 / 65525 deep. False (the reason in
// the message buffer) for a key no row has or a position or turn that is not finite.
bool rl_destroyable_model_decal_decode(const uint8_t* record, decal_request* out);
// The record's decal on the model; every record handed in is counted, placed or not.
void rl_destroyable_model_add_decal(rl_destroyable_model_instance* model, const uint8_t* record);
int rl_destroyable_model_decal_count(const rl_destroyable_model_instance* model);
void rl_destroyable_model_set_transform(rl_destroyable_model_instance* model, const vector3& position,
                                        const matrix33& orientation);
// The transform the simulation moved the model to, kept until the hand-off hands it to the
// instance with the debris pieces' (rl_destroyable_pieces_sync_all), so the render thread never
// sees an instance move while it draws. The last placement of a frame wins; with every slot taken
// the model is placed at once.
constexpr int RL_DESTROYABLE_PLACE_CAPACITY = 512;
void rl_destroyable_model_place(rl_destroyable_model_instance* model, const vector3& position,
                                const matrix33& orientation);
int rl_destroyable_model_placements_pending();
// Forgets every placement (the pools are reset).
void rl_destroyable_model_placements_clear();
void rl_destroyable_model_release(rl_destroyable_model_instance* model);
int rl_destroyable_model_item_count(const rl_destroyable_model_instance* model);
int rl_destroyable_model_visible_count(const rl_destroyable_model_instance* model);
bool rl_destroyable_model_item_shown(const rl_destroyable_model_instance* model, uint32_t item);
// The item's transform relative to the model (identity for an item outside the model).
matrix43 rl_destroyable_model_item_transform(const rl_destroyable_model_instance* model, uint32_t item);
int rl_destroyable_model_pool_capacity();
int rl_destroyable_model_pool_free();

// One debris piece drawn on its own: a destroyable instance of the one chunk (the item `submesh`
// of its building's mesh), made when the mesh has that chunk and an instance is free. The fields
// are the fader's; `rl_destroyable_piece_sync` hands them to the instance.
constexpr int RL_DESTROYABLE_PIECE_CAPACITY = 512;
struct rl_destroyable_piece_instance {
  const rl_mesh* mesh = nullptr;
  const void* material_map = nullptr;
  int32_t submesh = -1;
  float alpha = 1.0f;
  bool translucent = false;
  bool changed = false;
  vector3 position;
  matrix33 orientation;
  rl_destroyable_model_instance* model = nullptr;     // the model it was handed to
  rl_destroyable_model_instance* instance = nullptr;  // what draws it; null without a mesh
  bool in_use = false;
};

rl_destroyable_piece_instance* rl_destroyable_piece_take(const rl_mesh* mesh, const void* material_map,
                                                         int32_t submesh);
void rl_destroyable_piece_hand_to(rl_destroyable_piece_instance* piece, rl_destroyable_model_instance* model);
// Position, orientation and opacity into the drawing instance; clears `changed`.
void rl_destroyable_piece_sync(rl_destroyable_piece_instance* piece);
// Every changed piece and every placed model (main thread, at the hand-off before the render
// world update).
void rl_destroyable_pieces_sync_all();
void rl_destroyable_piece_release(rl_destroyable_piece_instance* piece);
int rl_destroyable_piece_live_count();
