/*
 * Feeds the calling thread's rendering context with what a draw needs besides its material. World
 * matrices go on a stack in the state manager and raise a dirty flag, while bone matrices, the
 * target size and the extra matrix go to shader registers at once. rl_draw_bind_geometry then
 * commits the transforms and applies the draw state before it binds the buffers, so a world matrix
 * has to be pushed before that call.
 */
#include "render/core/draw_submit.h"

#include "base/message.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"

namespace {

// Rows of a matrix43 as three column registers (x, y, z rows with the translation in w).
void matrix43_columns(const matrix43& m, float out[12]) {
  // Each register dotted with (p, 1) gives one component of the moved point: with an identity
  // orientation and position (5, 0, 0) the first register is (1, 0, 0, 5), so x becomes p.x + 5.
  const matrix33& o = m.orientation;
  const float columns[12] = {o.right.x,   o.up.x,       o.forward.x, m.position.x, o.right.y,   o.up.y,
                             o.forward.y, m.position.y, o.right.z,   o.up.z,       o.forward.z, m.position.z};
  for (int i = 0; i < 12; ++i) out[i] = columns[i];
}

}  // namespace

bool rl_state_push_world(const matrix43& world) {
  rl_state_manager* s = rl_context_state_manager();
  if (!s || s->world_index + 1 >= RL_WORLD_STACK_SIZE) return msg_set("The world stack is full"), false;
  s->world[++s->world_index] = world;
  s->flags |= RL_STATE_DIRTY;
  return true;
}

bool rl_state_pop_world() {
  rl_state_manager* s = rl_context_state_manager();
  // Entry 0 is the bottom and stays, so a top remains however often this is called.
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
  // Three registers per matrix: 3 bones fill registers 64 to 72. A count of 0 succeeds and leaves
  // the palette as it was.
  if (count) device->set_vs_float_constants(RL_BONE_FIRST_REGISTER, staging[0], count * 3);
  return true;
}

bool rl_state_set_target_size(uint32_t width, uint32_t height) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  s->target_width = width;
  s->target_height = height;
  // A zero dimension gets 0 as its reciprocal, not a division by zero; a width of 1280 gives
  // 0.00078125.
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
  // rl_state_apply takes a pointer, so it gets a copy and cannot alter the manager's own word
  // through it.
  rl_state_word word = s->state_word;
  rl_state_apply(&word, renderer, (s->flags & RL_STATE_IN_FORCE) != 0);
  rl_state_select_rasterizer(renderer);
  rl_device_set_stream_cached(device, 0, vertex_buffer, 0, stride, instances, false);
  rl_device_set_index_buffer_cached(device, index_buffer);
  return device;
}
