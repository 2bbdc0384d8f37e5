#pragma once
// Drawing one shadow map and projecting it into the screen shadow mask. The casters are drawn
// depth only from the light into the shadow-map target; a stencil pass marks the pixels of the
// map's slice; then the "clb_projector" shader rebuilds each pixel's position from the linear
// depth, looks it up in the map through the receiver matrix and lowers the mask's channel of the
// map (blend variant 2 red, 3 green) by the shadow term. Render thread only.
//
// Filter families: 0 hardware depth comparison, 1 four-sample fetch (devices with that depth
// format only), 2 single fetches. The technique of a map is family x 4 + min(filter level, 2).

#include <cstdint>

#include "base/geometry.h"
#include "render/core/rl_base_object.h"
#include "render/device/rl_device.h"
#include "render/shadows/shadow_params.h"

class rl_camera;
class rl_scene_entity;
class rl_scene_renderer;
struct rl_renderer;
struct rl_entity_list;

constexpr int32_t RL_PROJECTOR_PARAM_COUNT = 8;
constexpr int32_t RL_PROJECTOR_SAMPLER_COUNT = 3;
constexpr int32_t RL_PROJECTOR_TECHNIQUE_COUNT = 12;
enum rl_projector_param : int32_t {
  RL_PARAM_SHADOW_MAP_MATRIX,
  RL_PARAM_SHADOW_FADE,
  RL_PARAM_SHADOW_PERCENT,
  RL_PARAM_NEAR_CLIP,
  RL_PARAM_NEAR_FAR_DEPTH,
  RL_PARAM_MAP_DIMENSIONS,
  RL_PARAM_MAP_LOW_OFFSETS,
  RL_PARAM_MAP_HI_OFFSETS,
};
enum rl_projector_sampler : int32_t { RL_SAMPLER_DEPTH_MAP, RL_SAMPLER_MAP_POINT, RL_SAMPLER_MAP_LINEAR };
extern const char* const RL_PROJECTOR_PARAM_NAMES[RL_PROJECTOR_PARAM_COUNT];
extern const char* const RL_PROJECTOR_SAMPLER_NAMES[RL_PROJECTOR_SAMPLER_COUNT];
extern const char* const RL_PROJECTOR_TECHNIQUE_NAMES[RL_PROJECTOR_TECHNIQUE_COUNT];

// Found once at start-up.
struct rl_clb_projector_setup_data {
  int32_t shader = -1;
  int32_t params[RL_PROJECTOR_PARAM_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t samplers[RL_PROJECTOR_SAMPLER_COUNT] = {-1, -1, -1};
  int32_t techniques[RL_PROJECTOR_TECHNIQUE_COUNT] = {};
  int32_t stencil_shader = -1;
  int32_t filter_family = 0;
  bool ready = false;
};
const rl_clb_projector_setup_data& rl_clb_projector_setup_get();
// Finds the shaders, their parameters and techniques and picks the filter family from the
// thread's device. Without either shader the ready flag stays clear and no projection is drawn.
void rl_clb_projector_setup();
void rl_clb_projector_shutdown();
// The technique offset of a map slot under the filter family.
int32_t rl_clb_projector_technique(int32_t filter_family, int32_t slot);

// The projection of one map. One record serves every map of every frame (nothing is allocated
// during a frame); `rl_clb_projector_init` fills it for the next projection.
class rl_clb_projector final : public rl_base_object {
 public:
  void release() override {}
  int32_t handle = -1;
  vector3 position;
  matrix33 orientation;
  vector3 box_min, box_max;
  int32_t split_type = 0;
};
void rl_clb_projector_init(rl_clb_projector* projector, const bbox& box, int32_t split_type);
// The parameters of a projection as the shader takes them (see the projector's table); the map
// matrix takes four registers.
struct rl_projector_values {
  float near_clip[4];
  float near_far_depth[4];
  float dimensions[4];
  float low_offsets[4];
  float hi_offsets[4];
  float matrix[4][4];
  float fade[4];
  float percent[4];
};
void rl_clb_projector_values(rl_projector_values& out, const rl_camera* camera, const vector3& render_origin,
                             uint32_t map_width, uint32_t map_height, const rl_shadow_params& params,
                             int32_t split_type);
// Stencil 2 (split type 0) or 3 everywhere, then 1 on the pixels whose scene depth lies behind
// the slice's near quad (type 0: any) and in front of its far quad.
void rl_clb_projector_stencil_pass(rl_renderer* renderer, rl_camera* camera, int32_t split_type);

// One map: casters, the projection with the record's strength and the blend variant of its
// mask channel, the projection's split type.
struct rl_shadow_map_job {
  uint32_t pass_bit = 0;  // the map's visibility pass: its casters hold this bit in their layer masks
  bbox fit_box;
  float strength = 0.95f;
  int32_t blend_variant = 2;
  int32_t split_type = 0;
  int32_t slot = 0;
};
void shadow_map_draw(rl_scene_renderer* scene_renderer, rl_renderer* renderer, rl_camera* camera,
                     rl_scene_entity* light, const matrix44& caster, rl_shadow_params& params,
                     const rl_shadow_map_job& job, const rl_entity_list& shadow_list);
