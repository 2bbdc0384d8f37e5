#pragma once
// The particle renderer as the scene renderer's particle passes read and write it: the render
// mode, the four particle lists and the distortion list, the half-size targets and their
// depth-stencil, the quality value, the shaders' parameters, the bright pass's offset table and the
// two per-frame pools that the particles instances take their vertex and index memory from. The
// device-side work (targets, per-system draws) lives with the passes in render/scene/, which fill
// the fields here.
//
// Also the renderer's own records: the static index and corner buffers of 500 quads or ribbons,
// the corona list, the per-frame record pools of simulated particles, parametric particles and
// tail points (filled on the main thread, read after the hand-off), and the draw of one
// instance with its constants, state word and technique.

#include <cstdint>

#include "base/matrix.h"
#include "base/mempool.h"
#include "render/core/rl_base_object.h"
#include "render/core/rl_query_pool.h"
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

// List capacities (A, B, C, D, distortion) and the corona list's.
constexpr int32_t PARTICLE_LIST_CAPACITY[PARTICLE_LIST_COUNT] = {4096, 4096, 1024, 1024, 1024};
constexpr int32_t PARTICLE_CORONA_CAPACITY = 1024;
// At most this many particles (quads, ribbon points or drops) in one draw.
constexpr int32_t PARTICLE_DRAW_MAX = 499;
// Static buffers: 500 quads as one strip (six indices each), 500 ribbons of 20 vertices (22
// indices each), 1,000 sequential indices, and four corners of two 16-bit values per quad.
constexpr int32_t PARTICLE_QUAD_INDICES = 3000;
constexpr int32_t PARTICLE_RIBBON_INDICES = 11000;
constexpr int32_t PARTICLE_SEQUENTIAL_INDICES = 1000;
constexpr int32_t PARTICLE_CORNER_VALUES = 4000;  // 8,000 bytes
// Bytes per record in the per-frame record pools.
constexpr uint32_t PARTICLE_SIMULATED_RECORD_BYTES = 128, PARTICLE_PARAMETRIC_RECORD_BYTES = 64,
                   PARTICLE_TAIL_RECORD_BYTES = 40;
// Render types without a shader (never drawn); type 9 is the corona layout.
constexpr int32_t PARTICLE_TYPE_CORONA = 9;

struct particle_draw_list {
  particle_system_record** items = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};

// A light corona as the renderer draws it: its transform and colour, its pair of occlusion
// queries (-1 none; the first with depth test, the second without) and its smoothed visibility.
struct particle_corona {
  vector3 position;
  matrix33 orientation;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float size = 1.0f;
  float intensity = 1.0f;
  rl_query_handle queries[2];
  float visibility = 0.0f;
};

// Filters the renderer lists a frame; a full list takes no more.
constexpr int32_t PARTICLE_FILTER_CAPACITY = 1024;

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
  // The per-frame records `emitter_instance_fill_render` writes: simulated particles, parametric
  // particles and tail points, in two sets: the main thread writes one while the render thread
  // draws from the other; the hand-off swaps them and empties the one to be written.
  mempool record_pools[2][3];
  int32_t record_set = 0;

  particle_corona* coronas[PARTICLE_CORONA_CAPACITY] = {};
  int32_t corona_count = 0;
  particle_filter_entry* filters[PARTICLE_FILTER_CAPACITY] = {};
  int32_t filter_count = 0;
  // Technique offsets of the particle shaders ("Base", "Base_parametric", "Soft",
  // "Soft_parametric"), -1 where a shader lacks one, and the corona shader's two.
  int32_t corona_shader = -1;
  int32_t corona_techniques[2] = {-1, -1};
  float sampling_offsets16[16][4] = {};

  uint16_t quad_indices[PARTICLE_QUAD_INDICES] = {};
  uint16_t ribbon_indices[PARTICLE_RIBBON_INDICES] = {};
  uint16_t sequential_indices[PARTICLE_SEQUENTIAL_INDICES] = {};
  uint16_t corners[PARTICLE_CORNER_VALUES * 2] = {};

 private:
  rl_particle_renderer();
  ~rl_particle_renderer() override;
  void* vertex_block_ = nullptr;
  void* index_block_ = nullptr;
  void* list_block_ = nullptr;
  void* record_blocks_[2][3] = {};
};

// The third quality value is the particle mode (values above 3 count as 3): 0, its initial value,
// draws list A at half resolution against the half-size depth and composites it; 1 draws it at
// full resolution; 2 and 3 move lists B and C (3: every list) into the second target.
void rl_particle_renderer_apply_quality(rl_particle_renderer* renderer, uint32_t particle_quality);
// The device's size: the quarter sizes become width / 4 and height / 4.
void rl_particle_renderer_resize(rl_particle_renderer* renderer, uint32_t width, uint32_t height);
// Empties every list (the frame's preparation fills them again).
void rl_particle_renderer_clear_lists(rl_particle_renderer* renderer);
// Appends a system to a list; false when the list is full.
bool rl_particle_renderer_add(rl_particle_renderer* renderer, particle_list_id list, particle_system_record* system);
// The list a system's render flags file it into: bit 3 list A, else bit 6 list C, else bit 5
// list B, else list D.
particle_list_id rl_particle_list_of_flags(uint32_t render_flags);
// Files the system by its render flags; a full list drops it silently.
void rl_particle_renderer_add_instance(rl_particle_renderer* renderer, particle_system_record* system);
// Appends a renderable filter for this frame; false when the list is full.
bool rl_particle_renderer_add_filter(rl_particle_renderer* renderer, particle_filter_entry* filter);
// Files a corona for this frame; a full list drops it silently.
void rl_particle_renderer_add_corona(rl_particle_renderer* renderer, particle_corona* corona);

// The 4 x 4 sampling offsets: element i + 4j holds ((i - 1.5) / width, (j - 1.5) / height).
void rl_particle_renderer_sampling_offsets(float out[16][4], uint32_t width, uint32_t height);

// What the draw context hands one instance's draw: the view's transform, the colour record (two
// colours and a vector) and the pass factor.
struct particle_draw_view {
  matrix43 transform;
};
struct particle_colour_record {
  float colours[2][4] = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  vector3 vector;
};
// What the last instance draw set (tests and debugging).
struct particle_draw_trace {
  uint32_t state_word = 0;
  const char* technique = "";
  int32_t particles = 0;  // particles (and tail quads) drawn
  int32_t vertices = 0;   // built vertices
  bool drawn = false;
};
const particle_draw_trace& rl_particle_renderer_last_draw();
// The instance's particles up to PARTICLE_DRAW_MAX, with the renderer's constants, state word and
// technique. Answers the vertices built (0: nothing to draw), or -1 when they could not be built.
int32_t rl_particle_renderer_draw_instance(rl_particle_renderer* renderer, const particle_draw_view& view,
                                           const particle_system_record* system, const particle_colour_record& colour,
                                           bool depth_pass, const float pass_factor[4]);
// The pass that draws list A: pixel register 3 := (128/255, 128/255, 0, 0), vertex register 12 :=
// (exp(-0.001 x distance) x 0.0216404248, 0.001, 0.015, 0.3); the object drawn with its pass
// flag set, then every instance of the list without it.
class rl_camera;
void rl_particle_renderer_draw_material_pass(rl_particle_renderer* renderer, float distance,
                                             particle_system_record* object, particle_list_id list,
                                             const rl_camera* camera);
// The state word and technique name of an instance (simulated or parametric) by its render
// flags, render type and pass.
uint32_t rl_particle_state_word(uint32_t render_flags, int32_t render_type, bool depth_pass);
const char* rl_particle_technique(uint32_t render_flags, int32_t render_type, bool simulated, bool depth_pass);

// Moves the corona's smoothed visibility toward the visible fraction of its queries: inside
// [0.05, 0.99] by (new - old) x |old - new| x 0.6 (clamped to [0, 1]), outside it taken as it is.
void rl_particle_corona_update_visibility(particle_corona* corona, uint32_t visible_samples, uint32_t total_samples);
// A corona's three passes: pass 0 reads its finished queries and draws the quad, passes 1 and 2
// issue the queries with and without depth test (unless both are still pending).
void rl_particle_renderer_draw_coronas(rl_particle_renderer* renderer, int32_t pass, particle_corona* corona);

// Per-frame record memory of `bytes` from one of the renderer's pools (null when it has no room).
void* rl_particle_records_take(int32_t kind, size_t bytes);
constexpr int32_t PARTICLE_RECORDS_SIMULATED = 0, PARTICLE_RECORDS_PARAMETRIC = 1, PARTICLE_RECORDS_TAILS = 2;
// Room for `count` live particle records of this frame for the system: its particle array and
// count point at them. Null, with an empty array, when the count is not above 0 or the frame's
// pool of simulated records has no room. Makes the particle renderer when there is none.
particle_live* rl_particle_array_alloc(int32_t count, particle_system_record* system);
// The hand-off: both per-frame pools start empty (no-op without a particle renderer).
void rl_particle_renderer_reset_frame_pools();
// The counts the render world sets before the renderer is made (or re-makes its pools with).
void rl_particle_renderer_set_limits(const particle_system_limits& limits);
// Live count (tests).
int32_t rl_particle_renderer_live_count();
