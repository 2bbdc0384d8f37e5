#pragma once
// The hand-off of each frame to the render thread, the render thread's body and its start-up
// rendezvous. The renderer is reached through render_interface; null_render draws nothing.

#include <atomic>
#include <cstdint>

class render_interface {
 public:
  virtual ~render_interface() = default;

  // Main thread, during the hand-off (the render thread waits).
  virtual void recompile_hold() = 0;     // first holder waits for the mesh-recompile thread
  virtual void recompile_release() = 0;  // last holder lets it go on
  virtual void main_context_return() = 0;
  virtual void deferred_releases() = 0;
  virtual bool check_device() = 0;
  virtual void run_deferred_commands() = 0;
  virtual void deferred_mode_begin() = 0;  // main thread draws through its private device
  virtual void copy_camera() = 0;
  virtual void primitive_frame_begin() = 0;
  virtual void render_state_callbacks() = 0;  // the states' drawing into the deferred batch
  virtual void primitive_frame_end() = 0;

  // The thread that calls takes (bind) or lets go of (release) the renderer's main context: the
  // main thread holds it through start-up and gives it to the render thread, which gives it back
  // when it stops.
  virtual void bind_thread_context() = 0;
  virtual void release_thread_context() = 0;

  // Render thread.
  virtual void begin_scene() = 0;  // clear and begin
  virtual void draw_world(bool draw_world) = 0;
  // Ends the scene and presents it; a frame drawn while the game quits is not shown, so the
  // window (and a capture of it) keeps the last picture of the game.
  virtual void end_frame(bool present) = 0;
};

// Draws nothing; counts the frames presented.
class null_render final : public render_interface {
 public:
  void recompile_hold() override {}
  void recompile_release() override {}
  void main_context_return() override {}
  void deferred_releases() override {}
  bool check_device() override { return true; }
  void run_deferred_commands() override {}
  void deferred_mode_begin() override {}
  void copy_camera() override {}
  void primitive_frame_begin() override {}
  void render_state_callbacks() override {}
  void primitive_frame_end() override {}
  void bind_thread_context() override {}
  void release_thread_context() override {}
  void begin_scene() override {}
  void draw_world(bool) override {}
  void end_frame(bool present) override {
    if (present) frames_presented.fetch_add(1);
  }

  std::atomic<uint32_t> frames_presented{0};
};

// The renderer the glue drives (a null_render until one is set; never null).
void render_glue_set(render_interface* renderer);
render_interface& render_glue_renderer();

// Services of other subsystems the hand-off calls (defaults do nothing).
struct render_glue_hooks {
  void (*release_queued_objects)();  // objects queued for deletion, first of all
  void (*stream_pump)();             // the streaming queue pump
};
render_glue_hooks& render_glue_hooks_get();

// Starts the render thread and waits until it is ready for its first frame; the main thread's
// context goes to the render thread.
bool render_thread_begin();
// Lets the render thread finish its frame and stops it; the main thread takes the context back.
void render_thread_end();

// Waits for the frame the render thread draws, at most once per frame.
void render_wait_frame_done();
// The main thread's per-frame hand-off to the render thread.
void render_handoff();
// Set while the hand-off is under way.
bool render_changes_deferred();
// Frames before `frame` (the frame timer's count) are handed over with nothing to draw: the world
// moves on, but no draw is submitted and nothing is presented. 0, the default, draws every frame.
void render_set_first_drawn_frame(uint32_t frame);
// Frames the render thread has drawn (not those before the run's first drawn frame).
uint32_t render_frames_drawn();

// The loading screen's abort byte: while set, a level start fails at its next pump. A quit request
// (the window closing) sets it too; the level load clears it when it begins.
extern uint8_t loading_abort_requested;
// The main thread's pump between long loading steps: the window messages, the rendezvous with the
// render thread (waits for the frame it draws, at most once per frame), the device check and the
// streaming queue. False when the abort byte is set: the caller stops and fails.
// MINIMAL: the front end and menus subsystem: the loading screens' own render thread; the main
// render thread's frame is the one waited for.
bool pump_and_rendezvous();

// Stops the thread if it runs and restores the null renderer and default hooks.
void render_glue_reset();
