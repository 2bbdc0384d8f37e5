/*
 * Draws mesh instances, either sub-mesh by sub-mesh or as records in a batched pass. For batching,
 * on_visible counts draws per material and reserves room; submit_batched later counts again,
 * claims slots and fills them, or hands in one individual draw entry. The direct routes, draw and
 * draw_default, both end in draw_geometry, which effects also reach through the callbacks below.
 * The steps share the instance's lod, material_map and flags, and batch_counts rewrites one of
 * those flags as it counts.
 */
#include "render/resources/mesh_instance.h"

#include <cmath>
#include <cstring>

#include "render/core/rl_context.h"
#include "render/core/rl_state_manager.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/object_pool.h"
#include "render/scene/batched_pass.h"
#include "render/scene/decals.h"
#include "render/scene/instance_stream.h"
#include "render/scene/scene_membership.h"
#include "render/scene/scene_renderer_state.h"

namespace {

// The same matrix serves every effect, so the decal is ignored. The owner is the `this` pointer
// that draw_material_effects stores in the target, which is what makes the cast valid.
bool instance_transform(void* owner, const rl_decal*, matrix43* out) {
  *out = static_cast<rl_mesh_instance*>(owner)->transform;
  return true;
}

// Redraws the whole LOD on each call. The matrix argument is not needed because draw_geometry sets
// the world transform from the instance itself.
void draw_instance(void* owner, const rl_decal*, const matrix43&) {
  static_cast<rl_mesh_instance*>(owner)->draw_geometry();
}

void reset_transform(rl_scene_entity* e) {
  matrix43 identity;
  identity.position = {0, 0, 0};
  e->set_transform(identity);
}

}  // namespace

// The function-local static is built on the first call, so code running during static
// initialisation can use the pool whatever the order of the source files.
rl_object_pool& rl_mesh_instance_pool() {
  static rl_object_pool pool(RL_POOL_MESH_INSTANCE.name, RL_POOL_MESH_INSTANCE.tag, sizeof(rl_mesh_instance),
                             RL_POOL_MESH_INSTANCE.default_capacity, true);
  return pool;
}

namespace {

// Described at static initialisation, so the factory's start-up builds the pool.
[[maybe_unused]] const bool POOL_DESCRIBED = (rl_mesh_instance_pool(), true);

}  // namespace

rl_mesh_instance::rl_mesh_instance() {
  flags = static_cast<uint16_t>((flags | RL_ENTITY_BATCHABLE) & ~RL_ENTITY_MAP_UNCHOSEN);
}

rl_mesh_instance* rl_mesh_instance::create() { return rl_mesh_instance_pool().make<rl_mesh_instance>(); }

// The instance goes back to its pool here, so the caller must not use the pointer afterwards.
void rl_mesh_instance::release() { rl_mesh_instance_pool().give_back(this); }

void rl_mesh_instance::set_material_map(rl_material_map* map) {
  // A null map is ignored and the previous one stays, whereas init stores whatever map it is
  // given.
  if (map == nullptr) return;
  material_map = map;
  // With this flag clear, the next batch_counts scans the new map's materials again for one that
  // cannot be batched.
  flags = static_cast<uint16_t>(flags & ~RL_ENTITY_MAP_UNCHOSEN);
}

void rl_mesh_instance::select_shader_variant() {
  rl_state_manager* s = rl_context_state_manager();
  if (s == nullptr) return;
  s->shader_type = 1;
  s->shader_variant = 0;
}

// Stores the LOD number without checking it; the sub-mesh lookups deal with a number out of range.
// Bounds are taken from the LOD's box by rl_mesh_instance_refresh_bounds, so call that when the
// box matters.
void rl_mesh_instance::init(rl_mesh* new_mesh, rl_material_map* map, int32_t new_lod) {
  lod = new_lod;
  mesh = new_mesh;
  material_map = map;
  reset_transform(this);
  rl_scene_entity_moved(this);
}

void rl_mesh_instance_refresh_bounds(rl_mesh_instance* instance) {
  if (instance == nullptr) return;
  vector3 min, max;
  // Without a record, or with lod out of range, this yields the half-unit box, so the bounds are
  // still defined.
  rl_mesh_get_submesh_bbox(instance->mesh, instance->lod, &min, &max);
  bounding_volume bounds;
  bbox_to_bounding_volume(min, max, bounds);
  instance->set_local_bounds(bounds);
  // Comes after set_local_bounds so that the entity is filed with its new bounds.
  rl_scene_entity_moved(instance);
}

void rl_mesh_instance::draw_geometry() {
  rl_device* device;
  rl_state_manager* s;
  if (mesh == nullptr || !rl_context_get(&device, &s)) return;
  // One world transform serves all the sub-meshes, so it is set and committed once, before the
  // loop.
  rl_state_set_world(transform);
  rl_state_commit_transforms();
  // The batched path does not come through here; it passes the same instance_constant to the
  // stream record instead.
  device->set_vs_float_constants(15, instance_constant, 1);
  const int count = rl_mesh_get_submesh_count(mesh, lod);
  for (int i = 0; i < count; ++i) {
    const rl_submesh* sub = rl_mesh_get_submesh(mesh, lod, i);
    // With a map of 3 handles, material numbers 0 to 2 draw and a sub-mesh with number 3 is
    // skipped.
    if (material_map == nullptr || sub->material >= material_map->count) continue;
    const int32_t handle = static_cast<int32_t>(material_map->handles[sub->material]);
    // An unresolved handle skips the sub-mesh only while no material is forced, which -1 stands
    // for.
    if (rl_material_library_resolve(static_cast<uint32_t>(handle)) == nullptr && rl_material_forced_handle() == -1)
      continue;
    select_shader_variant();
    const int32_t passes = rl_material_handle_get_pass_count(handle);
    // A material with two passes draws the sub-mesh twice, each time after binding that pass.
    for (int32_t pass = 0; pass < passes; ++pass) {
      rl_material_handle_bind(handle, pass);
      rl_draw_mesh_submesh(mesh, sub);
    }
  }
}

void rl_mesh_instance::draw(rl_draw_context* context, const rl_view*, uint32_t draw_flags) {
  rl_state_set_tint(tint[0], tint[1], tint[2], opacity);
  draw_geometry();
  // Returns before the unbind, so the last material stays bound for the caller.
  if (draw_flags & RL_DRAW_KEEP_MATERIAL) return;
  rl_material_handle_unbind();
  draw_effects(context);
}

void rl_mesh_instance::draw_default(rl_draw_context* context, const rl_view*, uint32_t, uint32_t draw_flags) {
  rl_state_set_tint(tint[0], tint[1], tint[2], opacity);
  draw_geometry();
  // Unlike draw, this unbinds in either case; the flag only suppresses the effects.
  rl_material_handle_unbind();
  if (draw_flags & RL_DRAW_KEEP_MATERIAL) return;
  draw_effects(context);
}

void rl_mesh_instance::draw_effects(rl_draw_context* context) {
  if (effects == nullptr) return;
  rl_decal* sorted[RL_MAX_SORTED_EFFECTS];
  const int32_t n = sort_effects(sorted);
  if (n > 0) draw_material_effects(context, n, sorted);
}

void rl_mesh_instance::draw_material_effects(rl_draw_context*, int32_t count, rl_decal* const* effects) {
  rl_effect_draw_target target;
  // The target lives on the stack and points at this instance, so it is valid only during the call
  // below.
  target.owner = this;
  target.transform = instance_transform;
  target.draw = draw_instance;
  rl_draw_projected_effects(target, count, effects);
}

// Returns the index count, or -1 with the outputs untouched when sub-mesh i does not exist. Each
// output pointer may be null.
int32_t rl_mesh_instance::get_submesh_range(const uint16_t** indices, int32_t* start, int32_t* number, int32_t i) {
  const rl_submesh* sub = rl_mesh_get_submesh(mesh, lod, i);
  if (sub == nullptr) return -1;
  const rl_mesh_data& d = *mesh->data;
  // start_index counts indices, not bytes: with 2-byte indices, a start of 300 lies 600 bytes into
  // index_data.
  if (indices) *indices = reinterpret_cast<const uint16_t*>(d.index_data + size_t{d.index_size} * sub->start_index);
  if (start) *start = static_cast<int32_t>(sub->start_index);
  // This is the position across all LODs, not i: if LOD 0 has 3 sub-meshes, sub-mesh 1 of LOD 1 is
  // number 4.
  if (number) *number = rl_mesh_submesh_number(mesh, sub);
  return static_cast<int32_t>(sub->index_count);
}

void rl_mesh_instance::get_submesh_vertex_range(int32_t* first, int32_t* second, int32_t i) {
  const rl_submesh* sub = rl_mesh_get_submesh(mesh, lod, i);
  if (sub == nullptr) return;
  if (first) *first = static_cast<int32_t>(sub->vertex_range[0]);
  if (second) *second = static_cast<int32_t>(sub->vertex_range[1]);
}

namespace {

// Distance along the camera's forward axis from the camera to the point.
float forward_distance(const rl_batch_view& view, const vector3& point) {
  // Measures depth, not straight-line distance. A camera at 100 along its axis and a point at 40
  // give 60, the same as a point at 160.
  return std::fabs(vector3_dot(view.camera_forward, point) - vector3_dot(view.camera_forward, view.camera_position));
}

}  // namespace

void rl_mesh_instance::batch_counts(const rl_batched_pass* pass, uint32_t* counts) {
  // Cleared before any return, so a caller that gets no counts sees zeros.
  std::memset(counts, 0, sizeof(uint32_t) * RL_MESH_BATCH_MATERIALS);
  if (mesh == nullptr || material_map == nullptr) return;
  const int n = rl_mesh_get_submesh_count(mesh, lod);
  if ((flags & RL_ENTITY_MAP_UNCHOSEN) == 0) {
    // Worked out afresh on each call; the first material that cannot be batched settles it and
    // ends the loop.
    flags = static_cast<uint16_t>(flags & ~RL_ENTITY_UNBATCHABLE_MATERIAL);
    for (int i = 0; i < n; ++i) {
      const rl_submesh* sub = rl_mesh_get_submesh(mesh, lod, i);
      if (sub->material >= material_map->count) continue;
      const auto handle = static_cast<int32_t>(material_map->handles[sub->material]);
      if (rl_material_handle_get_state_flag(handle)) {
        flags = static_cast<uint16_t>(flags | RL_ENTITY_UNBATCHABLE_MATERIAL);
        break;
      }
    }
  }
  // Without a pass there is no view to measure against, so the instance counts as near.
  const bool far = pass != nullptr && (flags & RL_ENTITY_BATCH_WHEN_FAR) != 0 &&
                   forward_distance(pass->view, transform.position) >= pass->view.far_batching_distance;
  // The zero counts make on_visible reserve nothing for an instance that will be drawn
  // individually.
  if ((flags & RL_ENTITY_UNBATCHABLE_MATERIAL) != 0 && !far) return;
  for (int i = 0; i < n; ++i) {
    const rl_submesh* sub = rl_mesh_get_submesh(mesh, lod, i);
    // Sub-meshes with materials 0, 2 and 2 give counts[0] = 1 and counts[2] = 2. The second test
    // keeps the index inside the caller's array when the map is larger.
    if (sub->material < material_map->count && sub->material < RL_MESH_BATCH_MATERIALS) ++counts[sub->material];
  }
}

void rl_mesh_instance::on_visible(const rl_view* view) {
  // Runs before the tests below, so instances that are not batched get the base class's work too.
  rl_renderable_instance::on_visible(view);
  if (list_selector != 0 || (flags & RL_ENTITY_NOT_DRAWN) != 0 || (flags & RL_ENTITY_BATCHABLE) == 0) return;
  rl_batched_pass* pass = rl_scene_renderer_batched_pass(scene);
  if (pass == nullptr || material_map == nullptr) return;
  uint32_t counts[RL_MESH_BATCH_MATERIALS];
  batch_counts(pass, counts);
  for (uint32_t m = 0; m < material_map->count && m < RL_MESH_BATCH_MATERIALS; ++m) {
    if (counts[m] != 0)
      rl_batched_pass_reserve(pass, static_cast<int32_t>(material_map->handles[m]), mesh, layer_mask, counts[m]);
  }
}

void rl_mesh_instance::submit_batched(rl_batched_pass* pass, rl_draw_entry_buffer* buffer) {
  if (pass == nullptr || mesh == nullptr || material_map == nullptr) return;
  const uint32_t layers = layer_mask & pass->view.active_layers;
  uint32_t counts[RL_MESH_BATCH_MATERIALS];
  // Must precede the flag test below, because it updates RL_ENTITY_UNBATCHABLE_MATERIAL.
  batch_counts(pass, counts);
  const float d = forward_distance(pass->view, transform.position);
  if ((flags & RL_ENTITY_UNBATCHABLE_MATERIAL) != 0 && buffer != nullptr &&
      ((flags & RL_ENTITY_BATCH_WHEN_FAR) == 0 || d < pass->view.far_batching_distance)) {
    // The sort value is the position along the forward axis without the camera's own, a constant
    // shift that leaves the order within one view unchanged.
    rl_draw_entry_add(buffer, 0, vector3_dot(pass->view.camera_forward, transform.position),
                      d > pass->view.near_distance);
  } else {
    // One stream record serves the whole instance; each batch record below refers to it by index.
    const int32_t index = rl_mesh_instance_stream_append(pass->stream, transform, pass->view.origin, instance_constant);
    // A failed append still lets the batch records be written, marked with RL_STREAM_NO_RECORD.
    const uint16_t stream_index = index < 0 ? RL_STREAM_NO_RECORD : static_cast<uint16_t>(index);
    rl_batch_instance* at[RL_MESH_BATCH_MATERIALS] = {};
    uint32_t room[RL_MESH_BATCH_MATERIALS] = {};
    for (uint32_t m = 0; m < material_map->count && m < RL_MESH_BATCH_MATERIALS; ++m) {
      if (counts[m] != 0)
        at[m] = rl_batched_pass_claim(pass, static_cast<int32_t>(material_map->handles[m]), mesh, layers, counts[m],
                                      &room[m]);
    }
    const int n = rl_mesh_get_submesh_count(mesh, lod);
    for (int i = 0; i < n; ++i) {
      const rl_submesh* sub = rl_mesh_get_submesh(mesh, lod, i);
      const uint16_t m = sub->material;
      // The range test comes first because m indexes both arrays. A sub-mesh whose material has no
      // slots, or none left, is dropped rather than written past the claimed room.
      if (m >= RL_MESH_BATCH_MATERIALS || at[m] == nullptr || room[m] == 0) continue;
      *at[m]++ = {stream_index, static_cast<uint16_t>(rl_mesh_submesh_number(mesh, sub)), sub->start_index,
                  sub->index_count};
      --room[m];
    }
  }
  if (layers == 0 || effects == nullptr) return;
  rl_decal* sorted[RL_MAX_SORTED_EFFECTS];
  const int32_t n = sort_effects(sorted);
  // 35 effects go out as blocks of 16, 16 and 3.
  for (int32_t first = 0; first < n; first += RL_MESH_PART_BLOCK) {
    rl_batch_part block[RL_MESH_PART_BLOCK];
    const int32_t size = n - first < RL_MESH_PART_BLOCK ? n - first : RL_MESH_PART_BLOCK;
    for (int32_t k = 0; k < size; ++k) block[k] = {sorted[first + k]->get_material_handle(), this, sorted[first + k]};
    rl_batched_pass_add_parts(pass, static_cast<uint32_t>(size), block);
  }
}
