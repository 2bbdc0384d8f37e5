#pragma once
// The post-processing toolbox every compositor of the scene renderer shares: the full-screen quad,
// the 4 x 4 box downsample (plain, filtered, masked), the separable Gaussian blur between the two
// targets of a pair, the single-pass "Simple" blur over an offset table, the stencil-mask pass and
// the generic pass that draws the selected technique with one of eight blend kinds. Also the blur
// tables the post chain uses: the 13-tap diamond table and the 17-entry Gaussian kernels.
//
// Targets are `rl_post_target`s: a render texture with its colour view and size, made through the
// calling thread's device. The scene renderer maps its own target table onto them.

#include <cstdint>

#include "render/core/rl_base_object.h"
#include "render/core/rl_state_word.h"
#include "render/device/rl_device.h"

struct rl_renderer;

// ---- targets ----
struct rl_post_target {
  rl_texture_handle texture;
  rl_color_target view;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = 0;
};
// (Re)creates the target at that size and format (one level, no multisampling); false with a
// reason when the device refuses it (the target is left empty).
bool rl_post_target_create(rl_post_target* target, uint32_t width, uint32_t height, uint32_t format);
// Releases the view and texture through the thread's device (unbinding them); an empty target is
// left alone.
void rl_post_target_release(rl_post_target* target);
// The target's texture, or the null handle for an empty target (the pass then samples nothing).
inline rl_texture_handle rl_post_target_texture(const rl_post_target* target) {
  return target ? target->texture : rl_texture_handle{};
}

// ---- offset tables and kernels ----
// An offset table as the shaders take it: entries of four floats (u offset, v offset, a third
// value, weight) and their count.
struct rl_offset_table {
  const float (*entries)[4] = nullptr;
  int32_t count = 0;
};

constexpr int32_t RL_BLUR_TABLE_ENTRIES = 13;
// The post chain's diamond blur table (`rl_compositor_simple_blur` takes it).
struct rl_blur_table {
  float entries[RL_BLUR_TABLE_ENTRIES][4] = {};
  int32_t count = 0;
  rl_offset_table table() const { return {entries, count}; }
};
// The 13 taps with |i| + |j| <= 2 for a w x h source, weights of the unit Gaussian normalised to 1.
void rl_blur_table_build_diamond(rl_blur_table* table, int32_t width, int32_t height);
// The two-dimensional Gaussian weight exp(-(x^2 + y^2) / (2 s^2)) / sqrt(2 pi s^2) in the rounding
// the kernels are built with.
float rl_gaussian_weight(float x, float y, float sigma);

constexpr int32_t RL_BLUR_KERNEL_ENTRIES = 17;
// A separable Gaussian of 17 taps merged into 9 bilinear taps (entries 9..16 repeat the last tap
// with weight 0), offsets for a w x h level.
struct rl_blur_kernel {
  float entries[RL_BLUR_KERNEL_ENTRIES][4] = {};
  int32_t count = RL_BLUR_KERNEL_ENTRIES;
  rl_offset_table table() const { return {entries, count}; }
};
void rl_blur_kernel_build(rl_blur_kernel* kernel, int32_t width, int32_t height, float sigma);
// An n x n box of offsets for a w x h texture: entry x + n y = ((x - (n-1)/2) / w, (y - (n-1)/2) / h).
// `entries` has room for n * n.
void rl_box_offsets_build(float (*entries)[4], int32_t n, float width, float height);

// ---- shader access shared by the compositors ----
// The technique's offset in the entry's technique group 3 by name (-1 when missing).
int32_t rl_post_find_technique(int32_t shader, const char* name);
int32_t rl_post_find_param(int32_t shader, const char* name);
// The texture register of the named sampler (-1 when missing).
int32_t rl_post_find_sampler(int32_t shader, const char* name);
// Uploads up to the parameter's registers from `values` (count four-float vectors); -1 is ignored.
void rl_post_set_param(int32_t param, const float (*values)[4], int32_t count);
void rl_post_set_param4(int32_t param, float x, float y, float z, float w);
void rl_post_set_sampler(int32_t reg, const rl_texture_handle& texture);
// Both shader-variant selectors to 0, then the entry's technique (group 3 offset) is bound.
// False when the entry is missing (nothing is bound).
bool rl_post_select(int32_t shader, int32_t technique);

// Each full-screen pass reports its shader entry, technique offset and target size here when an
// observer is installed (debug overlays and traces); null by default.
using rl_post_pass_observer = void (*)(int32_t shader, int32_t technique, uint32_t width, uint32_t height);
void rl_post_set_pass_observer(rl_post_pass_observer observer);

// ---- the compositor ----
constexpr int32_t RL_DOWNSAMPLE_BOX = 0;
constexpr int32_t RL_DOWNSAMPLE_FILTERED = 1;
constexpr int32_t RL_DOWNSAMPLE_MASKED = 2;

// Clear flags of the passes: RL_CLEAR_* of the renderer (8: colour only on linked GPUs).
constexpr uint32_t RL_POST_CLEAR_DEFAULT = 8;

class rl_compositor final : public rl_base_object {
 public:
  static rl_compositor* create();
  // Releases the quad buffer and deletes the compositor.
  void release() override;

  rl_renderer* renderer = nullptr;
  rl_buffer_handle quad;
  int32_t downsample_shader = -1;
  float downsample_offsets[16][4] = {};
  int32_t downsample_count = 16;
  int32_t downsample_offsets_param = -1;
  int32_t base_sampler = -1;
  int32_t mask_sampler = -1;
  int32_t downsample_techniques[3] = {-1, -1, -1};
  int32_t mask_stencil_shader = -1;
  int32_t blur_shader = -1;
  int32_t blur_separated = -1;
  int32_t blur_simple = -1;
  int32_t blur_offsets_param = -1;
  int32_t blur_axis_param = -1;
  // The shader and technique selected last (what the next pass reports to the observer).
  int32_t selected_shader = -1;
  int32_t selected_technique = -1;

 private:
  rl_compositor() = default;
  ~rl_compositor() override = default;
};
int32_t rl_compositor_live_count();

// Creates the quad buffer, looks up the shaders and fills the downsample table for the scene size.
// False when the device refused the quad (the passes then draw nothing).
bool rl_compositor_init(rl_compositor* compositor, rl_renderer* renderer, uint32_t width, uint32_t height);

// Selects the shader's technique for the next pass (selectors 0, group 3 offset) and notes it.
void rl_compositor_select(rl_compositor* compositor, int32_t shader, int32_t technique);
// The common full-screen pass: the target (with depth-stencil when given) at width x height,
// depth range 0..1, the state word, the clear, the quad; the caller's targets, viewport, depth
// range and state word are restored.
void rl_compositor_pass(rl_compositor* compositor, const rl_color_target& target, const rl_depth_target& depth,
                        uint32_t width, uint32_t height, rl_state_word word, uint32_t clear_flags);
// The default pass state word: the caller's bits from bit 15 up, the low fifteen bits 0x20.
rl_state_word rl_compositor_default_word();
// The pass with the default word and clear, into a post target at its size.
void rl_compositor_pass_into(rl_compositor* compositor, const rl_post_target* target);

void rl_compositor_downsample(rl_compositor* compositor, const rl_texture_handle& source, const rl_post_target* target,
                              int32_t technique, const rl_texture_handle& mask);
// Separable blur: horizontal from `source` into second, vertical back into first. The result is in
// the first target; the second holds the horizontal pass.
void rl_compositor_blur(rl_post_target* first, rl_post_target* second, rl_compositor* compositor,
                        const rl_texture_handle& source, const rl_blur_kernel& kernel);
void rl_compositor_blur_pass(rl_compositor* compositor, const rl_texture_handle& source, const rl_post_target* target,
                             float axis_x, float axis_y);
void rl_compositor_simple_blur(rl_compositor* compositor, const rl_texture_handle& source, const rl_post_target* target,
                               const rl_offset_table& offsets);
// "rl_mask_stencil" over the target where the depth-stencil is marked (state word low bits 0x420:
// stencil equal 1): white where the sky marked the stencil, the light-shaft mask.
void rl_compositor_mask_stencil(rl_compositor* compositor, const rl_color_target& target, uint32_t width,
                                uint32_t height, const rl_depth_target& depth_stencil);
// The draw's state word for blend kind k (any value above 7 acts as 0), derived from the caller's
// word, and its clear flags.
rl_state_word rl_compositor_draw_word(rl_state_word caller, int32_t kind, bool has_depth_stencil,
                                      uint32_t* clear_flags);
// Draws the currently selected technique over the whole target with blend kind 0..7.
void rl_compositor_draw(int32_t kind, const rl_color_target& target, rl_compositor* compositor, uint32_t width,
                        uint32_t height, const rl_depth_target& depth_stencil);
