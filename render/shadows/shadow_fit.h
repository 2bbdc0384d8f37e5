#pragma once
// Shadow-map fitting: the slices of the view each map covers, the orthographic light projection
// fitted around a slice (optionally snapped to a 1/480 grid in clip space), the receiver matrix
// that turns a render-origin-relative world position into map texture coordinates, the drop
// shadow's small map around the camera light, the caster volumes the visibility views cull with
// (plain plane sets) and the fade ranges the projection uses. Render thread only; nothing is
// allocated.
//
// Split types: 0, 1, 2 the cascades, 3 unused, 4 the far map. Map slots: 0-2 the cascades, 3 the
// far map, 4 the drop shadow.

#include <cstdint>

#include "base/geometry.h"
#include "render/core/frustum_tests.h"
#include "render/shadows/shadow_params.h"

class rl_camera;
class rl_scene_entity;

constexpr float RL_SHADOW_DISTANCE = 60.0f;
constexpr float RL_SHADOW_FAR_DISTANCE = 240.0f;
constexpr float RL_SHADOW_OVERLAP = 0.1f;
constexpr float RL_SHADOW_EYE_DISTANCE = 500.0f;
constexpr float RL_SHADOW_DEPTH_RANGE = 1000.0f;
constexpr float RL_SHADOW_GRID = 480.0f;
constexpr float RL_SHADOW_UP_TOLERANCE = 0.001f;
constexpr float RL_DROP_SHADOW_AHEAD = 5.0f;
constexpr float RL_DROP_SHADOW_HALF_SIZE = 10.0f;
constexpr int32_t RL_SHADOW_SPLIT_TYPE_COUNT = 5;
constexpr int32_t RL_SHADOW_SPLIT_FAR = 4;
constexpr int32_t RL_SHADOW_MAP_SLOT_COUNT = 5;
constexpr int32_t RL_SHADOW_SLOT_FAR = 3;
constexpr int32_t RL_SHADOW_SLOT_DROP = 4;

struct rl_shadow_split_row {
  float near_fraction;
  float far_fraction;
};
extern const rl_shadow_split_row SHADOW_SPLIT_TABLE[RL_SHADOW_SPLIT_TYPE_COUNT];

struct rl_shadow_map_row {
  int32_t filter_level;   // picks the projection technique
  float receiver_offset;  // receivers move this far toward the light before the lookup
};
extern const rl_shadow_map_row SHADOW_MAP_TABLE[RL_SHADOW_MAP_SLOT_COUNT];

// The texture-bias matrix: clip x, y in -1..1 to texture 0..1 with v down, depth kept.
extern const matrix44 RL_SHADOW_TEXTURE_BIAS;

// Appends to the cloud (render/core/frustum_tests.h) and grows its box; a full cloud ignores
// the point.
void shadow_point_cloud_add(shadow_point_cloud& cloud, const vector3& p);

// The slice of a split type (types 0, 1, 2 and 4), without the fit's raise to the near clip.
void shadow_split_range(int32_t split_type, float* near_distance, float* far_distance);
// The slice a fit covers: the range above with the cascades' near end raised to the camera's
// near clip distance.
void shadow_fit_range(int32_t split_type, const rl_camera* camera, float* near_distance, float* far_distance);
// (0, 1, 0), or (0, 0, 1) when |direction . (0, 1, 0)| is 1 within the relative tolerance.
void shadow_up_hint(const vector3& direction, vector3& out);
// Direction from the scene toward the light: the opposite of a directional light's direction of
// travel (what its `direction` holds), else from the camera toward the light's position.
vector3 shadow_toward_light(const rl_scene_entity* light, const vector3& camera_position);

// Light projection fitted around the cloud, the eye 500 units toward the light (`toward`) from
// the box centre, depth 0..1000; stabilised when the switch is on.
void shadow_fit_ortho(matrix44& out, const shadow_point_cloud& cloud, const vector3& toward);
// The drop shadow's: eye given, depth 0..2r with r the cloud box's half diagonal + 1.
void drop_shadow_fit_ortho(matrix44& out, const shadow_point_cloud& cloud, const vector3& eye, const vector3& toward);
// Moves the projection by less than one 1/480 clip-space step so that the render origin lands on
// the grid (the extent is not quantised).
void shadow_stabilize(matrix44& m);

// One slice: caster matrix, receiver matrix and the record's fields; the slice box when asked.
bool shadow_split_fit(matrix44& caster, rl_shadow_params& params, rl_camera* camera, const rl_scene_entity* light,
                      const vector3& render_origin, int32_t slot, int32_t split_type, bbox* slice_box);
// The drop shadow around the camera light at `light_position`; the 20-unit box when asked.
bool drop_shadow_fit(const vector3& render_origin, matrix44& caster, rl_shadow_params& params, rl_camera* camera,
                     const vector3& light_position, bbox* box);
// The centre of the drop shadow's box: the light position plus the flattened camera forward x 5.
// Looking straight down the flattened forward has no length: the flattened camera up (the way
// the top of the screen faces) serves, then world +z.
vector3 drop_shadow_centre(const rl_camera* camera, const vector3& light_position);

// The caster volume of a slice: the slice frustum's volume of possible casters under the light,
// capped at the camera's far clip distance toward the light.
void shadow_split_caster_volume(view_frustum& out, const rl_camera* camera, const rl_scene_entity* light,
                                int32_t split_type);
// The drop shadow's culling box as six outward planes (+z, -z, +y, -y, +x, -x).
void drop_shadow_caster_volume(view_frustum& out, const rl_camera* camera, const vector3& light_position);
// Near, far, 1 / near fade length, 1 / far fade length of the split type's projection.
void shadow_fade_range(int32_t split_type, const rl_camera* camera, float out[4]);
