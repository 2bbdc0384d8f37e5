#pragma once
// Coloured outlines about chosen objects. Objects belong to up to four outline layers; each frame
// the objects of every active layer are drawn into a quarter-size mask with the layer's material
// ("rl_outline_mask": layer i writes (i + 1) / 4 into the first or second channel), "rl_edge_detect"
// finds the mask's edges into the edge target, and "rl_outline_composite" blends the edges over the
// scene in one of two colours.

#include <cstdint>

#include "render/post/compositor.h"

class rl_camera;
class rl_light;
struct rl_material;

constexpr int32_t RL_OUTLINE_LAYERS = 4;
constexpr uint32_t RL_OUTLINE_MASK_FORMAT = 23;

// The scene's outline settings (copied each frame by the scene renderer).
struct rl_outline_settings {
  float color[2][4] = {};
  int32_t layer_mode[RL_OUTLINE_LAYERS] = {};  // 0 off, 1 first channel, other second channel
  bool any() const;
};

// Draws the frame's items of one layer with the forced material in place: the scene renderer maps
// it onto its batched pass (the items of layer mask 1 << render-pass bit, own-draw flag 1). The
// render-pass bit is 255 when the visibility manager built no view for the layer this frame.
using rl_outline_draw_layer_fn = void (*)(void* context, int32_t layer, uint32_t render_pass_bit);

struct rl_outline_layer_source {
  rl_outline_draw_layer_fn draw = nullptr;
  void* context = nullptr;
  uint32_t render_pass_bit[RL_OUTLINE_LAYERS] = {255, 255, 255, 255};
};

class rl_outline_compositor final : public rl_base_object {
 public:
  static rl_outline_compositor* create();
  // Releases the mask target and depth-stencil and deletes the compositor.
  void release() override;

  int32_t material_handles[RL_OUTLINE_LAYERS] = {-1, -1, -1, -1};
  rl_material* materials[RL_OUTLINE_LAYERS] = {};
  int32_t edge_shader = -1;
  float edge_params[4] = {0.005f, 0.0f, 0.0f, 0.0f};
  int32_t composite_shader = -1;
  int32_t outline_sampler = -1;
  int32_t outline_color_0 = -1;
  int32_t outline_color_1 = -1;
  int32_t layer_texture = -1;  // the texture parameter of the layer materials (bitmap handle)
  rl_post_target mask;
  rl_depth_target mask_depth;
  uint32_t mask_size[2] = {};

 private:
  rl_outline_compositor() = default;
  ~rl_outline_compositor() override;
};
int32_t rl_outline_compositor_live_count();

// The layer value of the mask material for a layer in a mode, and the blend variant it draws with.
void rl_outline_layer_value(int32_t layer, int32_t mode, float out[4], uint32_t* blend_variant);

// Finds the shaders (either missing: -1 and nothing more set up), builds and registers the four
// layer materials, and creates the mask at (width >> 2, height >> 2).
int32_t rl_outline_compositor_init(rl_outline_compositor* compositor, uint32_t width, uint32_t height, int32_t texture);
// (Re)creates the mask target and its depth-stencil at the mask size (also after a device reset).
bool rl_outline_compositor_create_targets(rl_outline_compositor* compositor);
// A new scene size: the mask follows.
bool rl_outline_compositor_resize(rl_outline_compositor* compositor, uint32_t width, uint32_t height);
void rl_outline_compositor_release_targets(rl_outline_compositor* compositor);
void rl_outline_compositor_shutdown(rl_outline_compositor* compositor);

// With at least one layer on: the mask of the active layers, then the edge pass into the edge
// target at its size. The camera and light are made current for the layer draws.
void rl_outline_compositor_render_mask(rl_outline_compositor* compositor, const rl_outline_settings& settings,
                                       rl_compositor* post, rl_camera* camera, rl_light* light,
                                       const rl_post_target* edge_target, const rl_outline_layer_source& layers);
// With at least one layer on: blends the outlines of the edge texture over the destination.
void rl_outline_compositor_composite(rl_outline_compositor* compositor, rl_compositor* post,
                                     const rl_color_target& destination, uint32_t width, uint32_t height,
                                     const rl_outline_settings& settings, const rl_texture_handle& edge);
