/*
 * Draws chosen layers of scene objects as flat values into a quarter-size mask, finds the edges in
 * that mask and lays the coloured outlines over a destination image. Init must succeed first,
 * since it looks up the shaders, builds a material for each layer and makes the mask targets. In a
 * frame, the mask step goes before the composite step, which samples an edge texture handed in by
 * the caller. Both steps do nothing when every layer mode is 0, and both put back the state word
 * they change. Shutdown takes the layer materials out of the library, while the destructor
 * releases the targets alone, so shutdown belongs before release.
 */
#include "render/post/outline_compositor.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "base/hash.h"
#include "base/message.h"
#include "render/core/camera.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/resources/light.h"
#include "render/resources/material.h"

namespace {

std::atomic<int32_t> g_live{0};

// A layer material: shader "rl_outline_mask", named "Outline_material_<layer>", one texture and the
// layer value in its first vector (register 20).
rl_material* make_layer_material(int32_t layer, int32_t texture) {
  rl_material* m = rl_material_new();
  if (!m) return nullptr;
  auto* p = new (std::nothrow) rl_material_params();
  if (!p) {
    rl_material_release(m);
    return nullptr;
  }
  // Attached before the arrays are allocated, so that the later failure path has only the material
  // itself to release.
  m->params = p;
  char name[32];
  snprintf(name, sizeof(name), "Outline_material_%d", int(layer));
  p->shader_crc = name_crc("rl_outline_mask");
  p->name_crc = name_crc(name);
  p->flags = RL_MATERIAL_IN_REGISTER_ORDER;
  p->texture_count = 1;
  p->vector_count = 1;
  p->vector_capacity = 1;
  p->textures = new (std::nothrow) rl_material_texture[1];
  p->vector_names = new (std::nothrow) uint32_t[1];
  p->vectors = new (std::nothrow) float[1][4];
  if (!p->textures || !p->vector_names || !p->vectors) {
    rl_material_release(m);
    return nullptr;
  }
  p->textures[0].handle = texture;
  p->textures[0].sampler_crc = name_crc("Mask_map");
  p->vector_names[0] = name_crc("Layer_value");
  // Start values only: the mask step overwrites all four components through rl_outline_layer_value
  // before it draws the layer.
  p->vectors[0][0] = p->vectors[0][1] = p->vectors[0][2] = 0.0f;
  p->vectors[0][3] = float(layer);
  // A missing "rl_outline_mask" leaves the shader entry -1 (the layer draws nothing).
  if (!rl_material_setup(p)) p->shader = -1;
  return m;
}

rl_state_word caller_word() {
  rl_state_manager* s = rl_context_state_manager();
  return s ? s->state_word : 0;
}

}  // namespace

// Any non-zero mode counts as on, not just mode 1.
bool rl_outline_settings::any() const {
  for (int32_t mode : layer_mode)
    if (mode != 0) return true;
  return false;
}

// Spaces the layers 0.25 apart, starting at 0.25 so that layer 0 still differs from the mask's
// cleared zero. Layer 2 in mode 1 gives (0.75, 0, 1, 0) with variant 6; in any other mode it gives
// (0, 0.75, 0, 1) with variant 7. The two kinds thus write their value to different components.
// Mode 0 is not filtered here; the caller skips it.
void rl_outline_layer_value(int32_t layer, int32_t mode, float out[4], uint32_t* blend_variant) {
  const float v = float(layer + 1) * 0.25f;
  if (mode == 1) {
    out[0] = v, out[1] = 0.0f, out[2] = 1.0f, out[3] = 0.0f;
    *blend_variant = 6;
  } else {
    out[0] = 0.0f, out[1] = v, out[2] = 0.0f, out[3] = 1.0f;
    *blend_variant = 7;
  }
}

// Returns null when memory runs out, and then the live count stays unchanged.
rl_outline_compositor* rl_outline_compositor::create() {
  auto* c = new (std::align_val_t(16), std::nothrow) rl_outline_compositor();
  if (c) g_live.fetch_add(1);
  return c;
}

rl_outline_compositor::~rl_outline_compositor() { rl_outline_compositor_release_targets(this); }

// The object came from an aligned new, so the destructor is called by hand and the memory goes
// back through the delete with the same alignment of 16. A plain delete would not match the
// allocation.
void rl_outline_compositor::release() {
  g_live.fetch_sub(1);
  this->~rl_outline_compositor();
  ::operator delete(this, std::align_val_t(16));
}

int32_t rl_outline_compositor_live_count() { return g_live.load(); }

// Returns 0 on success and -1 on failure. Missing shaders fail before anything is created; a
// failure of the targets comes after the materials are in the library, and these stay until
// shutdown. A layer whose material could not be made is no failure: its handle is -1 and the mask
// step passes over it.
int32_t rl_outline_compositor_init(rl_outline_compositor* c, uint32_t width, uint32_t height, int32_t texture) {
  c->edge_shader = rl_shader_find("rl_edge_detect");
  c->composite_shader = rl_shader_find("rl_outline_composite");
  if (c->edge_shader < 0 || c->composite_shader < 0) {
    msg_set("The outline shaders are missing");
    return -1;
  }
  c->outline_sampler = rl_post_find_sampler(c->composite_shader, "Outline_sampler");
  c->outline_color_0 = rl_post_find_param(c->composite_shader, "Outline_color_0");
  c->outline_color_1 = rl_post_find_param(c->composite_shader, "Outline_color_1");
  c->layer_texture = texture;
  for (int32_t i = 0; i < RL_OUTLINE_LAYERS; ++i) {
    c->materials[i] = make_layer_material(i, texture);
    c->material_handles[i] = c->materials[i] ? rl_material_library_add(c->materials[i]) : -1;
  }
  // A quarter of the scene in each direction, rounded down: 1920 x 1080 gives 480 x 270.
  c->mask_size[0] = width >> 2;
  c->mask_size[1] = height >> 2;
  return rl_outline_compositor_create_targets(c) ? 0 : -1;
}

bool rl_outline_compositor_create_targets(rl_outline_compositor* c) {
  rl_device* device = nullptr;
  if (!rl_context_get_device(&device)) return false;
  // Old targets go first, so this can be called again after a resize without leaking them.
  rl_outline_compositor_release_targets(c);
  if (!rl_post_target_create(&c->mask, c->mask_size[0], c->mask_size[1], RL_OUTLINE_MASK_FORMAT)) return false;
  c->mask_depth = device->create_depth_stencil_target(c->mask_size[0], c->mask_size[1], 0);
  if (c->mask_depth.view == 0 && c->mask_depth.texture == 0) {
    msg_set("The device refused the outline mask's depth-stencil");
    return false;
  }
  return true;
}

bool rl_outline_compositor_resize(rl_outline_compositor* c, uint32_t width, uint32_t height) {
  c->mask_size[0] = width >> 2;
  c->mask_size[1] = height >> 2;
  return rl_outline_compositor_create_targets(c);
}

void rl_outline_compositor_release_targets(rl_outline_compositor* c) {
  rl_device* device = nullptr;
  rl_post_target_release(&c->mask);
  if ((c->mask_depth.view != 0 || c->mask_depth.texture != 0) && rl_context_get_device(&device))
    rl_device_release_depth_stencil_view(device, c->mask_depth);  // unbinds it when bound
  // Cleared so that a second call, such as the destructor's after shutdown, finds nothing left to
  // release.
  c->mask_depth = {};
}

void rl_outline_compositor_shutdown(rl_outline_compositor* c) {
  for (int32_t i = 0; i < RL_OUTLINE_LAYERS; ++i) {
    if (c->materials[i]) {
      rl_material_library_remove(c->materials[i]);
      rl_material_release(c->materials[i]);
    }
    c->materials[i] = nullptr;
    c->material_handles[i] = -1;
  }
  rl_outline_compositor_release_targets(c);
}

void rl_outline_compositor_render_mask(rl_outline_compositor* c, const rl_outline_settings& settings,
                                       rl_compositor* post, rl_camera* camera, rl_light* light,
                                       const rl_post_target* edge_target, const rl_outline_layer_source& layers) {
  rl_device* device = nullptr;
  rl_state_manager* state = nullptr;
  if (!c || !post || !settings.any() || !rl_context_get(&device, &state)) return;
  const rl_state_block& pending = device->data().pending;
  // Taken by value, because `pending` refers to the device's live state, and the calls below set
  // new targets and a new viewport.
  const rl_color_target saved_color = pending.color_target;
  const rl_depth_target saved_depth = pending.depth_target;
  const rl_rect saved_viewport = pending.viewport;

  rl_device_set_render_targets_cached(device, c->mask.view, c->mask_depth);
  rl_device_set_viewport(device, {0, 0, int32_t(c->mask_size[0]), int32_t(c->mask_size[1])});
  const uint32_t clear = 0;
  rl_clear(&clear, post->renderer, RL_CLEAR_COLOR | RL_CLEAR_DEPTH, 1.0f, 0);
  for (int32_t i = 0; i < RL_OUTLINE_LAYERS; ++i) {
    if (settings.layer_mode[i] == 0) continue;
    uint32_t variant = 0;
    if (c->materials[i] && c->materials[i]->params)
      rl_outline_layer_value(i, settings.layer_mode[i], c->materials[i]->params->vectors[0], &variant);
    else
      continue;
    const rl_state_word saved_word = state->state_word;
    const bool saved_in_force = (state->flags & RL_STATE_IN_FORCE) != 0;
    rl_material_set_forced_handle(c->material_handles[i]);
    if (light) light->apply();
    // The variant fills bits 15 to 17: 6 gives 0x30000, so the word is 0x32100, and 7 gives
    // 0x3A100.
    const rl_state_word word = ((variant & 7u) * 0x8000u) | 0x2100u;
    rl_draw_set_state(&word, true);
    rl_state_set_world(matrix43{});
    rl_state_commit_transforms();
    if (camera) rl_camera_set(camera);
    if (layers.draw) layers.draw(layers.context, i, layers.render_pass_bit[i]);
    rl_material_handle_unbind();
    if (camera) rl_camera_set(camera);
    rl_draw_set_state(&saved_word, saved_in_force);
    // Ends the forcing that began before the layer's callback, so the layer's material does not
    // carry over into later draws.
    rl_material_set_forced_handle(-1);
  }
  // The caller's targets return before the edge pass, which samples the mask: a texture cannot be
  // read while it is still bound as the render target.
  rl_device_set_render_targets_cached(device, saved_color, saved_depth);
  rl_device_set_viewport(device, saved_viewport);

  if (!edge_target) return;
  rl_state_word word = caller_word();
  // Sets bits 15 to 17 to the pattern 101, which is variant 5. The pass call below keeps the bits
  // from 15 up and replaces the lower fifteen with 0x20.
  word = (word & ~0x10000u) | 0x8000u | 0x20000u;
  float saved_tint[4];
  for (int k = 0; k < 4; ++k) saved_tint[k] = state->tint[k];
  rl_compositor_select(post, c->edge_shader, 0);
  rl_post_set_sampler(0, rl_post_target_texture(&c->mask));
  // The edge parameters reach the shader through the tint, which is shared state, hence the copy
  // saved above and restored after the pass.
  rl_state_set_tint(c->edge_params[0], c->edge_params[1], c->edge_params[2], c->edge_params[3]);
  rl_compositor_pass(post, edge_target->view, {}, edge_target->width, edge_target->height, (word & ~0x7FFFu) | 0x20u,
                     RL_POST_CLEAR_DEFAULT);
  rl_state_set_tint(saved_tint[0], saved_tint[1], saved_tint[2], saved_tint[3]);
}

void rl_outline_compositor_composite(rl_outline_compositor* c, rl_compositor* post, const rl_color_target& destination,
                                     uint32_t width, uint32_t height, const rl_outline_settings& settings,
                                     const rl_texture_handle& edge) {
  rl_state_manager* state = rl_context_state_manager();
  if (!c || !post || !state || !settings.any()) return;
  const rl_state_word saved_word = state->state_word;
  const bool saved_in_force = (state->flags & RL_STATE_IN_FORCE) != 0;
  // Bits 15 to 17 become 100, variant 4, and all other bits stay as the caller had them.
  const rl_state_word word = (saved_word & ~0x18000u) | 0x20000u;
  rl_draw_set_state(&word, saved_in_force);
  rl_compositor_select(post, c->composite_shader, 0);
  rl_post_set_param4(c->outline_color_0, settings.color[0][0], settings.color[0][1], settings.color[0][2],
                     settings.color[0][3]);
  rl_post_set_param4(c->outline_color_1, settings.color[1][0], settings.color[1][1], settings.color[1][2],
                     settings.color[1][3]);
  rl_post_set_sampler(c->outline_sampler, edge);
  rl_compositor_draw(1, destination, post, width, height, {});
  rl_draw_set_state(&saved_word, saved_in_force);
}
