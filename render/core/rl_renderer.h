#pragma once
// The renderer: one object for the whole run, made by the factory start-up on the main thread and
// released by its shut-down. It holds the main device and state manager, the shared state tables,
// the vertex-format objects, the dynamic vertex rings of the two frame parities, the quality
// settings, the device status, the occlusion query pool, the metrics and the frame hooks.

#include <cstdint>

#include "base/mempool.h"
#include "render/core/rl_base_object.h"
#include "render/core/rl_singleton.h"
#include "render/core/rl_state_tables.h"
#include "render/device/rl_device.h"
#include "render/device/vertex_formats.h"

class rl_state_manager;
class rl_renderer_metrics;
struct rl_query_pool;

// Renderer flags.
constexpr uint32_t RL_RENDERER_LINKED_GPUS = 0x2;
constexpr uint32_t RL_RENDERER_QUALITY_PENDING = 0x4;
constexpr uint32_t RL_RENDERER_MATERIAL_ALPHA_TEST = 0x8;  // the bound material owns alpha testing

// Makes a device of one back end; null when the back end is switched off or cannot be loaded.
using rl_device_creator = rl_device* (*)();
constexpr int RL_DEVICE_CREATOR_COUNT = 2;

// The three dynamic vertex rings, one buffer per frame parity.
constexpr int RL_RING_COUNT = 3;
constexpr uint32_t RL_RING_SIZES[RL_RING_COUNT] = {0x200000, 0x200000, 0xC0000};
constexpr uint32_t RL_RING_FLAGS = 3;  // dynamic, write-only

constexpr uint32_t RL_SHADER_BASE_POOL_SIZE = 256 * 1024;

// Device status, the last answer of the device check.
constexpr int32_t RL_DEVICE_READY = 0, RL_DEVICE_LOST = 1, RL_DEVICE_MUST_RESET = 2;

using rl_end_frame_hook = void (*)();
using rl_device_reset_hook = void (*)(const void* present_parameters);

struct rl_renderer final : public rl_base_object, public rl_singleton<rl_renderer> {
  rl_renderer();
  ~rl_renderer() override;  // rl_renderer_destroy
  // Lowers the live-renderer count and deletes the renderer.
  void release() override;
  // Drains the finished mesh rebuilds (hand-off); the render interface's deferred releases run it
  // between the particle pools' reset and the material release queue.
  virtual void process_deferred_releases();

  int32_t first_word = -1;
  uint32_t parity = 0;
  uint32_t ring_offsets[RL_RING_COUNT][2] = {};
  rl_buffer_handle rings[RL_RING_COUNT][2];
  uint32_t flags = 0;
  rl_state_manager* main_state_manager = nullptr;
  rl_device* main_device = nullptr;
  // Tried in order when the first context bind finds no main device (Direct3D 10's place first).
  rl_device_creator device_creators[RL_DEVICE_CREATOR_COUNT] = {};
  int device_creator_used = -1;  // which creator made the main device
  mempool shader_base_pool;
  void* shader_base_block = nullptr;
  rl_vertex_format vertex_formats[RL_VERTEX_FORMAT_COUNT] = {};
  rl_state_tables tables;
  uint32_t frame_count = 0;
  rl_renderer_metrics* metrics = nullptr;
  rl_quality_settings applied;
  rl_quality_settings requested;
  int32_t device_status = RL_DEVICE_READY;
  rl_query_pool* queries = nullptr;
  rl_end_frame_hook end_frame_hook = nullptr;
  rl_device_reset_hook device_reset_hook = nullptr;
  uint32_t gpu_count = 1;
};

// Renderers alive (made by rl_renderer_new and not yet released).
int32_t rl_renderer_live_count();
// Allocates and constructs the renderer (the global instance), counted among the live ones.
rl_renderer* rl_renderer_new();
// Binds the context, brings the device up (falling back to the second back end when the first
// fails its init) and builds the shared objects. False with the fatal text in the message buffer.
bool rl_renderer_init(rl_renderer* renderer, const rl_display_settings& settings);
// Asks the main device for the vertex-format objects of indices 0..29.
void rl_renderer_create_vertex_formats(rl_renderer* renderer);
// The first half of the shut-down: the sampler cache, the queries, the rings, the vertex formats
// and the state tables, released through the main device in that order.
void rl_renderer_release_device_objects(rl_renderer* renderer);
// Releases, in order: the sampler cache, the queries, the rings, the vertex formats, the state
// tables, the metrics, the device, the state managers and the shader base pool. Safe to run twice.
void rl_renderer_destroy(rl_renderer* renderer);

// The graphics-processor count the platform reports (1 here; the linked flag stays clear).
uint32_t rl_query_gpu_count(rl_renderer* renderer);

// ---- frames, clears and device reset ----
constexpr uint32_t RL_CLEAR_COLOR = 1, RL_CLEAR_DEPTH = 2, RL_CLEAR_STENCIL = 4, RL_CLEAR_LINKED_COLOR = 8;

void rl_begin_frame(rl_renderer* renderer);
// `present` false ends the frame without showing it.
void rl_end_frame(rl_renderer* renderer, bool present = true);
// color: 0xAARRGGBB.
void rl_clear(const uint32_t* color, rl_renderer* renderer, uint32_t flags, float depth, uint8_t stencil);
void rl_clear_float(rl_renderer* renderer, const float* color, uint32_t flags, float depth);
// The per-hand-off device check, with the release, reset and re-create road when needed.
void rl_renderer_check_device(rl_renderer* renderer);
void rl_renderer_set_quality(rl_renderer* renderer, const rl_quality_settings& quality);
void rl_renderer_validate_multisample(rl_renderer* renderer);
void rl_dynamic_rings_create(rl_renderer* renderer);
void rl_dynamic_rings_release(rl_renderer* renderer);

// The steps of the reset road that later subsystems fill, in the order the road runs them. Each
// is null until its subsystem installs it.
struct rl_reset_hooks {
  void (*apply_quality)(const rl_quality_settings& applied);  // scene and particle renderers
  void (*release_scene_targets)();
  void (*release_particle_targets)();
  void (*release_dynamic_textures)();
  void (*resize)(uint32_t width, uint32_t height);  // scene renderer, particle quarter sizes
  void (*recreate_dynamic_textures)();
  void (*create_particle_targets)();
  void (*create_scene_targets)();
  void (*create_compositor_targets)();  // HDR, then outline
  void (*restore_images)();
  void (*scene_end_frame)();  // the scene renderer's end-of-frame step
};
rl_reset_hooks& rl_reset_hooks_get();
