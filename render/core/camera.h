#pragma once
// `rl_camera`: the renderer's camera, a scene entity with a field of view, near and far distances,
// a perspective or orthographic projection and two view frustums. Making it current on a thread
// builds its view relative to the thread's render origin and its projection (left-handed, z from
// 0 to 1), hands both to the thread's state manager, rebuilds the frustums when the camera changed
// since they were last built, and uploads the
// view-projection (vertex registers 0-3) and the camera vector (register 4). Points and boxes are
// projected to the screen with the current camera. Everything a camera holds is plain data, so the
// render thread works on a field-by-field copy made at each hand-off.

#include <cstdint>

#include "base/geometry.h"
#include "render/resources/scene_entity.h"

// The settings the camera only carries for their readers (scene renderer, camera code).
struct rl_camera_settings {
  uint8_t flag_a = 1;
  uint8_t flag_b = 0;
  uint32_t values[4] = {0, 0, 0, 0};
  uint8_t flag_c = 0;
  int32_t count = 1;
  float value_a = 0.35f;
  float value_b = 0.0f;
  float tail[5] = {0.5f, 0.5f, 0.0f, 0.0f, 0.0f};
};

// The post-effect values the render world writes each frame and the scene renderer reads.
struct rl_camera_effects {
  uint8_t dof_enabled = 0;
  float dof_focal[4] = {};
  uint8_t motion_blur_enabled = 0;
  int32_t motion_blur_mode = 1;  // 0 radial, 1 camera-based
  float motion_blur_amount = 0.0f;
  float radial_blur_radius = 0.0f;
  float radial_blur_centre[2] = {};  // screen pixels
  float blur_override = 0.0f;        // percent
  float distortion_scale = 0.0f;
  float distortion_blur_scale = 0.0f;
};

class alignas(16) rl_camera final : public rl_scene_entity {
 public:
  // Lowers the live-camera count and deletes the camera.
  void release() override;

  matrix44 projection;
  matrix44 view;
  float field_of_view = 45.0f;  // vertical, degrees; orthographic: the half height
  view_frustum frustum;         // near .. far
  view_frustum far_frustum;     // near .. second far
  float near_distance = 0.01f;
  float far_distance = 10.0f;
  float second_far_distance = 10.0f;
  int32_t orthographic = 0;
  rl_camera_settings settings;
  rl_camera_effects effects;

  // What the frustums were last built from: `rl_camera_set` rebuilds them only when it changed.
  struct frustum_source {
    matrix43 transform;
    matrix44 projection;
    float near_distance = -1.0f, far_distance = -1.0f, second_far_distance = -1.0f, field_of_view = -1.0f;
    int32_t orthographic = -1;
    bool operator==(const frustum_source&) const;
  } frustum_built_from;

 private:
  friend rl_camera* rl_camera_new();
  rl_camera() = default;
  ~rl_camera() override;
};

// A new camera with the defaults; null when out of memory.
rl_camera* rl_camera_new();
int32_t rl_camera_live_count();

// The calling thread's current camera (null when none); `rl_camera_set` and the projections use it.
rl_camera* rl_camera_current();
void rl_camera_make_current(rl_camera* camera);
// Makes the camera current and applies it (see above). False with a reason without a context.
bool rl_camera_set(rl_camera* camera);
// The stored field of view, and the horizontal one (perspective, degrees) or half width.
void rl_camera_get_fov(const rl_camera* camera, float* vertical, float* horizontal);
// The projection for the aspect ratio (perspective or orthographic as the camera says).
void rl_camera_build_projection(const rl_camera* camera, float aspect, matrix44& out);

// Copies everything a camera holds into another (the render thread's fresh camera).
void render_copy_camera(rl_camera* destination, const rl_camera* source);
// The main thread's camera that each hand-off copies (null: none yet), and the render thread's
// copy of the last hand-off.
void rl_camera_set_main(rl_camera* camera);
rl_camera* rl_camera_main();
rl_camera* rl_camera_render();
// The hand-off step: a fresh render camera filled from the main camera (none without one).
void rl_camera_handoff_copy();
// Releases the render thread's camera (shut-down).
void rl_camera_release_render();

// ---- projection with the thread's current matrices ----
constexpr uint8_t RL_OUTCODE_LEFT = 4, RL_OUTCODE_RIGHT = 8, RL_OUTCODE_BOTTOM = 16, RL_OUTCODE_TOP = 32,
                  RL_OUTCODE_BEHIND = 128;
constexpr uint8_t RL_POINT_PROJECTED = 1, RL_POINT_BEHIND = 2;

struct rl_projected_point {
  vector4 clip;
  vector3 screen;
  uint8_t outcode = 0;
  uint8_t state = 0;
};
// Clip-space point (relative to the render origin) and its outcode.
void rl_projected_point_set(rl_projected_point& point, const vector3& world, const vector3& render_origin,
                            const matrix44& view_projection);
// Perspective divide through the viewport matrix; a point behind the camera is only marked.
void rl_projected_point_divide(rl_projected_point& point, const matrix44& viewport);

// True with screen x, y and depth when projected; off-screen points fail unless allowed, points
// behind the camera always.
bool rl_project_to_screen(const vector3& point, bool allow_off_screen, float* x, float* y, float* depth);

// How a box's screen rectangle came about.
enum rl_box_projection : int32_t {
  RL_BOX_FAILED = -1,     // not projected (outputs untouched)
  RL_BOX_WHOLE_CLIP = 0,  // the camera is inside the box: the whole clip rectangle
  RL_BOX_RECTANGLE = 1,   // the rectangle of the box's outline
};
// The box's screen rectangle within the clip rectangle {left, top, right, bottom}; tells a failure
// from the whole-clip answer.
rl_box_projection rl_project_box_classify(const vector3& min, const vector3& max, const float clip[4],
                                          const matrix44& viewport, float* x, float* y, float* width, float* height);
// 1 when the rectangle comes from the box, 0 both for the whole clip rectangle and for failure.
int32_t rl_project_box_to_screen(const vector3& min, const vector3& max, const float clip[4], const matrix44& viewport,
                                 float* x, float* y, float* width, float* height);
// Over the device's full back buffer with the thread's viewport matrix.
int32_t rl_project_box_to_viewport(const vector3& min, const vector3& max, float* x, float* y, float* width,
                                   float* height);
// The box's rectangle {left, top, right, bottom} clamped to the thread's scissor rectangle; the
// scissor rectangle itself when the box cannot be projected. False without a context.
bool rl_project_box_to_scissor(const vector3& min, const vector3& max, int32_t out[4]);
