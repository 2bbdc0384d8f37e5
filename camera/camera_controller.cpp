/*
 * Owns the single camera record and carries it through each frame. camera_update saves the
 * previous transform, lets the running mode write the desired one, then applies blend, snap,
 * easing and shakes to reach the current one. camera_publish copies that result to the renderer,
 * the world and the depth-of-field settings, and marks the cached frustum stale. Setters change
 * the current and desired values, so published readers see a change only after the next publish.
 */
#include "camera/camera_controller.h"

#include <algorithm>
#include <cmath>

#include "base/math_scalar.h"
#include "base/message.h"
#include "camera/camera_context.h"
#include "camera/camera_modes.h"
#include "camera/camera_probe.h"
#include "camera/camera_shake.h"
#include "camera/camera_views.h"
#include "camera/demo_camera.h"
#include "render/assets/time_of_day.h"
#include "render/core/frustum.h"
#include "render/scene/game_camera.h"
#include "render/scene/render_world.h"
#include "services/multiplayer_services.h"
#include "world/camera_position.h"
#include "world/object.h"
#include "world/world.h"

namespace {

// Turns above this rate (radians per second) blur the screen.
constexpr float TURN_BLUR_RATE = 2.0f;

camera_controller g_camera;
float g_aspect = 16.0f / 9.0f;

// The member defaults leave camera_initialised false, so after camera_record_clear the next
// camera_init runs in full again.
camera_controller fresh_record() {
  camera_controller c;
  view_frustum_init(c.frustum);
  return c;
}

quaternion to_quaternion(const matrix33& m) {
  quaternion q;
  quaternion_from_matrix33(q, m);
  return q;
}

matrix33 to_matrix(const quaternion& q) {
  matrix33 m;
  quaternion_to_matrix33(m, q);
  return m;
}

// Pitch and heading of an orientation, as the on-foot and turret modes keep them.
void derive_look_angles(camera_controller& c) {
  float bank = 0.0f;
  matrix33_to_euler(c.orientation, c.pitch, bank, c.heading);
}

// Step 3: blur for a fast turn between last frame's orientation and this one.
void apply_turn_blur(camera_controller& c, float frame_time) {
  // The flag suppresses one update's blur and is used up here. This function must run before
  // camera_update copies orientation into previous_orientation, because right after that copy the
  // two are equal and the rate would be zero.
  if (c.flags & CAMERA_FLAG_NO_TURN_BLUR) {
    c.flags &= ~CAMERA_FLAG_NO_TURN_BLUR;
    return;
  }
  if (frame_time <= 0.0f) return;  // a paused or first frame has no rate
  const float rate = std::fabs(camera_flat_turn(c.previous_orientation.forward, c.orientation.forward)) / frame_time;
  const float blur = camera_turn_blur(rate);
  if (blur <= 0.0f) return;
  camera_blur_switches().motion_blur = 1;
  render_motion_blur_add(blur);
}

// Step 6: the running blend's output replaces the desired values.
void evaluate_blend(camera_controller& c, float frame_time) {
  camera_blend& b = c.blend;
  // A zero duration counts as finished, which avoids the division and reaches the desired values
  // in one update.
  const float t = b.duration > 0.0f ? b.elapsed / b.duration : 1.0f;
  const float s = float_ease(t, EASE_IN_OUT);
  if (b.parts & CAMERA_BLEND_POSITION)
    c.desired_position = b.start_position + (c.desired_position - b.start_position) * s;
  if (b.parts & CAMERA_BLEND_ORIENTATION)
    c.desired_orientation = to_matrix(camera_slerp(b.start_orientation, to_quaternion(c.desired_orientation), s));
  if (b.parts & CAMERA_BLEND_FOV) c.desired_fov = b.start_fov + (c.desired_fov - b.start_fov) * s;
  if (s >= 1.0f) {
    c.flags &= ~CAMERA_FLAG_BLEND;
    b.kind = -1;
  } else {
    // Time advances after use, so a restarted blend is first evaluated at t = 0. With a duration
    // of 1.0 and frames of 0.25, t runs 0, 0.25, 0.5, 0.75 and 1 on the fifth update; the minimum
    // keeps it from passing 1.
    b.elapsed = std::min(b.elapsed + frame_time, b.duration);
  }
}

// Step 8: take or ease toward the desired transform.
void take_desired(camera_controller& c, float frame_time) {
  // Without the ease flag the desired transform is taken whole; mode 7 and the turret mode do so
  // even with the flag set.
  if (!(c.flags & CAMERA_FLAG_EASE) || c.mode == 7 || c.mode == CAMERA_MODE_TURRET) {
    c.position = c.desired_position;
    c.orientation = c.desired_orientation;
    return;
  }
  // The share of the gap closed this frame: 0.02 s closes a fifth, and 0.1 s or more closes all of
  // it. The clamp prevents overshooting on long frames.
  const float k = std::clamp(frame_time * 10.0f, 0.0f, 1.0f);
  c.position = c.previous_position + (c.desired_position - c.previous_position) * k;
  c.orientation =
      to_matrix(camera_slerp(to_quaternion(c.previous_orientation), to_quaternion(c.desired_orientation), k));
}

object* resolve_target(camera_controller& c) {
  // A replacement is sought only when the handle no longer resolves and the local player is
  // watching. It is written back to the record, so the choice holds for later frames while it
  // still resolves. The result can be null.
  object* target = object_from_handle(c.target_handle);
  const camera_context_hooks& hooks = camera_context_hooks_get();
  if (!target && hooks.local_player_watching()) {
    const object_handle chosen = hooks.onlooker_target(false);
    if (chosen != OBJECT_HANDLE_NONE) {
      c.target_handle = chosen;
      target = object_from_handle(chosen);
    }
  }
  return target;
}

}  // namespace

camera_controller& camera_record() { return g_camera; }

void camera_record_clear() {
  camera_view_state_clear();
  g_camera = fresh_record();
  camera_shake_clear_slots();
}

void camera_init() {
  camera_controller& c = g_camera;
  // Later calls stop here, so they neither reset the lens values nor try the shake table again.
  if (c.camera_initialised) return;
  c.camera_initialised = true;
  view_frustum_init(c.frustum);
  camera_modes_init();
  c.mode_stack_depth = 0;
  c.fov = CAMERA_DEFAULT_FOV;
  c.near_clip = 0.1f;
  c.far_clip = 475.0f;
  c.render_distance = 320.0f;
  // The shakes are read once (the weapon table, which names them, may have had them read already);
  // a missing or damaged table leaves the camera without shakes and the game goes on.
  if (camera_shake_record_count() == 0 && !camera_shake_load())
    debug_printf("camera shakes: %s\n", thread_scratch_text());
  camera_shake_clear_slots();
  camera_view_init();
}

void camera_reset_to_player() {
  camera_controller& c = g_camera;
  // Set first, because the test for entering the on-foot mode below reads target_handle.
  camera_set_target_object(object_from_handle(local_player_handle()));
  c.mode_stack_depth = 0;
  c.mode = 0;
  c.frustum_valid = false;
  c.flags = 0;
  c.position = c.desired_position = c.previous_position = vector3{};
  c.orientation = c.desired_orientation = c.previous_orientation = matrix33{};
  c.fov = c.desired_fov = CAMERA_DEFAULT_FOV;
  view_params_reset(c.view_control);
  camera_modes_reset();
  // The on-foot camera follows the player; with nothing to follow the camera stays at the origin.
  if (!multiplayer_services_get().multi_camera_locked() && c.target_handle != OBJECT_HANDLE_NONE)
    camera_enter_on_foot_mode(true);
  camera_shake_clear_slots();
  camera_update(0.0f);
  camera_publish();
  // A blend begun during this reset could start from the zeroed transform above and sweep the
  // camera in from the origin, so it is dropped before the snap.
  c.flags &= ~CAMERA_FLAG_BLEND;
  c.blend.kind = -1;
  camera_snap();
  // The snapped transform is what every reader sees from now on.
  camera_publish();
  camera_view_apply_named("normal");
}

void camera_update(float frame_time) {
  camera_controller& c = g_camera;
  c.frame_time = frame_time;
  object* target = resolve_target(c);
  // Blur is cleared every update, so a fast turn's blur does not outlast the turn.
  render_motion_blur_set(0.0f);
  camera_blur_switches().motion_blur = 0;
  apply_turn_blur(c, frame_time);
  // Saved before the mode runs: take_desired eases from these values, and the next update's turn
  // blur compares against them.
  c.previous_position = c.position;
  c.previous_orientation = c.orientation;
  c.previous_fov = c.fov;
  camera_mode_run(frame_time, true);
  if (c.flags & CAMERA_FLAG_BLEND) evaluate_blend(c, frame_time);
  // Comes after the blend so that the snapped placement wins. camera_snap gives the previous and
  // desired transforms the same value, so the easing that follows has no gap left to close.
  if (c.flags & CAMERA_FLAG_SNAP) {
    camera_snap();
    c.flags &= ~CAMERA_FLAG_SNAP;
  }
  take_desired(c, frame_time);
  c.fov = c.desired_fov;
  camera_shake_evaluate(frame_time);
  // The mode may have changed the target meanwhile, so the handle is resolved again and the
  // pointer is used only if it still names the same object. Otherwise the stored target transform
  // keeps its last value.
  target = object_from_handle(c.target_handle) == target ? target : nullptr;
  if (target) {
    c.target_position = target->position;
    c.target_orientation = target->orientation;
  }
}

void camera_publish() {
  camera_controller& c = g_camera;
  camera_view_frame();
  c.published_position = c.position;
  c.published_orientation = c.orientation;
  // Forces camera_frustum to rebuild from the transform just published.
  c.frustum_valid = false;
  game_camera_record& game = game_camera();
  game.position = c.published_position;
  game.orientation = c.published_orientation;
  game.field_of_view = c.fov;
  game.near_distance = c.near_clip;
  game.far_distance = c.far_clip;
  game.second_far_distance = c.render_distance;
  game.base_position = c.published_position;
  game.eye_position = c.published_position;
  // The demo view replaces only the renderer's camera; the world position and the time of day
  // below still receive the controller's own position.
  if (game_camera_demo_view(&game.position, &game.orientation, &game.field_of_view))
    game.base_position = game.eye_position = game.position;
  camera_world_position_publish(c.published_position);
  tod_camera().position = c.published_position;
  camera_dof& dof = camera_dof_params();
  dof.enabled = c.dof_enabled;
  dof.focal[0] = c.dof_near_blur;
  dof.focal[1] = c.dof_focus;
  dof.focal[2] = c.dof_focus_end;
  dof.focal[3] = c.dof_far_blur;
}

void camera_snap() {
  camera_controller& c = g_camera;
  // Cleared for every mode, even those that return below without being moved.
  c.flags &= ~CAMERA_FLAG_BLEND;
  const object* target = camera_target();
  if (c.mode == CAMERA_MODE_FOLLOW) {
    // The chase point slid out of geometry, looking back at the pivot.
    const follow_camera_settings* r = follow_camera_record(c.follow.settings);
    // Missing follow settings count as zero elevation.
    const vector3 pivot = follow_pivot_point(r ? r->elevation : 0.0f);
    const vector3 place = camera_probe_slide(pivot, follow_chase_point(), false);
    // Stores the distance actually reached, which can be shorter than the chase distance when
    // geometry is in the way.
    c.follow.follow_distance = vector3_distance(place, pivot);
    c.position = c.desired_position = c.previous_position = place;
    matrix33 look;
    // Almost on top of the pivot there is no usable direction to look along, so the identity is
    // used.
    if (vector3_distance(place, pivot) < 0.01f)
      look = matrix33{};
    else
      matrix33_from_direction(look, pivot - place);
    c.orientation = c.desired_orientation = c.previous_orientation = look;
  } else if (c.mode == CAMERA_MODE_ON_FOOT && target) {
    // Behind the target, looking where it looks.
    c.position = c.desired_position = c.previous_position = follow_chase_point();
    c.orientation = c.desired_orientation = c.previous_orientation = target->orientation;
  } else {
    // Other modes, and the on-foot mode without a target, keep their transform and look angles.
    return;
  }
  // Brings pitch and heading in line with the new orientation for the modes that steer by them.
  derive_look_angles(c);
}

// Sets the desired position as well; otherwise a later update could pull the camera back to the
// old one.
void camera_set_position(const vector3& position) {
  g_camera.position = position;
  g_camera.desired_position = position;
}

void camera_set_orientation(const matrix33& orientation) {
  g_camera.orientation = orientation;
  g_camera.desired_orientation = orientation;
  derive_look_angles(g_camera);
}

void camera_set_transform(const vector3& position, const matrix33& orientation) {
  camera_set_position(position);
  camera_set_orientation(orientation);
}

// Starts from the current transform, not the desired one, so a blend begun during another
// continues from where the camera is. Without restart it begins one frame in: at a frame time of
// 0.02 and a duration of 0.4, the first t is 0.05.
void camera_start_blend(float duration, bool restart) {
  camera_controller& c = g_camera;
  camera_blend& b = c.blend;
  b.start_orientation = to_quaternion(c.orientation);
  b.start_fov = c.fov;
  b.start_position = c.position;
  b.elapsed = restart ? 0.0f : c.frame_time;
  b.parts = CAMERA_BLEND_POSITION | CAMERA_BLEND_ORIENTATION | CAMERA_BLEND_FOV;
  b.duration = duration;
  b.kind = 0;
  c.flags |= CAMERA_FLAG_BLEND;
}

// Repeats the end test of evaluate_blend, so it already answers false for a zero duration or a
// fully elapsed blend while the flag waits for the next update to clear it.
bool camera_blend_running() {
  const camera_blend& b = g_camera.blend;
  if (!(g_camera.flags & CAMERA_FLAG_BLEND) || b.kind < 0) return false;
  const float t = b.duration > 0.0f ? b.elapsed / b.duration : 1.0f;
  return float_ease(t, EASE_IN_OUT) < 1.0f;
}

// Copies the transform at once, so readers need not wait for the next update.
void camera_set_target_object(const object* target) {
  camera_controller& c = g_camera;
  c.target_handle = target ? target->handle : OBJECT_HANDLE_NONE;
  c.target_position = target ? target->position : vector3{};
  c.target_orientation = target ? target->orientation : matrix33{};
}

object* camera_target() { return object_from_handle(g_camera.target_handle); }

void camera_build_frustum(view_frustum& out, float vertical_fov) {
  const camera_controller& c = g_camera;
  // Aspect scales the tangent of the half angle, not the angle itself: 45 degrees at 16:9 gives
  // about 72.7 degrees horizontally, not 80.
  const float horizontal = 2.0f * std::atan(std::tan(vertical_fov * 0.017453f * 0.5f) * g_aspect) * 57.29583f;
  view_frustum_build_fov(out, c.published_orientation, c.published_position, horizontal, vertical_fov, c.near_clip,
                         c.far_clip);
}

const view_frustum& camera_frustum() {
  camera_controller& c = g_camera;
  // A field of view or aspect changed after this build shows only after the next publish.
  if (!c.frustum_valid) {
    camera_build_frustum(c.frustum, c.fov);
    c.frustum_valid = true;
  }
  return c.frustum;
}

vector3 camera_flat_forward() {
  const vector3 f = g_camera.orientation.forward;
  const vector3 flat{f.x, 0.0f, f.z};
  const float length = vector3_length(flat);
  return length < 1e-7f ? vector3{1.0f, 0.0f, 0.0f} : flat * (1.0f / length);
}

float camera_turn_blur(float rate) {
  // The negated comparison also sends a NaN rate to 0. Above the threshold, a rate of 7 gives 5 /
  // 5 * 0.3 = 0.3.
  if (!(rate > TURN_BLUR_RATE)) return 0.0f;
  return std::clamp((rate - TURN_BLUR_RATE) / 5.0f * 0.3f, 0.0f, 1.0f);
}

// Lengths cancel inside atan2, so the inputs need not be normalised. Turning from +z to +x gives
// plus a quarter turn, and the result is the shorter way round.
float camera_flat_turn(const vector3& from, const vector3& to) {
  const vector2 a{from.x, from.z}, b{to.x, to.z};
  if ((a.x == 0.0f && a.y == 0.0f) || (b.x == 0.0f && b.y == 0.0f)) return 0.0f;
  // Heading grows from +z toward +x.
  return std::atan2(a.y * b.x - a.x * b.y, a.x * b.x + a.y * b.y);
}

void camera_set_aspect(float aspect) {
  // Zero, negative, infinite and NaN values are ignored, and the last aspect stays in use.
  if (!(aspect > 0.0f && std::isfinite(aspect))) return;
  g_aspect = aspect;
  camera_view_set_aspect(aspect);
}

// The tolerance grows with the larger magnitude but never drops below t itself: with t = 0.01, the
// values 200 and 100 allow 2, while 0.1 and 0.2 allow 0.01.
float float_relative_tolerance(float a, float b, float t) { return t * std::max({std::fabs(a), std::fabs(b), 1.0f}); }
bool float_outside_tolerance_below(float a, float b, float t) { return a < b - float_relative_tolerance(a, b, t); }
bool float_outside_tolerance_above(float a, float b, float t) { return a > b + float_relative_tolerance(a, b, t); }
// Expects a unit vector, and looking up gives a negative pitch. The clamp matters because rounding
// can push y just past 1, where asin returns NaN.
float pitch_of_direction(const vector3& v) { return -std::asin(std::clamp(v.y, -1.0f, 1.0f)); }
// All four signs flip, which still describes the same rotation.
quaternion quaternion_negate(const quaternion& q) { return {-q.x, -q.y, -q.z, -q.w}; }
quaternion camera_slerp(const quaternion& a, const quaternion& b, float t) {
  quaternion out;
  quaternion_slerp(out, a, b, t);
  return out;
}
