/*
 * Turns a mesh's collision block into registry shapes whose indices the mesh record keeps until
 * the release hands each one back.
 */
#include "physics/static_mesh_collision.h"

#include "base/message.h"
#include "physics/collision_model.h"
#include "physics/shape_registry.h"
#include "render/assets/mesh_libraries.h"

void static_mesh_collision_build(static_mesh* m) {
  if (!m || !m->collision_block.data) return;
  int indices[COLLISION_LIST_MAX_CHILDREN];
  uint32_t block_size = 0, count = 0;
  if (!physkit_packfile_load(m->collision_block.data, m->collision_block.size, indices, COLLISION_LIST_MAX_CHILDREN,
                             &block_size, &count)) {
    debug_printf("static mesh %s: collision model not loaded: %s\n", m->name, thread_scratch_text());
    return;
  }
  m->collision_shapes.assign(indices, indices + count);
  // The first shape stands for the mesh; a block that loads with no shapes gives -1.
  m->collision = count ? indices[0] : -1;
}

void static_mesh_collision_release(static_mesh* m) {
  if (!m) return;
  for (int index : m->collision_shapes) shape_registry_release(index);
  // Emptying the list makes a second release harmless to the user counts.
  m->collision_shapes.clear();
  m->collision = -1;
}
