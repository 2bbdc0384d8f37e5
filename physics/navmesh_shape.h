#pragma once
// The shapes and bodies over the navigation meshes: cell k is the triangle of its three vertex
// indices, so navigation cells can be found by the kit's tree queries (keys are cell indices).

#include <cstddef>
#include <cstdint>

#include "world/body_handle.h"
#include "world/nav_mesh_records.h"

struct kit_shape;
class object;

// The mesh's triangles over the mesh's own arrays (borrowed: the navigation mesh must outlive the
// shape), in a tree; one reference, the caller's. Null with a reason for an empty or damaged mesh.
kit_shape* physkit_navmesh_shape_create(const nav_mesh* mesh);
// The navigation mesh's tree registered in the shape registry, given the mesh's "MOPP" block (its
// code is checked, then dropped: the tree is built from the cells). SHAPE_INDEX_NONE with a reason
// when the block or the mesh is refused or the registry is full.
int physics_navmesh_shape_register(const uint8_t* mopp_block, size_t mopp_size, const nav_mesh* mesh);
// The same over the mesh's stored tree-code block: a registry index, -1 with a reason.
int nav_mesh_shape_create(const nav_mesh* mesh);
// Gives the registry's reference back; nothing for -1.
void nav_mesh_shape_release(int shape);
// A fixed body of the mesh's shape owned by the zone object, in the collision layer of its kind;
// BODY_NONE for the shape -1.
body_handle nav_mesh_body_create(int shape, object* owner, nav_mesh_kind kind);
// Takes the body out of the world and drops its reference.
void nav_mesh_body_release(body_handle body);
