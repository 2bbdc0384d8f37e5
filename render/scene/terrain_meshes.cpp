/*
 * Draws detailed terrain pieces, low-detail pieces and landmarks, all taken from pools. A detailed
 * piece picks a material per submesh through its map, draws under the terrain blend mode, then
 * draws its geometry again for its planar decals. The other two kinds share draw_pieces, which
 * uses one material for the whole mesh, and they join the scene's lists on construction and leave
 * them on destruction. Draws pass their settings through the shared state manager and the forced
 * material handle, so the order of setting, drawing and putting back matters throughout.
 */
#include "render/scene/terrain_meshes.h"

#include <cmath>

#include "render/core/rl_context.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/object_pool.h"
#include "render/scene/decals.h"
#include "render/scene/scene.h"
#include "render/scene/scene_membership.h"

namespace {

// The static inside a template gives one pool per type T. The arguments count only on the first
// call for that type; later calls return the same pool whatever they pass.
template <typename T>
rl_object_pool& pool_of(const char* name, uint32_t tag, uint32_t capacity) {
  static rl_object_pool pool(name, tag, sizeof(T), capacity, true);
  return pool;
}

// Described at static initialisation, so the factory's start-up builds the pools.
[[maybe_unused]] const bool POOLS_DESCRIBED =
    (rl_height_mesh_instance_pool(), rl_low_lod_mesh_instance_pool(), rl_landmark_lod_mesh_instance_pool(), true);

matrix43 identity_at(const vector3& position) {
  matrix43 m;
  m.position = position;
  return m;
}

// Writes the blend mode into the current state word and applies it; answers the previous word.
rl_state_word apply_blend(rl_state_manager* s, uint32_t blend) {
  // The blend mode takes the low five bits and the others are kept: a word of 0x4D with blend 5
  // becomes 0x45. The caller holds on to the returned word to undo the change after its draws.
  const rl_state_word previous = s->state_word;
  const rl_state_word word = (previous & ~0x1Fu) | (blend & 0x1Fu);
  rl_draw_set_state(&word, true);
  return previous;
}

void set_shader(rl_state_manager* s, uint32_t type, uint32_t variant) {
  s->shader_type = type;
  s->shader_variant = variant;
}

// Answers -1 for a missing map and for an entry outside it, so callers have to cope with -1 before
// or while binding.
int32_t map_handle(const rl_material_map* map, int32_t entry) {
  if (map == nullptr || entry < 0 || uint32_t(entry) >= map->count) return -1;
  return int32_t(map->handles[entry]);
}

}  // namespace

rl_object_pool& rl_height_mesh_instance_pool() {
  return pool_of<rl_height_mesh_instance>("rl_height_mesh_instance", RL_HEIGHT_MESH_TAG, RL_HEIGHT_MESH_CAPACITY);
}
rl_object_pool& rl_low_lod_mesh_instance_pool() {
  return pool_of<rl_low_lod_mesh_instance>("rl_low_lod_mesh_instance", RL_LOW_LOD_MESH_TAG, RL_LOW_LOD_MESH_CAPACITY);
}
rl_object_pool& rl_landmark_lod_mesh_instance_pool() {
  return pool_of<rl_landmark_lod_mesh_instance>("rl_landmark_lod_mesh_instance", RL_LANDMARK_LOD_MESH_TAG,
                                                RL_LANDMARK_LOD_MESH_CAPACITY);
}

// Material indices from 3 up name their own map entry. Lower ones are replaced by the selector's
// choice: material 1 with selector 2 gives entry 1, with selector 0 entry 0, while material 5
// gives 5 for either.
int32_t rl_height_mesh_map_entry(int32_t material_index, int32_t selector) {
  if (material_index >= 3) return material_index;
  return selector <= 0 ? 0 : 1;
}

// Cells are 511 units wide and numbered from 8 at the origin, and floor sends negatives downward:
// 600 gives 9 and -600 gives 6. The narrowing to float before floor decides values right at a
// border: -0.00001 rounds up to 8.0 and lands in cell 8, not 7.
void rl_zone_cell_constant(const vector3& position, float out[4]) {
  const float c[3] = {position.x, position.y, position.z};
  for (int i = 0; i < 3; ++i) {
    const float quotient = static_cast<float>(double(c[i]) / 511.0);
    out[i] = std::floor(static_cast<float>(double(quotient) + 8.0));
  }
  out[3] = 0.0f;
}

void rl_zone_cell_upload(const vector3& position) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return;
  float cell[4];
  rl_zone_cell_constant(position, cell);
  device->set_vs_float_constants(RL_ZONE_CELL_REGISTER, cell, 1);
}

void rl_terrain_bind_far(int32_t handle) {
  rl_material* m = rl_material_library_resolve(uint32_t(handle));
  if (m == nullptr) return;
  // The material is the library's shared object, so its group and offset are changed just for this
  // one bind and put back at once. Left in place, they would carry group 3 into later ordinary
  // binds of the same material.
  const int32_t group = m->technique_group, offset = m->technique_offset;
  m->technique_group = 3;
  m->technique_offset = 0;
  rl_material_handle_bind(handle, 0);
  m->technique_group = group;
  m->technique_offset = offset;
}

uint32_t rl_terrain_blend_mode() {
  rl_state_manager* s = rl_context_state_manager();
  // The depth-only test comes first, so a depth-only pass gets mode 0 whatever the default-group
  // flag says.
  if (s == nullptr || (s->flags & RL_STATE_DEPTH_ONLY) != 0) return 0;
  return (s->flags & RL_STATE_DEFAULT_GROUP_0) != 0 ? 5 : 2;
}

// ---- height-mesh pieces ----

rl_height_mesh_instance::rl_height_mesh_instance() {
  visibility_list = RL_LIST_HEIGHT_MESH;
  flags = static_cast<uint16_t>(flags & ~RL_ENTITY_BATCHABLE);
}

rl_height_mesh_instance* rl_height_mesh_instance::create() {
  return rl_height_mesh_instance_pool().make<rl_height_mesh_instance>();
}

void rl_height_mesh_instance::release() { rl_height_mesh_instance_pool().give_back(this); }

void rl_height_mesh_instance::set_material_map(rl_material_map* map) {
  // Null is ignored, so a map once set can be replaced through this call but not removed.
  if (map != nullptr) material_map = map;
}

// Uses two different positions: the world matrix moves the vertices by origin alone, while the
// zone cell comes from the piece's own transform.
void rl_height_mesh_instance::set_transforms() const {
  rl_state_set_world(identity_at(origin));
  rl_state_commit_transforms();
  rl_zone_cell_upload(transform.position);
}

// Draws the piece's submeshes, then its decals. Variant 2 binds through rl_terrain_bind_far and
// takes no decals. Without a mesh the loop has nothing to do, but the blend word is still set and
// put back.
void rl_height_mesh_instance::draw(rl_draw_context* context, const rl_view*, uint32_t draw_flags) {
  rl_state_manager* s = rl_context_state_manager();
  if (s == nullptr) return;
  set_shader(s, 3, 0);
  rl_state_set_tint(tint[0], tint[1], tint[2], opacity);
  const rl_state_word previous = apply_blend(s, rl_terrain_blend_mode());
  const int32_t count = mesh != nullptr ? rl_mesh_get_submesh_count(mesh, lod_index) : 0;
  if (count > 0) set_transforms();
  for (int32_t i = 0; i < count; ++i) {
    const rl_submesh* sub = rl_mesh_get_submesh(mesh, lod_index, i);
    const int32_t handle = map_handle(material_map, rl_height_mesh_map_entry(sub->material, material_variant));
    // An unresolved material skips the bind, not the draw: the submesh is then drawn with whatever
    // is bound at that point.
    if (material_variant == 2)
      rl_terrain_bind_far(handle);
    else if (rl_material_library_resolve(uint32_t(handle)) != nullptr)
      rl_material_handle_bind(handle, 0);
    rl_draw_mesh_submesh(mesh, sub);
  }
  // The terrain blend has to be undone before the decals, because draw_material_effects derives
  // its own word from the current one and puts that one back at the end.
  rl_draw_set_state(&previous, true);
  if ((draw_flags & RL_DRAW_SHADOW_PASS) != 0 || material_variant == 2 || (s->flags & RL_STATE_DEPTH_ONLY) != 0) return;
  rl_decal* sorted[RL_MAX_SORTED_EFFECTS];
  const int32_t n = sort_effects(sorted);
  if (n > 0) draw_material_effects(context, n, sorted);
}

// Registers 47..50 of a planar decal placed on this piece: its placement, kept relative to the
// piece's transform, given again relative to the zone origin the piece's vertices use.
void rl_height_mesh_instance::set_decal_placement(const rl_planar_decal* decal) const {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return;
  // Goes from piece space to world space, then to the vertices' space. Along one axis, with no
  // rotation, a piece at 1000 with origin 900 and a decal at local 5 gives 105.
  const vector3 p = transform.position + vector3_rotated(decal->local_position, transform.orientation) - origin;
  matrix33 o;
  matrix33_multiply(o, decal->local_orientation, transform.orientation);
  const float rows[4][4] = {{p.x, p.y, p.z, 0.0f},
                            {o.right.x, o.right.y, o.right.z, 0.0f},
                            {o.up.x, o.up.y, o.up.z, 0.0f},
                            {o.forward.x, o.forward.y, o.forward.z, 0.0f}};
  // The four rows lie next to each other in memory, so one call fills four registers in the order
  // position, right, up, forward.
  device->set_vs_float_constants(RL_DECAL_REG_POSITION, rows[0], 4);
}

// Each planar decal draws the piece's LOD again with its material (the decal shader projects its
// box onto the ground) under the decal state word; the shader discards what lies outside the box,
// so no scissor rectangle is needed.
void rl_height_mesh_instance::draw_material_effects(rl_draw_context*, int32_t count, rl_decal* const* effects) {
  rl_state_manager* s = rl_context_state_manager();
  if (s == nullptr || (s->flags & RL_STATE_DEPTH_ONLY) != 0 || mesh == nullptr) return;
  const rl_state_word previous = s->state_word;
  const rl_state_word word = rl_decal_state_word(previous, s->flags, false);
  rl_draw_set_state(&word, true);
  set_shader(s, 1, 0);
  set_transforms();
  int32_t current = -1;
  const int32_t submeshes = rl_mesh_get_submesh_count(mesh, lod_index);
  for (int32_t e = 0; e < count; ++e) {
    const rl_planar_decal* decal = effects[e] ? effects[e]->as_planar_decal() : nullptr;
    if (decal == nullptr) continue;
    const int32_t handle = int32_t(decal->get_material_handle());
    // Neighbouring decals with the same material share one bind, so a list that groups equal
    // materials binds less often. The placement constants are still sent for each decal.
    if (handle != current) {
      rl_material_set_forced_handle(handle);
      rl_material_handle_bind(handle, 0);
      current = handle;
    }
    planar_decal_set_vertex_constants(decal);
    set_decal_placement(decal);
    for (int32_t i = 0; i < submeshes; ++i) rl_draw_mesh_submesh(mesh, rl_mesh_get_submesh(mesh, lod_index, i));
  }
  rl_material_handle_unbind();
  // Clearing the forced handle lets later draws choose their own materials again instead of the
  // last decal's.
  rl_material_set_forced_handle(-1);
  s->shader_type = 1;
  rl_draw_set_state(&previous, true);
}

// ---- low-detail pieces and landmarks ----

void rl_terrain_lod_entity::set_mesh_bounds(rl_mesh* new_mesh) {
  mesh = new_mesh;
  vector3 min, max;
  rl_mesh_get_submesh_bbox(new_mesh, lod_index, &min, &max);
  bounding_volume bounds;
  bbox_to_bounding_volume(min, max, bounds);
  set_local_bounds(bounds);
}

bool rl_terrain_lod_entity::init(rl_mesh* new_mesh, rl_material_map* map, int32_t lod) {
  mesh = new_mesh;
  material_map = map;
  lod_index = lod;
  set_position({0, 0, 0});
  set_orientation(matrix33{});
  // Comes last so that the scene is told of the move once position and orientation are both in
  // place.
  rl_scene_entity_moved(this);
  return true;
}

void rl_terrain_lod_entity::draw_pieces(bool far_technique) {
  rl_state_manager* s = rl_context_state_manager();
  if (s == nullptr) return;
  set_shader(s, 3, 0);
  // The forced handle is suspended so that the piece's own material is used, and put back after
  // the loop for the caller. The early return above happens before anything has been changed.
  const int32_t forced = rl_material_forced_handle();
  rl_material_set_forced_handle(-1);
  rl_state_set_tint(1, 1, 1, 1);
  const int32_t count = mesh != nullptr ? rl_mesh_get_submesh_count(mesh, lod_index) : 0;
  if (count > 0) {
    rl_state_set_world(identity_at(transform.position));
    rl_state_commit_transforms();
  }
  // Entry 0 of the map serves all submeshes here, unlike the per-submesh choice in
  // rl_height_mesh_instance::draw.
  const int32_t handle = map_handle(material_map, 0);
  for (int32_t i = 0; i < count; ++i) {
    if (far_technique)
      rl_terrain_bind_far(handle);
    else if (handle != -1)
      rl_material_handle_bind(handle, 0);
    rl_draw_mesh_submesh(mesh, rl_mesh_get_submesh(mesh, lod_index, i));
  }
  rl_material_set_forced_handle(forced);
}

rl_low_lod_mesh_instance::rl_low_lod_mesh_instance() {
  // Registering here means that create alone puts the piece on the scene's low-detail list. The
  // destructor takes it off again, unless scene is null by then.
  rl_scene_add_low_lod_instance(scene, this);
  flags = static_cast<uint16_t>(flags | RL_ENTITY_SHADOW_VIEWS);
  visibility_list = RL_LIST_LOW_LOD;
}

rl_low_lod_mesh_instance::~rl_low_lod_mesh_instance() {
  if (scene != nullptr) rl_scene_remove_low_lod_instance(this);
}

rl_low_lod_mesh_instance* rl_low_lod_mesh_instance::create() {
  return rl_low_lod_mesh_instance_pool().make<rl_low_lod_mesh_instance>();
}

void rl_low_lod_mesh_instance::release() { rl_low_lod_mesh_instance_pool().give_back(this); }

void rl_low_lod_mesh_instance::draw(rl_draw_context*, const rl_view*, uint32_t) { draw_pieces(false); }

rl_landmark_lod_mesh_instance::rl_landmark_lod_mesh_instance() {
  rl_scene_add_landmark_instance(scene, this);
  visibility_list = RL_LIST_LANDMARKS;
}

rl_landmark_lod_mesh_instance::~rl_landmark_lod_mesh_instance() {
  if (scene != nullptr) rl_scene_remove_landmark_instance(this);
}

rl_landmark_lod_mesh_instance* rl_landmark_lod_mesh_instance::create() {
  return rl_landmark_lod_mesh_instance_pool().make<rl_landmark_lod_mesh_instance>();
}

void rl_landmark_lod_mesh_instance::release() { rl_landmark_lod_mesh_instance_pool().give_back(this); }

// Landmarks use the far technique, while low-detail pieces bind their material with its own
// settings; otherwise the two draw alike, and both ignore the draw flags.
void rl_landmark_lod_mesh_instance::draw(rl_draw_context*, const rl_view*, uint32_t) { draw_pieces(true); }
