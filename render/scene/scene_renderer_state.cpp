/*
 * Bounded adding to draw entry buffers, and null-tolerant lookups from a scene to its renderer and
 * batched pass.
 */
#include "render/scene/scene_renderer_state.h"

#include "render/scene/scene.h"

bool rl_draw_entry_add(rl_draw_entry_buffer* buffer, int32_t argument, float depth, bool fade) {
  if (buffer == nullptr || buffer->count >= buffer->capacity) return false;
  buffer->entries[buffer->count++] = {argument, depth, uint8_t(fade ? 1 : 0)};
  return true;
}

// The count may run past the capacity, so it is clamped: 12005 with room for 12000 gives 12000.
int32_t rl_draw_list::size() const {
  const int32_t n = count.load(std::memory_order_relaxed);
  return n < capacity ? n : capacity;
}

rl_scene_renderer* rl_scene_renderer_of(rl_scene* scene) {
  return scene != nullptr ? static_cast<rl_scene_renderer*>(scene->scene_renderer) : nullptr;
}

rl_batched_pass* rl_scene_renderer_batched_pass(rl_scene* scene) {
  rl_scene_renderer* r = rl_scene_renderer_of(scene);
  return r != nullptr ? r->batched_pass : nullptr;
}
