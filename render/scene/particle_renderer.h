#pragma once
// The particle renderer as the scene renderer's particle passes read and write it: the render
// mode, the four particle lists and the distortion list, the half-size targets and their
// depth-stencil, the quality value, the shaders' parameters, the bright pass's offset table and the
// two per-frame pools that the particles instances take their vertex and index memory from. The
// device-side work (targets, per-system draws) lives with the passes in render/scene/, which fill
// the fields here.
// MINIMAL: the effects subsystem's particle systems are not built; nothing fills the lists in the
// game yet.

#include <cstdint>

#include "base/mempool.h"
#include "render/core/rl_base_object.h"
#include "render/core/rl_singleton.h"
#include "render/post/compositor.h"
#include "render/scene/particle_system.h"

// Render modes: 0 lists A at half resolution, 1 all at full resolution, 2 list A only in the
// first target, 3 every list into the second target alone.
constexpr int32_t PARTICLE_MODE_HALF_RES = 0, PARTICLE_MODE_FULL_RES = 1, PARTICLE_MODE_SECOND_ONLY_BCD = 2,
                  PARTICLE_MODE_SECOND_ONLY = 3;

enum particle_list_id : int32_t {
  PARTICLE_LIST_A,
  PARTICLE_LIST_B,
  PARTICLE_LIST_C,
  PARTICLE_LIST_D,
  PARTICLE_LIST_DISTORTION,
  PARTICLE_LIST_COUNT
};

constexpr uint32_t PARTICLE_VERTEX_BYTES = 128;  // per particle, per frame
constexpr uint32_t PARTICLE_INDEX_BYTES = 64;
constexpr int32_t PARTICLE_BRIGHTPASS_OFFSETS = 4;

struct particle_draw_list {
  particle_system_record** items = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};

class rl_particle_renderer final : public rl_base_object, public rl_singleton_phoenix<rl_particle_renderer> {
 public:
  // Made on first use (`get`); null when out of memory.
  static rl_particle_renderer* create();
  // Frees the lists and the per-frame pools. The device targets must have been released first.
  void release() override;

  int32_t render_mode = PARTICLE_MODE_FULL_RES;
  int32_t quality[3] = {1, 1, 1};
  particle_draw_list lists[PARTICLE_LIST_COUNT];
  particle_system_limits limits;

  // Targets (made by the passes at the scene renderer's half size, released around a reset).
  uint32_t half_size[2] = {0, 0};
  uint32_t quarter_size[2] = {0, 0};
  rl_post_target half_colour;
  rl_post_target half_depth;
  rl_depth_target half_depth_stencil;
  bool targets_wanted = false;  // made once; a reset re-makes them

  // Shaders and their parameters (-1 until looked up).
  int32_t downsample_shader = -1, composite_shader = -1, brightpass_shader = -1;
  int32_t sampling_offsets = -1, z_min_and_range = -1, depth_sampler = -1;
  int32_t backbuffer_sampler = -1, base_sampler = -1, brightpass_offsets = -1;
  float offset_table[PARTICLE_BRIGHTPASS_OFFSETS][4] = {};

  // The per-frame vertex and index memory (reset at every hand-off).
  mempool vertex_pool;
  mempool index_pool;

 private:
  rl_particle_renderer();
  ~rl_particle_renderer() override;
  void* vertex_block_ = nullptr;
  void* index_block_ = nullptr;
  void* list_block_ = nullptr;
};

// The third quality value: 1 and above draw list A at half resolution (mode 0), 0 at full
// resolution (mode 1).
void rl_particle_renderer_apply_quality(rl_particle_renderer* renderer, uint32_t particle_quality);
// The device's size: the quarter sizes become width / 4 and height / 4.
void rl_particle_renderer_resize(rl_particle_renderer* renderer, uint32_t width, uint32_t height);
// Empties every list (the frame's preparation fills them again).
void rl_particle_renderer_clear_lists(rl_particle_renderer* renderer);
// Appends a system to a list; false when the list is full.
bool rl_particle_renderer_add(rl_particle_renderer* renderer, particle_list_id list, particle_system_record* system);
// The hand-off: both per-frame pools start empty (no-op without a particle renderer).
void rl_particle_renderer_reset_frame_pools();
// The counts the render world sets before the renderer is made (or re-makes its pools with).
void rl_particle_renderer_set_limits(const particle_system_limits& limits);
// Live count (tests).
int32_t rl_particle_renderer_live_count();
