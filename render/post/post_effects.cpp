/*
 * Draws four full-screen effects, each as a pass over the whole of its target through the shared
 * post compositor. Each init looks up handles by name, and the matching render function uploads
 * parameters, selects the shader and binds samplers before it starts the pass, because the pass
 * draws with whatever is current. Depth of field and distortion carry nothing from frame to frame,
 * while motion blur stores the last view-projection and camera position so that the next frame can
 * be mapped back. Ambient occlusion owns a random texture, draws only after a successful init and
 * can blur its own result.
 */
#include "render/post/post_effects.h"

#include <cmath>
#include <cstring>

#include "base/random.h"
#include "render/core/camera.h"
#include "render/core/rl_context.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"

namespace {

constexpr float DEGREES = 0.0174530f;  // the effects' degree-to-radian factor
constexpr float SSAO_DEGREES = 0.017453f;
constexpr float SSAO_ANGLE_BIAS = 0.52359f;

// The opaque pass word with blend variant 4 (colour without alpha).
rl_state_word colour_only_word() { return (rl_compositor_default_word() & ~0x38000u) | 0x20000u; }

// The extent of the pass comes from the target, not from the source images, so an effect fills its
// target whatever the size of its inputs.
void pass_into(rl_compositor* post, const rl_post_target* target, rl_state_word word) {
  if (!target) return;
  rl_compositor_pass(post, target->view, {}, target->width, target->height, word, RL_POST_CLEAR_DEFAULT);
}

// The matrices keep their translation in row 3. After the swap each register holds one column, so
// a dot product of a position with register i gives component i of the result.
void transpose(const matrix44& m, float out[4][4]) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i][j] = m.m[j][i];
}

}  // namespace

void rl_post_camera_from(const rl_camera* camera, rl_post_camera* out) {
  if (!camera || !out) return;
  out->near_distance = camera->near_distance;
  out->far_distance = camera->far_distance;
  rl_camera_get_fov(camera, &out->fov_vertical, &out->fov_horizontal);
  out->rotation = camera->transform.orientation;
  out->position = camera->transform.position;
  out->projection = camera->projection;
}

// ---- depth of field ----

void rl_depth_of_field_init(rl_depth_of_field* r, uint32_t width, uint32_t height) {
  r->shader = rl_shader_find("rl_depth_of_field");
  r->near_clip_params = rl_post_find_param(r->shader, "Near_clip_params");
  r->focal_params = rl_post_find_param(r->shader, "Focal_params");
  r->override_blur_percent = rl_post_find_param(r->shader, "Override_blur_percent");
  r->depth_sampling_offsets = rl_post_find_param(r->shader, "Depth_sampling_offsets");
  r->offset_count = 9;
  // A 3 by 3 box gives the nine entries that offset_count announces. They are built for this width
  // and height alone, and the render function uploads them unchanged.
  rl_box_offsets_build(r->offsets, 3, float(width), float(height));
}

void rl_depth_of_field_render(const rl_post_camera& camera, rl_depth_of_field* r, rl_compositor* post,
                              const rl_texture_handle& image, const rl_texture_handle& depth,
                              const rl_texture_handle& blurred, const rl_post_target* target) {
  if (!r || !post || !target) return;
  const float n = camera.near_distance;
  // The last two values are half the height and half the width of the near plane. With a near
  // distance of 0.1 and fields of view of 60 and 90 degrees they are about 0.058 and 0.1.
  rl_post_set_param4(r->near_clip_params, n, camera.far_distance, n * std::tan(camera.fov_vertical * DEGREES * 0.5f),
                     n * std::tan(camera.fov_horizontal * DEGREES * 0.5f));
  rl_post_set_param4(r->focal_params, camera.focal[0], camera.focal[1], camera.focal[2], camera.focal[3]);
  rl_post_set_param(r->depth_sampling_offsets, r->offsets, r->offset_count);
  rl_post_set_param4(r->override_blur_percent, camera.override_blur_percent, 0, 0, 0);
  rl_compositor_select(post, r->shader, 0);
  rl_post_set_sampler(0, blurred);
  rl_post_set_sampler(1, image);
  rl_post_set_sampler(2, depth);
  // The word's three-bit field under 0x38000 is cleared and set to 0x20000, which is 4 << 15, so
  // the pass writes colour and leaves the target's alpha alone.
  pass_into(post, target, colour_only_word());
}

// ---- distortion ----

void rl_distortion_init(rl_distortion* r) {
  r->shader = rl_shader_find("rl_distortion");
  r->distortion_scale = rl_post_find_param(r->shader, "Distortion_scale");
  r->blur_scale = rl_post_find_param(r->shader, "Blur_scale");
  r->base_technique = rl_post_find_technique(r->shader, "Base Technique");
  r->diffraction_technique = rl_post_find_technique(r->shader, "Diffraction Technique");
}

void rl_distortion_render(rl_distortion* r, rl_compositor* post, const rl_post_camera& camera,
                          const rl_texture_handle& image, const rl_texture_handle& distortion,
                          const rl_texture_handle& blurred, const rl_post_target* target, bool diffraction) {
  if (!r || !post || !target) return;
  rl_post_set_param4(r->distortion_scale, 0.09f, camera.distortion[0] + 0.0f, camera.distortion[1], 0);
  rl_post_set_param4(r->blur_scale, 2.0f, 0, 0, 0);
  rl_compositor_select(post, r->shader, diffraction ? r->diffraction_technique : r->base_technique);
  // The tint is state shared with other draws, so it is put back to white here and a colour left
  // by an earlier draw cannot carry over.
  rl_state_set_tint(1, 1, 1, 1);
  rl_post_set_sampler(0, image);
  rl_post_set_sampler(1, distortion);
  rl_post_set_sampler(2, blurred);
  pass_into(post, target, colour_only_word());
}

// ---- motion blur ----

void rl_motion_blur_init(rl_motion_blur* r) {
  r->shader = rl_shader_find("rl_motion_blur");
  r->camera_based = rl_post_find_technique(r->shader, "Camera based");
  r->radial = rl_post_find_technique(r->shader, "Radial");
  r->curr_to_prev = rl_post_find_param(r->shader, "Curr_to_prev");
  r->blur_scale = rl_post_find_param(r->shader, "Blur_scale");
  r->blur_clamp = rl_post_find_param(r->shader, "Blur_clamp");
  r->radial_blur_radius = rl_post_find_param(r->shader, "Radial_blur_radius");
  r->radial_blur_position = rl_post_find_param(r->shader, "Radial_blur_position");
  // Running init again drops the history, so the next drawn frame counts as a first frame.
  r->has_previous = false;
  r->previous_view_projection = matrix44{};
  r->previous_position = vector3{0.0f, 0.0f, 0.0f};
}

void rl_motion_blur_view_projection(const rl_post_camera& camera, const vector3& origin, matrix44& out) {
  const matrix33& rotation = camera.rotation;
  matrix44 view;
  // The axes become the columns of the view matrix. This is the transpose of the rotation, which
  // is its inverse as long as the axes are orthonormal.
  const vector3 rows[3] = {rotation.right, rotation.up, rotation.forward};
  for (int j = 0; j < 3; ++j) {
    view.m[0][j] = rows[j].x;
    view.m[1][j] = rows[j].y;
    view.m[2][j] = rows[j].z;
    view.m[j][3] = 0.0f;
  }
  // The camera's offset from the origin, measured along its own axes. With no rotation, a camera
  // at (12, 0, 0) and an origin at (10, 0, 0) give t = (2, 0, 0) and a translation row of (-2, 0,
  // 0). When the origin is the camera's own position, the row is zero.
  const vector3 t = vector3_unrotated(camera.position - origin, rotation);
  view.m[3][0] = -t.x;
  view.m[3][1] = -t.y;
  view.m[3][2] = -t.z;
  view.m[3][3] = 1.0f;
  matrix44_multiply(out, view, camera.projection);
}

void rl_motion_blur_render(rl_motion_blur* r, rl_compositor* post, const rl_post_camera& camera,
                           const rl_texture_handle& image, const rl_texture_handle& depth,
                           const rl_post_target* target) {
  if (!r || !post || !target) return;
  matrix44 current;
  // The current matrix is built about the previous camera position, the same origin the stored
  // matrix was built about. Both therefore start from one space, and inverse(current) times
  // previous takes a clip position of this frame to the last one.
  rl_motion_blur_view_projection(camera, r->previous_position, current);
  if (!r->has_previous) {
    // The camera at the stored zero position stands for the frame before the first.
    rl_motion_blur_view_projection(camera, camera.position, r->previous_view_projection);
    r->has_previous = true;
  }
  matrix44 inverse, product;
  // A projection that cannot be inverted falls back to the default matrix, so the upload never
  // uses a half-computed inverse.
  if (!matrix44_inverse(inverse, current)) inverse = matrix44{};
  matrix44_multiply(product, inverse, r->previous_view_projection);
  transpose(product, r->curr_to_prev_value);
  rl_post_set_param(r->curr_to_prev, r->curr_to_prev_value, 4);
  // The history may be replaced only after the product has been formed. It is replaced in radial
  // mode too, so a switch to the camera-based mode measures from the last drawn frame and not from
  // the last camera-based one.
  rl_motion_blur_view_projection(camera, camera.position, r->previous_view_projection);
  r->previous_position = camera.position;

  const float w = float(target->width), h = float(target->height);
  rl_post_set_param4(r->blur_scale, camera.blur_scale, 0, 0, 0);
  rl_post_set_param4(r->blur_clamp, 0.07f, 0, 0, 0);
  // The shader receives the reciprocal: a radius of 4 uploads 0.25, and a radius of 0 uploads 0
  // instead of dividing by zero.
  rl_post_set_param4(r->radial_blur_radius, camera.radial_radius != 0.0f ? 1.0f / camera.radial_radius : 0.0f, 0, 0, 0);
  // Pixels become fractions of the target, so x = 640 on a target 1280 wide uploads 0.5.
  rl_post_set_param4(r->radial_blur_position, camera.radial_position[0] / w, camera.radial_position[1] / h, 0, 0);
  rl_compositor_select(post, r->shader, camera.motion_camera_based ? r->camera_based : r->radial);
  rl_post_set_sampler(0, image);
  rl_post_set_sampler(1, depth);
  pass_into(post, target, rl_compositor_default_word());
}

bool rl_motion_blur_idle(const rl_motion_blur* r, const rl_post_camera& camera) {
  if (!r || !r->has_previous || !camera.motion_camera_based) return false;
  matrix44 current;
  rl_motion_blur_view_projection(camera, r->previous_position, current);
  // The comparison is exact, without a tolerance, so the smallest movement counts as work. A NaN
  // differs from everything, itself included, and so also reports work.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (current.m[i][j] != r->previous_view_projection.m[i][j]) return false;
  return true;
}

// ---- ambient occlusion ----

void rl_ssao_random_texels(uint32_t seed, int16_t out[RL_SSAO_RANDOM_SIZE * RL_SSAO_RANDOM_SIZE][4]) {
  mt_random_generator generator(seed);
  // A full-scale component (1.0 x 32768) does not fit a signed 16-bit value: it is kept at 32767.
  auto component = [](double v) {
    const double t = std::trunc(v * 32768.0);
    return int16_t(t > 32767.0 ? 32767.0 : (t < -32768.0 ? -32768.0 : t));
  };
  for (uint32_t i = 0; i < RL_SSAO_RANDOM_SIZE * RL_SSAO_RANDOM_SIZE; ++i) {
    // Two numbers are drawn per texel, in separate statements so that their order is fixed. The
    // same seed then gives the same texture.
    const float u1 = generator.unit_float();
    const float u2 = generator.unit_float();
    // The angle spans a sixteenth of a turn. With u1 = 0.5 it is 11.25 degrees, and the cosine and
    // sine are stored as 32138 and 6392.
    const double a = double(u1) * 6.283185307179586 / 16.0;
    out[i][0] = component(std::cos(a));
    out[i][1] = component(std::sin(a));
    out[i][2] = component(u2);
    out[i][3] = 0;
  }
}

bool rl_ssao_init(rl_ssao* r, uint32_t seed) {
  rl_device* device = nullptr;
  // The check comes before any change to the record, so a refused init leaves it as it was.
  if (!rl_context_get_device(&device) || !device->supports_d3d10_features()) return false;
  r->shader = rl_shader_find("rl_ssao");
  r->technique = rl_post_find_technique(r->shader, "Horizon Based med");
  r->num_steps = rl_post_find_param(r->shader, "Num_steps");
  r->r = rl_post_find_param(r->shader, "R");
  r->focal_length = rl_post_find_param(r->shader, "Focal_length");
  r->resolution = rl_post_find_param(r->shader, "Resolution");
  r->packed_params = rl_post_find_param(r->shader, "Packed_params");
  r->angle_bias = rl_post_find_param(r->shader, "Angle_bias");
  r->depth_clip_params = rl_post_find_param(r->shader, "Depth_clip_params");
  r->depth_sampler = rl_post_find_sampler(r->shader, "Depth");
  r->random_sampler = rl_post_find_sampler(r->shader, "Random");
  // The 32 KB of texels are static to stay off the stack. The buffer is shared by all calls, so
  // two inits must not run at the same time.
  static int16_t texels[RL_SSAO_RANDOM_SIZE * RL_SSAO_RANDOM_SIZE][4];
  rl_ssao_random_texels(seed, texels);
  // A repeated init gives back the old texture first, since the assignment below overwrites the
  // only handle to it.
  if (r->random_texture.texture != 0) rl_device_release_texture(device, r->random_texture);
  r->random_texture =
      device->create_texture(RL_SSAO_RANDOM_SIZE, RL_SSAO_RANDOM_SIZE, 1, RL_SSAO_RANDOM_FORMAT, 1, 0, texels);
  r->initialised = true;
  return true;
}

void rl_ssao_release(rl_ssao* r) {
  rl_device* device = nullptr;
  if (r->random_texture.texture != 0 && rl_context_get_device(&device))
    rl_device_release_texture(device, r->random_texture);
  // With the handle and the flag cleared, a second release finds no texture and the render
  // function returns early until init succeeds again.
  r->random_texture = {};
  r->initialised = false;
}

void rl_ssao_render(const rl_post_camera& camera, rl_ssao* r, rl_compositor* post, rl_post_target* target,
                    rl_post_target* partner, const rl_texture_handle& depth) {
  rl_device* device = nullptr;
  if (!r || !post || !target || !r->initialised || !rl_context_get_device(&device) ||
      !device->supports_d3d10_features()) {
    return;
  }
  const float w = float(target->width), h = float(target->height);
  // The cotangent of half the vertical angle: 60 degrees gives about 1.732. The horizontal value
  // scales it by h / w, so a 1600 by 900 target gets about 0.974.
  const float f = 1.0f / std::tan(camera.fov_vertical * SSAO_DEGREES * 0.5f);
  const float n = camera.near_distance, far = camera.far_distance;
  const float values[7][4] = {{8, 16, 0, 0},                                             // Num_steps
                              {1, 1, 1, 0},                                              // R
                              {f * h / w, f, w / (f * h), 1.0f / f},                     // Focal_length
                              {w, h, 1.0f / w, 1.0f / h},                                // Resolution
                              {1.25f, 1.5f / (1.0f - std::sin(SSAO_ANGLE_BIAS)), 0, 0},  // Packed_params
                              {SSAO_ANGLE_BIAS, std::tan(SSAO_ANGLE_BIAS), 0, 0},        // Angle_bias
                              {n * far, far, far - n, 0}};                               // Depth_clip_params
  memcpy(r->values, values, sizeof(values));
  // Row i of the values goes to handle i, so both lists must keep the same order when a parameter
  // is added or moved.
  const int32_t handles[7] = {r->num_steps,     r->r,          r->focal_length,     r->resolution,
                              r->packed_params, r->angle_bias, r->depth_clip_params};
  for (int i = 0; i < 7; ++i) rl_post_set_param(handles[i], &values[i], 1);
  rl_post_set_sampler(r->depth_sampler, depth);
  rl_post_set_sampler(r->random_sampler, r->random_texture);
  rl_compositor_select(post, r->shader, r->technique);
  pass_into(post, target, rl_compositor_default_word());
  if (!partner) return;
  // Without a partner the function has already returned and the target keeps the unblurred result.
  // Here the target is both source and destination, which is why the blur needs the partner in
  // between.
  rl_blur_kernel kernel;
  rl_blur_kernel_build(&kernel, int32_t(target->width), int32_t(target->height), 3.0f);
  rl_compositor_blur(target, partner, post, rl_post_target_texture(target), kernel);
}
