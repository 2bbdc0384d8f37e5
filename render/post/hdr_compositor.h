#pragma once
// The HDR compositor: turns the scene's high-dynamic-range colour into the final image. It
// measures the scene's average luminance (64 x 64 -> 16 -> 4 -> 1), lets the eye adapt over time in
// two 1 x 1 targets per graphics processor, extracts the bright parts into five blurred bloom
// levels, adds light shafts from the sun, and draws the tone-mapped composite into the
// destination. All passes go through the post-processing toolbox (render/post/compositor.h).

#include <cstdint>

#include "render/post/compositor.h"
#include "render/scene/hdr_settings.h"

class rl_camera;

// The colour correction of the scene: a colour and how much of it is applied (0 none).
struct rl_color_correction {
  float color[3] = {1.0f, 1.0f, 1.0f};
  float intensity = 0.0f;
};

// The scene renderer's creation switches the compositor reads.
struct rl_hdr_switches {
  bool bloom = true;         // switch 1
  bool light_shafts = true;  // switch 6
};

constexpr int32_t RL_HDR_LEVELS = 5;
constexpr int32_t RL_HDR_TECHNIQUES = 16;
constexpr uint32_t RL_HDR_COLOR_FORMAT = 22;
constexpr uint32_t RL_HDR_LUMINANCE_FORMAT = 17;
constexpr float RL_HDR_FIRST_ADAPT_TIME = 10000.0f;

// Techniques of "rl_hdr" in lookup order.
enum rl_hdr_technique : int32_t {
  RL_HDR_LUMINANCE_STAGE_0,
  RL_HDR_LUMINANCE_STAGE_1,
  RL_HDR_LUMINANCE_ADAPTIVE,
  RL_HDR_BRIGHTPASS,
  RL_HDR_BRIGHTPASS_ALTERNATE,
  RL_HDR_BRIGHTPASS_ALTERNATE2,
  RL_HDR_BLOOM_COMPOSITE,
  RL_HDR_BLOOM_COMPOSITE_3,
  RL_HDR_COMPOSITE_TONEMAPPED_BLOOM,
  RL_HDR_COMPOSITE_BLOOM_AFTER_TONEMAPPING,
  RL_HDR_COMPOSITE_NO_TONEMAPPING,
  RL_HDR_COMPOSITE_TONEMAPPING_NO_BLOOM,
  RL_HDR_COMPOSITE_DEBUG,
  RL_HDR_PARTICLE_FOG,
  RL_HDR_LIGHT_SHAFTS_RENDER,
  RL_HDR_LIGHT_SHAFTS_MASK,
};
extern const char* const RL_HDR_TECHNIQUE_NAMES[RL_HDR_TECHNIQUES];

enum rl_hdr_param : int32_t {
  RL_HDR_P_SAMPLING_OFFSETS,
  RL_HDR_P_ADAPT_TIME,
  RL_HDR_P_HDR_LEVEL,
  RL_HDR_P_LUMINANCE_CONVERSION,
  RL_HDR_P_LUMINANCE_MAX,
  RL_HDR_P_LUMINANCE_MIN,
  RL_HDR_P_LUMINANCE_MASK_MAX,
  RL_HDR_P_BRIGHTPASS_THRESHOLD,
  RL_HDR_P_BRIGHTPASS_OFFSET,
  RL_HDR_P_USE_HDR_LEVEL,
  RL_HDR_P_EYE_ADAPTION_BASE,
  RL_HDR_P_EYE_ADAPTION_AMOUNT,
  RL_HDR_P_EYE_FADE_MIN,
  RL_HDR_P_EYE_FADE_MAX,
  RL_HDR_P_BLOOM_AMOUNT,
  RL_HDR_P_BLOOM_CURVE_VALUES,
  RL_HDR_P_LUM_RANGE,
  RL_HDR_P_LUM_OFFSET,
  RL_HDR_P_DEBUG_BLOOM_BUFFER,
  RL_HDR_P_DEBUG_LUMMAP,
  RL_HDR_P_DEBUG_AVG_LUM,
  RL_HDR_P_PARTICLE_GLOW,  // x 1 while the particle glow texture is bound, y 1 when it holds the scene
  RL_HDR_PARAMS
};

enum rl_hdr_sampler : int32_t {
  RL_HDR_S_BASE,
  RL_HDR_S_MASK,
  RL_HDR_S_SUN,
  RL_HDR_S_PARTICLE_BRIGHTPASS,
  RL_HDR_S_PARTICLE,
  RL_HDR_S_LUM_ADAPT,
  RL_HDR_S_BLOOM_0,  // ..4 follow
  RL_HDR_S_LIGHT_SHAFTS_BRIGHTPASS = RL_HDR_S_BLOOM_0 + RL_HDR_LEVELS,
  RL_HDR_SAMPLERS
};

class rl_hdr_compositor final : public rl_base_object {
 public:
  static rl_hdr_compositor* create();
  // Releases every target and deletes the compositor.
  void release() override;

  // Level sizes from the smallest up: level 4, 3, 2, 1, then level 0 (the quarter size).
  uint32_t level_size[RL_HDR_LEVELS][2] = {};
  float luminance_offsets_0[9][4] = {};
  float luminance_offsets_1[16][4] = {};
  float sun_mask_offsets[16][4] = {};
  rl_blur_kernel kernels[6];  // two for level 0, one each for levels 1..4
  rl_blur_kernel shaft_kernel;
  uint32_t quarter_size[2] = {};
  rl_texture_handle radial_falloff;

  rl_post_target source_downsampled;
  rl_post_target luminance_stage_0;
  rl_post_target luminance_downsampled_0;
  rl_post_target luminance_downsampled_1;
  rl_post_target luminance_stage_1;
  rl_post_target* adapted = nullptr;  // two per graphics processor
  int32_t adapted_count = 0;
  rl_post_target bloom[RL_HDR_LEVELS][2];  // stage 0 (quarter size), stages 1..4
  rl_post_target light_shafts;
  rl_post_target light_shafts_bloom;

  int32_t shader = -1;
  int32_t techniques[RL_HDR_TECHNIQUES];
  int32_t params[RL_HDR_PARAMS];
  int32_t samplers[RL_HDR_SAMPLERS];

  int32_t last_measured_frame = 0;
  rl_hdr_switches switches;
  int32_t last_adapted = 0;
  uint32_t gpu_count = 1;
  bool adapt_reset = true;       // the first measurement after start adapts at once
  float last_adapt_time = 0.0f;  // the Adapt_time of the last measurement

 private:
  rl_hdr_compositor();
  ~rl_hdr_compositor() override;
};
int32_t rl_hdr_compositor_live_count();

// The five level sizes and the quarter size for a w x h scene.
void rl_hdr_level_sizes(uint32_t width, uint32_t height, uint32_t out[RL_HDR_LEVELS][2]);

// Sizes, switches, targets, shader handles, the sun-mask table and the radial falloff texture.
// `gpu_count` is the platform's graphics-processor count (two adapted targets each). False with a
// reason when a target could not be made.
bool rl_hdr_compositor_init(rl_renderer* renderer, rl_hdr_compositor* compositor, uint32_t width, uint32_t height,
                            const rl_hdr_switches& switches, uint32_t gpu_count);
// (Re)creates every target at the stored sizes (also after a device reset).
bool rl_hdr_compositor_create_targets(rl_hdr_compositor* compositor);
// Sizes follow a new scene size; the targets are re-created.
bool rl_hdr_compositor_resize(rl_hdr_compositor* compositor, uint32_t width, uint32_t height);
void rl_hdr_compositor_release_targets(rl_hdr_compositor* compositor);
void rl_hdr_compositor_shutdown(rl_hdr_compositor* compositor);

// The luminance measurement early in the frame (downsample and, with HDR on, the chain into the
// adapted value; with a particle fog target also the particle fog value). The thread's base
// colour, tint, pixel scalar, state word and viewport are as they were at entry.
void rl_hdr_compositor_prepare_luminance(rl_hdr_compositor* compositor, rl_compositor* post, const float fog_color[4],
                                         const rl_post_target* particle_fog, const rl_texture_handle& scene_color,
                                         const hdr_settings& settings, const rl_color_correction& correction);

// Everything the frame's composite needs.
struct rl_hdr_frame_inputs {
  rl_camera* camera = nullptr;
  // The particles of the glow list (alpha: how much of what lies under them shows through), drawn
  // over a copy of the scene when `particle_glow_over_scene`, else alone; laid over the
  // tone-mapped scene. None when the particle passes did not run this frame.
  rl_texture_handle particle_glow;
  bool particle_glow_over_scene = true;
  rl_texture_handle particle_brightpass;
  rl_texture_handle light_shaft_mask;  // null: no light shafts this frame
  rl_color_correction correction;
  rl_texture_handle scene_color;
  const rl_post_target* destination = nullptr;
};
void rl_hdr_compositor_render(rl_hdr_compositor* compositor, rl_compositor* post, const rl_hdr_frame_inputs& in,
                              const hdr_settings& settings);
// The composite technique and whether the bloom chain runs, as `rl_hdr_compositor_render` chooses.
int32_t rl_hdr_composite_technique(const rl_hdr_compositor* compositor, const hdr_settings& settings,
                                   bool light_shafts);
