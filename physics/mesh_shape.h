#pragma once
// Triangle meshes of collision models and the "MOPP" code blocks.
//
// `physkit_mesh_shape` is the game's triangle mesh: it owns its vertices (x, y, z f32) and
// triangles (a, b, c u16) and the kit's mesh borrows them for the shape's life. As a container it
// reports the triangle count as its child count and no first key: queries reach the triangles
// through the mesh's tree, which the kit builds from the geometry.
//
// A "MOPP" block carries the original tree code of a mesh. The code bytes cannot drive our kit (its
// trees are rebuilt from the triangles), but the code object is kept for the callers that pass it.

#include <cstddef>
#include <cstdint>
#include <vector>

struct kit_shape;

struct physkit_mesh_shape {
  std::vector<float> vertices;      // x, y, z per vertex
  std::vector<uint16_t> triangles;  // a, b, c per triangle
};

// The mesh shape's tree (a kit bounding-volume tree over the mesh) with one reference, the
// caller's; the arrays are copied. Null with a reason for an empty mesh, a triangle index past the
// vertices or a non-finite vertex.
kit_shape* physkit_mesh_shape_create(const float* vertices, int vertex_count, const uint16_t* triangles,
                                     int triangle_count, float convex_radius);
// The game's mesh behind a shape from physkit_mesh_shape_create (the tree or the mesh itself); null
// for other shapes.
const physkit_mesh_shape* physkit_mesh_shape_of(const kit_shape* shape);
// As a container: the triangle count (0 for other shapes), and no keys to walk.
int physkit_mesh_shape_child_count(const kit_shape* shape);
uint32_t physkit_mesh_shape_first_key(const kit_shape* shape);
uint32_t physkit_mesh_shape_next_key(const kit_shape* shape, uint32_t key);

// ---- "MOPP" blocks ----
constexpr uint32_t MOPP_MAGIC = 0x50504F4Du;  // "MOPP"
constexpr uint32_t MOPP_MIN_VERSION = 300;

struct physkit_mopp_code {
  int references = 1;
  float offset[4] = {};     // x, y, z of the code's offset, then its scale
  uint8_t build_type = 0;   // 1 for version 300, else the block's byte 28
  const uint8_t* code = nullptr;  // inside the block: never owned, never freed
  uint32_t size = 0;
};

// A code object (one reference) over the block's code bytes, which must outlive it; null with a
// reason for the wrong magic, a version below 300, an empty code or a code past `available`.
physkit_mopp_code* mopp_code_from_block(const uint8_t* block, size_t available);
void mopp_code_add_reference(physkit_mopp_code* code);
// Frees the code object with the last reference; the block's bytes are left alone.
void mopp_code_remove_reference(physkit_mopp_code* code);
