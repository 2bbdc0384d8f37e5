// The demo level's frame through the renderer, as the game runs it (its own start-up, the render
// thread, the demo camera), measured over 300 frames after a warm-up of 60 (ZVK_BENCH_FRAMES=N
// measures N frames, at most 300):
//  - render_frame_null: the render thread's milliseconds per frame from the frame's begin to its
//    present (mean and 95th percentile; the thread's own CPU time beside them) on the null
//    device: our own CPU cost, the anchor.
//  - render_frame_gl: the same on the GL device in a 1280 x 720 window of the display (an Xvfb of
//    our own when none is set; llvmpipe there, so the driver's work is included), its ratio to the
//    anchor and to the peer: a plain GL program drawing the frame's triangles and full-screen
//    passes in a window of the same size (render_frame_peer.cpp). The peer runs in this process
//    while the game's session runs in its copy, the two taking turns frame by frame: after each
//    measured frame of the game (its driver work finished) the peer draws one frame, and the game
//    waits for it, so that both sides see the same load. Skipped when no X server can be had.
//  - each: the main thread's hand-off (from taking the render thread's frame to letting it go
//    on), and the share of each step of the scene renderer's frame from its step timers.
// Each session runs once, in a fresh copy of this program (the game starts once per process).
// Measured on a busy 8-core machine (load ~20), the game's default full-screen desktop mode: null
// device 0.063 ms mean, 0.10 ms p95 per frame (hand-off 0.09 ms; shadows, composite and culling
// the largest steps); GL on llvmpipe at 1024x768 271 ms mean, 459 ms p95 (about 4,300x the anchor;
// the render thread's own CPU 12.5 ms: it mostly waits on the driver), hand-off 1.0 ms, ambient
// occlusion 48 %, glow 19 % and composite 14 % of the scene frame. The step timers read the render
// thread's clock: a step that waits for the driver carries the work queued before it (the shadow
// projections show up in ambient occlusion, whose pass first reads what they wait on).
// A later round at 1280 x 720 (60 frames, load ~20): the game 544-572 ms median per frame, the peer
// 237-345 ms, ratios to the peer 1.58, 2.42 and 2.26 (median) with ambient occlusion 42 %, glow
// 26 % and composite 12 % of the scene frame. With ambient occlusion tracking horizon slopes
// instead of angles (no arc tangent per sample), runs alternating the old and new shader (load
// ~30, 60 frames): old 2.49 and 3.35, new 2.65 and 3.34 of the peer (median): within the noise.
// With LP_NUM_THREADS=2 and both sides pinned to the same two cores (`taskset -c 6,7`), 30 frames,
// six rounds alternating the build before and after these changes (load 8-16): ambient
// occlusion turning its directions without angles, the separable blur reading its nine taps
// (not 17), the composite reading the scene once, the multisampled scene resolved once a frame
// (was three times), the random texel fetched per pixel and the distortion's neutral byte read as
// no offset. The game's process CPU per frame fell from 441-463 ms (median 450) to 373-403 ms
// (median 387), its median frame by 1-35 % in each pair. The peer's own frame swung from 112 to
// 302 ms between rounds, so the wall ratios spread from 1.0 to 3.2 on both sides (min / median:
// before 0.96 / 1.84, after 1.01 / 1.89); over process CPU time before 1.50 / 1.65, after 1.29 /
// 1.60. Within 2x is not shown under this load.
// ZVK_BENCH_PASS_TIMES=1 (one round, load ~15, driver time with a finish at every step and pass):
// opaque 22 %, shadows 17 %, composite 9 %, ambient occlusion 16 % (occlusion 7 %, blur 2 + 6 %,
// the second blur's share holding the multisampled clear of the opaque pass), distortion 5 %, sky
// 4.5 %, the particles' copy 4 %, the depth pre-pass 4 %.
//  - render_frame_gl_explosion: the GL session with the player 14 m from the tower's foot facing
//    a charge that goes off there (the script "demo_explosion_view.txt", frames of 10 ms, 60
//    measured from 0.6 s after the blast: the fire's end, its smoke and dust filling most of the
//    view) against the peer with eight full-screen layers of blended smoke over its triangles.
//    Measured (1280 x 720, llvmpipe, 60 frames, one round each, frame time ours / peer's, min and
//    median): the explosion's fire, smoke and dust drawn at full resolution into the glow target
//    (load 36-39): 729 / 165 ms and 1,381 / 226 ms, 4.43 (min) and 6.10 (median); drawn into the
//    half-size target against the half-size depth and composited (load 25-33): 472 / 140 ms and
//    915 / 209 ms, 3.38 and 4.38; a second round of the latter beside sanitizer tests of our own
//    (load 32-38): 781 / 122 ms and 1,281 / 212 ms, 6.42 and 6.03. The peer's frame holds still
//    while ours swings with the load, so the ratios spread wide; within 2x is not shown here.
//    One run beside the other benches (load 39 to 42): 750 / 239 ms and 1,262 / 337 ms, 3.14 (min)
//    and 3.74 (median). Pass times of the explosion frame (ZVK_BENCH_PASS_TIMES=1, load ~33, a
//    segment runs from its pass to the next): the particles' copy with the glow list's full-size
//    draws after it 43 % (740 of 1,715 ms), the depth downsample with the half-size smoke and the
//    first list 4.7 %, the half-size composite 2.7 %, opaque 10 %, shadows 7.5 %, ambient occlusion
//    6.5 %, motion blur 5.5 %, sky 4.3 %, the depth pre-pass 3.8 %. The full-size glow list (the
//    fire, kept at full size so the fireball keeps its look) now holds the frame, not the smoke.
//    With the fire drawn into the half-size list as well (load 31-37, one round): ours 705 ms min,
//    1,024 ms median, the peer 202 / 329 ms: 3.49 (min) and 3.12 (median). Pass times (load 36-40):
//    the frame 1,124 ms in all (1,715 before); the depth downsample with the half-size fire and smoke
//    and the first list 22.8 %, the composite 3.8 %, the copy with the glow list after it 4.7 %;
//    opaque 16.7 %, shadows 10.1 %, motion blur 8.2 %, ambient occlusion 8.8 %, sky 7.1 %, the depth
//    pre-pass 4.9 %, the final composite 3.9 %. The base frame is now most of it.
//    One run beside the other benches (load 37 to 42): ours 608 / 952 ms, the peer 179 / 268 ms:
//    3.40 (min) and 3.56 (median). The fire went back to the glow list after these runs: in the
//    half-size list the fireball comes out far weaker (at the picture test's probe 180 149 103
//    against 250 163 59 at full size, the ground 150 164 117), and the fireball picture test fails;
//    the demo tests of the broken tower pass either way. The figures above are the half-size fire's.
//    Two later runs with the smoke and dust at half size and the fire in the glow list (load 30 to
//    62, other builds and tests beside them): ours 689 / 1,652 ms and 671 / 1,199 ms, the peer
//    173 / 348 ms and 210 / 346 ms: 3.99 and 3.19 (min), 4.75 and 3.47 (median).
//    One run later, the frame unchanged (load 20 at the game's session, 41 at the peer's, sanitizer
//    tests beside them): ours 473 / 905 ms, the peer 253 / 464 ms: 1.87 (min) and 1.95 (median),
//    the glow step 59 % of our frame; over process CPU 4.8. The peer ran after the session, not
//    interleaved, so the load differed between the two.
//    With the peer taking turns with the game frame by frame (the frame code unchanged), three runs
//    (load 30, 31 and 39, other helpers' builds and sanitizer tests beside them), frame time ours /
//    peer, min and median: 347 / 183 ms and 1,073 / 334 ms, 1.90 (min) and 3.22 (median); 284 / 107
//    and 457 / 153 ms, 2.65 and 2.98; 406 / 125 and 1,104 / 323 ms, 3.26 and 3.42. Over process CPU
//    per frame 3.6-4.1. The plain frame in the same two later runs (render_frame_gl, taking turns
//    too): 2.24 and 1.99 (min), 2.03 and 2.22 (median), over process CPU 2.19-2.24. Pass times of the
//    explosion frame (ZVK_BENCH_PASS_TIMES=1, load 24, 503 ms in all): the copy into the full colour
//    target with the full-size glow list (the fire) after it 28.5 %, the depth downsample with the
//    half-size smoke and dust and the first list 6.8 %, the half-size composite 3.7 %; shadows 11.8
//    %, opaque 10.1 %, sky 7.2 %, ambient occlusion 7.7 %, the depth pre-pass 5.2 %, motion blur 4.6
//    %. Without any particle pass the frame would still be about twice the peer's.
//    Splitting that segment (a mark after the copy): the copy 10-18 ms of CPU, the glow list 880 ms
//    of the frame's 1,900 (46 %). The glow list held three systems: the fire's 17 billboards with
//    four trail quads each (85 quads; the heads alone cover about 3.5 screens), 495 small quads
//    and a few more: several screens of additive pixels. A trivial particle shader left it as it
//    was (the cost is the pixels and their blending, not the shader). With the glow list drawn into the half-size
//    colour target (after list A's image is composited) and composited over the copy in the full
//    colour target, its segment fell to 290 ms of CPU; the fireball and the other picture tests pass
//    as before. The build before and after in turn (60 frames each, frame time ours / peer's, min
//    and median; the process CPU ratio of the medians): before (load 20) 205 / 66 ms and 318 / 91
//    ms, 3.12 (min), 3.49 (median), CPU 4.21; after (load 23) 313 / 131 and 526 / 212 ms, 2.38,
//    2.48, CPU 2.78; a second pair: before (load 34) 2.98, 3.04, CPU 3.99; after (load 29) 2.69,
//    2.51, CPU 2.65. Other runs after (load 36 to 43): 2.27 / 2.39, CPU 2.69; 2.80 / 2.48, CPU 2.83.
//    The plain frame in a run after (load 46, frame code the same as before): 2.20 (min), 2.32
//    (median), CPU 2.55.
//    With the post chain leaving out the stages that would copy the image (distortion without
//    distortion particles, with the particle step no longer clearing its target; the camera-based
//    motion blur while the view-projection is last frame's) and the quarter downsample and blur
//    when neither depth of field nor distortion reads them, the builds before and after in turn,
//    five pairs (60 frames, load 18 to 39, other builds and tests beside them; frame time
//    ours / peer, min / median, the process CPU ratio of the medians): the explosion frame before
//    2.35-2.70 / 2.18-2.47, CPU 2.36-2.71; after 2.03-2.57 / 1.99-2.45, CPU 2.15-2.54 (lower in
//    every pair). The plain frame before 2.04-2.69 / 1.95-2.19, CPU 2.06-2.34; after 1.99-2.39 /
//    1.83-2.04, CPU 1.81-2.36. Pass times of the explosion frame (30 frames, load 26 to 31): before the distortion
//    pass 2.6 %, the quarter downsample 1.0 % and its blur 0.7 % of the process CPU (1,518 ms a
//    frame in all); after, none of them (1,436 ms). The explosion frame's motion blur stays: the
//    blast shakes the camera, so it moves in every measured frame (6.6 %). The plain frame has no
//    motion blur (the camera's switch is off); its distortion pass is gone. The pictures of the
//    blast, the fire and the sky are the same bytes before and after.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "app/entry.h"
#include "app/render_glue.h"
#include "bench/bench_session.h"
#include "bench/bench_side_by_side.h"
#include "bench/render_frame_peer.h"
#include "game/game_wiring.h"
#include "physics/physics_world.h"
#include "platform/os_time.h"
#include "render/core/rl_shader_library.h"
#include "render/post/compositor.h"
#include "render/scene/render_world.h"
#include "render/scene/scene_renderer.h"
#include "tests/app/shell_fixture.h"
#include "tests/base/x_display.h"

namespace {

constexpr uint32_t WARMUP = 60;
constexpr uint32_t MEASURED = 300;  // the most frames a session measures
constexpr const char* GL_WINDOW = "1280x720";
constexpr int GL_WIDTH = 1280, GL_HEIGHT = 720;
constexpr int PEER_WARMUP = 10;

constexpr const char* SESSION_FD = "ZVK_BENCH_RENDER_SESSION_FD";
constexpr const char* SESSION_GL = "ZVK_BENCH_RENDER_SESSION_GL";
constexpr const char* SESSION_EXPLOSION = "ZVK_BENCH_RENDER_SESSION_EXPLOSION";
// The copy's ends of the two pipes through which it takes turns with the peer ("WRITE READ").
constexpr const char* SESSION_TURNS = "ZVK_BENCH_RENDER_SESSION_TURNS";

// The explosion session: the player 14 m from the tower's foot facing it, a charge going off there
// as the level starts; frames of 10 ms, so that the measured frames (0.6 to 1.2 s after the blast)
// hold the fire's end and the smoke and dust at their fullest.
constexpr const char* EXPLOSION_SCRIPT = "demo_explosion_view.txt";
constexpr int64_t EXPLOSION_FRAME_US = 10000;
constexpr uint32_t EXPLOSION_MEASURED = 60;

bool explosion_session() { return getenv(SESSION_EXPLOSION) != nullptr; }

// The frames a session measures: ZVK_BENCH_FRAMES when it is a number from 1 to MEASURED (at most
// EXPLOSION_MEASURED in the explosion session).
uint32_t measured_frames() {
  const char* text = getenv("ZVK_BENCH_FRAMES");
  const long n = text != nullptr ? strtol(text, nullptr, 10) : 0;
  const uint32_t frames = n >= 1 && n <= long(MEASURED) ? uint32_t(n) : MEASURED;
  return explosion_session() ? std::min(frames, EXPLOSION_MEASURED) : frames;
}

// What one session found (plain data: it crosses the pipe from the fresh copy).
struct session {
  bool ok = false;
  uint32_t frames = 0;        // measured frames
  uint32_t scene_frames = 0;  // of them, frames the scene renderer drew
  double render_ms[MEASURED] = {};
  double render_cpu_ms[MEASURED] = {};
  double process_cpu_ms[MEASURED] = {};  // every thread's, the driver's among them
  double handoff_ms[MEASURED] = {};
  double step_ms[RL_FRAME_STEP_COUNT] = {};
  double scene_ms = 0.0;  // the scene renderer's whole frames
};

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
double cpu_ms(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}
double thread_cpu_ms() { return cpu_ms(CLOCK_THREAD_CPUTIME_ID); }

// ZVK_BENCH_PASS_TIMES=1 (GL session only): the driver finishes its queued work at the frame's
// start, as each step of the scene renderer begins and before each full-screen pass; the time from
// one such point to the next goes to the step or pass that began it. The means per frame are
// printed in the frame's order, with the process's CPU time of each (the driver's threads with the
// game's: steadier than the wall time under load). Finishing at every point serialises the driver,
// so the frame's time is not comparable with a plain run; the shares are.
class pass_timer {
 public:
  static bool wanted() { return getenv("ZVK_BENCH_PASS_TIMES") != nullptr; }
  void frame_begin(bool measured) {
    measured_ = measured;
    glFinish();
    mark_ = now_ms();
    cpu_mark_ = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
    current_ = -1;
    index_ = 0;
    if (measured) ++frames_;
  }
  void pass(int32_t shader, int32_t technique, uint32_t width, uint32_t height) {
    char label[LABEL];
    snprintf(label, sizeof label, "  %s/%d %ux%u", shader_name(shader), technique, width, height);
    point(label);
  }
  void step(rl_frame_step step) { point(rl_frame_step_name(step)); }
  void frame_end() { close(); }
  void print() const {
    if (frames_ == 0) return;
    double total = 0.0;
    for (double v : ms_) total += v;
    double cpu_total = 0.0;
    for (double v : cpu_ms_) cpu_total += v;
    fprintf(stderr,
            "gl device, driver time per step and pass (mean ms per frame, %u frames, %.1f ms in all; the process's "
            "CPU time beside it, %.1f ms in all):\n",
            frames_, total / frames_, cpu_total / frames_);
    for (int i = 0; i < CAPACITY; ++i)
      if (label_[i][0] != 0)
        fprintf(stderr, "  %2d %-40s %8.2f  %5.1f %%  %8.2f  %5.1f %%\n", i, label_[i], ms_[i] / frames_,
                100.0 * ms_[i] / total, cpu_ms_[i] / frames_, cpu_total > 0.0 ? 100.0 * cpu_ms_[i] / cpu_total : 0.0);
  }

 private:
  static constexpr int CAPACITY = 128, LABEL = 48;
  // The name of a post shader (of the frame's known ones).
  static const char* shader_name(int32_t shader) {
    static const char* const names[] = {"rl_ssao",
                                        "rl_gaussian_blur",
                                        "rl_hdr",
                                        "rl_downsample",
                                        "rl_mask_stencil",
                                        "rl_particle_downsample_depth_pc",
                                        "rl_particle_composite_low_res",
                                        "rl_particle_brightpass",
                                        "rl_distortion",
                                        "rl_depth_of_field",
                                        "rl_motion_blur",
                                        "rl_edge_detect",
                                        "rl_outline_composite",
                                        "rl_blit"};
    for (const char* name : names)
      if (rl_shader_find(name) == shader) return name;
    return "?";
  }
  void point(const char* label) {
    close();
    current_ = index_ < CAPACITY ? int(index_) : CAPACITY - 1;
    if (measured_ && label_[current_][0] == 0) snprintf(label_[current_], LABEL, "%s", label);
    ++index_;
  }
  void close() {
    glFinish();
    const double now = now_ms(), cpu = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
    if (measured_ && current_ >= 0) {
      ms_[current_] += now - mark_;
      cpu_ms_[current_] += cpu - cpu_mark_;
    }
    mark_ = now;
    cpu_mark_ = cpu;
  }
  bool measured_ = false;
  double mark_ = 0.0, ms_[CAPACITY] = {};
  double cpu_mark_ = 0.0, cpu_ms_[CAPACITY] = {};  // the process's CPU time (the driver's threads with it)
  char label_[CAPACITY][LABEL] = {};
  int current_ = -1;
  uint32_t index_ = 0, frames_ = 0;
};

pass_timer g_pass_timer;

// The game's renderer with the frame's two ends timed on each thread.
class timed_render final : public render_interface {
 public:
  timed_render(render_interface* inner, session* out) : inner_(inner), out_(out) {}

  void recompile_hold() override {
    handoff_start_ = now_ms();
    inner_->recompile_hold();
  }
  void recompile_release() override { inner_->recompile_release(); }
  void main_context_return() override { inner_->main_context_return(); }
  void deferred_releases() override { inner_->deferred_releases(); }
  bool check_device() override { return inner_->check_device(); }
  void run_deferred_commands() override { inner_->run_deferred_commands(); }
  void deferred_mode_begin() override { inner_->deferred_mode_begin(); }
  void copy_camera() override { inner_->copy_camera(); }
  void primitive_frame_begin() override { inner_->primitive_frame_begin(); }
  void render_state_callbacks() override { inner_->render_state_callbacks(); }
  void primitive_frame_end() override {
    inner_->primitive_frame_end();
    // The hand-off of frame n lets the render thread draw frame n.
    if (handoffs_ >= WARMUP && handoffs_ < WARMUP + measured_frames())
      out_->handoff_ms[handoffs_ - WARMUP] = now_ms() - handoff_start_;
    ++handoffs_;
  }
  void bind_thread_context() override { inner_->bind_thread_context(); }
  void release_thread_context() override { inner_->release_thread_context(); }

  void begin_scene() override {
    if (timing_) g_pass_timer.frame_begin(drawn_ >= WARMUP && drawn_ < WARMUP + measured_frames());
    frame_start_ = now_ms();
    frame_cpu_start_ = thread_cpu_ms();
    frame_process_start_ = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
    inner_->begin_scene();
  }
  void draw_world(bool draw_world) override { inner_->draw_world(draw_world); }
  void end_frame(bool present) override {
    inner_->end_frame(present);
    if (timing_) g_pass_timer.frame_end();
    const double wall = now_ms() - frame_start_, cpu = thread_cpu_ms() - frame_cpu_start_;
    const double process = cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - frame_process_start_;
    if (drawn_ >= WARMUP && drawn_ < WARMUP + measured_frames() && present) {
      const uint32_t i = out_->frames++;
      out_->render_ms[i] = wall;
      out_->render_cpu_ms[i] = cpu;
      out_->process_cpu_ms[i] = process;
      take_turns();
      const rl_scene_renderer* scene = rl_scene_renderer_of(render_world_scene());
      if (scene != nullptr && scene->frame_ticks > 0 && scene->trace_count > 0) {
        ++out_->scene_frames;
        for (int s = 0; s < RL_FRAME_STEP_COUNT; ++s)
          out_->step_ms[s] += rl_scene_renderer_step_ms(scene, static_cast<rl_frame_step>(s));
        out_->scene_ms +=
            1000.0 * static_cast<double>(scene->frame_ticks) / static_cast<double>(os_performance_frequency());
      }
    }
    ++drawn_;
  }

 private:
  // With the peer in the caller (the turn pipes named), each measured frame is followed by one
  // frame of the peer: the driver's work of this one is finished first, then the caller is told
  // and this thread waits until the peer's frame is done, so that the two never draw at once.
  static void take_turns() {
    static int fds[2] = {-2, -2};
    if (fds[0] == -2) {
      const char* text = getenv(SESSION_TURNS);
      if (text == nullptr || sscanf(text, "%d %d", &fds[0], &fds[1]) != 2) fds[0] = fds[1] = -1;
    }
    if (fds[0] < 0) return;
    glFinish();
    char turn = 1;
    if (write(fds[0], &turn, 1) != 1 || read(fds[1], &turn, 1) != 1) fds[0] = fds[1] = -1;
  }

  render_interface* inner_;
  session* out_;
  double handoff_start_ = 0.0, frame_start_ = 0.0, frame_cpu_start_ = 0.0, frame_process_start_ = 0.0;
  uint32_t handoffs_ = 0, drawn_ = 0;
  bool timing_ = pass_timer::wanted() && getenv("ZVK_WINDOW") != nullptr;
};

session g_here;

// One game session in this process on the null device (headless) or in a window.
void run_here(bool gl) {
  char home[] = "/tmp/zvk_bench_XXXXXX";
  if (!mkdtemp(home)) return;
  setenv("ZVK_HOME", home, 1);
  if (gl) setenv("ZVK_WINDOW", GL_WINDOW, 1);
  shell_test::reset_shell();
  if (!game_wiring_install()) return;
  static timed_render timed(&render_glue_renderer(), &g_here);
  render_glue_set(&timed);
  std::string program = "zvk", option = "-script", script = EXPLOSION_SCRIPT;
  char* argv[] = {program.data(), option.data(), script.data()};
  const int argc = explosion_session() ? 3 : 1;
  app_options options;
  if (explosion_session()) options.frame_time_us = EXPLOSION_FRAME_US;
  // The last frame, drawn while the game quits, is not presented.
  options.quit_after_frames = WARMUP + measured_frames() + 2;
  options.headless = !gl;
  options.display = gl ? getenv("DISPLAY") : nullptr;
  app_run_summary summary;
  if (gl && pass_timer::wanted()) {
    rl_post_set_pass_observer([](int32_t shader, int32_t technique, uint32_t width, uint32_t height) {
      g_pass_timer.pass(shader, technique, width, height);
    });
    rl_scene_renderer_set_step_observer([](rl_frame_step step) { g_pass_timer.step(step); });
  }
  g_here.ok = app_run(argc, argv, options, &summary) == 0 && g_here.frames == measured_frames();
  if (gl && pass_timer::wanted()) g_pass_timer.print();
  std::string cleanup = std::string("rm -rf ") + home;
  if (std::system(cleanup.c_str()) != 0) fprintf(stderr, "bench: %s was not removed\n", home);
}

enum session_kind { SESSION_NULL, SESSION_WINDOW, SESSION_WINDOW_EXPLOSION, SESSION_KINDS };

// Runs the peer's frames in turn with the copy's measured frames: one peer frame after each of
// them, until the copy closes its end.
void peer_turns(render_peer* peer, int turns_in, int turns_out) {
  char turn = 0;
  while (read(turns_in, &turn, 1) == 1) {
    render_peer_frame(peer, true);
    if (write(turns_out, &turn, 1) != 1) break;
  }
}

// The session in a fresh copy of this program; its findings come back through a pipe. With a
// peer, the peer draws one frame after each of the copy's measured frames (the rounds
// interleaved, so both sides see the same load).
const session& run_session(session_kind kind, render_peer* peer = nullptr) {
  static session sessions[SESSION_KINDS];
  static bool ran[SESSION_KINDS] = {};
  session& s = sessions[kind];
  if (ran[kind]) return s;
  ran[kind] = true;
  const bool gl = kind != SESSION_NULL;
  if (const char* fd_text = getenv(SESSION_FD)) {
    run_here(getenv(SESSION_GL) != nullptr);
    const bool sent = bench_write_all(atoi(fd_text), &g_here, sizeof g_here);
    fflush(nullptr);
    _exit(sent ? 0 : 1);
  }
  pid_t child = -1;
  if (kind == SESSION_WINDOW_EXPLOSION) setenv(SESSION_EXPLOSION, "1", 1);
  // to_peer: the copy's turn is over; to_copy: the peer's frame is done.
  int to_peer[2] = {-1, -1}, to_copy[2] = {-1, -1};
  if (peer != nullptr && pipe(to_peer) == 0 && pipe(to_copy) == 0) {
    char text[32];
    snprintf(text, sizeof text, "%d %d", to_peer[1], to_copy[0]);
    setenv(SESSION_TURNS, text, 1);
  }
  const int fd = bench_session_start(SESSION_FD, gl ? SESSION_GL : nullptr, "bm_render_frame_null/", &child);
  unsetenv(SESSION_EXPLOSION);
  unsetenv(SESSION_TURNS);
  for (int* end : {&to_peer[1], &to_copy[0]})
    if (*end >= 0) close(*end);
  if (to_peer[0] >= 0 && to_copy[1] >= 0 && fd >= 0) peer_turns(peer, to_peer[0], to_copy[1]);
  for (int* end : {&to_peer[0], &to_copy[1]})
    if (*end >= 0) close(*end);
  if (fd < 0 || !bench_read_all(fd, &s, sizeof s) || s.frames > MEASURED) s = session{};
  bench_session_end(fd, child);
  return s;
}

struct figures {
  double mean = 0.0, p95 = 0.0;
};
figures of(const double* values, uint32_t count) {
  figures f;
  if (count == 0) return f;
  std::vector<double> sorted(values, values + count);
  std::sort(sorted.begin(), sorted.end());
  for (double v : sorted) f.mean += v;
  f.mean /= count;
  f.p95 = sorted[std::min<size_t>(count - 1, count * 95 / 100)];
  return f;
}

// Mean and 95th percentile of the render thread's frame and of the hand-off, the render thread's
// own CPU time, and each step's share of the scene renderer's frames (printed, largest first).
void report(benchmark::State& state, const session& s, const char* device) {
  const figures render = of(s.render_ms, s.frames), cpu = of(s.render_cpu_ms, s.frames),
                handoff = of(s.handoff_ms, s.frames);
  for (auto _ : state) state.SetIterationTime(render.mean / 1000.0);
  state.counters["frames"] = s.frames;
  state.counters["scene_frames"] = s.scene_frames;
  state.counters["render_mean_ms"] = render.mean;
  state.counters["render_p95_ms"] = render.p95;
  state.counters["render_cpu_mean_ms"] = cpu.mean;
  state.counters["handoff_mean_ms"] = handoff.mean;
  state.counters["handoff_p95_ms"] = handoff.p95;
  if (s.scene_frames == 0 || s.scene_ms <= 0.0) return;
  state.counters["scene_mean_ms"] = s.scene_ms / s.scene_frames;
  int order[RL_FRAME_STEP_COUNT];
  for (int i = 0; i < RL_FRAME_STEP_COUNT; ++i) order[i] = i;
  std::sort(order, order + RL_FRAME_STEP_COUNT, [&s](int a, int b) { return s.step_ms[a] > s.step_ms[b]; });
  fprintf(stderr, "%s device, scene renderer steps (share of its frame, mean ms):\n", device);
  for (int i : order) {
    if (s.step_ms[i] <= 0.0) continue;
    fprintf(stderr, "  %-18s %5.1f %%  %.4f ms\n", rl_frame_step_name(static_cast<rl_frame_step>(i)),
            100.0 * s.step_ms[i] / s.scene_ms, s.step_ms[i] / s.scene_frames);
  }
}

void bm_render_frame_null(benchmark::State& state) {
  const session& s = run_session(SESSION_NULL);
  if (!s.ok) {
    state.SkipWithError("the null-device session did not run its frames");
    return;
  }
  report(state, s, "null");
}
BENCHMARK(bm_render_frame_null)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The GL session of `kind` against the null-device anchor and the peer (with `smoke_layers`).
void render_frame_gl(benchmark::State& state, session_kind kind, int smoke_layers) {
  x_display display;
  if (!display.start()) {
    state.SkipWithError("no display and no Xvfb: the GL session is skipped");
    return;
  }
  // The peer's window opens and warms up first; then its frames and the game's take turns.
  render_peer* plain = render_peer_open(GL_WIDTH, GL_HEIGHT, smoke_layers);
  for (int i = 0; i < PEER_WARMUP && plain != nullptr; ++i) render_peer_frame(plain, false);
  const session& s = run_session(kind, plain);
  const render_peer_result peer = render_peer_figures(plain);
  render_peer_close(plain);
  const session& anchor = run_session(SESSION_NULL);
  if (!s.ok || !anchor.ok) {
    state.SkipWithError("the GL session (or its null-device anchor) did not run its frames");
    return;
  }
  report(state, s, "gl");
  const figures game = of(s.render_ms, s.frames);
  const double anchor_mean = of(anchor.render_ms, anchor.frames).mean;
  state.counters["vs_null_anchor"] = anchor_mean > 0.0 ? game.mean / anchor_mean : 0.0;
  state.counters["load"] = bench_load_average();
  if (!peer.ok || peer.frames != int(s.frames)) {
    fprintf(stderr, "gl device: the peer program did not run a frame after each of ours; no ratio to it\n");
    return;
  }
  std::vector<double> sorted(s.render_ms, s.render_ms + s.frames);
  std::sort(sorted.begin(), sorted.end());
  const double game_median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
  state.counters["peer_mean_ms"] = peer.mean_ms;
  state.counters["peer_median_ms"] = peer.median_ms;
  state.counters["render_median_ms"] = game_median;
  state.counters["render_min_ms"] = sorted.empty() ? 0.0 : sorted.front();
  state.counters["peer_min_ms"] = peer.min_ms;
  state.counters["vs_peer_min"] = peer.min_ms > 0.0 && !sorted.empty() ? sorted.front() / peer.min_ms : 0.0;
  state.counters["vs_peer_mean"] = peer.mean_ms > 0.0 ? game.mean / peer.mean_ms : 0.0;
  state.counters["vs_peer_median"] = peer.median_ms > 0.0 ? game_median / peer.median_ms : 0.0;
  // The same over the CPU time of the whole process per frame (the driver's threads with the
  // game's): less swayed by other programs on the same cores than the wall times.
  std::vector<double> cpu(s.process_cpu_ms, s.process_cpu_ms + s.frames);
  std::sort(cpu.begin(), cpu.end());
  const double cpu_median = cpu.empty() ? 0.0 : cpu[cpu.size() / 2];
  state.counters["process_cpu_median_ms"] = cpu_median;
  state.counters["peer_cpu_median_ms"] = peer.cpu_median_ms;
  state.counters["vs_peer_cpu_median"] = peer.cpu_median_ms > 0.0 ? cpu_median / peer.cpu_median_ms : 0.0;
}

void bm_render_frame_gl(benchmark::State& state) { render_frame_gl(state, SESSION_WINDOW, 0); }
BENCHMARK(bm_render_frame_gl)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The player and an explosion in view; the peer blends its smoke layers over the scene.
void bm_render_frame_gl_explosion(benchmark::State& state) {
  render_frame_gl(state, SESSION_WINDOW_EXPLOSION, RENDER_PEER_SMOKE_LAYERS);
}
BENCHMARK(bm_render_frame_gl_explosion)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
