/*
 * Reads mesh records from file images, checks them and hands them to pooled meshes, which own them
 * and draw their sub-meshes. A record comes either as a CPU and a GPU part or as one block; both
 * forms share the header, LOD and buffer readers and fill the same structure. Counts, index ranges
 * and bone indices are checked while reading, and the later lookups and draws rely on that. The
 * index and vertex pointers lead into the caller's image, so the image must stay in memory for as
 * long as they are used.
 */
#include "render/resources/mesh.h"

#include <atomic>
#include <new>

#include "base/byte_stream.h"
#include "base/message.h"
#include "render/core/draw_submit.h"
#include "render/core/rl_context.h"
#include "render/core/rl_fixed_pool.h"
#include "render/device/vertex_formats.h"
#include "render/resources/renderable_instance.h"

namespace {

// Atomic, so meshes made on different threads get different serials.
std::atomic<uint32_t> g_mesh_serial{0};

// Built on first use, which lets code that runs during static initialisation take a mesh already.
rl_fixed_pool<rl_mesh, RL_MESH_POOL_SIZE>& mesh_pool() {
  static rl_fixed_pool<rl_mesh, RL_MESH_POOL_SIZE> pool("rl_mesh");
  return pool;
}

// Instances given a mesh take its bounds from here.
[[maybe_unused]] const bool BOUNDS_INSTALLED = [] {
  rl_mesh_bounds_set_source([](const rl_mesh* mesh, bounding_volume* out) {
    *out = mesh->bounds;
    return true;
  });
  return true;
}();

bool aligned16(const void* image) { return (reinterpret_cast<uintptr_t>(image) & 15) == 0; }

// The constant false lets a reader leave a message and fail in one return; functions that answer a
// pointer follow it with a comma and nullptr.
bool refuse(const char* reason) {
  msg_set("Mesh record: %s", reason);
  return false;
}

bool version_refused(uint16_t version, int newest, int oldest) {
  msg_set("Mesh version is (%d) which is not between the current version of %d and the least compatible version of %d",
          version, newest, oldest);
  return false;
}

// The 32-byte header.
bool read_header(byte_reader& in, rl_mesh_data* data) {
  data->lod_count = in.u32();
  // Values read and dropped here and below keep the reader in step with the layout: six 32-bit
  // values, the two groups of four bytes that make up the rest, 32 bytes in all.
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
  if (!in.ok) return refuse("the header runs past the image");
  // A record without indices may state any index size, because its index data is zero bytes long
  // either way.
  if (data->index_count && data->index_size != 2 && data->index_size != 4)
    return refuse("the index size is neither 2 nor 4");
  // The vertices are drawn as the format table lays them out: a shorter stride would make the
  // device read the next vertex's bytes (or past the buffer) for the last elements.
  if (data->vertex_format >= RL_VERTEX_FORMAT_COUNT) return refuse("the vertex format is not one of 0..29");
  if (data->vertex_stride < rl_vertex_format_stream0_size(data->vertex_format))
    return refuse("the vertex stride is smaller than the vertex format's vertex");
  return true;
}

// The LOD table (on a 16-byte boundary of the image) and the sub-mesh arrays behind it; every
// sub-mesh's index range must lie inside the record's indices.
bool read_lods(byte_reader& in, rl_mesh_data* data) {
  if (data->lod_count == 0) return true;
  if ((in.pos & 15) != 0) return refuse("the LOD table is not on a 16-byte boundary");
  // The division keeps a huge count from overflowing a product, and testing before the allocation
  // bounds the array by what the image can really hold.
  if (in.left() / RL_MESH_LOD_SIZE < data->lod_count) return refuse("the LOD table runs past the image");
  data->lods = new (std::nothrow) rl_mesh_lod[data->lod_count];
  if (!data->lods) return refuse("out of memory");
  // Summed in 64 bits, so the counts of several LODs cannot wrap to a small total that would pass
  // the test below.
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
  if (!in.ok || total > in.left() / RL_SUBMESH_SIZE) return refuse("the sub-mesh arrays run past the image");
  data->submesh_total = static_cast<uint32_t>(total);
  data->submeshes = new (std::nothrow) rl_submesh[total ? total : 1];
  if (!data->submeshes) return refuse("out of memory");
  // All LODs share one array and each points at its own stretch: with counts of 3 and 2, LOD 0
  // starts at element 0 and LOD 1 at element 3. The table must therefore be read in full before
  // the sub-meshes.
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
      // Added in 64 bits: a start of 0xFFFFFFFE with a count of 4 would wrap to 2 in 32 bits and
      // be accepted.
      if (uint64_t{next->start_index} + next->index_count > data->index_count)
        return refuse("a sub-mesh runs past the index data");
    }
  }
  return in.ok || refuse("the sub-mesh arrays run past the image");
}

// The CPU part of the split form.
bool read_cpu(const uint8_t* cpu, size_t cpu_size, size_t* pos, rl_mesh_data* data, uint32_t* gpu_size) {
  // The image itself must sit on a 16-byte address, so that an offset aligned within the image is
  // also an aligned address.
  if (!aligned16(cpu) || (*pos & 3)) return refuse("the CPU part is not aligned");
  byte_reader in(cpu, cpu_size);
  if (!in.seek(*pos)) return refuse("the CPU part starts past the image");
  const size_t start = *pos;
  data->version = in.u16();
  in.align(4);
  if (!in.ok) return refuse("the CPU part runs past the image");
  if (data->version < RL_MESH_VERSION_MIN || data->version > RL_MESH_VERSION_MAX)
    return version_refused(data->version, RL_MESH_VERSION_MAX, RL_MESH_VERSION_MIN);
  data->signature = in.u32();
  const uint32_t cpu_bytes = in.u32();
  *gpu_size = in.u32();
  if (!read_header(in, data)) return false;
  // Before version 6 the header byte does not count as extra vertex bytes, so it is cleared before
  // the GPU part is measured with it.
  if (data->version < 6) data->extra_vertex_bytes = 0;
  in.align(16);
  if (!read_lods(in, data)) return false;
  in.align(4);
  const uint32_t closing = in.u32();
  if (!in.ok) return refuse("the CPU part runs past the image");
  // The same signature opens and closes the part. A mismatch shows that the reads in between lost
  // step with the data, even if none of them ran past the image.
  if (closing != data->signature) return refuse("the closing signature differs from the opening one");
  // The stated size runs from the version to the closing signature, padding included.
  if (in.pos - start != cpu_bytes) return refuse("the CPU part's size differs from the bytes read");
  *pos = in.pos;
  return true;
}

// The index data, then the vertex data (each on a 16-byte boundary), as addresses in the image.
bool read_buffers(byte_reader& in, rl_mesh_data* data, uint32_t extra_bytes) {
  in.align(16);
  // Widened before multiplying, so a large count cannot wrap to a byte size that seems to fit.
  const uint64_t index_bytes = uint64_t{data->index_count} * data->index_size;
  if (!in.ok || index_bytes > in.left()) return refuse("the index data runs past the image");
  data->index_data = in.span(static_cast<size_t>(index_bytes));
  in.align(16);
  const uint64_t vertex_bytes = uint64_t{data->vertex_count} * (data->vertex_stride + extra_bytes);
  if (!in.ok || vertex_bytes > in.left()) return refuse("the vertex data runs past the image");
  data->vertex_data = in.span(static_cast<size_t>(vertex_bytes));
  return in.ok;
}

// Skinned vertices name bones of the palette (vertex registers 64 to 255): each of the four
// bone-index bytes must lie inside it, or the vertex shader would read past its constants; the
// weight bytes are fractions of 255 and must sum to it.
bool skin_vertices_ok(const rl_mesh_data* data, uint32_t extra_bytes) {
  // Runs after the buffers were read: the header check made the stride cover the format's vertex
  // and the buffer check made all vertices lie in the image, which keeps the byte reads below in
  // bounds.
  const rl_vertex_format_desc format = rl_vertex_format_elements(data->vertex_format);
  int32_t bones_at = -1, weights_at = -1;
  for (uint32_t i = 0; i < format.count; ++i) {
    const gfx_vertex_element& e = format.elements[i];
    if (e.stream == 0 && e.semantic == GFX_BLENDINDICES) bones_at = e.offset;
    if (e.stream == 0 && e.semantic == GFX_BLENDWEIGHT) weights_at = e.offset;
  }
  // A format without bone indices in stream 0 is not skinned and has nothing to check.
  if (bones_at < 0) return true;
  const size_t step = size_t{data->vertex_stride} + extra_bytes;
  for (uint32_t v = 0; v < data->vertex_count; ++v) {
    const uint8_t* vertex = data->vertex_data + step * v;
    uint32_t sum = 0;
    for (int k = 0; k < 4; ++k) {
      // All four indices are tested, including those whose weight is 0.
      if (vertex[bones_at + k] >= RL_BONE_PALETTE_SIZE) {
        msg_set("Mesh record: vertex %u names bone %u, past the palette of %u", v, vertex[bones_at + k],
                RL_BONE_PALETTE_SIZE);
        return false;
      }
      if (weights_at >= 0) sum += vertex[weights_at + k];
    }
    // Weights of 128, 127, 0 and 0 pass; 128, 128, 0 and 0 sum to 256 and are refused.
    if (weights_at >= 0 && sum != 255) {
      msg_set("Mesh record: the bone weights of vertex %u sum to %u of 255", v, sum);
      return false;
    }
  }
  return true;
}

// Needs the CPU part read first: the counts, stride and signature in `data` and the expected size
// all come from there.
bool read_gpu(const uint8_t* gpu, size_t gpu_size, size_t* pos, rl_mesh_data* data, uint32_t expected) {
  if (!gpu || !aligned16(gpu) || (*pos & 3)) return refuse("the GPU part is not aligned");
  byte_reader in(gpu, gpu_size);
  if (!in.seek(*pos)) return refuse("the GPU part starts past the image");
  const size_t start = *pos;
  const uint32_t opening = in.u32();
  if (!read_buffers(in, data, data->extra_vertex_bytes) || !skin_vertices_ok(data, data->extra_vertex_bytes))
    return false;
  in.align(4);
  const uint32_t closing = in.u32();
  if (!in.ok) return refuse("the GPU part runs past the image");
  if (opening != data->signature || closing != data->signature) return refuse("the GPU part's signatures differ");
  if (in.pos - start != expected) return refuse("the GPU part's size differs from the bytes read");
  *pos = in.pos;
  return true;
}

bool read_single(const uint8_t* image, size_t image_size, size_t* pos, rl_mesh_data* data) {
  if (!aligned16(image) || (*pos & 15)) return refuse("the record is not on a 16-byte boundary");
  byte_reader in(image, image_size);
  if (!in.seek(*pos)) return refuse("the record starts past the image");
  const size_t start = *pos;
  data->version = in.u16();
  in.align(4);
  if (!in.ok) return refuse("the record runs past the image");
  if (data->version != RL_MESH_SINGLE_VERSION)
    return version_refused(data->version, RL_MESH_SINGLE_VERSION, RL_MESH_SINGLE_VERSION);
  // This form carries no signatures, so the total size, compared at the end, is its check that the
  // reads stayed in step.
  const uint32_t total = in.u32();
  if (!read_header(in, data)) return false;
  data->extra_vertex_bytes = 0;
  in.align(16);
  if (!read_lods(in, data) || !read_buffers(in, data, 0) || !skin_vertices_ok(data, 0)) return false;
  if (in.pos - start != total) return refuse("the record's size differs from the bytes read");
  *pos = in.pos;
  return true;
}

}  // namespace

rl_mesh_data* rl_mesh_read_both(const uint8_t* cpu, size_t cpu_size, size_t* cpu_pos, const uint8_t* gpu,
                                size_t gpu_size, size_t* gpu_pos) {
  if (!cpu || !cpu_pos || !gpu_pos) return refuse("no image"), nullptr;
  rl_mesh_data* data = new (std::nothrow) rl_mesh_data();
  if (!data) return refuse("out of memory"), nullptr;
  uint32_t gpu_bytes = 0;
  // Both parts are read with copies of the positions. The caller's are moved only when both
  // succeed, so a failure in the GPU part does not leave the CPU position advanced.
  size_t cpu_at = *cpu_pos, gpu_at = *gpu_pos;
  if (!read_cpu(cpu, cpu_size, &cpu_at, data, &gpu_bytes) || !read_gpu(gpu, gpu_size, &gpu_at, data, gpu_bytes)) {
    rl_mesh_data_free(data);
    return nullptr;
  }
  *cpu_pos = cpu_at;
  *gpu_pos = gpu_at;
  return data;
}

bool rl_mesh_gpu_part_fits(const uint8_t* cpu, size_t cpu_size, size_t cpu_pos, size_t gpu_size, size_t gpu_pos,
                           const char* gpu_name) {
  byte_reader in(cpu, cpu_size);
  // Answers true whenever the CPU side cannot be judged (no image, a position past it, a cut-off
  // start). False means just one thing, that the stated GPU part does not fit.
  if (!cpu || !in.seek(cpu_pos)) return true;
  // Steps over the version, signature and CPU size to reach the GPU size, so it must follow the
  // field order in `read_cpu`.
  in.u16();
  in.align(4);
  in.u32();
  in.u32();
  const uint32_t stated = in.u32();
  // The position is compared first so that the subtraction cannot wrap. With 1000 bytes and a
  // position of 256, a stated part of 744 fits and one of 745 does not.
  if (!in.ok || (gpu_pos <= gpu_size && stated <= gpu_size - gpu_pos)) return true;
  msg_set("%s: %zu bytes, its CPU side states a GPU part of %u bytes at %zu", gpu_name ? gpu_name : "the GPU file",
          gpu_size, stated, gpu_pos);
  return false;
}

rl_mesh_data* rl_mesh_read_single(const uint8_t* image, size_t image_size, size_t* pos) {
  if (!image || !pos) return refuse("no image"), nullptr;
  rl_mesh_data* data = new (std::nothrow) rl_mesh_data();
  if (!data) return refuse("out of memory"), nullptr;
  size_t at = *pos;
  if (!read_single(image, image_size, &at, data)) {
    rl_mesh_data_free(data);
    return nullptr;
  }
  *pos = at;
  return data;
}

// The LODs' sub-mesh pointers lead into the one shared array, so two deletes cover everything
// owned; the index and vertex data belong to the image and are left alone.
void rl_mesh_data_free(rl_mesh_data* data) {
  if (!data) return;
  delete[] data->lods;
  delete[] data->submeshes;
  delete data;
}

rl_mesh* rl_mesh_new() {
  void* storage = mesh_pool().take();
  if (!storage) return refuse("the mesh pool is empty"), nullptr;
  rl_mesh* mesh = new (storage) rl_mesh();
  bbox_to_bounding_volume({-1, -1, -1}, {1, 1, 1}, mesh->bounds);
  // Serials start at 1. A pool slot used again gets a new serial, which tells its new mesh from an
  // earlier one at the same address.
  mesh->serial = g_mesh_serial.fetch_add(1) + 1;
  return mesh;
}

void rl_mesh_attach_record(rl_mesh* mesh, rl_mesh_data* data) {
  if (!mesh) return;
  // The mesh owns its record, so a replaced one is freed here, while attaching the same record
  // again must not free it. With a null mesh nothing is taken over and the record stays with the
  // caller.
  if (mesh->data != data) rl_mesh_data_free(mesh->data);
  // Attaching puts the bounds back to the box from -1 to 1 rather than to the record's boxes, so
  // bounds of the mesh's own have to be set afterwards.
  bbox_to_bounding_volume({-1, -1, -1}, {1, 1, 1}, mesh->bounds);
  mesh->data = data;
  mesh->first_submeshes = data && data->lod_count ? data->lods[0].submeshes : nullptr;
}

void rl_mesh_create_buffers(rl_mesh* mesh, rl_mesh_data* data) {
  rl_mesh_attach_record(mesh, data);
  // Without a renderer on this thread (data tools, headless loads) the mesh keeps its record and
  // gets no device buffers; that is not a failure, so no message is left.
  rl_device* device = rl_context_device();
  if (!mesh || !data || !device) return;
  if (data->vertex_count)
    mesh->vertex_buffer =
        device->create_vertex_buffer(data->vertex_data, data->vertex_count * uint32_t{data->vertex_stride}, 2);
  if (data->index_count)
    mesh->index_buffer = device->create_index_buffer(data->index_data, data->index_count * uint32_t{data->index_size},
                                                     data->index_size, 2);
}

void rl_mesh_get_submesh_bbox(const rl_mesh* mesh, int lod, vector3* min, vector3* max) {
  // A missing mesh, record or LOD gives a unit cube around the origin, so the outputs are filled
  // in either case.
  if (!mesh || !mesh->data || lod < 0 || static_cast<uint32_t>(lod) >= mesh->data->lod_count) {
    *min = {-0.5f, -0.5f, -0.5f};
    *max = {0.5f, 0.5f, 0.5f};
    return;
  }
  *min = mesh->data->lods[lod].box_min;
  *max = mesh->data->lods[lod].box_max;
}

int rl_mesh_get_submesh_count(const rl_mesh* mesh, int lod) {
  if (!mesh || !mesh->data || lod < 0 || static_cast<uint32_t>(lod) >= mesh->data->lod_count) return 0;
  return static_cast<int>(mesh->data->lods[lod].submesh_count);
}

const rl_submesh* rl_mesh_get_submesh(const rl_mesh* mesh, int lod, int index) {
  // The count is 0 for a missing mesh, record or LOD, so this one range test also guards the
  // dereference below.
  if (index < 0 || index >= rl_mesh_get_submesh_count(mesh, lod)) return nullptr;
  return mesh->data->lods[lod].submeshes + index;
}

int rl_mesh_submesh_number(const rl_mesh* mesh, const rl_submesh* submesh) {
  if (!mesh || !mesh->data || !submesh) return -1;
  // Numbers run on through the LODs: when LOD 0 has 3 sub-meshes, the first of LOD 1 is number 3.
  // The pointer must come from this mesh's own array.
  return static_cast<int>(submesh - mesh->data->submeshes);
}

uint32_t rl_mesh_primitive_count(const rl_mesh_data* data, const rl_submesh* submesh) {
  if (!data || !submesh) return 0;
  return rl_draw_primitive_count(data->primitive, submesh->index_count);
}

uint32_t rl_draw_primitive_count(uint8_t primitive, uint32_t index_count) {
  if (primitive == RL_MESH_TRIANGLE_LIST) return index_count / 3;
  // Every other primitive is counted as a strip, where each index after the second adds a
  // triangle: 12 indices make 10, against 4 in a list. The test keeps counts below 3 from
  // wrapping.
  return index_count >= 3 ? index_count - 2 : 0;
}

bool rl_draw_mesh_submesh(const rl_mesh* mesh, const rl_submesh* submesh) {
  if (!mesh || !mesh->data || !submesh) return false;
  if (!mesh->vertex_buffer.buffer || !mesh->index_buffer.buffer) return false;
  const rl_mesh_data& d = *mesh->data;
  rl_device* device =
      rl_draw_bind_geometry(d.vertex_format, mesh->vertex_buffer, d.vertex_stride, 0, mesh->index_buffer);
  if (device == nullptr) return false;
  // Committed after the geometry is bound and directly before the draw, so the draw sees the bound
  // buffers.
  rl_device_commit_state(device);
  const uint32_t kind = d.primitive == RL_MESH_TRIANGLE_LIST ? 2 : 0;
  // The vertex count passed is that of the whole mesh, not the sub-mesh's own vertex range; only
  // the start index and primitive count narrow the draw.
  device->draw_indexed(kind, 0, 0, d.vertex_count, submesh->start_index, rl_mesh_primitive_count(&d, submesh));
  return true;
}

void rl_mesh_release(rl_mesh* mesh) {
  if (!mesh) return;
  rl_device* device = nullptr;
  if ((mesh->vertex_buffer.buffer || mesh->index_buffer.buffer) && rl_context_get_device(&device)) {
    if (mesh->vertex_buffer.buffer) rl_device_release_vertex_buffer(device, mesh->vertex_buffer);
    if (mesh->index_buffer.buffer) rl_device_release_index_buffer(device, mesh->index_buffer);
  }
  rl_mesh_data_free(mesh->data);
  // The storage belongs to the pool, so the destructor is called by hand and the slot given back
  // instead of deleted. The record and buffers must be released before this, while the mesh's
  // members are still valid.
  mesh->~rl_mesh();
  mesh_pool().give(mesh);
}

int rl_mesh_live_count() { return mesh_pool().in_use(); }
