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

// Where a node's records start: the record stream's byte offset and the first record drawn. The
// node's offset from the group's base offset is whole records; when the sum is too, the stream
// starts at 0; else, when the node's own offset is, at the base offset; else at the sum itself.
struct rl_group_stream_start {
  uint32_t offset = 0;
  uint32_t first = 0;
};
rl_group_stream_start rl_compiled_group_stream_start(uint32_t node_offset, uint32_t base_offset);

// The group's instanced draws (nothing unless compiled): per node, the records as stream 4 of
// stride 52 from the node's stream start, one draw of the node's triangles for its instances,
// counted in the frame's statistics (triangles times instances, one draw call). Streams 0 and 4
// and the index buffer are unbound afterwards.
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

// ---- drawing a mesh-instance stream's elements one at a time ----
class rl_mesh_instance_stream;
// One element draw: the element (the stream's record) and its run of indices.
struct rl_element_draw {
  uint32_t element = 0;
  uint32_t start = 0;
  uint32_t count = 0;
};
// Binds the description's vertex buffer (its stride) and index buffer and makes the stream's
// records the calling thread's current element array. False without a device or a stream.
bool rl_mesh_instance_stream_bind(rl_draw_context* context, const rl_batch_geometry* description,
                                  const rl_mesh_instance_stream* stream);
// Loads the element's three transform rows into vertex registers 16 to 18 and its colour into
// register 15 (bytes 2, 1, 0, 3 each divided by 255: red, green, blue, alpha), then draws count
// minus 3 primitives from the element's start. False for an element the current array lacks or a
// count below 3.
bool rl_render_element_draw(rl_draw_context* context, const rl_batch_geometry* description,
                            const rl_element_draw& draw);
// The register-15 value of an element colour (0xAARRGGBB).
void rl_render_element_colour(uint32_t colour, float out[4]);
