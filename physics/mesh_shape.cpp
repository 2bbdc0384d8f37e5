/*
 * Builds the kit's triangle mesh and tree from checked copies of the caller's arrays, and parses
 * "MOPP" blocks into small reference-counted objects. The copies hang on the kit mesh as user
 * data, with release_mesh as their release function, and physkit_mesh_shape_of finds them again
 * through that same function. Refused input leaves its reason in msg_set and gives null.
 */
#include "physics/mesh_shape.h"

#include <cmath>

#include "base/byte_stream.h"
#include "base/message.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_types.h"

namespace {

void release_mesh(void* data) { delete static_cast<physkit_mesh_shape*>(data); }

}  // namespace

kit_shape* physkit_mesh_shape_create(const float* vertices, int vertex_count, const uint16_t* triangles,
                                     int triangle_count, float convex_radius) {
  // The triangles' u16 indices reach 65535 at most, so 65536 vertices is the most they can name.
  if (!vertices || !triangles || vertex_count < 3 || vertex_count > 65536 || triangle_count < 1) {
    msg_set("mesh of %d vertices and %d triangles refused", vertex_count, triangle_count);
    return nullptr;
  }
  for (int i = 0; i < vertex_count * 3; ++i) {
    if (!std::isfinite(vertices[i])) {
      msg_set("mesh vertex %d is not finite", i / 3);
      return nullptr;
    }
  }
  for (int i = 0; i < triangle_count * 3; ++i) {
    if (triangles[i] >= vertex_count) {
      msg_set("mesh triangle %d names vertex %u of %d", i / 3, unsigned(triangles[i]), vertex_count);
      return nullptr;
    }
  }
  auto* owned = new physkit_mesh_shape;
  owned->vertices.assign(vertices, vertices + size_t(vertex_count) * 3);
  owned->triangles.assign(triangles, triangles + size_t(triangle_count) * 3);
  kit_triangle_mesh_info info;
  info.vertices = owned->vertices.data();
  info.vertex_count = vertex_count;
  info.triangles = owned->triangles.data();
  info.triangle_count = triangle_count;
  info.convex_radius = convex_radius;
  kit_shape* mesh = kit_shape_create_triangle_mesh(info);
  if (!mesh) {
    msg_set("mesh refused: %s", kit_last_error());
    // The copies are not attached to a shape yet, so they are freed by hand here; from
    // kit_shape_set_user_data on they belong to the mesh.
    delete owned;
    return nullptr;
  }
  kit_shape_set_user_data(mesh, owned, release_mesh);
  kit_shape* tree = kit_shape_create_bv_tree(mesh);
  kit_shape_remove_reference(mesh);  // the tree holds it
  if (!tree) msg_set("mesh tree refused: %s", kit_last_error());
  return tree;
}

const physkit_mesh_shape* physkit_mesh_shape_of(const kit_shape* shape) {
  // The user data sits on the mesh, not on the tree around it, so a tree is unwrapped first.
  if (kit_shape_type(shape) == KIT_SHAPE_BV_TREE) shape = kit_shape_wrapped(shape);
  return static_cast<const physkit_mesh_shape*>(kit_shape_user_data(shape, release_mesh));
}

int physkit_mesh_shape_child_count(const kit_shape* shape) {
  const physkit_mesh_shape* mesh = physkit_mesh_shape_of(shape);
  return mesh ? static_cast<int>(mesh->triangles.size() / 3) : 0;
}

uint32_t physkit_mesh_shape_first_key(const kit_shape*) { return KIT_KEY_NONE; }

uint32_t physkit_mesh_shape_next_key(const kit_shape*, uint32_t) { return KIT_KEY_NONE; }

// ---- "MOPP" blocks ----

physkit_mopp_code* mopp_code_from_block(const uint8_t* block, size_t available) {
  byte_reader in(block, block ? available : 0);
  uint32_t magic = in.u32();
  uint32_t version = in.u32();
  float offset[4];
  for (float& f : offset) f = in.f32();
  uint32_t size = in.u32();
  // A null block is read as zero bytes long, so it fails here like a truncated one.
  if (!in.ok || magic != MOPP_MAGIC || version < MOPP_MIN_VERSION || size == 0) {
    msg_set("not a MOPP block (magic %08x, version %u, code size %u)", magic, version, size);
    return nullptr;
  }
  // Magic, version, four floats and the size take 4 + 4 + 16 + 4 = 28 bytes. Later versions have
  // the build type at byte 28 and their code at byte 32.
  size_t start = version == MOPP_MIN_VERSION ? 28 : 32;
  // Testing start first keeps the unsigned subtraction from wrapping. With 100 bytes and a 32-byte
  // header, a code of 68 bytes fits and one of 69 is refused.
  if (start > available || size > available - start) {
    msg_set("MOPP code of %u bytes runs past its block of %zu", size, available);
    return nullptr;
  }
  auto* code = new physkit_mopp_code;
  for (int i = 0; i < 4; ++i) code->offset[i] = offset[i];
  code->build_type = version == MOPP_MIN_VERSION ? 1 : block[28];
  code->code = block + start;
  code->size = size;
  return code;
}

void mopp_code_add_reference(physkit_mopp_code* code) {
  if (code) ++code->references;
}

void mopp_code_remove_reference(physkit_mopp_code* code) {
  if (code && --code->references == 0) delete code;
}
