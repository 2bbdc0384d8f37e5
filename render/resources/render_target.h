#pragma once
// `rl_render_target`: the record the scene renderer and the compositors draw into: a render
// texture held by a dynamic texture (so it has a texture handle), an optional multisampled render
// texture resolved into it on first read, its colour view and an optional depth-stencil view.

#include <cstdint>

#include "render/device/rl_device.h"

class rl_dyn_texture;

// Flag bit: the multisampled texture holds pixels not yet resolved (set by the users after drawing).
constexpr uint32_t RL_TARGET_UNRESOLVED = 0x1;

struct rl_render_target {
  rl_dyn_texture* texture = nullptr;
  rl_texture_handle msaa_texture;
  rl_color_target colour_view;
  rl_depth_target depth_view;
  uint32_t flags = 0;
};

void rl_render_target_init(rl_render_target* target);
// Makes the render texture (taking a dynamic texture when the target has none), the multisampled
// one for a level above 0 and the colour view. False (with a reason) when the device makes none.
bool rl_render_target_create(rl_render_target* target, uint32_t width, uint32_t height, uint32_t format,
                             uint32_t multisample_level);
// Releases the views and textures through the calling thread's device; the dynamic texture stays.
void rl_render_target_release(rl_render_target* target);
// The release, then the dynamic texture object.
void rl_render_target_destroy(rl_render_target* target);
// Resolves pending multisampled pixels first; the target's texture handle, -1 without one.
uint32_t rl_render_target_texture(rl_render_target* target);
// The device texture of the target (resolved as above); {0, 0} without one.
rl_texture_handle rl_render_target_device_texture(rl_render_target* target);
