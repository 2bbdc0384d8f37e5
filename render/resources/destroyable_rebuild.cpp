// The merged-mesh rebuild of a destroyable model instance, run by the mesh recompile thread: the
// drawn chunks of batchable materials are copied into one vertex and one index buffer, with
// positions, normals and tangents brought into the instance's space and one index range per
// material number.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "render/core/rl_context.h"
#include "render/resources/destroyable_model_instance.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"

namespace {

// Merges in two passes over the same chunks: count_pass finds the buffer sizes, then emit_pass
// fills buffers of exactly those sizes. This state runs through both. The chunk stamp rises with
// every merged chunk and is not reset between the passes, so marks left by counting never pass for
// copies made while emitting. Both passes must skip the same chunks and submeshes, or the writes
// would no longer fit the counts. The merge touches only CPU memory;
// rl_destroyable_model_instance_rebuild then turns its result into device buffers.
struct rebuild_work {
  const rl_destroyable_model_instance* instance;
  const rl_mesh_data* data;
  mesh_recompile_request* request;
  uint32_t material_count;
  bool strip;
  std::vector<uint32_t> stamp;  // per source vertex: the chunk that last copied it
  std::vector<uint32_t> remap;  // per source vertex: its slot in the merged buffer
  uint32_t chunk_stamp = 0;
};

// While a hold is up the rebuild lets the holder go on; false when its request was replaced.
bool keep_going(const rebuild_work& w) {
  if (w.request == nullptr || mesh_recompile_hold_count() <= 0) return true;
  return mesh_recompile_yield(w.request);
}

// Sizes other than 2 are read as 4 bytes; the merge has already refused anything but 2 and 4.
uint32_t read_index(const rl_mesh_data& d, uint32_t at) {
  if (d.index_size == 2) {
    uint16_t v;
    std::memcpy(&v, d.index_data + size_t{at} * 2, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, d.index_data + size_t{at} * 4, 4);
  return v;
}

// Whether the chunk at run position p goes into the merged mesh.
bool merged_chunk(const rebuild_work& w, int32_t p) {
  const rl_compound_part& part = w.instance->parts[p];
  // The LOD test also keeps the lookup into the LOD array in range, as both passes index it with
  // part.lod right after this.
  return (part.flags & RL_PART_SHOWN) && part.lod < w.data->lod_count && !w.instance->part_has_unbatchable_material(p);
}

bool submesh_in_range(const rl_mesh_data& d, const rl_submesh& s) {
  // The sum is made in 64 bits because it could wrap in 32: a start of 0xFFFFFFF0 with 0x20
  // indices would come out as 0x10 and pass.
  return uint64_t{s.start_index} + s.index_count <= d.index_count;
}

// Byte b read as a unit component, turned, and written back; `count` components.
void turn_packed(uint8_t* bytes, const matrix33& rotation) {
  vector3 n{bytes[0] / 255.0f * 2.0f - 1.0f, bytes[1] / 255.0f * 2.0f - 1.0f, bytes[2] / 255.0f * 2.0f - 1.0f};
  n = vector3_rotated(n, rotation);
  float length = std::sqrt(vector3_dot(n, n));
  // Scaled back to unit length so every component stays within -1 to 1 and fits its byte. A zero
  // vector is left alone, as it has no length to divide by.
  if (length > 0.0f) n = n * (1.0f / length);
  const float c[3] = {n.x, n.y, n.z};
  // Adding 0.5 rounds to the nearest step: -1 becomes 0, 0 becomes 128 and 1 becomes 255.
  for (int k = 0; k < 3; ++k) bytes[k] = static_cast<uint8_t>((c[k] + 1.0f) * 0.5f * 255.0f + 0.5f);
}

// The index counts are kept per material and include the joins between strips; the vertex count is
// one total for the merged buffer.
struct counts {
  std::vector<uint32_t> indices;
  uint32_t vertices = 0;
};

// The counting pass; false to give up.
bool count_pass(rebuild_work& w, counts& out) {
  const rl_mesh_data& d = *w.data;
  out.indices.assign(w.material_count, 0);
  for (int32_t p = 0; p < w.instance->active_parts; ++p) {
    if (!merged_chunk(w, p)) continue;
    // A new stamp per chunk makes a vertex used by two chunks count twice, since each chunk's
    // transform gives it another position. Stamps start at 0 and the first chunk uses 1.
    ++w.chunk_stamp;
    const rl_mesh_lod& lod = d.lods[w.instance->parts[p].lod];
    for (uint32_t s = 0; s < lod.submesh_count; ++s) {
      if (!keep_going(w)) return false;
      const rl_submesh& sub = lod.submeshes[s];
      if (sub.material >= w.material_count || !submesh_in_range(d, sub) || sub.index_count == 0) continue;
      uint32_t& c = out.indices[sub.material];
      // Room for the join to the previous strip: two extra indices, or three after an odd count,
      // so that the next strip starts at an even place and keeps its winding. After 5 indices it
      // starts at 8, after 4 at 6.
      if (w.strip && c != 0) c += (c & 1) + 2;
      c += sub.index_count;
      for (uint32_t k = 0; k < sub.index_count; ++k) {
        uint32_t v = read_index(d, sub.start_index + k);
        if (v >= d.vertex_count) return false;  // a damaged mesh is never merged
        if (w.stamp[v] == w.chunk_stamp) continue;
        w.stamp[v] = w.chunk_stamp;
        ++out.vertices;
      }
    }
  }
  return true;
}

// The write state of the second pass. The two pointers lead into the result's vectors, and nothing
// checks their bounds here, so the counted sizes must hold.
struct emit_state {
  uint8_t* vertices;
  uint8_t* indices;
  uint32_t index_size;
  std::vector<uint32_t> cursor;   // next index slot per material
  std::vector<uint32_t> written;  // indices written per material
  std::vector<uint32_t> last;     // last index written per material
  uint32_t next_vertex = 0;
};

void put_index(emit_state& e, uint16_t material, uint32_t value) {
  uint32_t at = e.cursor[material]++;
  if (e.index_size == 2) {
    // Nothing is lost by narrowing: 2-byte indices are chosen only for fewer than 65536 vertices.
    uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(e.indices + size_t{at} * 2, &v, 2);
  } else {
    std::memcpy(e.indices + size_t{at} * 4, &value, 4);
  }
  ++e.written[material];
  e.last[material] = value;
}

uint32_t copy_vertex(rebuild_work& w, emit_state& e, uint32_t v, const matrix43& t) {
  // Within one chunk a shared vertex is copied once and its slot reused; the remap entry is valid
  // only while the stamp matches.
  if (w.stamp[v] == w.chunk_stamp) return w.remap[v];
  const rl_mesh_data& d = *w.data;
  w.stamp[v] = w.chunk_stamp;
  uint32_t slot = e.next_vertex++;
  w.remap[v] = slot;
  uint8_t* out = e.vertices + size_t{slot} * d.vertex_stride;
  // The whole vertex is copied first, so the fields not rewritten below carry over unchanged.
  std::memcpy(out, d.vertex_data + size_t{v} * d.vertex_stride, d.vertex_stride);
  vector3 p;
  std::memcpy(&p, out, 12);
  p = vector3_to_world(p, t);
  std::memcpy(out, &p, 12);
  turn_packed(out + 12, t.orientation);
  out[15] = 0;
  // Only three bytes are turned, so the tangent's fourth byte keeps its source value, while the
  // normal's was just set to 0.
  if (d.vertex_format == 2) turn_packed(out + 16, t.orientation);
  return slot;
}

bool emit_pass(rebuild_work& w, emit_state& e) {
  const rl_mesh_data& d = *w.data;
  for (int32_t p = 0; p < w.instance->active_parts; ++p) {
    if (!merged_chunk(w, p)) continue;
    ++w.chunk_stamp;
    const rl_mesh_lod& lod = d.lods[w.instance->parts[p].lod];
    matrix43 offset;
    offset.position = lod.centre;
    matrix43 t;
    // The LOD's centre is combined with the part's transform once per chunk, and each of the
    // chunk's vertices then needs a single transform.
    transform_concat(t, offset, w.instance->part_transform(p));
    for (uint32_t s = 0; s < lod.submesh_count; ++s) {
      const rl_submesh& sub = lod.submeshes[s];
      if (sub.material >= w.material_count || !submesh_in_range(d, sub) || sub.index_count == 0) continue;
      for (uint32_t k = 0; k < sub.index_count; ++k) {
        if (!keep_going(w)) return false;
        uint32_t slot = copy_vertex(w, e, read_index(d, sub.start_index + k), t);
        // The join repeats the last index and then the new strip's first, which gives triangles
        // without area. It waits for the first vertex to be copied because it needs that slot.
        // After 5 indices it writes three, and the strip itself begins at 8.
        if (k == 0 && w.strip && e.written[sub.material] != 0) {
          const bool odd = (e.written[sub.material] & 1) != 0;
          put_index(e, sub.material, e.last[sub.material]);
          put_index(e, sub.material, slot);
          if (odd) put_index(e, sub.material, slot);
        }
        put_index(e, sub.material, slot);
      }
    }
  }
  return true;
}

}  // namespace

bool rl_destroyable_model_instance_merge(const rl_destroyable_model_instance* instance, mesh_recompile_request* request,
                                         rl_destroyable_merge_result* out) {
  if (instance == nullptr || out == nullptr) return false;
  if (instance->material_map == nullptr || instance->material_map->count == 0) return false;
  const rl_mesh* mesh = instance->mesh;
  if (mesh == nullptr || mesh->data == nullptr) return false;
  const rl_mesh_data& d = *mesh->data;
  if (d.vertex_format != 0 && d.vertex_format != 2) return false;
  if (d.vertex_data == nullptr || d.index_data == nullptr || (d.index_size != 2 && d.index_size != 4)) return false;
  // The position takes 12 bytes and the packed normal 4; format 2 adds 4 for the tangent. A
  // smaller stride would let the turn write into the next vertex.
  if (d.vertex_stride < (d.vertex_format == 2 ? 20 : 16)) return false;

  rebuild_work w{instance, &d, request, instance->material_map->count, d.primitive != RL_MESH_TRIANGLE_LIST, {}, {}};
  w.stamp.assign(d.vertex_count, 0);
  w.remap.assign(d.vertex_count, 0);
  counts c;
  if (!count_pass(w, c)) return false;
  uint64_t total = 0;
  for (uint32_t n : c.indices) total += n;
  // With nothing to merge the result is false as well, so a successful merge has at least one
  // range.
  if (total == 0 || total > 0xFFFFFFFFu) return false;

  // With 65535 vertices the highest index is 65534, so 0xFFFF, a common strip restart value, is
  // never written as a 2-byte index.
  out->index_size = c.vertices < 65536 ? 2 : 4;
  out->vertices.assign(size_t{c.vertices} * d.vertex_stride, 0);
  out->indices.assign(size_t(total) * out->index_size, 0);
  emit_state e;
  e.vertices = out->vertices.data();
  e.indices = out->indices.data();
  e.index_size = out->index_size;
  e.cursor.assign(w.material_count, 0);
  e.written.assign(w.material_count, 0);
  e.last.assign(w.material_count, 0);
  out->ranges.clear();
  uint32_t first = 0;
  for (uint32_t m = 0; m < w.material_count; ++m) {
    // Each material's range starts where the one before ends: counts of 6, 0 and 9 give starts 0,
    // 6 and 6, and the empty material gets no range.
    e.cursor[m] = first;
    if (c.indices[m] != 0) out->ranges.push_back({static_cast<uint16_t>(m), first, c.indices[m]});
    first += c.indices[m];
  }
  // When the request is replaced midway the output is left partly filled, so it may be used only
  // after true.
  if (!emit_pass(w, e)) return false;
  out->vertex_count = c.vertices;
  out->stride = d.vertex_stride;
  out->vertex_format = d.vertex_format;
  out->primitive_kind = w.strip ? 0 : 2;
  return true;
}

rl_destroyable_merged_mesh* rl_destroyable_model_instance_rebuild(rl_destroyable_model_instance* instance,
                                                                  mesh_recompile_request* request) {
  rl_destroyable_merge_result cpu;
  rl_device* device = nullptr;
  if (!rl_destroyable_model_instance_merge(instance, request, &cpu) || !rl_context_get_device(&device)) return nullptr;
  // The size is rounded up because aligned_alloc expects a multiple of the alignment: 40 bytes
  // would become 48. Both blocks must be given back with free, not delete.
  auto* merged = static_cast<rl_destroyable_merged_mesh*>(
      std::aligned_alloc(16, (sizeof(rl_destroyable_merged_mesh) + 15) & ~size_t(15)));
  auto* ranges = static_cast<rl_destroyable_merged_range*>(
      std::aligned_alloc(16, (sizeof(rl_destroyable_merged_range) * cpu.ranges.size() + 15) & ~size_t(15)));
  if (merged == nullptr || ranges == nullptr) {
    // One of the two may have succeeded; free accepts null, so both cases end here.
    std::free(merged);
    std::free(ranges);
    return nullptr;
  }
  new (merged) rl_destroyable_merged_mesh;
  merged->vertex_buffer = device->create_vertex_buffer(cpu.vertices.data(), uint32_t(cpu.vertices.size()), 0);
  merged->index_buffer =
      device->create_index_buffer(cpu.indices.data(), uint32_t(cpu.indices.size()), cpu.index_size, 0);
  merged->stride = cpu.stride;
  merged->index_size = static_cast<uint16_t>(cpu.index_size);
  merged->vertex_count = cpu.vertex_count;
  merged->vertex_format = cpu.vertex_format;
  merged->primitive_kind = cpu.primitive_kind;
  merged->ranges = ranges;
  merged->range_count = uint32_t(cpu.ranges.size());
  std::copy(cpu.ranges.begin(), cpu.ranges.end(), ranges);
  return merged;
}
