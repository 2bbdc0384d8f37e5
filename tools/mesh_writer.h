#pragma once
// Writers of the render records that several asset files embed: the split mesh record (a CPU
// part with the header, LOD and sub-mesh tables; a GPU part with the index and vertex data) and
// the material record with the file's shared parameter block (texture names). Chunk, terrain and
// render-asset writers build a description and place the records at their writers' positions.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/vector.h"

struct mesh_submesh_desc {
  uint16_t material = 0;
  uint32_t start_index = 0;
  uint32_t index_count = 0;
  uint32_t vertex_range[2] = {0, 0};
};

struct mesh_lod_desc {
  vector3 centre;
  vector3 box_min;
  vector3 box_max;
  std::vector<mesh_submesh_desc> submeshes;
};

// Vertex format 0's stream-0 vertex: position, byte normal, four short texture-coordinate pairs.
constexpr uint32_t MESH_FORMAT_0_STRIDE = 32;

// Skinned vertices: vertex format 1 (position, byte normal, four weight bytes, four bone-index
// bytes, four short texture-coordinate pairs; 40 bytes). A vertex has up to four bones of the
// palette of 64; its weight bytes sum to 255.
constexpr uint8_t MESH_SKINNED_FORMAT = 1;
constexpr uint32_t MESH_SKINNED_STRIDE = 40;
constexpr int MESH_MAX_INFLUENCES = 4;
constexpr int MESH_MAX_BONES = 64;

struct mesh_vertex_weights {
  uint8_t bones[MESH_MAX_INFLUENCES] = {0, 0, 0, 0};
  uint8_t weights[MESH_MAX_INFLUENCES] = {0, 0, 0, 0};
};
// `count` (1..4) bones with weights of 0..1 that sum to about 1, as bytes summing to exactly 255:
// each weight rounded down, the rest handed out by largest remainder.
mesh_vertex_weights mesh_weights_quantize(const uint8_t* bones, const float* weights, int count);
// One vertex of format 1: the normal packed as bytes, texture pair 0 from `u` and `v`, pairs 1..3 zero.
void mesh_write_skinned_vertex(byte_writer& out, const vector3& position, const vector3& normal,
                               const mesh_vertex_weights& weights, int16_t u, int16_t v);

struct mesh_record_desc {
  uint16_t version = 5;                          // 4..6
  uint32_t signature = 0x4853454Du;              // "MESH"
  uint8_t vertex_stride = MESH_FORMAT_0_STRIDE;  // at least the format's stream-0 vertex
  uint8_t vertex_format = 0;
  uint8_t extra_vertex_bytes = 0;  // stored for version 6 only
  uint8_t index_size = 2;
  uint8_t primitive = 1;  // indexed triangle list
  uint32_t vertex_count = 0;
  std::vector<uint8_t> vertices;  // vertex_count x (stride + extra bytes)
  uint32_t index_count = 0;
  std::vector<uint8_t> indices;  // index_count x index_size
  std::vector<mesh_lod_desc> lods;
};

// f32 positions and u16 triangle indices, stored as a mesh of vertex format 0: each normal the sum
// of its triangles' (b - a) x (c - a), texture coordinates 0.
struct mesh_geometry {
  std::vector<vector3> positions;
  std::vector<uint16_t> indices;
  // Adds the 8 corners and 12 triangles of a box; false when the u16 indices run out.
  bool add_box(const vector3& min, const vector3& max);
  // Adds a capsule around the segment a-b: 12 sides, three rings on each end cap and a pole at
  // each end, its triangles facing out; false when the u16 indices run out.
  bool add_capsule(const vector3& a, const vector3& b, float radius);
  // Adds half an ellipsoid around `centre` (horizontal radius, height above it; a negative height
  // makes a bowl below it): `sides` around, `rings` from the rim to a pole, its triangles facing
  // the centre (a sky dome or a cloud layer seen from below); false when the u16 indices run out.
  bool add_dome(const vector3& centre, float radius, float height, int sides, int rings);
  // Adds a ring wall around `centre` from `bottom` up to a ragged top (between `low` and `high`
  // above the centre, the same skyline for the same `seed`): `sides` quads facing in (a mountain
  // silhouette); false when the u16 indices run out.
  bool add_ridge(const vector3& centre, float radius, float bottom, float low, float high, int sides, uint32_t seed);
  // Each vertex's normal: the unit sum of its triangles' area-weighted face normals (up when
  // that sum is zero or overflows).
  std::vector<vector3> vertex_normals() const;
  // The record's vertex and index bytes.
  void store(mesh_record_desc* desc) const;
};

// A box of vertex format 18 (position, byte normal, two short texture coordinates; 24 bytes) with
// flat faces in the order -x, +x, -y, +y, -z, +z, as one LOD: faces before `split` in sub-mesh 0
// (material 0), the rest in sub-mesh 1 (material 1); one sub-mesh when `split` is 0 or 6.
void mesh_lit_box(const vector3& min, const vector3& max, int split, mesh_record_desc* desc);

// Writes the CPU part at the CPU writer's position (padded to 4 first) and the GPU part at the
// GPU writer's (padded to 4). Both sinks must start on 16-byte boundaries of their files. False
// with a reason for sizes that disagree with the counts.
bool mesh_record_write(byte_writer& cpu, byte_writer& gpu, const mesh_record_desc& desc);
// Writes the single-block form (version 5, no signatures, no extra vertex bytes) at the writer's
// next 16-byte boundary.
bool mesh_record_write_single(byte_writer& out, const mesh_record_desc& desc);

// The shared parameter data of a file: zero-terminated texture names; equal names share one place.
class material_param_block {
 public:
  uint32_t add_name(const std::string& name);
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

struct material_texture_desc {
  std::string name;  // empty: the entry has no texture
  uint32_t sampler_crc = 0;
  uint8_t sampler_register = 0;
  uint8_t flags = 0;  // texture flags (bit 3 no texture is set for an empty name)
};

struct material_record_desc {
  uint32_t shader_crc = 0;
  uint32_t name_crc = 0;
  uint32_t flags = 0;
  std::vector<material_texture_desc> textures;
  std::vector<uint32_t> vector_names;         // vector_count names (-1 = none)
  std::vector<std::array<float, 4>> vectors;  // vector_capacity vectors
};

// Bytes of the record when it starts on a 16-byte boundary.
uint32_t material_record_size(const material_record_desc& desc);
// Writes the record at the writer's next 16-byte boundary; texture names join `names`.
bool material_record_write(byte_writer& out, const material_record_desc& desc, material_param_block& names);
