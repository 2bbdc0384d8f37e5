#pragma once
// Four optional full-screen effects of the post chain, each a record of shader handles with an
// init at start-up and a draw per frame: depth of field ("rl_depth_of_field"), screen distortion
// ("rl_distortion"), motion blur ("rl_motion_blur", camera based or radial) and horizon-based
// ambient occlusion ("rl_ssao"). Every draw is one pass of the post-processing toolbox.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "render/post/compositor.h"

class rl_camera;

// What the effects read of the frame's camera.
struct rl_post_camera {
  float near_distance = 0.1f;
  float far_distance = 1000.0f;
  float fov_vertical = 60.0f;  // degrees
  float fov_horizontal = 90.0f;
  float focal[4] = {};
  bool depth_of_field = false;
  float override_blur_percent = 0.0f;
  float distortion[2] = {};
  bool motion_blur = false;
  bool motion_camera_based = true;  // the mode switch: camera based, else radial
  float blur_scale = 1.0f;
  float radial_radius = 1.0f;
  float radial_position[2] = {};  // pixels
  matrix33 rotation;
  vector3 position;
  matrix44 projection;
};
// The clip distances, fields of view, rotation, position and projection of a camera; the effect
// settings are left as they are.
void rl_post_camera_from(const rl_camera* camera, rl_post_camera* out);

struct rl_depth_of_field {
  int32_t shader = -1;
  int32_t near_clip_params = -1;
  int32_t focal_params = -1;
  int32_t override_blur_percent = -1;
  int32_t depth_sampling_offsets = -1;
  float offsets[9][4] = {};
  int32_t offset_count = 9;
};
void rl_depth_of_field_init(rl_depth_of_field* record, uint32_t width, uint32_t height);
void rl_depth_of_field_render(const rl_post_camera& camera, rl_depth_of_field* record, rl_compositor* post,
                              const rl_texture_handle& image, const rl_texture_handle& depth,
                              const rl_texture_handle& blurred, const rl_post_target* target);

struct rl_distortion {
  int32_t shader = -1;
  int32_t distortion_scale = -1;
  int32_t blur_scale = -1;
  int32_t base_technique = -1;
  int32_t diffraction_technique = -1;
};
void rl_distortion_init(rl_distortion* record);
void rl_distortion_render(rl_distortion* record, rl_compositor* post, const rl_post_camera& camera,
                          const rl_texture_handle& image, const rl_texture_handle& distortion,
                          const rl_texture_handle& blurred, const rl_post_target* target, bool diffraction);

struct rl_motion_blur {
  int32_t shader = -1;
  int32_t camera_based = -1;
  int32_t radial = -1;
  int32_t curr_to_prev = -1;
  int32_t blur_scale = -1;
  int32_t blur_clamp = -1;
  int32_t radial_blur_radius = -1;
  int32_t radial_blur_position = -1;
  // Before the first frame there is no previous view-projection: the first frame takes the one of
  // its own camera at the stored zero position, so it measures the movement from the origin.
  bool has_previous = false;
  matrix44 previous_view_projection;
  vector3 previous_position;
  float curr_to_prev_value[4][4] = {};  // the registers uploaded last
};
void rl_motion_blur_init(rl_motion_blur* record);
// The camera-relative view-projection: V (R transposed, translation -(R (p - origin))) times P.
void rl_motion_blur_view_projection(const rl_post_camera& camera, const vector3& origin, matrix44& out);
void rl_motion_blur_render(rl_motion_blur* record, rl_compositor* post, const rl_post_camera& camera,
                           const rl_texture_handle& image, const rl_texture_handle& depth,
                           const rl_post_target* target);
// True when the camera-based blur would map every pixel onto itself: the camera's
// view-projection is the one the last drawn frame stored (same position, turn and projection).
// The radial blur and the first frame always have work.
bool rl_motion_blur_idle(const rl_motion_blur* record, const rl_post_camera& camera);

constexpr uint32_t RL_SSAO_RANDOM_SIZE = 64;
constexpr uint32_t RL_SSAO_RANDOM_FORMAT = 28;

struct rl_ssao {
  int32_t shader = -1;
  int32_t technique = -1;
  int32_t num_steps = -1;
  int32_t r = -1;
  int32_t focal_length = -1;
  int32_t resolution = -1;
  int32_t packed_params = -1;
  int32_t angle_bias = -1;
  int32_t depth_clip_params = -1;
  int32_t depth_sampler = -1;
  int32_t random_sampler = -1;
  rl_texture_handle random_texture;
  bool initialised = false;
  float values[7][4] = {};  // the parameters set last, in the order above (num_steps .. depth clip)
};
// The texels of the random texture from a generator seeded with `seed` (four signed 16-bit
// components each, 64 x 64).
void rl_ssao_random_texels(uint32_t seed, int16_t out[RL_SSAO_RANDOM_SIZE * RL_SSAO_RANDOM_SIZE][4]);
// Only on a device with the Direct3D 10 features; false (nothing set up) without them.
bool rl_ssao_init(rl_ssao* record, uint32_t seed);
void rl_ssao_release(rl_ssao* record);
// Into `target` at its size, blurred with `partner` as the intermediate. Nothing without the
// device's support.
void rl_ssao_render(const rl_post_camera& camera, rl_ssao* record, rl_compositor* post, rl_post_target* target,
                    rl_post_target* partner, const rl_texture_handle& depth);
