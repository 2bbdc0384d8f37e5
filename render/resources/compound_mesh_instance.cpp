/*
 * Draws one mesh as a set of parts, each with its own place, angles and LOD record. Init allocates
 * and fills the part array, then builds a kd-tree over the part boxes in instance space, which
 * decals use to find the parts they touch. When the instance becomes visible it reserves batch
 * room per material; submit_batched later claims that room and fills it, passing parts with
 * unbatchable materials on as separate draw entries. Direct drawing goes through draw_part
 * instead. The camera, the active layers and the draw-entry callback come from hooks shared by the
 * instances, and an effect is tied to its part by its effect id.
 */
#include "render/resources/compound_mesh_instance.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/message.h"
#include "render/core/rl_context.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/core/rl_state_manager.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/mesh_instance.h"
#include "render/resources/object_pool.h"
#include "render/scene/batched_pass.h"
#include "render/scene/decal_request.h"
#include "render/scene/decals.h"
#include "render/scene/instance_stream.h"
#include "render/scene/kdtree.h"
#include "render/scene/scene_membership.h"
#include "render/scene/scene_renderer_state.h"

namespace {

rl_compound_render_hooks g_hooks;

// Bits accumulate here and are not cleared; without a renderer or its metrics the overflow goes
// unrecorded.
void raise_overflow(uint32_t bit) {
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer != nullptr && renderer->metrics != nullptr) renderer->metrics->overflow |= bit;
}

template <typename T>
T* aligned_array(int32_t count) {
  // aligned_alloc wants a size that is a multiple of the alignment: 3 elements of 20 bytes are 60,
  // rounded up to 64. A count of 0 still allocates one element, so null means failure and not an
  // empty list.
  size_t bytes = (sizeof(T) * size_t(count > 0 ? count : 1) + 15) & ~size_t(15);
  void* block = std::aligned_alloc(16, bytes);
  if (block == nullptr) return nullptr;
  // The block is raw zeroed memory with no constructors run, and must be given back with
  // std::free.
  std::memset(block, 0, bytes);
  return static_cast<T*>(block);
}

// A missing mesh counts as zero LODs, which makes part_lod_valid refuse every part.
int32_t lod_count(const rl_mesh* mesh) {
  return mesh != nullptr && mesh->data != nullptr ? static_cast<int32_t>(mesh->data->lod_count) : 0;
}

uint32_t material_handle(const rl_material_map* map, uint16_t material) {
  return map != nullptr && material < map->count ? map->handles[material] : 0xFFFFFFFFu;
}

// Orientation is kept as three angles, so readers rebuild the matrix through matrix33_from_euler.
// The shown and deformable bits are set as a pair, and the later flag edits keep them paired.
void fill_part(rl_compound_part& part, const rl_part_description& d) {
  part.position = d.position;
  matrix33_to_euler(d.orientation, part.pitch, part.bank, part.heading);
  part.tag = 0xFFFF;
  part.lod = static_cast<uint16_t>(d.lod);
  part.flags = (d.flags & RL_PART_DESC_SHOWN ? RL_PART_SHOWN | RL_PART_DEFORMABLE : 0u) |
               (d.flags & RL_PART_DESC_BATCH_WHEN_FAR ? RL_PART_BATCH_WHEN_FAR : 0u);
}

void reset_transform(rl_scene_entity* entity) {
  entity->set_position(vector3{0, 0, 0});
  entity->set_orientation(matrix33{});
}

}  // namespace

// Hands out the shared hooks by reference, so a change made through it affects every instance's
// next depth test, layer test and draw entry.
rl_compound_render_hooks& rl_compound_render_hooks_get() { return g_hooks; }

rl_object_pool& rl_compound_mesh_instance_pool() {
  static rl_object_pool pool(RL_POOL_COMPOUND_MESH_INSTANCE.name, RL_POOL_COMPOUND_MESH_INSTANCE.tag,
                             sizeof(rl_compound_mesh_instance), RL_POOL_COMPOUND_MESH_INSTANCE.default_capacity, true);
  return pool;
}

// on_visible reserves batch room only while this bit is set.
rl_compound_mesh_instance::rl_compound_mesh_instance() { flags = static_cast<uint16_t>(flags | RL_ENTITY_BATCHABLE); }

rl_compound_mesh_instance::~rl_compound_mesh_instance() { free_parts(); }

rl_compound_mesh_instance* rl_compound_mesh_instance::create() {
  return rl_compound_mesh_instance_pool().make<rl_compound_mesh_instance>();
}

void rl_compound_mesh_instance::release() { rl_compound_mesh_instance_pool().give_back(this); }

// std::free takes null, so init can call this after a partly failed allocation. The tree borrows
// kd_scratch and kd_items and has to go together with them; the zeroed part_count then makes the
// range checks refuse any part number.
void rl_compound_mesh_instance::free_parts() {
  std::free(parts);
  std::free(kd_scratch);
  std::free(kd_items);
  parts = nullptr;
  kd_scratch = nullptr;
  kd_items = nullptr;
  if (kd_tree != nullptr) kd_tree->release();
  kd_tree = nullptr;
  part_count = active_parts = 0;
}

// Null is ignored, so a map can be replaced here but not cleared.
void rl_compound_mesh_instance::set_material_map(rl_material_map* map) {
  if (map != nullptr) material_map = map;
}

void rl_compound_mesh_instance::select_shader_variant() {
  rl_state_manager* s = rl_context_state_manager();
  if (s == nullptr) return;
  s->shader_type = 1;
  s->shader_variant = 0;
}

// The guard for indexing the mesh's LOD array; code that reads lods[parts[part].lod] has to pass
// it first, as it also covers a missing mesh.
bool rl_compound_mesh_instance::part_lod_valid(int32_t part) const {
  return part >= 0 && part < part_count && parts[part].lod < lod_count(mesh);
}

// Part space to instance space, rebuilt from the angles on each call. There is no range check, so
// the caller must pass a part number below part_count.
matrix43 rl_compound_mesh_instance::part_transform(int32_t part) const {
  matrix43 t;
  const rl_compound_part& p = parts[part];
  matrix33_from_euler(t.orientation, p.pitch, p.bank, p.heading);
  t.position = p.position;
  return t;
}

// Applies the LOD centre first, then the part, then the instance. Without rotation, a centre of
// (0,0,2), a part at (10,0,0) and an instance at (100,0,0) give (110,0,2). The box code uses
// part_transform alone, without the centre.
matrix43 rl_compound_mesh_instance::part_world_transform(int32_t part) const {
  matrix43 offset;
  if (part_lod_valid(part)) offset.position = mesh->data->lods[parts[part].lod].centre;
  matrix43 local;
  transform_concat(local, offset, part_transform(part));
  matrix43 world;
  transform_concat(world, local, transform);
  return world;
}

// One flagged submesh is enough to make the whole part unbatchable; submeshes whose material lies
// outside the map are passed over.
bool rl_compound_mesh_instance::part_has_unbatchable_material(int32_t part) const {
  if (!part_lod_valid(part)) return false;
  const rl_mesh_lod& lod = mesh->data->lods[parts[part].lod];
  for (uint32_t s = 0; s < lod.submesh_count; ++s) {
    uint32_t handle = material_handle(material_map, lod.submeshes[s].material);
    if (handle != 0xFFFFFFFFu && rl_material_handle_get_state_flag(static_cast<int32_t>(handle))) return true;
  }
  return false;
}

// Measures depth along the camera's forward axis and not straight-line distance: with the camera
// at the origin facing +z, a part at (300,0,40) has depth 40. A depth equal to the limit counts as
// far.
bool rl_compound_mesh_instance::part_is_far(int32_t part) const {
  vector3 world = vector3_to_world(parts[part].position, transform);
  return vector3_dot(world - g_hooks.camera_position, g_hooks.camera_forward) >= g_hooks.far_batching_distance;
}

// Counts submeshes per material index, not parts: two parts that each use materials 0, 0 and 3
// give counts[0] = 4 and counts[3] = 2. The caller's array must hold RL_COMPOUND_MAX_MATERIALS
// entries, as all of them are cleared first.
void rl_compound_mesh_instance::batch_counts(uint32_t* counts) const {
  std::memset(counts, 0, sizeof(uint32_t) * RL_COMPOUND_MAX_MATERIALS);
  for (int32_t p = 0; p < active_parts; ++p) {
    if (!(parts[p].flags & RL_PART_SHOWN) || !part_lod_valid(p)) continue;
    // An unbatchable part is counted only if it is marked for far batching and is far enough.
    // submit_batched applies the opposite test to pick its separate draw entries, so the two
    // conditions must change together.
    if (part_has_unbatchable_material(p) && !((parts[p].flags & RL_PART_BATCH_WHEN_FAR) && part_is_far(p))) continue;
    const rl_mesh_lod& lod = mesh->data->lods[parts[p].lod];
    for (uint32_t s = 0; s < lod.submesh_count; ++s) {
      uint16_t m = lod.submeshes[s].material;
      if (m < RL_COMPOUND_MAX_MATERIALS) ++counts[m];
    }
  }
}

// First half of the batching handshake: room is reserved here per material and claimed in
// submit_batched, so this has to run before it.
void rl_compound_mesh_instance::on_visible(const rl_view* view) {
  rl_renderable_instance::on_visible(view);
  if (list_selector != 0 || (flags & RL_ENTITY_NOT_DRAWN) || !(flags & RL_ENTITY_BATCHABLE)) return;
  rl_batched_pass* pass = rl_scene_renderer_batched_pass(scene);
  if (pass == nullptr || material_map == nullptr) return;
  uint32_t counts[RL_COMPOUND_MAX_MATERIALS];
  batch_counts(counts);
  for (uint32_t m = 0; m < material_map->count && m < RL_COMPOUND_MAX_MATERIALS; ++m) {
    if (counts[m] != 0)
      rl_batched_pass_reserve(pass, static_cast<int32_t>(material_map->handles[m]), mesh, layer_mask, counts[m]);
  }
}

void rl_compound_mesh_instance::submit_batched(rl_batched_pass* pass, rl_draw_entry_buffer* buffer) {
  if (pass == nullptr || material_map == nullptr) return;
  const uint32_t layers = layer_mask & g_hooks.active_layers;
  uint32_t counts[RL_COMPOUND_MAX_MATERIALS];
  // Counted afresh and not kept from on_visible, so the claim matches the reservation only if the
  // camera hooks, transform and part flags are the same in both calls.
  batch_counts(counts);
  // Per material, `at` is the next record to write and `room` how many are left. Materials that
  // were not claimed stay at null and 0, which the write loop tests.
  rl_batch_instance* at[RL_COMPOUND_MAX_MATERIALS] = {};
  uint32_t room[RL_COMPOUND_MAX_MATERIALS] = {};
  for (uint32_t m = 0; m < material_map->count && m < RL_COMPOUND_MAX_MATERIALS; ++m) {
    if (counts[m] != 0)
      at[m] = rl_batched_pass_claim(pass, static_cast<int32_t>(material_map->handles[m]), mesh, layers, counts[m],
                                    &room[m]);
  }
  for (int32_t p = 0; p < active_parts; ++p) {
    if (!(parts[p].flags & RL_PART_SHOWN) || !part_lod_valid(p)) continue;
    // With a buffer, near or unmarked unbatchable parts leave the batch here. Without one they
    // fall through to batching, where the room test limits what they write because batch_counts
    // left them out.
    if (buffer != nullptr && part_has_unbatchable_material(p) &&
        (!(parts[p].flags & RL_PART_BATCH_WHEN_FAR) || !part_is_far(p))) {
      // With no active layer the part is not queued, yet it still skips the batch below.
      if (layers != 0 && g_hooks.draw_entry_add != nullptr) {
        vector3 world = vector3_to_world(parts[p].position, transform);
        g_hooks.draw_entry_add(buffer, p, vector3_dot(world - g_hooks.camera_position, g_hooks.camera_forward), false);
      }
      continue;
    }
    // One stream record per part, shared by all its submeshes.
    const int32_t index =
        rl_mesh_instance_stream_append(pass->stream, part_world_transform(p), pass->view.origin, instance_constant);
    // When the append fails the batch records are still written, carrying the marker in place of
    // an index, so the claimed slots do not stay unfilled.
    const uint16_t stream_index = index < 0 ? RL_STREAM_NO_RECORD : static_cast<uint16_t>(index);
    const rl_mesh_lod& lod = mesh->data->lods[parts[p].lod];
    for (uint32_t i = 0; i < lod.submesh_count; ++i) {
      const rl_submesh* sub = &lod.submeshes[i];
      const uint16_t m = sub->material;
      // The range test must come first, since `m` indexes both arrays. The room test stops writes
      // past the claim: with 3 records claimed, a fourth matching submesh is dropped.
      if (m >= RL_COMPOUND_MAX_MATERIALS || at[m] == nullptr || room[m] == 0) continue;
      *at[m]++ = {stream_index, static_cast<uint16_t>(rl_mesh_submesh_number(mesh, sub)), sub->start_index,
                  sub->index_count};
      --room[m];
    }
  }
  // Effects are sent as batch parts after the mesh records, and only for a visible layer.
  if (layers == 0 || effects == nullptr) return;
  rl_decal* sorted[RL_MAX_SORTED_EFFECTS];
  const int32_t n = sort_effects(sorted);
  rl_batch_part block[RL_BATCH_PART_BLOCK];
  uint32_t size = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t part = sorted[k]->effect_id;
    // The effect id is used as an index into the parts, so it is range-checked before the flags
    // are read; effects on hidden parts are left out.
    if (part < 0 || part >= part_count || !(parts[part].flags & RL_PART_SHOWN)) continue;
    block[size++] = {sorted[k]->get_material_handle(), this, sorted[k]};
    // A full block is sent at once and the remainder after the loop: with blocks of 4, nine
    // effects would go as 4, 4 and 1.
    if (size == RL_BATCH_PART_BLOCK) {
      rl_batched_pass_add_parts(pass, size, block);
      size = 0;
    }
  }
  if (size != 0) rl_batched_pass_add_parts(pass, size, block);
}

// Queues shown unbatchable parts at any distance; unlike submit_batched it does not look at the
// far batching mark.
void rl_compound_mesh_instance::collect_individual_draws(rl_draw_entry_buffer* buffer) {
  if (material_map == nullptr || buffer == nullptr || g_hooks.draw_entry_add == nullptr) return;
  if ((layer_mask & g_hooks.active_layers) == 0) return;
  for (int32_t p = 0; p < active_parts; ++p) {
    if (!(parts[p].flags & RL_PART_SHOWN) || !part_has_unbatchable_material(p)) continue;
    vector3 world = vector3_to_world(parts[p].position, transform);
    g_hooks.draw_entry_add(buffer, p, vector3_dot(world - g_hooks.camera_position, g_hooks.camera_forward), false);
  }
}

void rl_compound_mesh_instance::draw_part(int32_t part, bool skip_unbatchable) {
  if (part < 0 || part >= part_count || !(parts[part].flags & RL_PART_SHOWN) || !part_lod_valid(part)) return;
  if (skip_unbatchable && part_has_unbatchable_material(part)) return;
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return;
  // The world matrix and the instance constant are uploaded once and serve every submesh of the
  // part, so they must be set before the loop draws.
  rl_state_set_world(part_world_transform(part));
  rl_state_commit_transforms();
  device->set_vs_float_constants(15, instance_constant, 1);
  const rl_mesh_lod& lod = mesh->data->lods[parts[part].lod];
  for (uint32_t i = 0; i < lod.submesh_count; ++i) {
    const rl_submesh* sub = &lod.submeshes[i];
    uint32_t handle = material_handle(material_map, sub->material);
    if (handle == 0xFFFFFFFFu) continue;
    // A handle that no longer resolves is skipped, unless a forced material is in effect.
    if (rl_material_library_resolve(handle) == nullptr && rl_material_forced_handle() == -1) continue;
    // Chosen again for each submesh, before its material is bound.
    select_shader_variant();
    rl_material_handle_bind(static_cast<int32_t>(handle), 0);
    rl_draw_mesh_submesh(mesh, sub);
  }
}

void rl_compound_mesh_instance::draw_parts() {
  for (int32_t p = 0; p < active_parts; ++p) draw_part(p, false);
}

// A negative only_part keeps the effects of all parts.
void rl_compound_mesh_instance::draw_sorted_effects(rl_draw_context* context, int32_t only_part) {
  rl_decal* sorted[RL_MAX_SORTED_EFFECTS];
  int32_t n = sort_effects(sorted);
  if (only_part >= 0) {
    int32_t kept = 0;
    // Compacts in place, keeping the sorted order: effect ids 2, 5, 2 filtered for part 2 leave
    // entries 0 and 2. The write position never passes the read position, so no unread entry is
    // lost.
    for (int32_t i = 0; i < n; ++i)
      if (sorted[i]->effect_id == only_part) sorted[kept++] = sorted[i];
    n = kept;
  }
  if (n > 0) draw_material_effects(context, n, sorted);
}

void rl_compound_mesh_instance::draw(rl_draw_context* context, const rl_view*, uint32_t draw_flags) {
  rl_state_set_tint(tint[0], tint[1], tint[2], opacity);
  draw_parts();
  // With this flag the material stays bound for the caller and effects are not drawn.
  if (draw_flags & RL_DRAW_KEEP_MATERIAL) return;
  rl_material_handle_unbind();
  draw_sorted_effects(context, -1);
}

void rl_compound_mesh_instance::draw_default(rl_draw_context* context, const rl_view* view, uint32_t part,
                                             uint32_t draw_flags) {
  rl_state_manager* s = rl_context_state_manager();
  // Saved because the low five bits are replaced below and the caller's state must come back at
  // the end: 0x47 becomes 0x42 under mode 2 while the upper bits stay.
  const uint32_t saved = s != nullptr ? s->state_word : 0u;
  // The translucent blend rule: mode 5 under the flag bit 3 of the state manager, else 2.
  if (s != nullptr) s->state_word = (saved & ~0x1Fu) | ((s->flags & RL_STATE_DEFAULT_GROUP_0) ? 5u : 2u);
  // The unsigned part number 0xFFFFFFFF stands for the whole instance.
  if (static_cast<int32_t>(part) == -1) {
    draw(context, view, draw_flags);
  } else {
    rl_state_set_tint(tint[0], tint[1], tint[2], opacity);
    draw_part(static_cast<int32_t>(part), false);
    // Unlike draw, this unbinds even when the keep-material flag is set; the flag then only
    // suppresses the effects.
    rl_material_handle_unbind();
    if (!(draw_flags & RL_DRAW_KEEP_MATERIAL)) draw_sorted_effects(context, static_cast<int32_t>(part));
  }
  if (s != nullptr) s->state_word = saved;
}

// Each effect lies on its own part (its effect id), placed by that part's world transform.
void rl_compound_mesh_instance::draw_material_effects(rl_draw_context*, int32_t count, rl_decal* const* effects) {
  rl_effect_draw_target target;
  target.owner = this;
  // The callbacks capture nothing and get the instance back through `owner`. Returning false
  // reports that the effect's part is out of range or has no valid LOD.
  target.transform = [](void* owner, const rl_decal* effect, matrix43* out) {
    auto* self = static_cast<rl_compound_mesh_instance*>(owner);
    const int32_t part = effect->effect_id;
    if (part < 0 || part >= self->part_count || !self->part_lod_valid(part)) return false;
    *out = self->part_world_transform(part);
    return true;
  };
  // draw_part repeats the shown test, so an effect on a hidden part draws no geometry here.
  target.draw = [](void* owner, const rl_decal* effect, const matrix43&) {
    static_cast<rl_compound_mesh_instance*>(owner)->draw_part(effect->effect_id, false);
  };
  rl_draw_projected_effects(target, count, effects);
}

int32_t rl_compound_mesh_instance::get_submesh_range(const uint16_t** indices, int32_t* start, int32_t* number,
                                                     int32_t i) {
  // The upper 16 bits hold the part and the lower 16 the submesh: 0x00020003 is submesh 3 of part
  // 2. On failure the result is 0 and the outputs are left untouched.
  int32_t part = i >> 16, sub = i & 0xFFFF;
  if (!part_lod_valid(part)) return 0;
  const rl_submesh* s = rl_mesh_get_submesh(mesh, parts[part].lod, sub);
  if (s == nullptr) return 0;
  const rl_mesh_data& d = *mesh->data;
  // The offset is in bytes: start index 300 with 2-byte indices is 600 bytes in. The pointer type
  // stays uint16_t whatever index_size says, so the caller has to check the size.
  if (indices) *indices = reinterpret_cast<const uint16_t*>(d.index_data + size_t{d.index_size} * s->start_index);
  if (start) *start = static_cast<int32_t>(s->start_index);
  if (number) *number = rl_mesh_submesh_number(mesh, s);
  return static_cast<int32_t>(s->index_count);
}

// Takes the part in the upper 16 bits and returns its tag, which fill_part starts at 0xFFFF, not
// its lod field; -1 for a part out of range.
int32_t rl_compound_mesh_instance::get_lod(uint32_t part_shifted) {
  int32_t part = static_cast<int32_t>(part_shifted >> 16);
  return part >= 0 && part < part_count ? parts[part].tag : -1;
}

// Unlike get_submesh_range, a failed lookup writes zeros to the outputs.
void rl_compound_mesh_instance::get_submesh_vertex_range(int32_t* first, int32_t* second, int32_t i) {
  int32_t part = i >> 16;
  const rl_submesh* s = part_lod_valid(part) ? rl_mesh_get_submesh(mesh, parts[part].lod, i & 0xFFFF) : nullptr;
  if (first) *first = s ? static_cast<int32_t>(s->vertex_range[0]) : 0;
  if (second) *second = s ? static_cast<int32_t>(s->vertex_range[1]) : 0;
}

// Fills `index` as well, so the description can be edited and handed to
// rl_compound_mesh_instance_set_parts.
bool rl_compound_mesh_instance::get_part(rl_part_description* out, int32_t part) {
  if (out == nullptr || part < 0 || part >= part_count) return false;
  const rl_compound_part& p = parts[part];
  matrix33_from_euler(out->orientation, p.pitch, p.bank, p.heading);
  out->position = p.position;
  out->lod = p.lod;
  out->flags = (p.flags & RL_PART_SHOWN ? RL_PART_DESC_SHOWN : 0u) |
               (p.flags & RL_PART_BATCH_WHEN_FAR ? RL_PART_DESC_BATCH_WHEN_FAR : 0u);
  out->index = static_cast<uint32_t>(part);
  return true;
}

// Returns parts whose boxes meet the query's box, which is a coarse test, and includes hidden
// parts because the tree holds them too. Without a tree the result is 0.
int32_t rl_compound_mesh_instance::query_parts(int32_t* out, int32_t max, const rl_part_query& query) {
  if (out == nullptr || max <= 0 || kd_tree == nullptr || part_count <= 0) return 0;
  vector3 min, max_corner;
  rl_part_query_local_box(query, transform, min, max_corner);
  // The tree holds at most one item per part, so part_count entries are enough for any result.
  std::vector<const rl_fp_kdtree_item*> found(static_cast<size_t>(part_count));
  rl_fp_kdtree_list list;
  list.capacity = part_count;
  list.items = found.data();
  rl_fp_kdtree_query(kd_tree, min, max_corner, list);
  int32_t kept = 0;
  for (int32_t i = 0; i < list.count && kept < max; ++i) {
    int32_t part = static_cast<int32_t>(list.items[i]->payload);
    // A filter value of -1 turns the filter off; otherwise a part is kept only when the callback
    // returns exactly that value.
    if (query.filter_value != -1 && query.function != nullptr &&
        query.function(query.context, part) != query.filter_value)
      continue;
    out[kept++] = part;
  }
  return kept;
}

int32_t rl_compound_mesh_instance::add_material_effect(const decal_request* request, int32_t group_id) {
  const rl_decal_hooks& decals = rl_decal_hooks_get();
  // While render commands are deferred, the base class takes the request and no parts are searched
  // here.
  if (rl_render_commands_deferred()) return rl_renderable_instance::add_material_effect(request, group_id);
  // Only the parts the request's box touches take a decal of it.
  rl_part_query query;
  if (request == nullptr || request->kind != 0) return group_id;
  query.position = request->position;
  query.orientation = request->orientation;
  rl_decal_request_bbox(&query.box_min, &query.box_max, request);
  std::vector<int32_t> touched(static_cast<size_t>(part_count > 0 ? part_count : 1));
  int32_t n = query_parts(touched.data(), part_count, query);
  for (int32_t i = 0; i < n; ++i) {
    int32_t part = touched[i];
    if (!part_lod_valid(part)) continue;
    matrix43 world = part_world_transform(part);
    rl_decal* decal = decals.make != nullptr ? decals.make(request, world.position, world) : nullptr;
    // Stops at the first decal that cannot be made; those already linked to earlier parts stay.
    if (decal == nullptr) {
      raise_overflow(RL_OVERFLOW_PROJECTORS);
      break;
    }
    link_effect(decal);
    // The effect callbacks and the sorted drawing look the part up by this id, so it has to be the
    // part number.
    decal->effect_id = part;
    group_id = rl_decal_group_add(group_id, decal);
  }
  return group_id;
}

// Boxes are kept in instance space, so moving the instance does not make the tree stale, while
// moving a part does. The LOD is not checked here; the caller must have validated it.
void rl_part_box_fixed(const rl_mesh* mesh, uint16_t lod, const matrix43& t, rl_fp_kdtree_item& item) {
  const rl_mesh_lod& l = mesh->data->lods[lod];
  vector3 min, max;
  bbox_transform_min_max(min, max, l.box_min, l.box_max, t.orientation, t.position);
  bbox16_from_min_max(item.box, min, max);
}

// Returns the axis-aligned box around the query as seen from the instance. Unrotated, a query at x
// = 105 reaching 1 each way, against an instance at x = 100, spans 4 to 6; rotation makes the
// result larger than the query box.
void rl_part_query_local_box(const rl_part_query& query, const matrix43& instance, vector3& min, vector3& max) {
  // The query box placed in the world, then seen from the instance.
  matrix43 placed;
  placed.orientation = query.orientation;
  placed.position = query.position;
  matrix43 inverse;
  matrix43_invert_to(inverse, instance);
  matrix43 local;
  transform_concat(local, placed, inverse);
  bbox_transform_min_max(min, max, query.box_min, query.box_max, local.orientation, local.position);
}

// The old tree goes first and kd_tree is set only on success, so after a failure queries find
// nothing instead of reading stale boxes.
bool rl_compound_mesh_instance_build_tree(rl_compound_mesh_instance* instance) {
  if (instance->kd_tree != nullptr) instance->kd_tree->release();
  instance->kd_tree = nullptr;
  int32_t n = 0;
  for (int32_t p = 0; p < instance->part_count; ++p) {
    // Parts without a valid LOD get no item, so item and part numbers can differ: if only parts 0
    // and 2 are valid, the two items carry payloads 0 and 2.
    if (!instance->part_lod_valid(p)) continue;
    rl_fp_kdtree_item& item = instance->kd_items[n++];
    rl_part_box_fixed(instance->mesh, instance->parts[p].lod, instance->part_transform(p), item);
    item.payload = static_cast<uint32_t>(p);
  }
  rl_fp_kdtree* tree = rl_fp_kdtree_new();
  if (tree == nullptr) return msg_set("compound mesh instance: no kd-tree left"), false;
  // The tree works directly in the instance's arrays, which must outlive it.
  tree->nodes = instance->kd_scratch;
  tree->node_capacity = instance->part_count;
  tree->items = instance->kd_items;
  tree->item_count = n;
  // One item or none is queried without nodes.
  if (n >= 2 && !rl_fp_kdtree_build(tree)) {
    tree->release();
    return false;
  }
  instance->kd_tree = tree;
  return true;
}

bool rl_compound_mesh_instance_init(rl_compound_mesh_instance* instance, rl_mesh* mesh, rl_material_map* map,
                                    const rl_part_description* descriptions, int32_t count) {
  // Checked before anything is freed, so a bad list leaves the existing parts in place.
  if (instance == nullptr || count < 0 || (count > 0 && descriptions == nullptr) || count > 0xFFFF) {
    return msg_set("compound mesh instance: bad part list"), false;
  }
  instance->free_parts();
  instance->parts = aligned_array<rl_compound_part>(count);
  instance->kd_scratch = aligned_array<rl_fp_kdtree_node>(count);
  instance->kd_items = aligned_array<rl_fp_kdtree_item>(count);
  if (instance->parts == nullptr || instance->kd_scratch == nullptr || instance->kd_items == nullptr) {
    instance->free_parts();
    return msg_set("compound mesh instance: no memory for %d parts", count), false;
  }
  for (int32_t i = 0; i < count; ++i) {
    // The array came as raw memory, so each part is constructed in place before it is filled.
    new (&instance->parts[i]) rl_compound_part;
    fill_part(instance->parts[i], descriptions[i]);
  }
  // Must be set before the tree is built, because the LOD checks and part boxes read the mesh.
  instance->mesh = mesh;
  instance->part_count = instance->active_parts = count;
  instance->material_map = map;
  // Any earlier placement is lost, so the caller places the instance after init. Local bounds are
  // not computed here; rl_compound_mesh_instance_refresh_bounds does that.
  reset_transform(instance);
  instance->mark_moved();
  if (!rl_compound_mesh_instance_build_tree(instance)) {
    instance->free_parts();
    return false;
  }
  rl_scene_entity_moved(instance);
  return true;
}

// Each description picks its part by `index`, not by its place in the list: entry 0 with index 7
// changes part 7. The part's LOD and far batching mark keep their values.
void rl_compound_mesh_instance_set_parts(rl_compound_mesh_instance* instance, const rl_part_description* descriptions,
                                         int32_t count) {
  if (instance == nullptr || descriptions == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    const rl_part_description& d = descriptions[i];
    if (d.index >= static_cast<uint32_t>(instance->part_count)) continue;
    rl_compound_part& p = instance->parts[d.index];
    p.position = d.position;
    matrix33_to_euler(d.orientation, p.pitch, p.bank, p.heading);
    p.flags = (p.flags & ~(RL_PART_SHOWN | RL_PART_DEFORMABLE)) |
              (d.flags & RL_PART_DESC_SHOWN ? RL_PART_SHOWN | RL_PART_DEFORMABLE : 0u);
  }
  // Rebuilt once after all the edits, since moved parts have new boxes. Local bounds are left as
  // they were.
  rl_compound_mesh_instance_build_tree(instance);
}

// Needs no tree rebuild, because the tree and the bounds include hidden parts.
void rl_compound_mesh_instance_set_part_visibility(rl_compound_mesh_instance* instance, const int16_t* parts,
                                                   int32_t count, bool shown) {
  if (instance == nullptr || parts == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    int32_t p = parts[i];
    if (p < 0 || p >= instance->part_count) continue;
    uint32_t& f = instance->parts[p].flags;
    f = shown ? (f | RL_PART_SHOWN | RL_PART_DEFORMABLE) : (f & ~(RL_PART_SHOWN | RL_PART_DEFORMABLE));
  }
}

void rl_compound_mesh_instance_refresh_bounds(rl_compound_mesh_instance* instance) {
  if (instance == nullptr) return;
  bool any = false;
  // This box is used only when no part has a valid LOD.
  vector3 lo{-1, -1, -1}, hi{1, 1, 1};
  for (int32_t p = 0; p < instance->part_count; ++p) {
    if (!instance->part_lod_valid(p)) continue;
    const rl_mesh_lod& lod = instance->mesh->data->lods[instance->parts[p].lod];
    matrix43 t = instance->part_transform(p);
    vector3 min, max;
    bbox_transform_min_max(min, max, lod.box_min, lod.box_max, t.orientation, t.position);
    // The first box replaces the default instead of joining it: parts spanning x 5 to 6 and 8 to 9
    // give 5 to 9, not -1 to 9.
    if (!any) {
      lo = min;
      hi = max;
      any = true;
      continue;
    }
    lo = {std::fmin(lo.x, min.x), std::fmin(lo.y, min.y), std::fmin(lo.z, min.z)};
    hi = {std::fmax(hi.x, max.x), std::fmax(hi.y, max.y), std::fmax(hi.z, max.z)};
  }
  bounding_volume bounds;
  bbox_to_bounding_volume(lo, hi, bounds);
  instance->set_local_bounds(bounds);
  // Reported after the new bounds are stored, so the scene is told once they are in place.
  rl_scene_entity_moved(instance);
}
