/*
 * Brings the renderer up, frames its drawing, and rebuilds what a device reset or quality change
 * invalidates. Initialisation binds the thread context, settles on a working back end and then
 * creates the objects that depend on the device; destruction releases those objects before the
 * device itself. Each frame runs between rl_begin_frame and rl_end_frame, and the latter flips the
 * parity that selects one of two sets of dynamic vertex rings. rl_renderer_check_device belongs
 * between frames, because it may replace rings, queries and render targets.
 */
#include "render/core/rl_renderer.h"

#include <cstdlib>
#include <new>

#include "base/clock.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/window.h"
#include "render/core/mesh_recompile.h"
#include "render/core/rl_context.h"
#include "render/core/rl_frame_clock.h"
#include "render/core/rl_query_pool.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/core/rl_sampler_cache.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"

namespace {

const char* const FAILED_RENDERER = "Failed to initialize renderer.";

int32_t g_live_renderers = 0;
const rl_reset_hooks DEFAULT_HOOKS{};
rl_reset_hooks g_reset_hooks = DEFAULT_HOOKS;

// The state word every frame opens with: blend variant 5, everything else 0.
constexpr rl_state_word FRAME_STATE_WORD = 0x28000;

// Passes window messages to the device of the thread that pumps them; never consumes one.
bool rl_on_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  rl_device* device = rl_context_device();
  // The hook stays registered after the renderer is gone, and the pumping thread may have no
  // device bound, so both are tested.
  if (rl_renderer::instance() != nullptr && device != nullptr) device->post_window_message(message, wparam, lparam);
  return false;
}

void register_window_hook() {
  // Set only when registration succeeds: a failed attempt is repeated at the next renderer start,
  // and a successful one is not doubled.
  static bool registered = false;
  if (!registered) registered = window_add_message_hook(rl_on_window_message);
}

template <typename F>
void run_hook(F hook) {
  if (hook != nullptr) hook();
}

// The device comes up; a first back end whose init fails is dropped for the rest of the run and
// the next one is brought up in its place.
bool bring_up_device(rl_renderer* renderer, const rl_display_settings& settings) {
  // Each pass tries the device now in main_device. It ends with an enabled device, with no later
  // back end to try, or with a failed bind.
  for (;;) {
    rl_device* device = renderer->main_device;
    device->set_vsync((settings.flags & DISPLAY_FLAG_VSYNC) != 0);
    device->init(settings);
    if (device->is_enabled()) return true;
    int failed = renderer->device_creator_used;
    bool another = false;
    // Only entries after the failed one count: if entry 0 failed and entry 1 is set, there is
    // another; if entry 1 failed, entry 0 is not looked at again.
    for (int i = failed + 1; i < RL_DEVICE_CREATOR_COUNT; ++i) another |= renderer->device_creators[i] != nullptr;
    if (failed < 0 || !another) return false;  // the back end's own reason stays in the buffer
    // Both back ends read the same shader files (".fxo_gl"): the shader library stays as it is.
    rl_release_thread_context(renderer);
    device->release();
    renderer->main_device = nullptr;
    renderer->device_creators[failed] = nullptr;
    // main_device was just set to null and the next pass uses it unchecked, so a successful bind
    // has to have filled it.
    if (!rl_bind_thread_context(renderer)) return false;
  }
}

void set_pixel_defaults() {
  rl_state_set_base_color(1.0f, 1.0f, 1.0f, 1.0f);
  rl_state_set_tint(1.0f, 1.0f, 1.0f, 1.0f);
  rl_state_set_pixel_scalar(1.0f);
}

void set_full_viewport(rl_renderer* renderer) {
  rl_device* device = renderer->main_device;
  rl_state_set_screen_size(device->width(), device->height());
  rl_device_set_viewport(device, {0, 0, static_cast<int32_t>(device->width()), static_cast<int32_t>(device->height())});
}

}  // namespace

HOOK_TABLE_DEFINE(rl_reset_hooks, g_reset_hooks, DEFAULT_HOOKS);

rl_renderer::rl_renderer() : rl_singleton<rl_renderer>(this) {}

rl_renderer::~rl_renderer() { rl_renderer_destroy(this); }

// Pairs with rl_renderer_new, which raised the count. Deleting a renderer directly would leave the
// live count one too high.
void rl_renderer::release() {
  --g_live_renderers;
  delete this;
}

// The finished rebuilds of the mesh recompile thread are installed or discarded.
void rl_renderer::process_deferred_releases() { mesh_recompile_drain(); }

int32_t rl_renderer_live_count() { return g_live_renderers; }

rl_renderer* rl_renderer_new() {
  auto* renderer = new (std::nothrow) rl_renderer;
  if (renderer == nullptr) return nullptr;
  renderer->first_word = -1;
  ++g_live_renderers;
  return renderer;
}

uint32_t rl_query_gpu_count(rl_renderer* renderer) {
  // The platform offers one graphics processor and no linked multi-GPU mode.
  renderer->flags &= ~RL_RENDERER_LINKED_GPUS;
  return 1;
}

// Nothing is undone on failure: what was already made stays in the renderer until
// rl_renderer_destroy, which the destructor runs.
bool rl_renderer_init(rl_renderer* renderer, const rl_display_settings& settings) {
  if (!rl_bind_thread_context(renderer)) return false;
  renderer->gpu_count = rl_query_gpu_count(renderer);
  if (!bring_up_device(renderer, settings)) return false;
  rl_device* device = renderer->main_device;
  rl_state_set_screen_size(device->width(), device->height());
  renderer->requested = settings.quality;
  // Switches 5 and 6 are turned off on a device without these features. This and the multisample
  // check come before the copy to applied, so applied starts with corrected values.
  if (!device->supports_d3d10_features()) renderer->requested.switches[5] = renderer->requested.switches[6] = 0;
  rl_renderer_validate_multisample(renderer);
  renderer->applied = renderer->requested;
  register_window_hook();
  rl_state_tables_create(&renderer->tables, device);
  renderer->shader_base_block = std::aligned_alloc(16, RL_SHADER_BASE_POOL_SIZE);
  renderer->metrics = rl_renderer_metrics::create();
  if (renderer->shader_base_block == nullptr || renderer->metrics == nullptr) {
    msg_set("%s", FAILED_RENDERER);
    return false;
  }
  // Attached only after the null check above, since the pool works inside this block.
  renderer->shader_base_pool.attach(renderer->shader_base_block, RL_SHADER_BASE_POOL_SIZE, "shader base mempool", 1, 8);
  rl_renderer_create_vertex_formats(renderer);
  set_pixel_defaults();
  set_full_viewport(renderer);
  rl_dynamic_rings_create(renderer);
  // Needs main_device, which creates the queries; without one the pool would exist with empty
  // elements.
  rl_query_pool_create(renderer);
  rl_sampler_cache_clear();
  renderer->device_reset_hook = nullptr;
  return true;
}

void rl_renderer_create_vertex_formats(rl_renderer* renderer) {
  for (uint32_t i = 0; i < RL_VERTEX_FORMAT_COUNT; ++i) {
    renderer->vertex_formats[i] = renderer->main_device->create_vertex_format(i);
  }
}

// Must run while the device is alive, because the objects are released through it. Handles are set
// to 0 as they go, so a second call does not release a vertex format twice.
void rl_renderer_release_device_objects(rl_renderer* renderer) {
  rl_device* device = renderer->main_device;
  if (device != nullptr) {
    rl_sampler_cache_release(device);
    rl_query_pool_destroy(renderer);
    rl_dynamic_rings_release(renderer);
    for (rl_vertex_format& format : renderer->vertex_formats) {
      if (format != 0) rl_device_release_vertex_format(device, format);
      format = 0;
    }
    rl_state_tables_release(&renderer->tables, device);
  }
  // Does nothing if the call above ran. With no device, it still frees the pool's memory.
  rl_query_pool_destroy(renderer);
}

void rl_renderer_destroy(rl_renderer* renderer) {
  // Kept in a local so that the device can be released after the thread context, whatever that
  // step does to main_device.
  rl_device* device = renderer->main_device;
  rl_renderer_release_device_objects(renderer);
  if (renderer->metrics != nullptr) renderer->metrics->release();
  renderer->metrics = nullptr;
  rl_release_thread_context(renderer);
  if (device != nullptr) device->release();
  renderer->main_device = nullptr;
  rl_state_manager_release(renderer->main_state_manager);
  renderer->main_state_manager = nullptr;
  // The pool lets go of the block before the block is freed, so it is not left pointing at freed
  // memory.
  renderer->shader_base_pool.attach(nullptr, 0, "shader base mempool", 1, 8);
  std::free(renderer->shader_base_block);
  renderer->shader_base_block = nullptr;
}

// ---- frames ----

void rl_begin_frame(rl_renderer* renderer) {
  // Stored before the device is looked up, so the clock advances even on a thread without one. A
  // 32-bit millisecond count wraps after about 49.7 days; unsigned differences stay right across
  // one wrap.
  rl_frame_time_set(static_cast<uint32_t>(real_clock_ms()));
  const uint32_t opaque_black = 0xFF000000;
  // Clears depth to 1.0 and stencil to 0 only. RL_CLEAR_COLOR is not passed, so the colour given
  // here has no effect and the target keeps what rl_render_interface::begin_scene cleared it to.
  rl_clear(&opaque_black, renderer, RL_CLEAR_DEPTH | RL_CLEAR_STENCIL, 1.0f, 0);
  rl_state_word word = FRAME_STATE_WORD;
  rl_draw_set_state(&word, true);
  rl_device* device = nullptr;
  if (!rl_context_get_device(&device)) return;
  rl_device_reset_state(device);
  device->begin_scene();
}

// Without a device on this thread the frame is not counted and the parity stays put.
void rl_end_frame(rl_renderer* renderer, bool present) {
  rl_device* device = nullptr;
  if (!rl_context_get_device(&device)) return;
  if (renderer->device_status == RL_DEVICE_READY) run_hook(g_reset_hooks.scene_end_frame);
  rl_device_reset_state(device);
  device->begin_scene();
  // Runs on freshly reset state and inside its own scene, even when the device is not ready; what
  // it sets is committed before the scene ends.
  run_hook(renderer->end_frame_hook);
  rl_device_commit_state(device);
  device->end_scene();
  // A lost device draws on but shows nothing until it is back.
  if (present && renderer->device_status != RL_DEVICE_LOST) device->present();
  ++renderer->frame_count;
  // Parity goes 0, 1, 0, and only the incoming set restarts at offset 0. Vertices written at
  // parity 0 are therefore left alone during the next frame, while the graphics processor may
  // still be reading them.
  renderer->parity = 1 - renderer->parity;
  for (auto& ring : renderer->ring_offsets) ring[renderer->parity] = 0;
}

// Takes colour as four floats in the device's own order and clears stencil to 0; rl_clear takes a
// packed colour and a stencil value.
void rl_clear_float(rl_renderer* renderer, const float* color, uint32_t flags, float depth) {
  rl_device* device = nullptr;
  rl_state_manager* state = nullptr;
  if (!rl_context_get(&device, &state)) return;
  // The device call below masks RL_CLEAR_LINKED_COLOR off, so it has to become RL_CLEAR_COLOR
  // here. While the renderer flag is clear, as rl_query_gpu_count leaves it, the linked bit alone
  // clears no colour.
  if ((renderer->flags & RL_RENDERER_LINKED_GPUS) != 0 && (flags & RL_CLEAR_LINKED_COLOR) != 0) flags |= RL_CLEAR_COLOR;
  rl_state_word word = state->state_word;
  // Brings the thread's current state word into effect before the commit, so the clear does not
  // run under older state.
  rl_state_apply(&word, renderer, (state->flags & RL_STATE_IN_FORCE) != 0);
  rl_state_select_rasterizer(renderer);
  rl_device_commit_state(device);
  device->clear(color, flags & (RL_CLEAR_COLOR | RL_CLEAR_DEPTH | RL_CLEAR_STENCIL), depth, 0);
}

void rl_clear(const uint32_t* color, rl_renderer* renderer, uint32_t flags, float depth, uint8_t stencil) {
  rl_device* device = nullptr;
  rl_state_manager* state = nullptr;
  if (!rl_context_get(&device, &state)) return;
  if ((renderer->flags & RL_RENDERER_LINKED_GPUS) != 0 && (flags & RL_CLEAR_LINKED_COLOR) != 0) flags |= RL_CLEAR_COLOR;
  rl_state_word word = state->state_word;
  rl_state_apply(&word, renderer, (state->flags & RL_STATE_IN_FORCE) != 0);
  rl_state_select_rasterizer(renderer);
  // Unpacks alpha, red, green, blue from the high byte down into red, green, blue, alpha floats:
  // 0xFF000000 gives 0, 0, 0, 1 and 0x80FF0000 gives 1, 0, 0, about 0.5.
  float floats[4] = {((*color >> 16) & 0xFF) / 255.0f, ((*color >> 8) & 0xFF) / 255.0f, (*color & 0xFF) / 255.0f,
                     (*color >> 24) / 255.0f};
  rl_device_commit_state(device);
  device->clear(floats, flags & (RL_CLEAR_COLOR | RL_CLEAR_DEPTH | RL_CLEAR_STENCIL), depth, stencil);
}

// ---- quality and multisampling ----

void rl_renderer_set_quality(rl_renderer* renderer, const rl_quality_settings& quality) {
  // Only the request changes here. The pending flag makes the next rl_renderer_check_device copy
  // it to applied and rebuild the device objects, so nothing is replaced in the middle of a frame.
  renderer->requested = quality;
  renderer->flags |= RL_RENDERER_QUALITY_PENDING;
  rl_renderer_validate_multisample(renderer);
}

// Corrects the requested level in place. With levels 0, 2 and 4 listed, a request for 2 stays,
// while 3 or 8 becomes 4; with no list, or no device, the level is 0.
void rl_renderer_validate_multisample(rl_renderer* renderer) {
  uint32_t levels[RL_MULTISAMPLE_MODE_COUNT];
  uint32_t count = renderer->main_device ? rl_device_list_multisample_levels(renderer->main_device, levels) : 0;
  uint32_t& level = renderer->requested.multisample;
  if (count == 0) {
    level = 0;
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (levels[i] == level) return;
  }
  // The list ascends: the last level above the requested one and the last level are both the highest.
  level = levels[count - 1];
}

// ---- dynamic vertex rings ----

void rl_dynamic_rings_create(rl_renderer* renderer) {
  // Restarts at parity 0 with every offset at 0. Existing buffers are overwritten, not released,
  // so rl_dynamic_rings_release must come first on a rebuild.
  renderer->parity = 0;
  for (int parity = 0; parity < 2; ++parity) {
    for (int ring = 0; ring < RL_RING_COUNT; ++ring) {
      renderer->ring_offsets[ring][parity] = 0;
      renderer->rings[ring][parity] =
          renderer->main_device->create_vertex_buffer(nullptr, RL_RING_SIZES[ring], RL_RING_FLAGS);
    }
  }
}

void rl_dynamic_rings_release(rl_renderer* renderer) {
  for (int parity = 0; parity < 2; ++parity) {
    for (auto& ring : renderer->rings) {
      if (ring[parity].buffer != 0) rl_device_release_vertex_buffer(renderer->main_device, ring[parity]);
      // Emptied so that a later release skips the entry instead of releasing the same buffer
      // again.
      ring[parity] = {};
    }
  }
}

// ---- the device check ----

rl_reset_hooks& rl_reset_hooks_get() { return g_reset_hooks; }

namespace {

void release_device_objects(rl_renderer* renderer) {
  run_hook(g_reset_hooks.release_scene_targets);
  run_hook(g_reset_hooks.release_particle_targets);
  run_hook(g_reset_hooks.release_dynamic_textures);
  // Keeps the pool but raises its generation, so handles held across the rebuild are refused, even
  // when only the quality changed.
  rl_query_pool_release_all(renderer);
  rl_dynamic_rings_release(renderer);
}

// Rebuilds in the reverse of the release order, then makes the compositor targets and restores
// images once the rest exists.
void recreate_device_objects(rl_renderer* renderer) {
  rl_dynamic_rings_create(renderer);
  rl_query_pool_create(renderer);
  run_hook(g_reset_hooks.recreate_dynamic_textures);
  run_hook(g_reset_hooks.create_particle_targets);
  run_hook(g_reset_hooks.create_scene_targets);
  run_hook(g_reset_hooks.create_compositor_targets);
  run_hook(g_reset_hooks.restore_images);
}

}  // namespace

void rl_renderer_check_device(rl_renderer* renderer) {
  rl_device* device = renderer->main_device;
  if (device == nullptr) return;
  device->process_window_messages();
  int32_t status = device->check_device();
  app_set_fullscreen_flag(!device->windowed());
  // Holds the status read before any reset below. After a reset it still says
  // RL_DEVICE_MUST_RESET, so rl_render_interface::check_device returns false this time and can
  // succeed at the next check.
  renderer->device_status = status;
  bool pending = (renderer->flags & RL_RENDERER_QUALITY_PENDING) != 0;
  if (status == RL_DEVICE_MUST_RESET || pending) {
    if (pending) {
      // Applied before anything is released or rebuilt, so the hooks that create targets can work
      // from the new quality.
      renderer->applied = renderer->requested;
      if (g_reset_hooks.apply_quality != nullptr) g_reset_hooks.apply_quality(renderer->applied);
    }
    release_device_objects(renderer);
    if (g_reset_hooks.resize != nullptr) g_reset_hooks.resize(device->width(), device->height());
    // A quality change alone rebuilds the objects on the running device; only a required reset
    // reapplies the display settings and calls the reset hook.
    if (status == RL_DEVICE_MUST_RESET) {
      device->apply_display_settings();
      rl_device_reset_state(device);
      if (renderer->device_reset_hook != nullptr) renderer->device_reset_hook(device->get_present_parameters());
    }
    recreate_device_objects(renderer);
    renderer->flags &= ~RL_RENDERER_QUALITY_PENDING;
  }
  // Repeated on every check, rebuild or not, so the screen size and viewport follow the device's
  // current dimensions.
  set_full_viewport(renderer);
}
