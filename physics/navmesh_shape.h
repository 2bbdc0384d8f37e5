#pragma once
// The shape over a navigation mesh: cell k is the triangle of the three u16 vertex indices at bytes
// 20, 22 and 24 of its 32-byte cell record, so navigation cells can be found by the kit's tree
// queries (keys are cell indices).

#include <cstddef>
#include <cstdint>

struct kit_shape;
struct nav_mesh_record;

// The mesh's triangles over the record's own arrays (borrowed: the navigation mesh must outlive the
// shape), in a tree; one reference, the caller's. Null with a reason for an empty or damaged mesh.
kit_shape* physkit_navmesh_shape_create(const nav_mesh_record* mesh);
// The navigation mesh's tree registered in the shape registry, given the mesh's "MOPP" block (its
// code is checked, then dropped: the tree is built from the cells). SHAPE_INDEX_NONE with a reason
// when the block or the mesh is refused or the registry is full.
int physics_navmesh_shape_register(const uint8_t* mopp_block, size_t mopp_size, const nav_mesh_record* mesh);
