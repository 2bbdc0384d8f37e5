#pragma once
// Compiled render groups: one batch item turned into instanced draws. `compile` sorts the item's
// batch records by sub-mesh, copies their stream records into the dynamic vertex ring and keeps one
// draw node per run of equal sub-mesh; `draw` then issues one instanced draw per node, the records
// read as per-instance vertex stream 4 (stride 52) as the vertex formats with instance rows lay
// them out. Groups come from a pool of 1024, nodes from one locked pool shared by all groups.

#include <cstdint>

#include "render/core/rl_base_object.h"
#include "render/scene/batched_pass.h"

constexpr uint32_t RL_GROUP_SIGNATURE = 0x28BA6A06u;
constexpr uint32_t RL_GROUP_POOL_SIZE = 1024;
// The node pool's size (one node per run of one sub-mesh in one group).
constexpr uint16_t RL_GROUP_NODE_CAPACITY = 8192;
// The dynamic vertex ring the groups copy their records into.
constexpr int32_t RL_GROUP_RING = 0;

struct rl_group_node {
  uint32_t first_index = 0;
  uint32_t index_count = 0;
  uint32_t byte_offset = 0;  // of the run's first record, from the group's base offset
  uint32_t instance_count = 0;
  rl_group_node* previous = nullptr;
  rl_group_node* next = nullptr;
};

class rl_compiled_render_group final : public rl_base_object {
 public:
  // From the pool (null when empty).
  static rl_compiled_render_group* create();
  // Gives the nodes back, then the group.
  void release() override;
  ~rl_compiled_render_group() override;

  // Slot 3: see above. Records of a stream index that names no record (0xFFFF) are skipped. Left
  // not compiled when the ring cannot take the records without wrapping over this frame's earlier
  // groups or when the node pool runs empty (flag 0x800).
  void compile(rl_draw_context* context, rl_batch_item* item, const rl_mesh_instance_stream* stream);

  uint32_t signature = RL_GROUP_SIGNATURE;
  rl_batch_geometry geometry;
  rl_buffer_handle ring_buffer;
  uint32_t base_offset = 0;
  rl_group_node* nodes = nullptr;  // the ring's first node
  bool compiled = false;
};

// The group's instanced draws (nothing unless compiled); streams 0 and 4 unbound afterwards.
void rl_compiled_render_group_draw(rl_compiled_render_group* group, rl_draw_context* context);
// Nodes taken since the last reset (the batched pass resets it in `prepare`), and nodes out now.
uint32_t rl_compiled_group_nodes_taken();
void rl_compiled_group_reset_node_count();
int32_t rl_compiled_group_nodes_in_use();
// The format index for 0..25, -1 otherwise.
int32_t rl_vertex_format_index(uint32_t format);
// Whether items of the vertex format are compiled into instanced groups: format 0, whose instance
// rows (stream 4) the instanced shader variants (type 1, variant 1) read at its element positions
// 9..12. The other formats with instance rows place them elsewhere; their items, like those of
// formats without rows, are drawn one instance at a time.
bool rl_vertex_format_draws_instanced(uint32_t format);

class rl_object_pool;
rl_object_pool& rl_compiled_render_group_pool();
