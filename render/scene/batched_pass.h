#pragma once
// The batched pass: once per frame it gathers the visible mesh instances that can be drawn in
// batches, groups them by material, mesh and layer mask, and draws each group with one material
// set-up. Instances announce how many sub-mesh draws they will hand in (reserve, during culling),
// `prepare` lays the reservations out in one array of instance slots, the instances write their
// batch records into the slots they claim (fill), `build` turns each reservation into a batch item
// and compiles it into an instanced render group where the material and the vertex format allow,
// and `render` draws the items of a layer mask. Beside the batches the pass carries renderables
// that draw themselves after the batches (extras) and material-effect part records.
//
// Reserve, claim, part submission and the extras append may run on any number of threads; the
// other operations run on the render thread. Every full table raises one overflow bit and drops
// what did not fit. The tables are program-wide (one pass is in use at a time).

#include <atomic>
#include <cstdint>

#include "base/vector.h"
#include "render/core/rl_base_object.h"
#include "render/device/rl_device.h"

struct rl_mesh;
struct rl_draw_context;
class rl_camera;
class rl_renderable_instance;
class rl_mesh_instance_stream;
class rl_compiled_render_group;
class rl_decal;

constexpr uint32_t RL_BATCHED_PASS_SIGNATURE = 0x11235813u;
constexpr uint32_t RL_BATCH_SLOT_CAPACITY = 24576;
constexpr uint32_t RL_BATCH_ITEM_CAPACITY = 4096;
constexpr uint32_t RL_BATCH_PART_CAPACITY = 512;
constexpr uint32_t RL_BATCH_EXTRA_CAPACITY = 4096;
constexpr uint32_t RL_BATCH_RESERVATION_CAPACITY = 1024;
constexpr uint32_t RL_BATCH_KEY_CAPACITY = 2048;
constexpr uint32_t RL_BATCH_PART_BLOCK = 256;  // the most records one run of `render_parts` draws
constexpr uint32_t RL_BATCHED_PASS_POOL_SIZE = 2;

// One sub-mesh draw of one instance, written by the instance into its claimed slots.
struct rl_batch_instance {
  uint16_t stream_index = 0xFFFF;  // its record in the frame's stream; 0xFFFF when the stream was full
  uint16_t submesh = 0;            // sub-mesh number within the mesh
  uint32_t first_index = 0;
  uint32_t index_count = 0;
};

struct rl_batch_reservation {
  int32_t material = -1;  // -1: a dead record
  rl_mesh* mesh = nullptr;
  uint32_t layer_mask = 0;
  std::atomic<uint32_t> count{0};
  uint32_t first_slot = 0;
};

// What a batch item keeps of its mesh for drawing.
struct rl_batch_geometry {
  uint32_t vertex_count = 0;
  uint8_t vertex_stride = 0;
  uint8_t vertex_format = 0;
  uint8_t primitive = 0;  // 1 triangle list, else strip
  rl_buffer_handle vertex_buffer;
  rl_buffer_handle index_buffer;
};

struct rl_batch_item {
  uint32_t material = 0;
  uint32_t layer_mask = 0;
  rl_batch_instance* instances = nullptr;
  uint32_t count = 0;
  rl_batch_geometry geometry;
  rl_compiled_render_group* group = nullptr;
};

struct rl_batch_part {
  uint32_t material = 0;
  rl_renderable_instance* owner = nullptr;
  rl_decal* part = nullptr;
};

// The 64-bit reservation key: material (low 16 bits), mesh serial (low 16 bits), layer mask.
uint64_t rl_batch_key(int32_t material, const rl_mesh* mesh, uint32_t layer_mask);
// The key's 32-bit hash; never one of the table's two marks (-1 empty, -2 being written).
uint32_t rl_batch_key_hash(uint64_t key);

// The frame's camera inputs of the instances' batch counts and stream records.
struct rl_batch_view {
  vector3 camera_position;
  vector3 camera_forward{0.0f, 0.0f, 1.0f};
  vector3 origin;                         // the render origin; stream positions are relative to it
  float far_batching_distance = 1.0e30f;  // beyond it, instances flagged "batch when far" batch anyway
  float near_distance = 65.0f;            // beyond it an individual draw fades
  uint32_t active_layers = 0xFFFFFFFFu;   // ANDed with an instance's layer mask at the fill
};

class rl_batched_pass final : public rl_base_object {
 public:
  // From the pool of 2 with a stream from its pool and the key table emptied; null when either
  // pool is empty (the pass is unusable without a stream).
  static rl_batched_pass* create();
  void release() override;
  ~rl_batched_pass() override;

  // Slot 3, after culling: readies the stream and lays the reservations out.
  void prepare();
  // Slot 4, after the fill: the batch items and their compiled groups; the part records sorted.
  void build();
  // Slot 5: the items whose layer mask shares a bit with `mask`, then the extras of that mask.
  void render(rl_draw_context* context, rl_camera* camera, uint32_t mask, bool own_draw);
  // Slot 6: the part records, in runs of one material and owner.
  void render_parts(rl_draw_context* context);

  uint32_t signature = RL_BATCHED_PASS_SIGNATURE;
  uint32_t total_slots = 0;
  rl_mesh_instance_stream* stream = nullptr;
  std::atomic<uint32_t> extra_count{0};
  std::atomic<uint32_t> part_count{0};
  std::atomic<uint32_t> reservation_count{0};
  uint32_t item_count = 0;
  rl_batch_view view;

 private:
  rl_batched_pass() = default;
  friend class rl_object_pool;
};

// A handle of -1 is ignored (0). Adds `count` to the key's reservation, making it when missing;
// answers the reservation's count after the add, 0 when refused.
uint32_t rl_batched_pass_reserve(rl_batched_pass* pass, int32_t material, rl_mesh* mesh, uint32_t layer_mask,
                                 uint32_t count);
// The place where the caller writes `count` batch records for the key, null when the key was not
// reserved. A claim beyond what was reserved is cut to the reservation (flag 0x04): *granted gets
// the records the caller may write (at most count).
rl_batch_instance* rl_batched_pass_claim(rl_batched_pass* pass, int32_t material, rl_mesh* mesh, uint32_t layer_mask,
                                         uint32_t count, uint32_t* granted);
// Copies `count` part records when the pass's total stays below 512; else flag 0x20 and false.
bool rl_batched_pass_add_parts(rl_batched_pass* pass, uint32_t count, const rl_batch_part* records);
// Appends a renderable that draws itself after the batches; flag 0x200 and false past 4096.
bool rl_batched_pass_add_extra(rl_batched_pass* pass, rl_renderable_instance* instance);

// Read access for tests and tools.
uint32_t rl_batched_pass_item_count(const rl_batched_pass* pass);
const rl_batch_item* rl_batched_pass_item(const rl_batched_pass* pass, uint32_t index);
const rl_batch_reservation* rl_batched_pass_reservation(uint32_t index);
const rl_batch_part* rl_batched_pass_part(uint32_t index);
// The reservation of a key, null when it has none.
const rl_batch_reservation* rl_batched_pass_find(int32_t material, const rl_mesh* mesh, uint32_t layer_mask);

// The per-instance draws of an item drawn without a compiled group: geometry and index buffer
// bound, the stream's records the instance source; then one draw per batch record with the
// record's transform rows in vertex registers 16..18 and its colour in register 15.
void rl_batch_instance_setup(rl_draw_context* context, const rl_batch_item* item,
                             const rl_mesh_instance_stream* stream);
void rl_batch_instance_draw(rl_draw_context* context, const rl_batch_item* item, const rl_batch_instance* entry);

// Draw calls and instances the batched draws issued since start-up; each draw counts itself.
void rl_batch_count_draw(uint32_t instances);
uint64_t rl_batch_draw_calls();
uint64_t rl_batch_instances_drawn();

class rl_object_pool;
rl_object_pool& rl_batched_pass_pool();
