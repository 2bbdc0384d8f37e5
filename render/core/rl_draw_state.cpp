/*
 * Writes the calling thread's colour, texture, material, video planes and scissor into its state
 * manager and raises the dirty flag for the next deferred draw. The setters fetch the manager
 * through the thread context first and change nothing if there is none. Texture, material and a
 * full set of video planes are alternative sources, so choosing one resets the others to -1.
 */
#include "render/core/rl_draw_state.h"

#include "render/core/rl_context.h"
#include "render/core/rl_state_manager.h"

namespace {

// The stored factor lies just above 1/255, so truncating channel x 255 gives the channel back.
constexpr double CHANNEL_SCALE = 0.003921568859368563;

float channel(int32_t value) { return static_cast<float>(value * CHANNEL_SCALE); }
int32_t channel_of(float value) { return static_cast<int32_t>(double(value) * 255.0); }

// For setters that write unconditionally: the flag is raised even when the new value equals the
// old one. Setters that skip equal values fetch the context themselves.
rl_state_manager* dirty_state() {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return nullptr;
  s->flags |= RL_STATE_DIRTY;
  return s;
}

}  // namespace

bool rl_draw_set_color_float(float r, float g, float b, float a) {
  rl_state_manager* s = dirty_state();
  if (s == nullptr) return false;
  s->draw_color[0] = r;
  s->draw_color[1] = g;
  s->draw_color[2] = b;
  s->draw_color[3] = a;
  return true;
}

bool rl_draw_set_color(int32_t r, int32_t g, int32_t b, int32_t a) {
  return rl_draw_set_color_float(channel(r), channel(g), channel(b), channel(a));
}

bool rl_draw_set_color_rgba(const uint8_t rgba[4]) { return rl_draw_set_color(rgba[0], rgba[1], rgba[2], rgba[3]); }

bool rl_draw_set_alpha(int32_t a) {
  rl_state_manager* s = dirty_state();
  if (s == nullptr) return false;
  s->draw_color[3] = channel(a);
  return true;
}

bool rl_draw_get_color(int32_t* r, int32_t* g, int32_t* b, int32_t* a) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  *r = channel_of(s->draw_color[0]);
  *g = channel_of(s->draw_color[1]);
  *b = channel_of(s->draw_color[2]);
  *a = channel_of(s->draw_color[3]);
  return true;
}

uint32_t rl_draw_vertex_color(const float color[4]) {
  // Clamped to 0..255: a channel above 1 stays full instead of wrapping (1.5 would give 126).
  auto byte = [](float value) {
    // Written as a negated comparison so that NaN, for which `value > 0` is false, also gives 0
    // instead of reaching the integer conversion.
    if (!(value > 0.0f)) return 0u;
    return static_cast<uint32_t>(channel_of(value > 1.0f ? 1.0f : value));
  };
  // For example {1, 0.5, 0, 1} gives alpha 255, red 255, green 127 (127.5 truncated) and blue 0,
  // packed as 0xFFFF7F00.
  return byte(color[3]) << 24 | byte(color[0]) << 16 | byte(color[1]) << 8 | byte(color[2]);
}

bool rl_draw_set_texture(int32_t bitmap) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  // Leaves before the dirty flag is raised, so setting the same texture again does not cause
  // another state capture.
  if (s->texture == bitmap) return true;
  s->flags |= RL_STATE_DIRTY;
  s->texture = bitmap;
  // With material 3 active, setting texture 7 leaves texture 7, material -1 and planes -1. Setting
  // texture -1 instead would leave material 3 in place.
  if (bitmap != -1) {
    s->custom_material = -1;
    s->video_planes[0] = s->video_planes[1] = s->video_planes[2] = -1;
  }
  return true;
}

bool rl_draw_set_material(int32_t material) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  if (s->custom_material == material) return true;
  s->flags |= RL_STATE_DIRTY;
  s->custom_material = material;
  // The mirror of the texture case: a real material displaces the texture and planes, while -1
  // displaces nothing.
  if (material != -1) {
    s->texture = -1;
    s->video_planes[0] = s->video_planes[1] = s->video_planes[2] = -1;
  }
  return true;
}

bool rl_draw_set_video_planes(int32_t y, int32_t u, int32_t v) {
  rl_state_manager* s = dirty_state();
  if (s == nullptr) return false;
  s->video_planes[0] = y;
  s->video_planes[1] = u;
  s->video_planes[2] = v;
  // An incomplete set such as (5, 6, -1) is stored as given but leaves the texture and material
  // alone.
  if (y != -1 && u != -1 && v != -1) {
    s->texture = -1;
    s->custom_material = -1;
  }
  return true;
}

bool rl_draw_get_video_planes(int32_t* y, int32_t* u, int32_t* v) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  *y = s->video_planes[0];
  *u = s->video_planes[1];
  *v = s->video_planes[2];
  return true;
}

bool rl_draw_set_scissor_rect(const rl_rect* rect) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  s->flags |= RL_STATE_DIRTY;
  s->scissor = *rect;
  // The rectangle goes to the device at once as well as into the state, even if it has not
  // changed.
  rl_device_set_scissor_rect(device, *rect);
  return true;
}

bool rl_draw_set_scissor(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  rl_rect rect{left, top, right, bottom};
  return rl_draw_set_scissor_rect(&rect);
}
