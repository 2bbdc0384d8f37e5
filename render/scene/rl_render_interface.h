#pragma once
// The renderer as the application shell's hand-off and render thread drive it.

#include "app/render_glue.h"
#include "render/core/rl_renderer.h"

// What the game states draw each frame on the main thread, into the deferred batch that the render
// thread replays after the world: the interface, the HUD, menus and debug views register here.
constexpr int RL_STATE_DRAW_CAPACITY = 16;
using rl_state_draw_fn = void (*)(void* data);
// False when the list is full.
bool rl_state_draw_add(rl_state_draw_fn draw, void* data);
bool rl_state_draw_remove(rl_state_draw_fn draw, void* data);
void rl_state_draw_clear();
// Runs the list in the order of adding.
void rl_state_draw_run();

class rl_render_interface final : public render_interface {
 public:
  void recompile_hold() override;
  void recompile_release() override;
  void main_context_return() override;
  void deferred_releases() override;
  bool check_device() override;
  void run_deferred_commands() override;
  void deferred_mode_begin() override;
  void copy_camera() override;
  void primitive_frame_begin() override;
  void render_state_callbacks() override;
  void primitive_frame_end() override;
  void bind_thread_context() override;
  void release_thread_context() override;
  void begin_scene() override;
  void draw_world(bool draw_world) override;
  void end_frame(bool present) override;
};
