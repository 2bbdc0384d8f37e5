#pragma once
// The frame's mesh-instance stream: the array of 52-byte per-instance records (three transform
// rows and a colour) that the visible mesh instances append to while the batched pass is filled.
// Batch records refer to an instance by its index here; the compiled render groups copy the
// records into the dynamic vertex ring, where the instanced draws read them as vertex stream 4.
// Streams come from a pool of 50; their record blocks are kept in a spare list when a stream goes
// back, so a block is allocated once and then reused frame after frame.

#include <atomic>
#include <cstdint>

#include "base/matrix.h"
#include "render/core/rl_base_object.h"

constexpr uint32_t RL_STREAM_SIGNATURE = 0x4A61078Fu;
constexpr uint32_t RL_STREAM_CAPACITY = 15123;
constexpr uint32_t RL_STREAM_POOL_SIZE = 50;
constexpr uint32_t RL_INSTANCE_RECORD_SIZE = 52;
// The stream index a batch record holds when the stream was full.
constexpr uint16_t RL_STREAM_NO_RECORD = 0xFFFF;

// Rows: (x-axis c, y-axis c, z-axis c, position c) for c = x, y, z; colour 0xAARRGGBB.
struct rl_instance_record {
  float rows[3][4];
  uint32_t colour;
};
static_assert(sizeof(rl_instance_record) == RL_INSTANCE_RECORD_SIZE);

class rl_mesh_instance_stream final : public rl_base_object {
 public:
  // From the pool (null when it is empty; the take that empties it counts as an exhaustion).
  static rl_mesh_instance_stream* create();
  void release() override;
  ~rl_mesh_instance_stream() override;

  uint32_t signature = RL_STREAM_SIGNATURE;
  rl_instance_record* records = nullptr;
  uint32_t capacity = 0;
  std::atomic<uint32_t> count{0};
  uint32_t block_size = 0;
};

// Readies the stream for a frame: its block (taken once, from the spare list or the heap) and a
// count of 0. False, with capacity 0, when no block can be had.
bool rl_mesh_instance_stream_reset(rl_mesh_instance_stream* stream);
// Appends a record: the transform (position made relative to `origin`) and the colour (each
// channel x 255, truncated). The record's index, or -1 with overflow flag 0x02 when full.
int32_t rl_mesh_instance_stream_append(rl_mesh_instance_stream* stream, const matrix43& transform,
                                       const vector3& origin, const float colour[4]);
// The record with that index; null for 0xFFFF or any index not appended this frame.
const rl_instance_record* rl_mesh_instance_stream_record(const rl_mesh_instance_stream* stream, uint32_t index);
// Record blocks allocated since start-up (a frame that allocates none reuses its block).
uint32_t rl_mesh_instance_stream_blocks_allocated();
// Frees the spare blocks (renderer shut-down).
void rl_mesh_instance_stream_free_spares();

class rl_object_pool;
rl_object_pool& rl_mesh_instance_stream_pool();
