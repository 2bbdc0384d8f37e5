#include "physics/navmesh_shape.h"

#include "base/message.h"
#include "physics/mesh_shape.h"
#include "physics/nav_mesh_record.h"
#include "physics/physics_world.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_shape.h"

kit_shape* physkit_navmesh_shape_create(const nav_mesh_record* mesh) {
  if (!mesh || !mesh->vertices || !mesh->cells || mesh->cell_count == 0) {
    msg_set("navigation mesh without cells");
    return nullptr;
  }
  kit_triangle_mesh_info info;
  info.vertices = mesh->vertices;
  info.vertex_count = mesh->vertex_count;
  info.triangles = reinterpret_cast<const uint16_t*>(mesh->cells + NAV_MESH_CELL_INDEX_OFFSET);
  info.triangle_count = mesh->cell_count;
  info.triangle_stride = NAV_MESH_CELL_SIZE;
  info.convex_radius = PHYSICS_DEFAULT_CONVEX_RADIUS;
  // The kit checks every cell's indices against the vertices.
  return physkit_triangle_tree_create(info);
}

int physics_navmesh_shape_register(const uint8_t* mopp_block, size_t mopp_size, const nav_mesh_record* mesh) {
  physkit_mopp_code* code = mopp_code_from_block(mopp_block, mopp_size);
  if (!code) return SHAPE_INDEX_NONE;
  mopp_code_remove_reference(code);
  kit_shape* tree = physkit_navmesh_shape_create(mesh);
  if (!tree) return SHAPE_INDEX_NONE;
  int index = shape_registry_add(tree);
  if (index == SHAPE_INDEX_NONE) kit_shape_remove_reference(tree);
  return index;
}
