/*
 * Draws one terrain skirt by binding a single list material for the sub-meshes of its mesh's
 * current LOD, alone or blended over an ordinary mesh instance draw. After create(),
 * rl_skirt_mesh_instance_configure stores the list and the overlay choice, and material_entry
 * turns the variant into an index at each draw. The individual path runs through draw or
 * draw_default into draw_skirt; the batched path adds one entry to a buffer that several threads
 * may share.
 */
#include "render/resources/skirt_mesh_instance.h"

#include <atomic>

#include "base/message.h"
#include "render/core/rl_context.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/object_pool.h"
#include "render/scene/scene_renderer_state.h"
#include "render/scene/terrain_meshes.h"

namespace {

// Calling the accessor during static initialisation constructs the pool at program start-up
// instead of at the first create().
[[maybe_unused]] const bool POOL_DESCRIBED = (rl_skirt_mesh_instance_pool(), true);

}  // namespace

rl_object_pool& rl_skirt_mesh_instance_pool() {
  static rl_object_pool pool(RL_POOL_SKIRT_MESH_INSTANCE.name, RL_POOL_SKIRT_MESH_INSTANCE.tag,
                             sizeof(rl_skirt_mesh_instance), RL_POOL_SKIRT_MESH_INSTANCE.default_capacity, true);
  return pool;
}

rl_skirt_mesh_instance::rl_skirt_mesh_instance() {
  flags = static_cast<uint16_t>(flags & ~(RL_ENTITY_BATCHABLE | RL_ENTITY_MAP_UNCHOSEN));
}

rl_skirt_mesh_instance* rl_skirt_mesh_instance::create() {
  return rl_skirt_mesh_instance_pool().make<rl_skirt_mesh_instance>();
}

void rl_skirt_mesh_instance::release() { rl_skirt_mesh_instance_pool().give_back(this); }

// Everything is checked before the first write, so a refusal leaves the skirt as it was. Only the
// handle pointer and the count are copied; the handle array stays the creator's and must outlive
// the skirt.
bool rl_skirt_mesh_instance_configure(rl_skirt_mesh_instance* skirt, const rl_terrain_material_list* list,
                                      bool overlay) {
  if (skirt == nullptr) return false;
  if (list == nullptr || list->handles == nullptr || list->count <= 0) {
    msg_set("A skirt needs a terrain material list with at least one material.");
    return false;
  }
  if (skirt->material_variant < 0) {
    msg_set("A skirt's material variant %d is negative.", int(skirt->material_variant));
    return false;
  }
  skirt->terrain_list_held = *list;
  skirt->terrain_materials = &skirt->terrain_list_held;
  skirt->overlay = overlay ? 1 : 0;
  if (overlay) skirt->set_flags(static_cast<uint16_t>(skirt->flags | RL_ENTITY_BATCHABLE));
  return true;
}

// A variant past the end uses the last material: with 4 materials, variant 2 gives entry 2 and
// variant 6 gives entry 3.
int32_t rl_skirt_mesh_instance::material_entry() const {
  if (terrain_materials == nullptr || terrain_materials->handles == nullptr || terrain_materials->count <= 0 ||
      material_variant < 0)
    return -1;
  return material_variant < terrain_materials->count ? material_variant : terrain_materials->count - 1;
}

void rl_skirt_mesh_instance::draw_skirt() {
  rl_state_manager* s = rl_context_state_manager();
  if (s == nullptr) return;
  const int32_t entry = material_entry();
  rl_state_set_tint(tint[0], tint[1], tint[2], opacity);
  rl_zone_cell_upload(transform.position);
  // The whole state word is kept because the overlay changes its low five bits for this draw only;
  // line by line the other bits pass through unchanged, and the kept word is set again after the
  // last sub-mesh.
  const rl_state_word kept = s->state_word;
  if (overlay != 0) {
    const rl_state_word word = (kept & ~0x1Fu) | ((s->flags & RL_STATE_DEFAULT_GROUP_0) != 0 ? 5u : 2u);
    rl_draw_set_state(&word, true);
  }
  const int32_t count = mesh != nullptr ? rl_mesh_get_submesh_count(mesh, lod) : 0;
  if (count > 0) {
    rl_state_set_world(transform);
    rl_state_commit_transforms();
  }
  for (int32_t i = 0; i < count; ++i) {
    s->shader_type = RL_SKIRT_SHADER_TYPE;
    s->shader_variant = RL_SKIRT_SHADER_VARIANT;
    // Without a usable entry nothing is bound here, and the sub-mesh is drawn with the material
    // already in place.
    if (entry >= 0) rl_material_handle_bind(int32_t(terrain_materials->handles[entry]), 0);
    rl_draw_mesh_submesh(mesh, rl_mesh_get_submesh(mesh, lod, i));
  }
  if (overlay != 0) rl_draw_set_state(&kept, true);
}

void rl_skirt_mesh_instance::draw_effects(rl_draw_context* context, uint32_t draw_flags) {
  if ((draw_flags & RL_DRAW_KEEP_MATERIAL) != 0) return;
  rl_decal* sorted[RL_MAX_SORTED_EFFECTS];
  const int32_t n = sort_effects(sorted);
  if (n > 0) draw_material_effects(context, n, sorted);
}

void rl_skirt_mesh_instance::draw(rl_draw_context* context, const rl_view* view, uint32_t draw_flags) {
  if (overlay != 0) {
    // The mesh instance's draw brings the effects; they are not drawn a second time after the skirt.
    rl_mesh_instance::draw(context, view, 0);
    draw_skirt();
    return;
  }
  draw_skirt();
  draw_effects(context, draw_flags);
}

void rl_skirt_mesh_instance::draw_default(rl_draw_context* context, const rl_view*, uint32_t, uint32_t draw_flags) {
  draw_skirt();
  draw_effects(context, draw_flags);
}

void rl_skirt_mesh_instance::submit_batched(rl_batched_pass* pass, rl_draw_entry_buffer* buffer) {
  // The effects are detached while the base class submits, so it finds none to add, and are put
  // back before the buffer is checked, so the early return cannot lose them.
  rl_decal* ring = effects;
  effects = nullptr;
  rl_mesh_instance::submit_batched(pass, buffer);
  effects = ring;
  if (buffer == nullptr || buffer->entries == nullptr) return;
  // Several culling threads may submit at once; the count never runs past the capacity, since its
  // readers walk `count` entries.
  std::atomic_ref<int32_t> count(buffer->count);
  int32_t slot = count.load();
  do {
    if (slot >= buffer->capacity) return;
  } while (!count.compare_exchange_weak(slot, slot + 1));
  // The count has already risen when the entry is written, so readers must wait until the
  // submitting threads are done.
  buffer->entries[slot] = rl_draw_entry{0, RL_SKIRT_ENTRY_DEPTH, 0};
}
