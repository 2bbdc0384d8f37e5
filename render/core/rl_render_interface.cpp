#include "render/core/rl_render_interface.h"

#include "render/core/camera.h"
#include "render/core/rl_context.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_thread_states.h"

namespace {

// The colour every frame starts from.
constexpr uint32_t FRAME_CLEAR_COLOR = 0xFF000000;

}  // namespace

// MINIMAL: the mesh recompile thread is not built; there is nothing to hold.
void rl_render_interface::recompile_hold() {}
void rl_render_interface::recompile_release() {}

void rl_render_interface::main_context_return() {
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer != nullptr && rl_context_is_private()) rl_set_thread_device(renderer, false);
}

void rl_render_interface::deferred_releases() {
  if (rl_renderer* renderer = rl_renderer::instance()) renderer->process_deferred_releases();
}

bool rl_render_interface::check_device() {
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer == nullptr) return false;
  rl_renderer_check_device(renderer);
  return renderer->device_status == RL_DEVICE_READY;
}

void rl_render_interface::run_deferred_commands() {
  if (rl_render_commands_deferred()) rl_run_render_commands();
}

// The main thread draws through its private device into the deferred batch while the render
// thread draws; changes to render objects are queued from here on.
void rl_render_interface::deferred_mode_begin() {
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer == nullptr) return;
  if (rl_set_thread_device(renderer, true)) rl_context_primitive_state()->deferred = true;
  rl_render_commands_set_deferred(true);
}

// The render thread draws with a fresh copy of the main thread's camera.
void rl_render_interface::copy_camera() { rl_camera_handoff_copy(); }

// MINIMAL: the primitive renderer's deferred batch and the states' drawing are not built; the
// hand-off steps that fill them do nothing yet.
void rl_render_interface::primitive_frame_begin() {}
void rl_render_interface::render_state_callbacks() {}
void rl_render_interface::primitive_frame_end() {}

void rl_render_interface::bind_thread_context() {
  if (rl_renderer* renderer = rl_renderer::instance()) rl_bind_thread_context(renderer);
}

void rl_render_interface::release_thread_context() {
  if (rl_renderer* renderer = rl_renderer::instance()) rl_release_thread_context(renderer);
}

void rl_render_interface::begin_scene() {
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer == nullptr) return;
  const uint32_t color = FRAME_CLEAR_COLOR;
  rl_clear(&color, renderer, RL_CLEAR_COLOR, 1.0f, 0);
  rl_begin_frame(renderer);
}

// MINIMAL: the scene renderer is not built; the world draws nothing.
void rl_render_interface::draw_world(bool) {}

void rl_render_interface::end_frame() {
  if (rl_renderer* renderer = rl_renderer::instance()) rl_end_frame(renderer);
}
