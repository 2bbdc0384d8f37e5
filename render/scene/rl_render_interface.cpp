#include "render/scene/rl_render_interface.h"

#include "render/core/camera.h"
#include "render/core/mesh_recompile.h"
#include "render/core/primitive_renderer.h"
#include "render/core/rl_context.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_thread_states.h"
#include "render/resources/material.h"
#include "render/scene/particle_renderer.h"
#include "render/scene/render_world.h"

namespace {

// The colour every frame starts from.
constexpr uint32_t FRAME_CLEAR_COLOR = 0xFF000000;

struct state_draw {
  rl_state_draw_fn draw;
  void* data;
};
state_draw g_state_draws[RL_STATE_DRAW_CAPACITY];
int g_state_draw_count = 0;

}  // namespace

bool rl_state_draw_add(rl_state_draw_fn draw, void* data) {
  if (draw == nullptr || g_state_draw_count >= RL_STATE_DRAW_CAPACITY) return false;
  g_state_draws[g_state_draw_count++] = {draw, data};
  return true;
}

bool rl_state_draw_remove(rl_state_draw_fn draw, void* data) {
  for (int i = 0; i < g_state_draw_count; ++i) {
    if (g_state_draws[i].draw != draw || g_state_draws[i].data != data) continue;
    for (int j = i + 1; j < g_state_draw_count; ++j) g_state_draws[j - 1] = g_state_draws[j];
    --g_state_draw_count;
    return true;
  }
  return false;
}

void rl_state_draw_clear() { g_state_draw_count = 0; }

void rl_state_draw_run() {
  for (int i = 0; i < g_state_draw_count; ++i) g_state_draws[i].draw(g_state_draws[i].data);
}

void rl_render_interface::recompile_hold() { mesh_recompile_hold(); }
void rl_render_interface::recompile_release() { mesh_recompile_release(); }

void rl_render_interface::main_context_return() {
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer != nullptr && rl_context_is_private()) rl_set_thread_device(renderer, false);
}

// The particle renderer's per-frame vertex and index pools start empty, the finished mesh rebuilds
// are installed or discarded, and the materials given back while the render thread drew go.
void rl_render_interface::deferred_releases() {
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer == nullptr) return;
  rl_particle_renderer_reset_frame_pools();
  renderer->process_deferred_releases();
  rl_material_release_queue_drain();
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
  if (rl_set_thread_device(renderer, true)) rl_context_primitive_state()->mode = RL_PRIM_DEFERRED;
  rl_render_commands_set_deferred(true);
}

// The render thread draws with a fresh copy of the main thread's camera.
void rl_render_interface::copy_camera() { rl_camera_handoff_copy(); }

void rl_render_interface::primitive_frame_begin() { rl_prim_begin_deferred_frame(rl_renderer::instance()); }

// Only into an open deferred frame: drawn outside one, the batch would be dropped anyway.
void rl_render_interface::render_state_callbacks() {
  rl_primitive_renderer_state* state = rl_context_primitive_state();
  if (state != nullptr && state->frame_open) rl_state_draw_run();
}

void rl_render_interface::primitive_frame_end() { rl_prim_end_deferred_frame(rl_renderer::instance()); }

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

void rl_render_interface::draw_world(bool draw_world) { gameplay_render(draw_world); }

// The deferred batch (the states' drawing of this frame) goes over the world, then the frame ends.
void rl_render_interface::end_frame(bool present) {
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer == nullptr) return;
  rl_prim_replay_deferred(renderer);
  rl_end_frame(renderer, present);
}
