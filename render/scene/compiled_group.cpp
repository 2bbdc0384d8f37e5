/*
 * Turns a batch item into instanced draws in two steps: compile copies the stream records into a
 * dynamic vertex ring and builds a circular list of nodes, and the group draw later walks that
 * list. The ring buffer, base offset and node byte offsets link the two, so a draw issues nothing
 * until a compile has succeeded. Nodes come from a pool shared by the groups and go back on
 * recompile or destruction. A separate path at the end draws stream elements singly; there a bind
 * on the same thread must come before the element draws.
 */
#include "render/scene/compiled_group.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/locked_pool.h"
#include "render/core/draw.h"
#include "render/core/draw_submit.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/device/vertex_formats.h"
#include "render/resources/effect_geometry.h"
#include "render/resources/mesh.h"
#include "render/resources/object_pool.h"
#include "render/scene/instance_stream.h"

namespace {

locked_pool_of<rl_group_node, RL_GROUP_NODE_CAPACITY>& node_pool() {
  static locked_pool_of<rl_group_node, RL_GROUP_NODE_CAPACITY> pool("render group nodes");
  return pool;
}

std::atomic<uint32_t> g_nodes_taken{0};

// The element array the calling thread's element draws read.
thread_local const rl_mesh_instance_stream* t_current_elements = nullptr;

constexpr uint32_t ELEMENT_COLOUR_REGISTER = 15;
constexpr uint32_t ELEMENT_TRANSFORM_REGISTER = 16;

void raise_overflow(uint32_t bit) {
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer != nullptr && renderer->metrics != nullptr) renderer->metrics->overflow |= bit;
}

// A node from the pool appended at the end of the ring; null (flag 0x800) when the pool is empty.
rl_group_node* append_node(rl_compiled_render_group* group) {
  // Counted before the pool is asked, so a request that an empty pool refuses is included.
  g_nodes_taken.fetch_add(1, std::memory_order_relaxed);
  rl_group_node* node = node_pool().take();
  if (node == nullptr) {
    raise_overflow(RL_OVERFLOW_RENDER_GROUP_NODES);
    return nullptr;
  }
  *node = rl_group_node{};
  if (group->nodes == nullptr) {
    node->previous = node->next = node;
    group->nodes = node;
  } else {
    // The first node's previous link is the tail, so appending needs no walk and keeps the runs in
    // sub-mesh order.
    rl_group_node* last = group->nodes->previous;
    node->previous = last;
    node->next = group->nodes;
    last->next = node;
    group->nodes->previous = node;
  }
  return node;
}

void free_nodes(rl_compiled_render_group* group) {
  rl_group_node* node = group->nodes;
  if (node == nullptr) return;
  // Without this cut the loop would never meet null and would come back to nodes already freed. A
  // lone node links to itself, so the cut works there too.
  node->previous->next = nullptr;  // open the ring
  while (node != nullptr) {
    // Read before the free, because afterwards the node belongs to the pool and another thread may
    // take it.
    rl_group_node* next = node->next;
    node_pool().free(node);
    node = next;
  }
  group->nodes = nullptr;
}

}  // namespace

rl_object_pool& rl_compiled_render_group_pool() {
  static rl_object_pool pool("rl_compiled_render_group", RL_GROUP_SIGNATURE, sizeof(rl_compiled_render_group),
                             RL_GROUP_POOL_SIZE, true);
  return pool;
}

namespace {
// Constructs the pool during static initialisation instead of at the first create().
[[maybe_unused]] const bool POOL_DESCRIBED = (rl_compiled_render_group_pool(), true);
}  // namespace

rl_compiled_render_group* rl_compiled_render_group::create() {
  return rl_compiled_render_group_pool().make<rl_compiled_render_group>();
}

void rl_compiled_render_group::release() { rl_compiled_render_group_pool().give_back_now(this); }

rl_compiled_render_group::~rl_compiled_render_group() {
  free_nodes(this);
  signature = 0;
}

void rl_compiled_render_group::compile(rl_draw_context*, rl_batch_item* item, const rl_mesh_instance_stream* stream) {
  // Cleared first, so that each early return below leaves a group that draws nothing and holds no
  // nodes from an earlier compile.
  compiled = false;
  free_nodes(this);
  if (item == nullptr) return;
  geometry = item->geometry;
  rl_batch_instance* entries = item->instances;
  const uint32_t count = entries != nullptr ? item->count : 0;
  // Reorders the item's own slots so that equal sub-meshes lie side by side and share a node:
  // sub-meshes 2, 0, 2, 0 become 0, 0, 2, 2 and need two nodes, not four. Stability keeps the
  // written order within a sub-mesh.
  std::stable_sort(entries, entries + count,
                   [](const rl_batch_instance& a, const rl_batch_instance& b) { return a.submesh < b.submesh; });
  // Counted ahead of the copy so that the ring lock covers exactly the records that will be
  // written.
  uint32_t usable = 0;
  for (uint32_t i = 0; i < count; ++i)
    usable += rl_mesh_instance_stream_record(stream, entries[i].stream_index) ? 1 : 0;
  if (usable == 0) {
    compiled = true;  // nothing to draw
    return;
  }
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer == nullptr) return;
  const uint32_t size = usable * RL_INSTANCE_RECORD_SIZE;
  // A reference, so the assignment after the unlock advances the renderer's own offset, and the
  // next group's wrap check starts from there.
  uint32_t& fill = renderer->ring_offsets[RL_GROUP_RING][renderer->parity];
  // A lock that would wrap the ring would discard the records this frame's groups copied before.
  if (fill != 0 && uint64_t(fill) + size >= RL_RING_SIZES[RL_GROUP_RING]) return;
  uint32_t offset = 0;
  auto* bytes = static_cast<uint8_t*>(rl_ring_lock(renderer, RL_GROUP_RING, size, &offset));
  if (bytes == nullptr) return;
  ring_buffer = renderer->rings[RL_GROUP_RING][renderer->parity];
  base_offset = offset;
  uint32_t position = 0;
  rl_group_node* node = nullptr;
  uint16_t run_submesh = 0;
  bool complete = true;
  // The null node test opens the first run even when its sub-mesh is 0, the initial value of
  // run_submesh. A run takes its index range from its first record, so entries of one sub-mesh
  // must agree on it.
  for (uint32_t i = 0; i < count; ++i) {
    const rl_batch_instance& e = entries[i];
    const rl_instance_record* record = rl_mesh_instance_stream_record(stream, e.stream_index);
    if (record == nullptr) continue;
    if (node == nullptr || e.submesh != run_submesh) {
      run_submesh = e.submesh;
      node = append_node(this);
      if (node == nullptr) {
        // Leaves the loop instead of returning, because the ring is still locked and must be
        // unlocked below.
        complete = false;
        break;
      }
      node->first_index = e.first_index;
      node->index_count = e.index_count;
      // With 52-byte records, three instances of sub-mesh 0 followed by two of sub-mesh 1 give
      // nodes at bytes 0 and 156, and position ends at 260.
      node->byte_offset = position;
    }
    std::memcpy(bytes + position, record, RL_INSTANCE_RECORD_SIZE);
    ++node->instance_count;
    position += RL_INSTANCE_RECORD_SIZE;
  }
  rl_ring_unlock(renderer, RL_GROUP_RING);
  fill = offset + position;
  compiled = complete;
}

// With 52-byte records, base 104 and node 52 sum to 156, giving offset 0 and first 3. Base 100 and
// node 104 sum to 204, not whole records, giving offset 100 and first 2. In both forms the stream
// offset is the same for all nodes of a group and only the first instance changes.
rl_group_stream_start rl_compiled_group_stream_start(uint32_t node_offset, uint32_t base_offset) {
  const uint32_t at = node_offset + base_offset;
  if (at % RL_INSTANCE_RECORD_SIZE == 0) return {0, at / RL_INSTANCE_RECORD_SIZE};
  if (node_offset % RL_INSTANCE_RECORD_SIZE == 0) return {base_offset, node_offset / RL_INSTANCE_RECORD_SIZE};
  return {at, 0};
}

void rl_compiled_render_group_draw(rl_compiled_render_group* group, rl_draw_context*) {
  if (group == nullptr || !group->compiled || group->nodes == nullptr) return;
  const rl_batch_geometry& g = group->geometry;
  if (!g.vertex_buffer.buffer || !g.index_buffer.buffer) return;
  rl_device* device = nullptr;
  rl_renderer* renderer = rl_renderer::instance();
  rl_renderer_metrics* metrics = renderer != nullptr ? renderer->metrics : nullptr;
  const uint32_t kind = g.primitive == 1 ? 2 : 0;
  rl_group_node* node = group->nodes;
  do {
    // Repeated for each node because the instance count is part of the bind.
    device =
        rl_draw_bind_geometry(g.vertex_format, g.vertex_buffer, g.vertex_stride, node->instance_count, g.index_buffer);
    if (device == nullptr) return;
    const rl_group_stream_start start = rl_compiled_group_stream_start(node->byte_offset, group->base_offset);
    rl_device_set_stream_cached(device, 4, group->ring_buffer, start.offset, RL_INSTANCE_RECORD_SIZE, 1, true);
    rl_device_set_first_instance(device, start.first);
    rl_device_commit_state(device);
    const uint32_t triangles = rl_draw_primitive_count(g.primitive, node->index_count);
    device->draw_indexed(kind, 0, 0, g.vertex_count, node->first_index, triangles);
    if (metrics != nullptr) metrics->count_draw(uint64_t(triangles) * node->instance_count);
    rl_batch_count_draw(node->instance_count);
    // The list is circular, so the walk ends on returning to the first node; the null check at the
    // top guarantees at least one pass.
    node = node->next;
  } while (node != group->nodes);
  rl_device_set_stream_cached(device, 0, {}, 0, 0, 0, false);
  rl_device_set_stream_cached(device, 4, {}, 0, 0, 0, false);
  rl_device_set_index_buffer_cached(device, {});
  // First instance is device state; left set, it would shift the instance data of later draws.
  rl_device_set_first_instance(device, 0);
  rl_device_commit_state(device);
}

uint32_t rl_compiled_group_nodes_taken() { return g_nodes_taken.load(std::memory_order_relaxed); }
// Resets the statistic only; nodes held by groups stay out, and the in-use figure comes from the
// pool itself.
void rl_compiled_group_reset_node_count() { g_nodes_taken.store(0, std::memory_order_relaxed); }
int32_t rl_compiled_group_nodes_in_use() { return node_pool().used_count(); }

int32_t rl_vertex_format_index(uint32_t format) { return format <= 25 ? static_cast<int32_t>(format) : -1; }

bool rl_vertex_format_draws_instanced(uint32_t format) { return format == 0; }

bool rl_mesh_instance_stream_bind(rl_draw_context*, const rl_batch_geometry* description,
                                  const rl_mesh_instance_stream* stream) {
  if (description == nullptr || stream == nullptr) return false;
  rl_device* device = rl_draw_bind_geometry(description->vertex_format, description->vertex_buffer,
                                            description->vertex_stride, 0, description->index_buffer);
  if (device == nullptr) return false;
  // Set only once the geometry is bound, so a failed bind leaves the thread's earlier array
  // current. The pointer is borrowed: the stream must outlive the element draws that follow.
  t_current_elements = stream;
  return true;
}

// For example, 0xFF804020 gives about 0.50 red, 0.25 green, 0.13 blue and 1.0 alpha.
void rl_render_element_colour(uint32_t colour, float out[4]) {
  color4 c;
  color_from_bytes(colour, &c);
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

bool rl_render_element_draw(rl_draw_context*, const rl_batch_geometry* description, const rl_element_draw& draw) {
  const rl_instance_record* element = rl_mesh_instance_stream_record(t_current_elements, draw.element);
  // The count test also keeps the unsigned subtraction below from wrapping round.
  if (description == nullptr || element == nullptr || draw.count < 3) return false;
  rl_device* device = nullptr;
  if (!rl_context_get_device(&device) || device == nullptr) return false;
  float colour[4];
  rl_render_element_colour(element->colour, colour);
  for (uint32_t row = 0; row < 3; ++row)
    device->set_vs_float_constants(ELEMENT_TRANSFORM_REGISTER + row, element->rows[row], 1);
  device->set_vs_float_constants(ELEMENT_COLOUR_REGISTER, colour, 1);
  rl_device_commit_state(device);
  const uint32_t primitives = draw.count - 3;
  device->draw_indexed(description->primitive == 1 ? 2 : 0, 0, 0, description->vertex_count, draw.start, primitives);
  if (rl_renderer* renderer = rl_renderer::instance(); renderer != nullptr && renderer->metrics != nullptr)
    renderer->metrics->count_draw(primitives);
  return true;
}
