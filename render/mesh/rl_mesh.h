#pragma once
// Render meshes: the split mesh record (a CPU part with the header, LOD and sub-mesh tables, a GPU
// part with the index and vertex data) read from two loaded images into native tables, and the
// mesh object that draws from it.
// MINIMAL: the renderer's mesh objects are not built: a mesh keeps its tables and the addresses
// of its data but makes no device buffers, and is taken from a plain pool.

#include <cstddef>
#include <cstdint>

#include "base/vector.h"

constexpr uint16_t RL_MESH_VERSION_MIN = 4;
constexpr uint16_t RL_MESH_VERSION_MAX = 6;
constexpr size_t RL_MESH_HEADER_SIZE = 32;
constexpr size_t RL_MESH_LOD_SIZE = 44;
constexpr size_t RL_SUBMESH_SIZE = 20;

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

// The record read from the images; the data addresses point into the GPU image, which must
// outlive it.
struct rl_mesh_data {
  uint16_t version = 0;
  uint32_t signature = 0;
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
// the GPU image; both positions are advanced past their parts. Null on failure: a bad alignment,
// size, count or signature (no message) or a version outside 4..6 (the version message).
rl_mesh_data* rl_mesh_load_pair(const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu, size_t gpu_size,
                                size_t* cpu_pos, size_t* gpu_pos);
void rl_mesh_data_free(rl_mesh_data* data);

struct rl_mesh {
  uint32_t serial = 0;
  rl_mesh_data* data = nullptr;  // owned once buffers are made
  const rl_submesh* first_submeshes = nullptr;
  uint32_t vertex_buffer = 0;  // MINIMAL: no device buffers yet
  uint32_t index_buffer[2] = {0, 0};
};

// A mesh from the pool (768 meshes), or null when it is empty.
rl_mesh* rl_mesh_new();
// Attaches the record (the mesh owns it from here on).
void rl_mesh_create_buffers(rl_mesh* mesh, rl_mesh_data* data);
// The box of a LOD record; the half-unit box around the origin without a record or for a LOD
// number out of range.
void rl_mesh_get_submesh_bbox(const rl_mesh* mesh, int lod, vector3* min, vector3* max);
// Frees the record and gives the mesh back.
void rl_mesh_release(rl_mesh* mesh);
int rl_mesh_live_count();
