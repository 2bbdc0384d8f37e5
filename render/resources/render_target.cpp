/*
 * Makes, reads and lets go of the textures and views behind one render target. The colour view
 * sits on the multisampled texture when there is one, and the read functions resolve that into the
 * plain texture while RL_TARGET_UNRESOLVED is set. Release empties the record but keeps the
 * dynamic texture for the next create; destroy gives that up too.
 */
#include "render/resources/render_target.h"

#include "base/message.h"
#include "render/core/rl_context.h"
#include "render/resources/dyn_texture.h"

namespace {

// The calling context's device comes first, then the renderer's main device; null when there is
// neither.
rl_device* calling_device() {
  rl_device* device = nullptr;
  if (rl_context_get_device(&device)) return device;
  rl_renderer* renderer = rl_renderer::instance();
  return renderer != nullptr ? renderer->main_device : nullptr;
}

bool any(const rl_texture_handle& t) { return t.texture != 0 || t.view != 0; }

}  // namespace

// Overwrites the handles without releasing them, so it suits a record that owns nothing.
void rl_render_target_init(rl_render_target* target) {
  target->texture = nullptr;
  target->msaa_texture = {};
  target->colour_view = {};
  target->depth_view = {};
}

bool rl_render_target_create(rl_render_target* target, uint32_t width, uint32_t height, uint32_t format,
                             uint32_t multisample_level) {
  target->flags = 0;
  rl_device* device = calling_device();
  if (device == nullptr) return msg_set("No device to make a render target with."), false;
  if (target->texture == nullptr) target->texture = rl_dyn_texture::create();
  if (target->texture == nullptr) return false;
  target->texture->texture = device->create_render_texture(width, height, 1, format, 0);
  if (multisample_level > 0)
    target->msaa_texture = device->create_render_texture(width, height, 1, format, multisample_level);
  // For a target that starts empty, level 0 or a multisampled texture that could not be made puts
  // the view on the plain texture, which is then drawn to directly.
  target->colour_view =
      device->create_render_target_view(any(target->msaa_texture) ? target->msaa_texture : target->texture->texture);
  if (!any(target->texture->texture)) {
    msg_set("The device made no %u x %u render texture of format %u.", width, height, format);
    return false;
  }
  return true;
}

void rl_render_target_release(rl_render_target* target) {
  rl_device* device = calling_device();
  if (device != nullptr) {
    // Each handle is tested on its own, so a target left half made by a failed create can be
    // released, and a second release finds nothing to do. Views go before the textures they look
    // at.
    if (target->depth_view.texture != 0 || target->depth_view.view != 0)
      rl_device_release_depth_stencil_view(device, target->depth_view);
    if (target->colour_view.texture != 0 || target->colour_view.view != 0 || target->colour_view.depth_view != 0)
      rl_device_release_render_target_view(device, target->colour_view);
    if (any(target->msaa_texture)) rl_device_release_render_texture(device, target->msaa_texture);
    if (target->texture != nullptr && any(target->texture->texture))
      rl_device_release_render_texture(device, target->texture->texture);
  }
  target->depth_view = {};
  target->colour_view = {};
  target->msaa_texture = {};
  if (target->texture != nullptr) target->texture->texture = {};
  target->flags = 0;
}

void rl_render_target_destroy(rl_render_target* target) {
  // The release still reads the dynamic texture's device handles, so the object is let go after
  // it.
  rl_render_target_release(target);
  if (target->texture != nullptr) target->texture->release();
  target->texture = nullptr;
}

uint32_t rl_render_target_texture(rl_render_target* target) {
  if (any(target->msaa_texture) && (target->flags & RL_TARGET_UNRESOLVED) != 0 && target->texture != nullptr) {
    if (rl_device* device = calling_device()) device->resolve_target(target->texture->texture, target->colour_view);
    // With the bit cleared, further reads skip the resolve until a user draws and sets it again.
    target->flags &= ~RL_TARGET_UNRESOLVED;
  }
  return target->texture != nullptr ? target->texture->handle : RL_TEXTURE_NONE;
}

rl_texture_handle rl_render_target_device_texture(rl_render_target* target) {
  rl_render_target_texture(target);
  return target->texture != nullptr ? target->texture->texture : rl_texture_handle{};
}
