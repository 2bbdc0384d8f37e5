/*
 * Computes the matrices, culling volumes and fade distances for shadow maps along two paths that
 * share their helpers. For a split, a distance range cuts a slice from the camera's frustum, the
 * slice's corners form a point cloud, and an orthographic projection seen from the light is fitted
 * around it. The drop shadow does the same with a fixed-size cube placed ahead of the light
 * position. Both derive the receiver matrix from the caster matrix, and both work relative to the
 * render origin, while the boxes and culling volumes they hand out stay in world space.
 */
#include "render/shadows/shadow_fit.h"

#include <cfloat>
#include <cmath>

#include "base/math_scalar.h"
#include "render/core/camera.h"
#include "render/core/frustum.h"
#include "render/resources/light.h"
#include "render/shadows/shadow_system.h"

// Near and far ends as fractions of RL_SHADOW_DISTANCE. Each of the first three rows must start
// where the one before it ends, because the overlaps and fades are computed from neighbouring
// rows.
const rl_shadow_split_row SHADOW_SPLIT_TABLE[RL_SHADOW_SPLIT_TYPE_COUNT] = {
    {0.0f, 0.125f}, {0.125f, 0.416f}, {0.416f, 1.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};

const rl_shadow_map_row SHADOW_MAP_TABLE[RL_SHADOW_MAP_SLOT_COUNT] = {
    {1, 0.06f}, {1, 0.06f}, {1, 0.06f}, {3, 0.06f}, {1, 0.06f}};

// Turns clip coordinates into texture coordinates for row vectors: x from -1..1 becomes 0..1, and
// y is flipped so that 1 lands on 0. Depth passes unchanged.
const matrix44 RL_SHADOW_TEXTURE_BIAS = {{{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.5f, 0, 1}}};

namespace {

constexpr float SMALLEST_NORMAL = FLT_MIN;  // 1.1754944e-38: a fade that never starts

// Inside out on purpose, so the first point added sets both ends. A cloud without points leaves it
// that way.
void empty_box(bbox& box) {
  box.min = {FLT_MAX, FLT_MAX, FLT_MAX};
  box.max = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
}

float scaled_near(int32_t t) { return SHADOW_SPLIT_TABLE[t].near_fraction * RL_SHADOW_DISTANCE; }
float scaled_far(int32_t t) { return SHADOW_SPLIT_TABLE[t].far_fraction * RL_SHADOW_DISTANCE; }
// The overlap of a split type's slice (10 % of its table length).
float overlap(int32_t t) { return RL_SHADOW_OVERLAP * (scaled_far(t) - scaled_near(t)); }

// The camera's frustum with its far and near planes moved to the slice.
void slice_frustum(view_frustum& out, const rl_camera* camera, float near_distance, float far_distance) {
  // The side planes stay the camera's own. Both new normals point out of the slice, hence the
  // negated forward for the near plane.
  view_frustum_copy(out, camera->frustum);
  const vector3& p = camera->transform.position;
  const vector3& f = camera->transform.orientation.forward;
  plane far_plane, near_plane;
  plane_from_normal_point(far_plane, f, p + f * far_distance);
  plane_from_normal_point(near_plane, -f, p + f * near_distance);
  view_frustum_set_plane(out, VIEW_FRUSTUM_SLOT_FAR, far_plane);
  view_frustum_set_plane(out, VIEW_FRUSTUM_SLOT_NEAR, near_plane);
  out.changed = true;
}

matrix44 translation(const vector3& v) {
  matrix44 t;
  t.m[3][0] = v.x;
  t.m[3][1] = v.y;
  t.m[3][2] = v.z;
  return t;
}

// receiver = T(offset x toward) x caster x texture bias.
void receiver_matrix(matrix44& out, const matrix44& caster, const vector3& toward, float offset) {
  matrix44 moved;
  // The point is moved toward the light before it is projected, so a lit surface compares slightly
  // nearer than its own stored depth and doesn't shadow itself.
  matrix44_multiply(moved, translation(toward * offset), caster);
  matrix44_multiply(out, moved, RL_SHADOW_TEXTURE_BIAS);
}

void fill_record(rl_shadow_params& params) {
  params.shadow_switch = 1;
  params.screen_mask_switch = 0;
  params.split = RL_SHADOW_DISTANCE;
  params.scale = 0.8f;
  params.fitted = 1;
}

// The light-space box of the cloud under the view.
void light_space_box(bbox& out, const shadow_point_cloud& cloud, const matrix44& view) {
  empty_box(out);
  for (int32_t i = 0; i < cloud.count; ++i) {
    vector4 p;
    vector4_transform(p, {cloud.points[i].x, cloud.points[i].y, cloud.points[i].z, 1.0f}, view);
    const float inv = p.w != 0.0f ? 1.0f / p.w : 1.0f;
    bbox_add_point_min_max(out.min, out.max, {p.x * inv, p.y * inv, p.z * inv});
  }
}

// V x P with P the off-centre orthographic projection of the box's x, y and the depth scale.
void ortho_fit(matrix44& out, const matrix44& view, const bbox& box, float depth_scale) {
  // The box's x and y ranges map to -1..1. With l = -10 and r = 30 the scale is 0.05 and the
  // offset -0.5, so -10 gives -1 and 30 gives 1. The box needs some extent on both axes, or the
  // divisions fail. Its z range is not used, as depth is scaled by the caller's factor.
  const float l = box.min.x, r = box.max.x, b = box.min.y, t = box.max.y;
  matrix44 p;
  p.m[0][0] = 2.0f / (r - l);
  p.m[1][1] = 2.0f / (t - b);
  p.m[2][2] = depth_scale;
  p.m[3][0] = (l + r) / (l - r);
  p.m[3][1] = (t + b) / (b - t);
  matrix44_multiply(out, view, p);
  if (rl_shadow_system::m_shadow_map_uniform_stabilize) shadow_stabilize(out);
}

void look_along(matrix44& view, const vector3& eye, const vector3& toward) {
  vector3 up;
  shadow_up_hint(toward, up);
  // The target lies one step from the eye, away from the light, so the view looks along the
  // light's rays.
  view_matrix_look_at(eye - toward, view, eye, up);
}

}  // namespace

void shadow_point_cloud_add(shadow_point_cloud& cloud, const vector3& p) {
  // Points beyond the capacity are dropped from the array and the box alike, so the two keep
  // describing the same set.
  if (cloud.count >= SHADOW_POINT_CLOUD_CAPACITY) return;
  cloud.points[cloud.count++] = p;
  bbox_add_point(cloud.box, p);
}

void shadow_split_range(int32_t t, float* near_distance, float* far_distance) {
  if (t < 0 || t >= RL_SHADOW_SPLIT_TYPE_COUNT) t = 0;
  if (t == RL_SHADOW_SPLIT_FAR) {
    *near_distance = scaled_far(2);
    *far_distance = RL_SHADOW_FAR_DISTANCE;
    return;
  }
  // With D for RL_SHADOW_DISTANCE and an overlap of 10 %, type 1 runs from 0.125 D - 0.0125 D =
  // 0.1125 D to 0.416 D + 0.0291 D = 0.4451 D. Neighbouring slices thus share a band in which one
  // can fade into the other. Type 2 is not extended at its far end.
  float n = scaled_near(t), f = scaled_far(t);
  if (t != 2) f += overlap(t);
  if (t != 0) n -= overlap(t - 1);
  *near_distance = n;
  *far_distance = f;
}

void shadow_fit_range(int32_t split_type, const rl_camera* camera, float* near_distance, float* far_distance) {
  shadow_split_range(split_type, near_distance, far_distance);
  // Type 0 begins at distance 0, in front of the camera's near plane, so the fitted slice starts
  // at that plane instead.
  if (split_type >= 0 && split_type <= 2 && camera != nullptr && *near_distance < camera->near_distance)
    *near_distance = camera->near_distance;
}

void shadow_up_hint(const vector3& direction, vector3& out) {
  const float a = std::fabs(direction.y);
  // A light straight above or below would be parallel to the y axis and leave the look-at without
  // a sideways axis. For (0, -1, 0), a is 1 and z is used instead.
  const bool vertical = std::fabs(a - 1.0f) <= RL_SHADOW_UP_TOLERANCE * std::fmax(a, 1.0f);
  out = vertical ? vector3{0.0f, 0.0f, 1.0f} : vector3{0.0f, 1.0f, 0.0f};
}

vector3 shadow_toward_light(const rl_scene_entity* light, const vector3& camera_position) {
  if (light == nullptr || light->kind != RL_KIND_LIGHT) return {0.0f, 1.0f, 0.0f};
  const auto* l = static_cast<const rl_light*>(light);
  // A directional light shines along its direction, so the way back to it is the negation. Other
  // lights use the line from the camera to their position. A zero vector falls back to straight
  // up.
  vector3 d = l->light_type == RL_LIGHT_DIRECTIONAL ? vector3{-l->direction[0], -l->direction[1], -l->direction[2]}
                                                    : l->transform.position - camera_position;
  if (vector3_normalize_safe_length(d) == 0.0f) d = {0.0f, 1.0f, 0.0f};
  return d;
}

void shadow_stabilize(matrix44& m) {
  vector4 o;
  vector4_transform(o, {0.0f, 0.0f, 0.0f, 1.0f}, m);
  // Snaps the projected origin to a grid so that shadow edges don't crawl as the camera moves. If
  // x comes to 12.3 grid steps, it is rounded to 12 and everything shifts by -0.3 of a step, at
  // most half a step in any case.
  const float x = o.x * RL_SHADOW_GRID, y = o.y * RL_SHADOW_GRID;
  const float dx = (float(float_round(x)) - x) / RL_SHADOW_GRID;
  const float dy = (float(float_round(y)) - y) / RL_SHADOW_GRID;
  for (auto& row : m.m) {
    row[0] += row[3] * dx;
    row[1] += row[3] * dy;
  }
}

void shadow_fit_ortho(matrix44& out, const shadow_point_cloud& cloud, const vector3& toward) {
  const vector3 centre = (cloud.box.min + cloud.box.max) * 0.5f;
  matrix44 view;
  look_along(view, centre + toward * RL_SHADOW_EYE_DISTANCE, toward);
  bbox box;
  light_space_box(box, cloud, view);
  ortho_fit(out, view, box, 1.0f / RL_SHADOW_DEPTH_RANGE);
}

void drop_shadow_fit_ortho(matrix44& out, const shadow_point_cloud& cloud, const vector3& eye, const vector3& toward) {
  // Half the box's diagonal plus 1; the added unit keeps the depth divisor above zero even for a
  // single point.
  const float r = vector3_length(cloud.box.max - cloud.box.min) * 0.5f + 1.0f;
  matrix44 view;
  look_along(view, eye, toward);
  bbox box;
  light_space_box(box, cloud, view);
  ortho_fit(out, view, box, 1.0f / (2.0f * r));
}

bool shadow_split_fit(matrix44& caster, rl_shadow_params& params, rl_camera* camera, const rl_scene_entity* light,
                      const vector3& render_origin, int32_t slot, int32_t split_type, bbox* slice_box) {
  if (camera == nullptr) return false;
  if (slot < 0 || slot >= RL_SHADOW_MAP_SLOT_COUNT) slot = 0;
  float n = 0.0f, f = 0.0f;
  shadow_fit_range(split_type, camera, &n, &f);
  view_frustum slice;
  slice_frustum(slice, camera, n, f);
  shadow_point_cloud cloud;
  shadow_point_cloud_init(cloud);
  // Corners are numbered from 1 here, and one that can't be computed is left out of the fit.
  for (int c = 1; c <= 8; ++c) {
    vector3 corner;
    if (view_frustum_corner(slice, c, corner)) shadow_point_cloud_add(cloud, corner - render_origin);
  }
  if (slice_box != nullptr) view_frustum_bbox(slice, slice_box->min, slice_box->max);
  rl_camera_set(camera);
  const vector3 toward = shadow_toward_light(light, camera->transform.position);
  shadow_fit_ortho(caster, cloud, toward);
  receiver_matrix(params.matrix, caster, toward, SHADOW_MAP_TABLE[slot].receiver_offset);
  fill_record(params);
  return true;
}

vector3 drop_shadow_centre(const rl_camera* camera, const vector3& light_position) {
  vector3 f = camera != nullptr ? camera->transform.orientation.forward : vector3{0.0f, 0.0f, 1.0f};
  // Only the horizontal heading counts. Looking straight down, forward has no horizontal part and
  // the camera's up vector supplies the heading; if that fails too, z is used.
  if (vector3_normalize_xz_safe_length(f) == 0.0f && camera != nullptr) {
    f = camera->transform.orientation.up;
    if (vector3_normalize_xz_safe_length(f) == 0.0f) f = {0.0f, 0.0f, 1.0f};
  }
  return light_position + f * RL_DROP_SHADOW_AHEAD;
}

bool drop_shadow_fit(const vector3& render_origin, matrix44& caster, rl_shadow_params& params, rl_camera* camera,
                     const vector3& light_position, bbox* box) {
  if (camera == nullptr) return false;
  vector3 toward = light_position - camera->transform.position;
  if (vector3_normalize_safe_length(toward) == 0.0f) toward = {0.0f, 1.0f, 0.0f};
  const vector3 centre = drop_shadow_centre(camera, light_position);
  const vector3 half{RL_DROP_SHADOW_HALF_SIZE, RL_DROP_SHADOW_HALF_SIZE, RL_DROP_SHADOW_HALF_SIZE};
  const bbox cube{centre - half, centre + half};
  shadow_point_cloud cloud;
  shadow_point_cloud_init(cloud);
  for (int c = 0; c < BBOX_CORNER_COUNT; ++c) {
    vector3 corner;
    bbox_corner(corner, c, cube.min, cube.max);
    shadow_point_cloud_add(cloud, corner - render_origin);
  }
  drop_shadow_fit_ortho(caster, cloud, centre - render_origin, toward);
  receiver_matrix(params.matrix, caster, toward, SHADOW_MAP_TABLE[RL_SHADOW_SLOT_DROP].receiver_offset);
  fill_record(params);
  if (box != nullptr) *box = cube;
  return true;
}

void shadow_split_caster_volume(view_frustum& out, const rl_camera* camera, const rl_scene_entity* light,
                                int32_t split_type) {
  if (camera == nullptr) {
    view_frustum_init(out);
    return;
  }
  float n = 0.0f, f = 0.0f;
  // Uses the plain split range, without the clamp to the camera's near distance that the fit
  // applies.
  shadow_split_range(split_type, &n, &f);
  view_frustum slice;
  slice_frustum(slice, camera, n, f);
  view_frustum_caster_volume(out, slice, shadow_toward_light(light, camera->transform.position), camera->far_distance);
}

void drop_shadow_caster_volume(view_frustum& out, const rl_camera* camera, const vector3& light_position) {
  view_frustum_init(out);
  const vector3 centre = drop_shadow_centre(camera, light_position);
  const vector3 axes[6] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
  // Six outward planes, one per face of the same cube the fit uses. A null camera still works,
  // because the centre then lies ahead along z.
  for (int i = 0; i < 6; ++i) {
    plane p;
    plane_from_normal_point(p, axes[i], centre + axes[i] * RL_DROP_SHADOW_HALF_SIZE);
    view_frustum_set_plane(out, i, p);
  }
  out.plane_count = 6;
  out.origin = centre;
  out.changed = false;
}

void shadow_fade_range(int32_t t, const rl_camera* camera, float out[4]) {
  // Type 3 covers the whole distance by itself and takes the fade of type 0, as do numbers out of
  // range.
  if (t < 0 || t >= RL_SHADOW_SPLIT_TYPE_COUNT || t == 3) t = 0;
  float n = 0.0f, f = 0.0f, near_fade = SMALLEST_NORMAL, far_fade = SMALLEST_NORMAL;
  if (t == RL_SHADOW_SPLIT_FAR) {
    n = scaled_far(2) - overlap(2);
    f = RL_SHADOW_FAR_DISTANCE;
    near_fade = 2.0f * overlap(2);
    if (camera != nullptr && camera->far_distance > RL_SHADOW_FAR_DISTANCE) far_fade = 6.0f;
  } else {
    // Fades of neighbours coincide. With D as the shadow distance, type 1 starts fading out at
    // 0.416 D - 0.0291 D = 0.3869 D over a width of 0.0582 D, and type 2 fades in from the same
    // start over the same width.
    f = scaled_far(t) - overlap(t);
    far_fade = 2.0f * overlap(t);
    if (t > 0) {
      n = scaled_near(t) - overlap(t - 1);
      near_fade = 2.0f * overlap(t - 1);
    }
  }
  out[0] = n;
  out[1] = f;
  // Stored as reciprocals, so a shader can multiply. The lower bound prevents a division by zero,
  // and an end without a fade gets a huge but finite factor.
  out[2] = 1.0f / std::fmax(near_fade, SMALLEST_NORMAL);
  out[3] = 1.0f / std::fmax(far_fade, SMALLEST_NORMAL);
}
