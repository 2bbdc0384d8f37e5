/*
 * Puts a navigation mesh into the physics world in two steps: its cells become a kit tree held by
 * the shape registry, and a body is then made from the registry index. The tree reads the mesh's
 * own arrays, so the mesh has to stay in place, unmoved and unresized, while the shape lives.
 * Failures pass along as SHAPE_INDEX_NONE or BODY_NONE.
 */
#include "physics/navmesh_shape.h"

#include <cstddef>

#include "base/message.h"
#include "physics/collision_filter.h"
#include "physics/mesh_shape.h"
#include "physics/physics_world_state.h"
#include "physics/rigid_body.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_shape.h"

namespace {

// The two meshes' bodies: layer 31 meets only the universal layer 0 and the fixed registry bodies
// (layer 23), so no ray, character or moving body sees them; the vehicle mesh's in a group of its
// own.
constexpr collision_filter_info NAV_FOOT_INFO = COLLISION_INFO_LAYER_31;
constexpr collision_filter_info NAV_VEHICLE_INFO = collision_filter_make(31, 6);

}  // namespace

kit_shape* physkit_navmesh_shape_create(const nav_mesh* mesh) {
  if (!mesh || mesh->vertices.empty() || mesh->cells.empty()) {
    msg_set("navigation mesh without cells");
    return nullptr;
  }
  kit_triangle_mesh_info info;
  info.vertices = &mesh->vertices[0].x;
  info.vertex_count = static_cast<int>(mesh->vertices.size());
  info.triangles = mesh->cells[0].vertices;
  info.triangle_count = static_cast<int>(mesh->cells.size());
  // The indices are read in place inside the cells: the stride steps a whole nav_cell, so triangle
  // k starts k * sizeof(nav_cell) bytes after the first.
  info.triangle_stride = sizeof(nav_cell);
  info.convex_radius = PHYSICS_DEFAULT_CONVEX_RADIUS;
  // The kit checks every cell's indices against the vertices.
  return physkit_triangle_tree_create(info);
}

int physics_navmesh_shape_register(const uint8_t* mopp_block, size_t mopp_size, const nav_mesh* mesh) {
  physkit_mopp_code* code = mopp_code_from_block(mopp_block, mopp_size);
  if (!code) return SHAPE_INDEX_NONE;
  // The parse serves as a check of the block, made before the costlier tree is built; dropping the
  // single reference frees the code object.
  mopp_code_remove_reference(code);
  kit_shape* tree = physkit_navmesh_shape_create(mesh);
  if (!tree) return SHAPE_INDEX_NONE;
  int index = shape_registry_add(tree);
  // A successful add leaves the tree's reference with the registry, to be given back by
  // nav_mesh_shape_release; a refused one leaves it here to drop.
  if (index == SHAPE_INDEX_NONE) kit_shape_remove_reference(tree);
  return index;
}

int nav_mesh_shape_create(const nav_mesh* mesh) {
  if (!mesh) return SHAPE_INDEX_NONE;
  return physics_navmesh_shape_register(mesh->mopp.data(), mesh->mopp.size(), mesh);
}

void nav_mesh_shape_release(int shape) {
  if (shape >= 0) shape_registry_release(shape);
}

body_handle nav_mesh_body_create(int shape, object* owner, nav_mesh_kind kind) {
  if (shape < 0) return BODY_NONE;
  physkit_body_create_info info;
  physkit_body_init_defaults(&info);
  info.filter_info = kind == NAV_MESH_VEHICLE ? NAV_VEHICLE_INFO : NAV_FOOT_INFO;
  info.owner = owner;
  info.shape_kind = PHYSKIT_SHAPE_KIND_REGISTRY_7;
  info.shape_index = shape;
  info.quality_type = 1;
  info.motion_type = 7;
  return physkit_rigid_body_create(info);
}

void nav_mesh_body_release(body_handle body) {
  if (body != BODY_NONE) physkit_rigid_body_release(body);
}
