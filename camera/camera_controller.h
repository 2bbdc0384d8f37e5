#pragma once
// The game camera of the main thread: one record that the running camera mode places each frame,
// smoothed, blended between placements, shaken and blurred on fast turns, and published once a
// frame for the renderer, the world and the sound listener. Everything else reads its position
// and orientation and changes it through the setters below.

#include <cstdint>

#include "base/geometry.h"
#include "base/matrix.h"
#include "base/quaternion.h"
#include "base/vector.h"
#include "camera/camera_follow.h"
#include "camera/camera_on_foot.h"
#include "camera/camera_views.h"
#include "world/object_handle.h"

struct camera_track_frame;
class object;

constexpr int CAMERA_MODE_COUNT = 13;
constexpr int CAMERA_MODE_STACK_SIZE = 8;
constexpr float CAMERA_DEFAULT_FOV = 45.0f;
// The blend the mode changes start.
constexpr float CAMERA_BLEND_SECONDS = 0.4f;

// Bits of `flags`.
constexpr uint32_t CAMERA_FLAG_BLEND = 2;          // a blend is running
constexpr uint32_t CAMERA_FLAG_SNAP = 4;           // snap to the mode's placement in this update
constexpr uint32_t CAMERA_FLAG_EASE = 8;           // ease toward the desired transform
constexpr uint32_t CAMERA_FLAG_NO_TURN_BLUR = 16;  // no turn blur this frame

// Parts a blend covers.
constexpr uint32_t CAMERA_BLEND_POSITION = 1;
constexpr uint32_t CAMERA_BLEND_ORIENTATION = 2;
constexpr uint32_t CAMERA_BLEND_FOV = 4;

struct camera_blend {
  int32_t kind = -1;  // -1 none, 0 linear
  uint32_t parts = 0;
  float elapsed = 0.0f;
  float duration = 0.0f;
  vector3 start_position;
  quaternion start_orientation;
  float start_fov = CAMERA_DEFAULT_FOV;
};

struct camera_controller {
  int32_t mode = 0;
  int32_t mode_stack[CAMERA_MODE_STACK_SIZE] = {};
  int32_t mode_stack_depth = 0;
  int32_t base_mode = 0;
  vector3 position, desired_position, previous_position;
  matrix33 orientation, desired_orientation, previous_orientation;
  float fov = CAMERA_DEFAULT_FOV, desired_fov = CAMERA_DEFAULT_FOV, previous_fov = CAMERA_DEFAULT_FOV;
  object_handle target_handle = OBJECT_HANDLE_NONE;
  vector3 target_position;
  matrix33 target_orientation;
  float turret_distance = -1.0f;
  float turret_clearance = 1.0f;
  float turret_lift_speed = 0.0f;
  uint32_t flags = 0;
  vector3 published_position;
  matrix33 published_orientation;
  // Look angles (radians) shared by the on-foot and turret modes.
  float pitch = 0.0f, heading = 0.0f;
  // The view-control parameter block the on-foot camera reads.
  view_params view_control;
  // The state of the follow (mode 0) and on-foot (mode 10) cameras and of the camera views.
  follow_camera_state follow;
  on_foot_camera_state on_foot;
  camera_view_controller views;
  // The animated mode: the cinematic track frame and where the track stands in the world.
  const camera_track_frame* anim_source = nullptr;
  matrix33 anim_offset_rotation;
  vector3 anim_offset_translation;
  int32_t anim_frame = 0;
  // The renderer camera's three distances.
  float near_clip = 0.1f, far_clip = 475.0f, render_distance = 320.0f;
  // Depth of field (off until the camera views fill it).
  uint8_t dof_enabled = 0;
  float dof_near_blur = -1.0f, dof_focus = 0.0f, dof_focus_end = 10000.0f, dof_far_blur = 1001.0f;
  camera_blend blend;
  view_frustum frustum;
  bool frustum_valid = false;
  bool camera_initialised = false;
  float frame_time = 0.0f;  // the frame time of the last update
};

// The one camera record.
camera_controller& camera_record();
// Back to the record as static construction leaves it (tests).
void camera_record_clear();

// Once, from the second start-up step; later calls do nothing.
void camera_init();
// Targets the local player and resets every camera state (level start, load, respawn).
void camera_reset_to_player();
// Once a frame: the running mode places the camera, then blend, snap, easing and shakes.
void camera_update(float frame_time);
// Last in the frame: the transform the renderer, the world and the listener read.
void camera_publish();
// Places the camera at once where the running mode wants it; clears the blend bit.
void camera_snap();

void camera_set_position(const vector3& position);
void camera_set_orientation(const matrix33& orientation);
void camera_set_transform(const vector3& position, const matrix33& orientation);
void camera_start_blend(float duration, bool restart);
bool camera_blend_running();
// Null: no target (origin and identity).
void camera_set_target_object(const object* target);
object* camera_target();
// Builds the frustum of the published transform for the vertical field of view (degrees).
void camera_build_frustum(view_frustum& out, float vertical_fov);
// The frustum of this frame, built at most once between publishes.
const view_frustum& camera_frustum();
// The forward row with y = 0, normalised; (1, 0, 0) when it is vertical.
vector3 camera_flat_forward();

// The turn blur for a turn rate in radians per second (0 up to 2 rad/s, 1.0 from 18.67 rad/s).
float camera_turn_blur(float rate);
// The signed turn about world up from one forward row to another, from their flat parts (0 when
// either is vertical).
float camera_flat_turn(const vector3& from, const vector3& to);
// The display aspect the frustum uses.
void camera_set_aspect(float aspect);

// Small helpers of the camera modes.
inline float vector_distance_squared(const vector3& a, const vector3& b) { return vector3_distance_squared(a, b); }
inline vector3 vector_transform_by_matrix(const vector3& v, const matrix33& m) { return vector3_rotated(v, m); }
float float_relative_tolerance(float a, float b, float t);
bool float_outside_tolerance_below(float a, float b, float t);
bool float_outside_tolerance_above(float a, float b, float t);
float pitch_of_direction(const vector3& v);
quaternion quaternion_negate(const quaternion& q);
quaternion camera_slerp(const quaternion& a, const quaternion& b, float t);
