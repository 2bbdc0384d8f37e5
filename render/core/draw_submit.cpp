#include "render/core/draw_submit.h"

#include "base/bitmap.h"
#include "base/message.h"
#include "render/core/bitmap_texture.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_sampler_cache.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"

namespace {

constexpr int32_t DEPTH_ONLY_GROUP = 2;

// Rows of a matrix43 as three column registers (x, y, z rows with the translation in w).
void matrix43_columns(const matrix43& m, float out[12]) {
  const matrix33& o = m.orientation;
  const float columns[12] = {o.right.x,   o.up.x,       o.forward.x, m.position.x, o.right.y,   o.up.y,
                             o.forward.y, m.position.y, o.right.z,   o.up.z,       o.forward.z, m.position.z};
  for (int i = 0; i < 12; ++i) out[i] = columns[i];
}

void apply_alpha_and_cull(rl_device* device, rl_state_manager* s, uint32_t flags) {
  if (!(flags & RL_MATERIAL_KEEP_ALPHA)) {
    const bool on = (flags & RL_MATERIAL_ALPHA_TEST) != 0;
    rl_device_set_alpha_test_cached(device, on, RL_ALPHA_REFERENCE);
    s->flags = on ? (s->flags | RL_STATE_MATERIAL_ALPHA) : (s->flags & ~RL_STATE_MATERIAL_ALPHA);
  }
  s->default_cull = (flags & RL_MATERIAL_NO_CULL) ? RL_CULL_NONE : RL_CULL_BACK;
}

// Each entry's bitmap texture on its register (the default bitmap's when the bitmap has none of its
// own), and the entry's own sampler where it forces address modes. Without the bitmap manager there
// is no texture at all and the register keeps what it holds.
void bind_textures(rl_device* device, const rl_material_params* p) {
  for (uint16_t i = 0; i < p->texture_count; ++i) {
    const rl_material_texture& t = p->textures[i];
    if (t.handle < 0) continue;
    rl_texture_handle texture = rl_bitmap_texture_handle(t.handle);
    if (texture.texture == 0) texture = rl_bitmap_texture_handle(bitmap_default_handle());
    if (texture.texture != 0) rl_device_set_texture_cached(device, t.sampler_register, texture);
    if (t.sampler_state >= 0)
      rl_device_set_sampler_cached(device, t.sampler_register,
                                   rl_sampler_cache_entry(static_cast<uint32_t>(t.sampler_state)));
  }
}

}  // namespace

void rl_material_bind_block(const rl_material_params* p, int32_t group, int32_t offset) {
  rl_device* device;
  rl_state_manager* s;
  if (!p || !rl_context_get(&device, &s)) return;
  apply_alpha_and_cull(device, s, p->flags);
  rl_shader_library* library = rl_shader_library::instance();
  const bool depth_only = (s->flags & RL_STATE_DEPTH_ONLY) != 0;
  if (depth_only && !(p->flags & (RL_MATERIAL_ALPHA_TEST | RL_MATERIAL_DEPTH_SHADER))) {
    if (library) rl_shader_library_bind(library, library->highlight, DEPTH_ONLY_GROUP, 0);
    return;
  }
  if (group == -1) group = depth_only ? DEPTH_ONLY_GROUP : ((s->flags & RL_STATE_DEFAULT_GROUP_0) ? 0 : 1);
  rl_shader_library_bind(library, p->shader, group, offset);
  if (p->vector_count) {
    device->set_vs_float_constants(RL_MATERIAL_FIRST_REGISTER, p->vectors[0], p->vector_count);
    device->set_ps_float_constants(RL_MATERIAL_FIRST_REGISTER, p->vectors[0], p->vector_count);
  }
  bind_textures(device, p);
}

void rl_material_unbind_block() {
  rl_state_manager* s = rl_context_state_manager();
  if (s) s->flags &= ~RL_STATE_MATERIAL_ALPHA;
}

bool rl_state_push_world(const matrix43& world) {
  rl_state_manager* s = rl_context_state_manager();
  if (!s || s->world_index + 1 >= RL_WORLD_STACK_SIZE) return msg_set("The world stack is full"), false;
  s->world[++s->world_index] = world;
  s->flags |= RL_STATE_DIRTY;
  return true;
}

bool rl_state_pop_world() {
  rl_state_manager* s = rl_context_state_manager();
  if (!s || s->world_index <= 0) return false;
  --s->world_index;
  s->flags |= RL_STATE_DIRTY;
  return true;
}

bool rl_state_upload_bone_matrices(const matrix43* bones, uint32_t count) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  if (count > RL_BONE_PALETTE_SIZE) {
    msg_set("%u bone matrices do not fit the palette of %u", count, RL_BONE_PALETTE_SIZE);
    return false;
  }
  float staging[RL_BONE_PALETTE_SIZE][12];
  for (uint32_t i = 0; i < count; ++i) matrix43_columns(bones[i], staging[i]);
  if (count) device->set_vs_float_constants(RL_BONE_FIRST_REGISTER, staging[0], count * 3);
  return true;
}

bool rl_state_set_target_size(uint32_t width, uint32_t height) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  s->target_width = width;
  s->target_height = height;
  const float size[4] = {float(width), float(height), width ? 1.0f / float(width) : 0.0f,
                         height ? 1.0f / float(height) : 0.0f};
  device->set_vs_float_constants(14, size, 1);
  device->set_ps_float_constants(14, size, 1);
  return true;
}

bool rl_state_upload_matrix8(const matrix44& matrix) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  s->matrix8 = matrix;
  device->set_vs_float_constants(8, &matrix.m[0][0], 4);
  return true;
}

rl_device* rl_draw_bind_geometry(uint32_t vertex_format, const rl_buffer_handle& vertex_buffer, uint32_t stride,
                                 uint32_t instances, const rl_buffer_handle& index_buffer) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return nullptr;
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer) rl_state_set_vertex_format(vertex_format, renderer);
  rl_state_commit_transforms();
  rl_state_word word = s->state_word;
  rl_state_apply(&word, renderer, (s->flags & RL_STATE_IN_FORCE) != 0);
  rl_state_select_rasterizer(renderer);
  rl_device_set_stream_cached(device, 0, vertex_buffer, 0, stride, instances, false);
  rl_device_set_index_buffer_cached(device, index_buffer);
  return device;
}

uint32_t rl_draw_primitive_count(uint8_t primitive, uint32_t index_count) {
  if (primitive == RL_MESH_TRIANGLE_LIST) return index_count / 3;
  return index_count >= 3 ? index_count - 2 : 0;
}

bool rl_draw_mesh_submesh(const rl_mesh* mesh, const rl_submesh* submesh) {
  if (!mesh || !mesh->data || !submesh) return false;
  if (!mesh->vertex_buffer.buffer || !mesh->index_buffer.buffer) return false;
  const rl_mesh_data& d = *mesh->data;
  rl_device* device =
      rl_draw_bind_geometry(d.vertex_format, mesh->vertex_buffer, d.vertex_stride, 0, mesh->index_buffer);
  if (device == nullptr) return false;
  rl_device_commit_state(device);
  const uint32_t kind = d.primitive == RL_MESH_TRIANGLE_LIST ? 2 : 0;
  device->draw_indexed(kind, 0, 0, d.vertex_count, submesh->start_index, rl_mesh_primitive_count(&d, submesh));
  return true;
}
