#include "destruction/chunk_build.h"

#include <cstdio>

#include "base/message.h"
#include "destruction/chunk_file.h"
#include "destruction/destroyable_base.h"
#include "physics/collision_model.h"
#include "physics/shape_registry.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"

namespace {

bool refuse(const chunk_record* r, const char* what) {
  msg_set("Bad %s in chunk %s. Please fix chunk", what, r->file_name);
  return false;
}

// The parsed mesh record goes to a mesh of the pool, with its buffers.
bool build_mesh(chunk_record* r) {
  r->mesh = rl_mesh_new();
  if (!r->mesh) return refuse(r, "render mesh (no free mesh)");
  rl_mesh_create_buffers(r->mesh, r->mesh_data);
  r->mesh_data = nullptr;
  return true;
}

// Each parsed material record goes to a material registered in the library; its handle replaces
// the file's in the map's key table.
bool build_materials(chunk_record* r) {
  for (uint32_t i = 0; i < r->material_record_count; ++i) {
    rl_material* m = rl_material_new();
    if (!m) return refuse(r, "material (no memory)");
    m->params = r->material_records[i];
    r->material_records[i] = nullptr;
    r->materials[r->material_count++] = m;
    const int32_t handle = rl_material_library_add(m);
    if (handle < 0) return refuse(r, "material (library full)");
    r->material_handles[i] = static_cast<uint32_t>(handle);
  }
  r->material_map = rl_material_map_new(r->material_handles, r->material_count);
  return r->material_map || refuse(r, "material map");
}

// Maps a collision block index through the registered slots; false for an index past the block.
bool remap(const chunk_record* r, uint16_t* shape) {
  if (*shape == CHUNK_NO_SHAPE) return true;
  if (*shape >= r->shape_count) return false;
  *shape = static_cast<uint16_t>(r->shape_slots[*shape]);
  return true;
}

bool build_shapes(chunk_record* r) {
  r->shape_slots = destroyable_new_array<int>(r->collision_count);
  if (!r->shape_slots) return refuse(r, "collision block (no memory)");
  uint32_t used = 0, loaded = 0;
  msg_clear();
  if (!physkit_packfile_load(r->collision_block, r->collision_size, r->shape_slots,
                             static_cast<int>(r->collision_count), &used, &loaded)) {
    // The collision parser's reason says what in the block is wrong: it stays in the message.
    char reason[THREAD_MESSAGE_SIZE];
    snprintf(reason, sizeof reason, "%s", *thread_scratch_text() ? thread_scratch_text() : "refused");
    msg_set("Bad collision block in chunk %s (%s). Please fix chunk", r->file_name, reason);
    return false;
  }
  r->shape_count = loaded;
  for (uint32_t i = 0; i < r->general_object_count; ++i) {
    chunk_general_object& g = r->general_objects[i];
    if (!remap(r, &g.shape) || !remap(r, &g.second_shape)) return refuse(r, "general object shape index");
  }
  for (uint32_t d = 0; d < r->destroyable_count; ++d) {
    destroyable_base* base = r->destroyables[d];
    for (uint32_t p = 0; p < base->piece_count; ++p)
      if (!remap(r, &base->piece_shapes[p].shape)) return refuse(r, "piece shape index");
  }
  if (r->static_shape != -1) {
    if (r->static_shape < 0 || static_cast<uint32_t>(r->static_shape) >= r->shape_count)
      return refuse(r, "static shape index");
    r->static_shape = r->shape_slots[r->static_shape];
  }
  for (uint32_t d = 0; d < r->destroyable_count; ++d)
    if (!destroyable_base_resolve_shapes(r->destroyables[d], chunk_shape_lookup))
      return refuse(r, "piece shapes (the physics kit refused a wrapper)");
  return true;
}

}  // namespace

bool chunk_build(chunk_record* record) {
  if (!record) return false;
  return build_mesh(record) && build_materials(record) && build_shapes(record);
}

void chunk_release(chunk_record* r) {
  if (!r) return;
  // The destroyables' piece shapes hold registered shapes: they go first.
  for (uint32_t d = 0; d < r->destroyable_count; ++d) destroyable_base_release_shapes(r->destroyables[d]);
  for (uint32_t i = 0; i < r->shape_count; ++i) shape_registry_release(r->shape_slots[i]);
  rl_mesh_release(r->mesh);
  // Materials leave the library and are released in order, then the map.
  for (uint32_t i = 0; i < r->material_count; ++i) {
    rl_material_library_remove(r->materials[i]);
    rl_material_release(r->materials[i]);
  }
  rl_material_map_release(r->material_map);
  chunk_record_free(r);
}

kit_shape* chunk_shape_lookup(uint16_t slot) {
  return slot < CHUNK_SHAPE_REMAP_SIZE ? shape_registry_get(slot) : nullptr;
}
