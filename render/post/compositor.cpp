/*
 * Draws full-screen passes for post-processing and builds the offset tables they sample with. A
 * caller selects a technique, uploads parameters and textures and then runs a pass, which binds
 * the target, draws the shared quad and puts the caller's targets, viewport, depth range and state
 * word back. The downsample and blur functions are fixed sequences of these steps. The quad buffer
 * and the shader lookups live in the compositor and are filled by rl_compositor_init; until then a
 * pass draws nothing.
 */
#include "render/post/compositor.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "base/hash.h"
#include "base/message.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"

namespace {

std::atomic<int32_t> g_live{0};
rl_post_pass_observer g_observer = nullptr;

// The quad: x, y, z, w, u, v per vertex, drawn as a strip of two triangles (format 17).
constexpr float QUAD[4][6] = {{-1, 1, 0, 1, 0, 0}, {1, 1, 0, 1, 1, 0}, {-1, -1, 0, 1, 0, 1}, {1, -1, 0, 1, 1, 1}};
constexpr uint32_t QUAD_FORMAT = 17;
constexpr uint32_t QUAD_STRIDE = 24;

}  // namespace

// ---- targets ----

bool rl_post_target_create(rl_post_target* target, uint32_t width, uint32_t height, uint32_t format) {
  rl_device* device = nullptr;
  if (!target || !rl_context_get_device(&device)) return false;
  // The old texture and view go first, so a target can be re-created in place; a failure below
  // leaves it empty with size 0.
  rl_post_target_release(target);
  if (width == 0 || height == 0) return msg_set("A post target of %ux%u was asked for", width, height), false;
  target->texture = device->create_render_texture(width, height, 1, format, 0);
  if (target->texture.texture != 0) target->view = device->create_render_target_view(target->texture);
  // Covers both failures: without a texture no view is attempted, and a texture without a view is
  // released again.
  if (target->texture.texture == 0 || target->view.view == 0) {
    rl_post_target_release(target);
    return msg_set("The device refused a post target of %ux%u (format %u)", width, height, format), false;
  }
  target->width = width;
  target->height = height;
  target->format = format;
  return true;
}

void rl_post_target_release(rl_post_target* target) {
  rl_device* device = nullptr;
  if (!target || !rl_context_get_device(&device)) return;
  if (target->view.view != 0 || target->view.texture != 0) rl_device_release_render_target_view(device, target->view);
  if (target->texture.texture != 0) rl_device_release_render_texture(device, target->texture);
  *target = rl_post_target{};
}

// ---- tables ----

void rl_blur_table_build_diamond(rl_blur_table* table, int32_t width, int32_t height) {
  const float du = float(1.0 / double(float(width)));
  const float dv = float(1.0 / double(float(height)));
  const float factor = float(1.0 / std::sqrt(double(6.2831855f)));
  int32_t n = 0;
  for (int32_t i = -2; i <= 2; ++i) {
    for (int32_t j = -2; j <= 2; ++j) {
      // Leaves rows of 1, 3, 5, 3 and 1 taps, 13 in all, which is exactly the room in the table.
      if (std::abs(i) + std::abs(j) > 2) continue;
      float* e = table->entries[n++];
      e[0] = float(i) * du;
      e[1] = float(j) * dv;
      const float exponent = float(-0.5 * double(i * i + j * j));
      // Before normalising, the taps stand in the ratio 1 (centre), 0.607 (one step), 0.368
      // (diagonal) and 0.135 (two steps). They add up to about 5.44 times the centre, so the
      // centre ends at about 0.184. The factor cancels out apart from rounding. e[2] is not
      // written.
      e[3] = float(std::exp(double(exponent))) * factor;
    }
  }
  table->count = n;
  float sum = 0.0f;
  for (int32_t k = 0; k < n; ++k) sum += table->entries[k][3];
  for (int32_t k = 0; k < n; ++k) table->entries[k][3] /= sum;
}

// sigma must not be 0, as both divisions would then be by 0. For sigma 2 at x = y = 0, s is 4 and
// the result is 1 / sqrt(25.13), about 0.1995.
float rl_gaussian_weight(float x, float y, float sigma) {
  const double s = double(sigma) * double(sigma);
  const float n = float(1.0 / std::sqrt(double(float(s * 6.283185307179586))));
  const float exponent = float(-(double(x) * x + double(y) * y) / (s + s));
  const float e = float(std::exp(double(exponent)));
  return e * n;
}

// Samples the Gaussian at 17 whole-texel positions, normalises the weights and folds neighbours
// into bilinear taps, so that 9 fetches do the work of 17. Neither width nor height may be 0.
void rl_blur_kernel_build(rl_blur_kernel* kernel, int32_t width, int32_t height, float sigma) {
  float w[17];
  float sum = 0.0f;
  for (int32_t k = -8; k <= 8; ++k) sum += w[k + 8] = rl_gaussian_weight(float(k), 0.0f, sigma);
  for (float& v : w) v /= sum;
  // Taps in positions -8..8 merged pairwise on each side: (-8,-7), (-6,-5), (-4,-3), (-2,-1).
  float position[9], weight[9];
  for (int32_t p = 0; p < 4; ++p) {
    const int32_t k = -8 + 2 * p;
    const float a = w[k + 8], b = w[k + 9];
    weight[p] = a + b;
    // A linear fetch between two texels mixes them by its distance from each, so the tap sits b /
    // (a + b) of the way from k to k + 1. With a = 1 and b = 3 it lies at k + 0.75 with weight 4.
    // The test avoids 0 / 0 when a narrow sigma has made both weights underflow.
    position[p] = float(k) + (weight[p] > 0.0f ? b / weight[p] : 0.0f);
    // The curve is symmetric, so pair p also gives tap 8 - p with its position negated; the
    // centre, tap 4, stays unpaired.
    weight[8 - p] = weight[p];
    position[8 - p] = -position[p];
  }
  position[4] = 0.0f;
  weight[4] = w[8];
  for (int32_t i = 0; i < RL_BLUR_KERNEL_ENTRIES; ++i) {
    const int32_t t = i < 9 ? i : 8;
    float* e = kernel->entries[i];
    // The offset is stored for both axes, so rl_compositor_blur uploads the table once and changes
    // just the axis between its passes.
    e[0] = position[t] / float(width);
    e[1] = position[t] / float(height);
    e[2] = 0.0f;
    e[3] = i < 9 ? weight[t] : 0.0f;
  }
  kernel->count = RL_BLUR_KERNEL_ENTRIES;
}

void rl_box_offsets_build(float (*entries)[4], int32_t n, float width, float height) {
  // Centres the grid on 0: n = 4 gives half = 1.5 and offsets of -1.5, -0.5, 0.5 and 1.5 texels.
  // Elements 2 and 3 of an entry are left as they were.
  const float half = float(n - 1) * 0.5f;
  for (int32_t y = 0; y < n; ++y) {
    for (int32_t x = 0; x < n; ++x) {
      entries[x + n * y][0] = (float(x) - half) / width;
      entries[x + n * y][1] = (float(y) - half) / height;
    }
  }
}

// ---- shader access ----

int32_t rl_post_find_technique(int32_t shader, const char* name) { return rl_shader_find_technique(name, shader); }
int32_t rl_post_find_param(int32_t shader, const char* name) { return rl_shader_find_param(shader, name_crc(name)); }
int32_t rl_post_find_sampler(int32_t shader, const char* name) {
  return rl_shader_find_sampler_register(shader, name_crc(name));
}

// A parameter handle packs its registers: the low byte is the first one, and bits 16 to 23 times
// bits 24 to 31 is how many it has. 0x04010005 starts at register 5 and has 1 * 4 = 4, so a count
// of 16 is cut to 4 and the constants behind it stay intact. A product of 0 sets no limit.
void rl_post_set_param(int32_t param, const float (*values)[4], int32_t count) {
  rl_device* device = nullptr;
  if (param < 0 || count <= 0 || !rl_context_get_device(&device)) return;
  const uint32_t first = uint32_t(param) & 0xFF;
  const int32_t room = int32_t((uint32_t(param) >> 16) & 0xFF) * int32_t((uint32_t(param) >> 24) & 0xFF);
  const int32_t n = room > 0 && room < count ? room : count;
  device->set_ps_float_constants(first, values[0], uint32_t(n));
}

void rl_post_set_param4(int32_t param, float x, float y, float z, float w) {
  const float v[1][4] = {{x, y, z, w}};
  rl_post_set_param(param, v, 1);
}

void rl_post_set_sampler(int32_t reg, const rl_texture_handle& texture) {
  rl_device* device = nullptr;
  // A sampler the shader lacks has register -1 and is skipped, so callers need not test for it.
  if (reg < 0 || !rl_context_get_device(&device)) return;
  rl_device_set_texture_cached(device, uint32_t(reg), texture);
}

bool rl_post_select(int32_t shader, int32_t technique) {
  rl_state_manager* state = rl_context_state_manager();
  if (state) {
    state->shader_type = 0;
    state->shader_variant = 0;
  }
  rl_shader_library* library = rl_shader_library::instance();
  if (shader < 0 || !library) return false;
  // A failed technique lookup (-1) falls back to offset 0 instead of failing the call.
  return rl_shader_library_bind(library, shader, 3, technique < 0 ? 0 : technique);
}

void rl_post_set_pass_observer(rl_post_pass_observer observer) { g_observer = observer; }

// ---- the compositor ----

rl_compositor* rl_compositor::create() {
  // The alignment has to match the aligned delete in release. With nothrow a failed allocation
  // comes back as null, which is not counted.
  auto* c = new (std::align_val_t(16), std::nothrow) rl_compositor();
  if (c) g_live.fetch_add(1);
  return c;
}

void rl_compositor::release() {
  rl_device* device = nullptr;
  if (quad.buffer != 0 && rl_context_get_device(&device)) rl_device_release_vertex_buffer(device, quad);
  g_live.fetch_sub(1);
  this->~rl_compositor();
  ::operator delete(this, std::align_val_t(16));
}

int32_t rl_compositor_live_count() { return g_live.load(); }

bool rl_compositor_init(rl_compositor* c, rl_renderer* renderer, uint32_t width, uint32_t height) {
  rl_device* device = nullptr;
  c->renderer = renderer;
  if (!rl_context_get_device(&device)) return false;
  if (c->quad.buffer == 0) c->quad = device->create_vertex_buffer(QUAD, sizeof(QUAD), 0);
  c->downsample_shader = rl_shader_find("rl_downsample");
  c->downsample_offsets_param = rl_post_find_param(c->downsample_shader, "Sampling_offsets");
  c->base_sampler = rl_post_find_sampler(c->downsample_shader, "base_sampler");
  c->mask_sampler = rl_post_find_sampler(c->downsample_shader, "mask_sampler");
  // In the order of RL_DOWNSAMPLE_BOX, RL_DOWNSAMPLE_FILTERED and RL_DOWNSAMPLE_MASKED, which
  // index the result.
  const char* const names[3] = {"box 4x4", "box 4x4 filtered", "box 4x4 masked"};
  for (int32_t i = 0; i < 3; ++i) c->downsample_techniques[i] = rl_post_find_technique(c->downsample_shader, names[i]);
  c->mask_stencil_shader = rl_shader_find("rl_mask_stencil");
  c->blur_shader = rl_shader_find("rl_gaussian_blur");
  c->blur_separated = rl_post_find_technique(c->blur_shader, "Separated Gaussian");
  c->blur_simple = rl_post_find_technique(c->blur_shader, "Simple");
  c->blur_offsets_param = rl_post_find_param(c->blur_shader, "Sampling_offsets");
  c->blur_axis_param = rl_post_find_param(c->blur_shader, "Separated_axis");
  c->downsample_count = 16;
  rl_box_offsets_build(c->downsample_offsets, 4, float(width), float(height));
  if (c->quad.buffer == 0) return msg_set("The device refused the compositor's quad"), false;
  return true;
}

rl_state_word rl_compositor_default_word() {
  rl_state_manager* state = rl_context_state_manager();
  const rl_state_word caller = state ? state->state_word : 0;
  return (caller & ~0x7FFFu) | 0x20u;
}

// Draws with whatever technique, constants and textures were set beforehand. The vertex format and
// stream set here are not put back afterwards.
void rl_compositor_pass(rl_compositor* c, const rl_color_target& target, const rl_depth_target& depth, uint32_t width,
                        uint32_t height, rl_state_word word, uint32_t clear_flags) {
  rl_device* device = nullptr;
  rl_state_manager* state = nullptr;
  if (!c || c->quad.buffer == 0 || !rl_context_get(&device, &state)) return;
  // Called after the checks, so a pass they turn away is not reported.
  if (g_observer) g_observer(c->selected_shader, c->selected_technique, width, height);
  const rl_state_block& pending = device->data().pending;
  // pending is a reference to the device's live state, so these must be copies taken before the
  // setters below run.
  const rl_color_target saved_color = pending.color_target;
  const rl_depth_target saved_depth = pending.depth_target;
  const rl_rect saved_viewport = pending.viewport;
  const float saved_min = pending.depth_min, saved_max = pending.depth_max;
  const rl_state_word saved_word = state->state_word;
  const bool saved_in_force = (state->flags & RL_STATE_IN_FORCE) != 0;

  rl_device_set_render_targets_cached(device, target, depth);
  rl_device_set_viewport(device, {0, 0, int32_t(width), int32_t(height)});
  rl_device_set_depth_range(device, 0.0f, 1.0f);
  rl_draw_set_state(&word, true);
  const uint32_t black = 0;
  // Comes after the target switch, or the clear would hit the caller's targets.
  if (clear_flags != 0) rl_clear(&black, c->renderer, clear_flags, 1.0f, 0);
  rl_state_set_vertex_format(QUAD_FORMAT, c->renderer);
  rl_device_set_stream_cached(device, 0, c->quad, 0, QUAD_STRIDE, 0, false);
  rl_state_apply(&word, c->renderer, true);
  rl_state_select_rasterizer(c->renderer);
  rl_device_set_first_instance(device, 0);
  rl_device_commit_state(device);
  device->draw(0, 0, 2);

  rl_draw_set_state(&saved_word, saved_in_force);
  rl_device_set_render_targets_cached(device, saved_color, saved_depth);
  rl_device_set_viewport(device, saved_viewport);
  rl_device_set_depth_range(device, saved_min, saved_max);
}

void rl_compositor_pass_into(rl_compositor* c, const rl_post_target* target) {
  if (!target) return;
  rl_compositor_pass(c, target->view, {}, target->width, target->height, rl_compositor_default_word(),
                     RL_POST_CLEAR_DEFAULT);
}

void rl_compositor_select(rl_compositor* c, int32_t shader, int32_t technique) {
  if (!c) return;
  c->selected_shader = shader;
  c->selected_technique = technique;
  rl_post_select(shader, technique);
}

void rl_compositor_downsample(rl_compositor* c, const rl_texture_handle& source, const rl_post_target* target,
                              int32_t technique, const rl_texture_handle& mask) {
  rl_device* device = nullptr;
  if (!c || !target || !rl_context_get_device(&device)) return;
  rl_post_set_param(c->downsample_offsets_param, c->downsample_offsets, c->downsample_count);
  const float ones[4] = {1, 1, 1, 1};
  // Overwrites pixel register 1. The HDR compositor keeps its correction colour in the same
  // register and uploads it again before its final composite.
  device->set_ps_float_constants(1, ones, 1);
  const int32_t t = technique < 0 || technique > 2 ? 0 : technique;
  rl_compositor_select(c, c->downsample_shader, c->downsample_techniques[t]);
  rl_post_set_sampler(c->base_sampler, source);
  if (t == RL_DOWNSAMPLE_MASKED) rl_post_set_sampler(c->mask_sampler, mask);
  rl_compositor_pass_into(c, target);
}

namespace {

// The tint set to white for a blur, and put back afterwards.
struct tint_guard {
  float saved[4] = {1, 1, 1, 1};
  tint_guard() {
    if (rl_state_manager* s = rl_context_state_manager()) memcpy(saved, s->tint, sizeof(saved));
    rl_state_set_tint(1, 1, 1, 1);
  }
  ~tint_guard() { rl_state_set_tint(saved[0], saved[1], saved[2], saved[3]); }
};

}  // namespace

// One direction of the blur. The kernel must already be uploaded, as rl_compositor_blur does; this
// sets the axis alone.
void rl_compositor_blur_pass(rl_compositor* c, const rl_texture_handle& source, const rl_post_target* target,
                             float axis_x, float axis_y) {
  if (!c || !target) return;
  rl_post_set_param4(c->blur_axis_param, axis_x, axis_y, 0, 0);
  rl_compositor_select(c, c->blur_shader, 0);
  rl_post_set_sampler(0, source);
  rl_compositor_pass_into(c, target);
}

void rl_compositor_blur(rl_post_target* first, rl_post_target* second, rl_compositor* c,
                        const rl_texture_handle& source, const rl_blur_kernel& kernel) {
  if (!c || !first || !second) return;
  tint_guard tint;
  rl_post_set_param(c->blur_offsets_param, kernel.entries, kernel.count);
  // source may be the texture of first, since first is not written until the horizontal result is
  // in second. first and second must differ, or the vertical pass would sample the target it
  // writes.
  rl_compositor_blur_pass(c, source, second, 1, 0);
  rl_compositor_blur_pass(c, rl_post_target_texture(second), first, 0, 1);
}

void rl_compositor_simple_blur(rl_compositor* c, const rl_texture_handle& source, const rl_post_target* target,
                               const rl_offset_table& offsets) {
  if (!c || !target) return;
  tint_guard tint;
  // Goes to the same parameter as the Gaussian kernels, so each blur has to upload its own table.
  rl_post_set_param(c->blur_offsets_param, offsets.entries, offsets.count);
  rl_compositor_select(c, c->blur_shader, c->blur_simple);
  rl_post_set_sampler(0, source);
  rl_compositor_pass_into(c, target);
}

void rl_compositor_mask_stencil(rl_compositor* c, const rl_color_target& target, uint32_t width, uint32_t height,
                                const rl_depth_target& depth_stencil) {
  if (!c) return;
  rl_compositor_select(c, c->mask_stencil_shader, 0);
  // The default word's low fifteen bits are replaced, not added to: upper bits of 0x18000 give
  // 0x18420.
  const rl_state_word word = (rl_compositor_default_word() & ~0x7FFFu) | 0x420u;
  rl_compositor_pass(c, target, depth_stencil, width, height, word, RL_POST_CLEAR_DEFAULT);
}

// Settles the low fifteen bits by kind and keeps the rest of the caller's word. For caller 0x18043
// and kind 2 with a depth-stencil, the low five bits become 1 (0x18041), then 0xC0 is set
// (0x180C1), then 0x20, which gives 0x180E1 with clear flags 6.
rl_state_word rl_compositor_draw_word(rl_state_word caller, int32_t kind, bool has_depth_stencil,
                                      uint32_t* clear_flags) {
  const int32_t k = kind < 0 || kind > 7 ? 0 : kind;
  uint32_t clear = has_depth_stencil && k != 7 ? 6u : 0u;
  uint32_t low = caller & 0x1Fu;
  switch (k) {
    case 1: low = 0x02; break;
    case 2: low = 0x01; break;
    case 3: low = 0x12; break;
    case 4: low = 0x0D; break;
    // Kind 5 keeps the caller's own five low bits.
    case 5: break;
    case 6: low = 0x0A; break;
    default:  // 0 and 7
      // Only kinds 0 and 7 ask for clear flag 8. The others leave it out, which render_bloom
      // relies on when it draws kind 2 over light shafts already in the target.
      low = 0;
      clear |= 8;
      break;
  }
  rl_state_word word = (caller & ~0x1Fu) | low;
  // Both branches settle the bits 0x61C0, so none of the caller's survive there.
  if (k == 7 || !has_depth_stencil) {
    word &= ~0x61C0u;
  } else {
    word &= ~(0x100u | 0x2000u | 0x4000u);
    word |= 0xC0u;
  }
  word &= ~0x1E00u;
  // 0x400 lies inside the 0x1E00 just cleared, so it has to be set afterwards.
  if (k == 7) word |= 0x400u;
  word |= 0x20u;
  if (clear_flags) *clear_flags = clear;
  return word;
}

// Draws the technique selected last, so rl_compositor_select and the uploads must come first.
void rl_compositor_draw(int32_t kind, const rl_color_target& target, rl_compositor* c, uint32_t width, uint32_t height,
                        const rl_depth_target& depth_stencil) {
  rl_state_manager* state = rl_context_state_manager();
  if (!c || !state) return;
  const bool has_ds = depth_stencil.view != 0 || depth_stencil.texture != 0;
  uint32_t clear = 0;
  const rl_state_word word = rl_compositor_draw_word(state->state_word, kind, has_ds, &clear);
  rl_compositor_pass(c, target, depth_stencil, width, height, word, clear);
}
