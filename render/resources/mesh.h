#pragma once
// Render meshes: the mesh record (the split form of a CPU part with the header, LOD and sub-mesh
// tables and a GPU part with the index and vertex data; or the single-block form) read from the
// loaded images into native tables, and the mesh object with its device buffers. Readers check
// every count, offset and range against the image before use; the data addresses point into the
// images, which must outlive the record.

#include <cstddef>
#include <cstdint>

#include "base/vector.h"
#include "render/device/rl_device.h"
#include "render/resources/scene_entity.h"

constexpr uint16_t RL_MESH_VERSION_MIN = 4;
constexpr uint16_t RL_MESH_VERSION_MAX = 6;
constexpr uint16_t RL_MESH_SINGLE_VERSION = 5;
constexpr size_t RL_MESH_HEADER_SIZE = 32;
constexpr size_t RL_MESH_LOD_SIZE = 44;
constexpr size_t RL_SUBMESH_SIZE = 20;
constexpr uint32_t RL_MESH_POOL_SIZE = 768;
constexpr uint8_t RL_MESH_TRIANGLE_LIST = 1;

struct rl_submesh {
  uint16_t material = 0;  // index into the instance's material map
  uint32_t start_index = 0;
  uint32_t index_count = 0;
  uint32_t vertex_range[2] = {0, 0};
};

struct rl_mesh_lod {
  vector3 centre;
  vector3 box_min;
  vector3 box_max;
  uint32_t submesh_count = 0;
  const rl_submesh* submeshes = nullptr;
};

// The record's header and tables.
struct rl_mesh_data {
  uint16_t version = 0;
  uint32_t signature = 0;  // 0 for the single-block form
  uint32_t lod_count = 0;
  uint32_t vertex_count = 0;
  uint8_t vertex_stride = 0;
  uint8_t vertex_format = 0;
  uint8_t extra_vertex_bytes = 0;  // 0 below version 6
  uint32_t index_count = 0;
  uint8_t index_size = 0;
  uint8_t primitive = 0;  // 1 indexed triangle list, else strip
  const uint8_t* index_data = nullptr;
  const uint8_t* vertex_data = nullptr;
  rl_mesh_lod* lods = nullptr;
  rl_submesh* submeshes = nullptr;  // all LODs' arrays, LOD 0's first
  uint32_t submesh_total = 0;
};

// Reads a split record: the CPU part at `cpu_pos` of the CPU image, the GPU part at `gpu_pos` of
// the GPU image; both positions are advanced past their parts. Null with a reason on failure (a
// version outside 4..6 gives "Mesh version is (%d) which is not between ...").
rl_mesh_data* rl_mesh_read_both(const uint8_t* cpu, size_t cpu_size, size_t* cpu_pos, const uint8_t* gpu,
                                size_t gpu_size, size_t* gpu_pos);
// The world files' name for the same reader.
inline rl_mesh_data* rl_mesh_load_pair(const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu, size_t gpu_size,
                                       size_t* cpu_pos, size_t* gpu_pos) {
  return rl_mesh_read_both(cpu, cpu_size, cpu_pos, gpu, gpu_size, gpu_pos);
}
// False with a reason naming `gpu_name` when the GPU image ends before the GPU part that the CPU
// part at `cpu_pos` states (starting at `gpu_pos`); true when it fits or the CPU part does not read
// (the reader refuses that).
bool rl_mesh_gpu_part_fits(const uint8_t* cpu, size_t cpu_size, size_t cpu_pos, size_t gpu_size, size_t gpu_pos,
                           const char* gpu_name);
// Reads a single-block record (version 5 only, at a 16-aligned position) and advances `pos`.
rl_mesh_data* rl_mesh_read_single(const uint8_t* image, size_t image_size, size_t* pos);
void rl_mesh_data_free(rl_mesh_data* data);

struct rl_mesh {
  uint32_t tag = 0x1771352Cu;
  bounding_volume bounds;
  rl_mesh_data* data = nullptr;  // owned once attached
  const rl_submesh* first_submeshes = nullptr;
  uint32_t serial = 0;
  rl_buffer_handle vertex_buffer;
  rl_buffer_handle index_buffer;
};

// A mesh from the pool (768 meshes), or null with a reason when it is empty.
rl_mesh* rl_mesh_new();
// Attaches the record (the mesh owns it from here on): unit bounds, LOD 0's sub-meshes.
void rl_mesh_attach_record(rl_mesh* mesh, rl_mesh_data* data);
// Attaches the record, then makes the vertex buffer (vertex_count x stride; the extra bytes stay
// behind) and the index buffer through the calling thread's device, when it has one.
void rl_mesh_create_buffers(rl_mesh* mesh, rl_mesh_data* data);
// The box of a LOD record; the half-unit box around the origin without a record or for a LOD
// number out of range.
void rl_mesh_get_submesh_bbox(const rl_mesh* mesh, int lod, vector3* min, vector3* max);
// The LOD's sub-mesh `index`, null when either is out of range.
const rl_submesh* rl_mesh_get_submesh(const rl_mesh* mesh, int lod, int index);
int rl_mesh_get_submesh_count(const rl_mesh* mesh, int lod);
// The sub-mesh's position across all LOD records.
int rl_mesh_submesh_number(const rl_mesh* mesh, const rl_submesh* submesh);
// Triangles one sub-mesh draws: count / 3 for a list, count - 2 for a strip (0 below 3 indices).
uint32_t rl_mesh_primitive_count(const rl_mesh_data* data, const rl_submesh* submesh);
// Triangles of `index_count` indices: a list (primitive 1) of count / 3, else a strip of count - 2.
uint32_t rl_draw_primitive_count(uint8_t primitive, uint32_t index_count);
// Draws the sub-mesh from the mesh's buffers with the bound material: a list of count / 3 or a
// strip of count - 2 triangles. False when the mesh has no buffers.
bool rl_draw_mesh_submesh(const rl_mesh* mesh, const rl_submesh* submesh);
// Releases the buffers (unbinding them first), frees the record and gives the mesh back.
void rl_mesh_release(rl_mesh* mesh);
int rl_mesh_live_count();
