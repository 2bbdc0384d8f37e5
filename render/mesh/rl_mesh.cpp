/*
 * Loads a mesh from two images and manages the pooled objects that own the result. The CPU part is
 * read first, because its counts, signature and byte size are what the GPU part is measured
 * against. rl_mesh_create_buffers then passes the loaded data to a mesh, which frees it when it is
 * replaced or the mesh is released. Index and vertex bytes are not freed with the data.
 */
#include "render/mesh/rl_mesh.h"

#include <atomic>
#include <new>

#include "base/byte_stream.h"
#include "base/message.h"
#include "render/core/rl_fixed_pool.h"

namespace {

constexpr uint16_t RL_MESH_POOL_SIZE = 768;

std::atomic<uint32_t> g_mesh_serial{0};

// The pool hands out raw storage; constructing and destroying the mesh in it is left to
// rl_mesh_new and rl_mesh_release.
rl_fixed_pool<rl_mesh, RL_MESH_POOL_SIZE>& mesh_pool() {
  static rl_fixed_pool<rl_mesh, RL_MESH_POOL_SIZE> pool("rl_mesh");
  return pool;
}

bool aligned16(const void* image) { return (reinterpret_cast<uintptr_t>(image) & 15) == 0; }

// The LOD table and the sub-mesh arrays behind it.
bool read_lods(byte_reader& in, rl_mesh_data* data) {
  if (data->lod_count == 0) return true;
  if (!in.align(16) || in.left() / RL_MESH_LOD_SIZE < data->lod_count) return false;
  data->lods = new (std::nothrow) rl_mesh_lod[data->lod_count];
  if (!data->lods) return false;
  // Summed in 64 bits: two LODs claiming 0x80000000 sub-meshes each would add up to 0 in 32 bits
  // and pass the size test below.
  uint64_t total = 0;
  for (uint32_t i = 0; i < data->lod_count; ++i) {
    rl_mesh_lod& lod = data->lods[i];
    lod.submesh_count = in.u32();
    lod.centre = read_xyz<vector3>(in);
    lod.box_min = read_xyz<vector3>(in);
    lod.box_max = read_xyz<vector3>(in);
    in.u32();
    total += lod.submesh_count;
  }
  if (!in.ok || total > in.left() / RL_SUBMESH_SIZE) return false;
  data->submesh_total = static_cast<uint32_t>(total);
  data->submeshes = new (std::nothrow) rl_submesh[total ? total : 1];
  if (!data->submeshes) return false;
  // All LODs share one array. With counts 3 and 2, LOD 1 starts at element 3, so only the array's
  // start may be freed.
  rl_submesh* next = data->submeshes;
  for (uint32_t i = 0; i < data->lod_count; ++i) {
    data->lods[i].submeshes = next;
    for (uint32_t s = 0; s < data->lods[i].submesh_count; ++s, ++next) {
      next->material = in.u16();
      in.u16();
      next->start_index = in.u32();
      next->index_count = in.u32();
      next->vertex_range[0] = in.u32();
      next->vertex_range[1] = in.u32();
    }
  }
  return in.ok;
}

// The CPU part; false without a message unless the version is out of range.
bool read_cpu(const uint8_t* cpu, size_t cpu_size, size_t* pos, rl_mesh_data* data, uint32_t* gpu_size) {
  if (!aligned16(cpu) || (*pos & 3)) return false;
  byte_reader in(cpu, cpu_size);
  if (!in.seek(*pos)) return false;
  const size_t start = *pos;
  data->version = in.u16();
  // The version takes two bytes; this steps over the padding to the signature.
  in.align(4);
  if (!in.ok) return false;
  if (data->version < RL_MESH_VERSION_MIN || data->version > RL_MESH_VERSION_MAX) {
    msg_set(
        "Mesh version is (%d) which is not between the current version of %d and the least compatible version of %d",
        data->version, RL_MESH_VERSION_MAX, RL_MESH_VERSION_MIN);
    return false;
  }
  data->signature = in.u32();
  const uint32_t cpu_bytes = in.u32();
  *gpu_size = in.u32();
  data->lod_count = in.u32();
  in.u32();
  data->vertex_count = in.u32();
  data->vertex_stride = in.u8();
  data->vertex_format = in.u8();
  in.u8();
  data->extra_vertex_bytes = in.u8();
  in.u32();
  data->index_count = in.u32();
  in.u32();
  data->index_size = in.u8();
  data->primitive = in.u8();
  in.u16();
  if (!in.ok) return false;
  // The byte is read for every version to keep the position right, but counts only from version 6
  // on.
  if (data->version < 6) data->extra_vertex_bytes = 0;
  if (!read_lods(in, data) || !in.align(4)) return false;
  const uint32_t closing = in.u32();
  // The signature must come again at the end and the bytes read must equal the stated size, so a
  // wrong count or a shifted field is refused.
  if (!in.ok || closing != data->signature || in.pos - start != cpu_bytes) return false;
  *pos = in.pos;
  return true;
}

bool read_gpu(const uint8_t* gpu, size_t gpu_size, size_t* pos, rl_mesh_data* data, uint32_t expected) {
  if (!gpu || !aligned16(gpu) || (*pos & 3)) return false;
  byte_reader in(gpu, gpu_size);
  if (!in.seek(*pos)) return false;
  const size_t start = *pos;
  // Kept until the end, where it is compared together with the closing value.
  const uint32_t opening = in.u32();
  in.align(16);
  // Widened before multiplying: 0x40000000 indices of 4 bytes would come to 0 in 32 bits.
  const uint64_t index_bytes = uint64_t{data->index_count} * data->index_size;
  if (!in.ok || index_bytes > in.left()) return false;
  data->index_data = in.span(static_cast<size_t>(index_bytes));
  in.align(16);
  // The extra bytes belong to each vertex: 100 vertices with stride 32 and 4 extra bytes take 3600
  // bytes.
  const uint64_t vertex_bytes = uint64_t{data->vertex_count} * (data->vertex_stride + data->extra_vertex_bytes);
  if (!in.ok || vertex_bytes > in.left()) return false;
  data->vertex_data = in.span(static_cast<size_t>(vertex_bytes));
  in.align(4);
  const uint32_t closing = in.u32();
  if (!in.ok || opening != data->signature || closing != data->signature || in.pos - start != expected) return false;
  *pos = in.pos;
  return true;
}

}  // namespace

rl_mesh_data* rl_mesh_load_pair(const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu, size_t gpu_size,
                                size_t* cpu_pos, size_t* gpu_pos) {
  if (!cpu || !cpu_pos || !gpu_pos) return nullptr;
  rl_mesh_data* data = new (std::nothrow) rl_mesh_data();
  if (!data) return nullptr;
  uint32_t gpu_bytes = 0;
  // Both parts advance copies, so the caller's positions move together or, on failure, not at all.
  size_t cpu_at = *cpu_pos, gpu_at = *gpu_pos;
  if (!read_cpu(cpu, cpu_size, &cpu_at, data, &gpu_bytes) || !read_gpu(gpu, gpu_size, &gpu_at, data, gpu_bytes)) {
    rl_mesh_data_free(data);
    return nullptr;
  }
  *cpu_pos = cpu_at;
  *gpu_pos = gpu_at;
  return data;
}

void rl_mesh_data_free(rl_mesh_data* data) {
  if (!data) return;
  delete[] data->lods;
  delete[] data->submeshes;
  delete data;
}

rl_mesh* rl_mesh_new() {
  void* storage = mesh_pool().take();
  if (!storage) return nullptr;
  rl_mesh* mesh = new (storage) rl_mesh();
  // fetch_add returns the old value, so the first mesh gets serial 1.
  mesh->serial = g_mesh_serial.fetch_add(1) + 1;
  return mesh;
}

// The mesh takes ownership of `data`. When `mesh` is null nothing is taken and the data stays with
// the caller.
void rl_mesh_create_buffers(rl_mesh* mesh, rl_mesh_data* data) {
  if (!mesh) return;
  // Passing the data the mesh already has must not free it.
  if (mesh->data != data) rl_mesh_data_free(mesh->data);
  mesh->data = data;
  // Set again on each call, as the old pointer may lead into an array just freed.
  mesh->first_submeshes = data && data->lod_count ? data->lods[0].submeshes : nullptr;
}

void rl_mesh_get_submesh_bbox(const rl_mesh* mesh, int lod, vector3* min, vector3* max) {
  // Without a matching LOD the result is a unit cube around the origin. A negative number is ruled
  // out before the cast, which would make it large.
  if (!mesh || !mesh->data || lod < 0 || static_cast<uint32_t>(lod) >= mesh->data->lod_count) {
    *min = {-0.5f, -0.5f, -0.5f};
    *max = {0.5f, 0.5f, 0.5f};
    return;
  }
  *min = mesh->data->lods[lod].box_min;
  *max = mesh->data->lods[lod].box_max;
}

void rl_mesh_release(rl_mesh* mesh) {
  if (!mesh) return;
  rl_mesh_data_free(mesh->data);
  // Destroyed by hand because the mesh was built in pool storage, which goes back to the pool and
  // not to delete.
  mesh->~rl_mesh();
  mesh_pool().give(mesh);
}

int rl_mesh_live_count() { return mesh_pool().in_use(); }
