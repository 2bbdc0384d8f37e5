/*
 * Turns look input into a pitch and heading, then places the camera behind the followed player's
 * shoulder from them. on_foot_look_input adds stick or mouse motion and recoil to the controller's
 * angles; on_foot_camera_update lets the aim direction, a console request, a seat or a ladder
 * replace or limit them before it writes the desired pose. The normal placement picks a pivot
 * beside the player, finds how far behind it the view is free, and eases toward that distance.
 * Both steps share the on_foot state in the camera record, which camera_enter_on_foot_mode resets
 * and seeds.
 */
#include "camera/camera_on_foot.h"

#include <algorithm>
#include <cmath>

#include "base/math_scalar.h"
#include "camera/camera_console.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "camera/camera_probe.h"
#include "camera/camera_subject.h"
#include "camera/camera_views.h"
#include "world/object.h"

namespace {

constexpr float PITCH_INPUT_FACTOR = 0.688889f;
constexpr float YAW_INPUT_FACTOR = 0.7f;
constexpr float MOUSE_LOOK_SCALE = 0.09f;
constexpr float MOUSE_STEP = 0.033f;
// Exponential decay per second: after 0.1 s about 37% of the recoil speed is left, whatever the
// frame rate.
constexpr float RECOIL_DECAY = 10.0f;
constexpr float RECOIL_RETURN_FACTOR = 1.5f;
constexpr float RECOIL_RETURN_STEP = 0.1f;
constexpr float RECOIL_RETURN_DONE = 0.001f;
constexpr float LADDER_HEADING_LIMIT = 0.7f;
constexpr float LANDING_DROP = 0.9f;
constexpr float SCOPE_SIDE = 0.15f;
// Serves as the sweep radius and as the gap taken off measured hit distances, so both uses change
// together.
constexpr float PROBE_RADIUS = 0.1f;
// Wider than the falloff's reach of about 0.95 rad, so a hit right on a whisker's line limits
// nothing until the view turns toward it.
constexpr float WHISKER_ANGLE = 1.1f;
constexpr float OBSTACLE_REACH = 3.0f;
constexpr float OBSTACLE_MIN_COSINE = 0.01f;
constexpr float FALLOFF_ANGLE = 0.7f;
constexpr float DISTANCE_IN_RATE = 15.0f;
constexpr float DISTANCE_OUT_RATE = 3.0f;
constexpr float BODY_RADIUS = 0.25f;
constexpr float BODY_RADIUS_INSIDE = 0.3f;
constexpr float BODY_FADE_RATE = 4.0f;
// A positive duration too short to see, which makes a cut out of a blend call.
constexpr float INSTANT_BLEND = 4.66e-10f;
constexpr int32_t COVER_STATE_MOVE_FIRST = 16;

// With the stick held at the rim, pitch climbs from 1.4 to 5 in 0.8 s and yaw from 3.4 to 11 in
// about 1 s.
const camera_look_rates STICK_RATES{1.4f, 4.5f, 5.0f, 3.4f, 7.8f, 11.0f};
const camera_look_rates MOUSE_RATES{7.5f, 0.0f, 7.5f, 8.0f, 0.0f, 11.0f};

camera_controller& cam() { return camera_record(); }
on_foot_camera_state& os() { return camera_record().on_foot; }

// Clears the state before filling it, so a null target leaves the defaults behind. True needs both
// a successful hook call and a player character.
bool followed_player(const object* target, camera_player_state* state) {
  *state = camera_player_state{};
  return target && camera_subject_hooks_get().player_state(target, state) && state->player_character;
}

camera_look_input look_input() {
  camera_look_input input;
  camera_subject_hooks_get().look_input(&input);
  return input;
}

// The pair clamped to the unit circle.
void clamp_to_circle(float& x, float& y) {
  const float length = std::sqrt(x * x + y * y);
  if (length > 1.0f) x /= length, y /= length;
}

vector3 lerp(const vector3& a, const vector3& b, float t) { return a * (1.0f - t) + b * t; }

// Negative x puts the camera over the left shoulder. Moves without a case, and the gradual moves
// 22, 23, 26 and 27 when the character is not low, end at the standing offset.
vector3 cover_offset(const camera_player_state& s) {
  const bool low = s.crouched || s.low_cover;
  const float p = std::clamp(s.cover_progress, 0.0f, 1.0f);
  switch (s.cover_move) {
    case 16: return low ? vector3{0.55f, 1.2f, 0.3f} : vector3{0.58f, 1.6f, 0.3f};
    case 17:
    case 24: return {0.95f, low ? 1.0f : 1.6f, 0.3f};
    case 18: return low ? vector3{-0.55f, 1.2f, 0.3f} : vector3{-0.58f, 1.6f, 0.3f};
    case 19:
    case 25: return {-0.95f, low ? 1.0f : 1.6f, 0.3f};
    case 20: return {1.15f, low ? 1.0f : 1.6f, 0.3f};
    case 21: return {-1.15f, low ? 1.0f : 1.6f, 0.3f};
    default: break;
  }
  // The gradual moves follow cover_progress: move 26 at 0.5 gives x 0.565 and y 1.475, halfway
  // between the low and the raised offset.
  if (low && s.cover_move == 22) return lerp({0.55f, 1.33f, 0.3f}, {0.58f, 1.65f, 0.3f}, p);
  if (low && s.cover_move == 23) return lerp({-0.55f, 1.33f, 0.3f}, {-0.58f, 1.65f, 0.3f}, p);
  if (low && s.cover_move == 26) return lerp({0.55f, 1.2f, 0.3f}, {0.58f, 1.75f, 0.3f}, p);
  if (low && s.cover_move == 27) return lerp({-0.55f, 1.2f, 0.3f}, {-0.58f, 1.75f, 0.3f}, p);
  return {0.58f, 1.6f, 0.3f};
}

// Step 4 of the look input: how much of the input turns the camera.
float look_scale(const camera_player_state& s, bool mouse) {
  // The doubled mouse factor applies in the turret, scope and slowdown cases; zoom mode 2 and the
  // plain case treat both devices alike.
  const float device = mouse ? 2.0f : 1.0f;
  if (s.look_locked) return 0.0f;
  if (s.operates_turret) return 0.65f * device;
  if (s.zoom_mode == 2) return 0.4f;
  if (s.zoom_mode == 3) return 0.75f * 0.15f * device;
  if (s.look_slowdown_ms > 0) {
    // With the stick the factor climbs from 0.3 at 300 ms left to 1 as the time runs out; 150 ms
    // gives 0.65.
    const float l = static_cast<float>(s.look_slowdown_ms) / 300.0f;
    return ((1.0f - l) + l * 0.3f) * device;
  }
  return 1.0f;
}

// Step 6: the weapon's recoil returns toward the pitch before firing.
void recoil_return(on_foot_camera_state& s, camera_controller& c, const camera_player_state& state, float d, float dt) {
  if (!(s.recoil_flags & ON_FOOT_RECOIL_RETURN)) return;
  // Here c.pitch already contains the player's step d. The return point shifts by 1.5 times the
  // step and stops at the current pitch, so a player who steers takes over from the return instead
  // of being pulled back against the input.
  if (d < 0.0f)
    s.recoil_return_pitch = std::max(s.recoil_return_pitch + RECOIL_RETURN_FACTOR * d, c.pitch);
  else if (d > 0.0f && c.pitch > s.recoil_return_pitch)
    s.recoil_return_pitch = std::min(s.recoil_return_pitch + RECOIL_RETURN_FACTOR * d, c.pitch);
  if (!state.refire_running) return;
  // The gap is capped before it is scaled by time, so the return runs at no more than 0.1 rad per
  // second and slows down inside the last 0.1 rad. The 0.001 threshold below is what ends it,
  // since the approach alone would not arrive.
  c.pitch += dt * std::clamp(s.recoil_return_pitch - c.pitch, -RECOIL_RETURN_STEP, RECOIL_RETURN_STEP);
  if (std::fabs(s.recoil_return_pitch - c.pitch) < RECOIL_RETURN_DONE) {
    s.recoil_flags &= ~ON_FOOT_RECOIL_RETURN;
    c.pitch = s.recoil_return_pitch;
  }
}

float segment_distance(const vector3& q, const vector3& a, const vector3& b) {
  vector3 closest;
  segment_closest_point(closest, q, a, b);
  return vector3_distance(q, closest);
}

// Step 4 of the placement: a probe's hit kept in the slots it beats.
void remember(on_foot_obstacle_probe& probe, const vector3& hit, const vector3& p, const vector3& tail,
              const vector3& u, float length) {
  const auto falloff = [&](const vector3& q) {
    const vector3 v = q - p;
    const float size = vector3_length(v);
    return size > 1e-6f ? on_foot_obstacle_falloff(vector3_dot(v * (1.0f / size), u), length, size - PROBE_RADIUS)
                        : 0.0f;
  };
  // The three slots keep different winners: the point nearest the line from pivot to camera, the
  // one nearest the pivot, and the one that allows the shortest distance.
  const float hit_measure[ON_FOOT_PROBE_POINTS] = {segment_distance(hit, p, p + tail), vector3_distance(hit, p),
                                                   falloff(hit)};
  for (int i = 0; i < ON_FOOT_PROBE_POINTS; ++i) {
    const vector3& old = probe.points[i];
    // Old points are world positions from earlier frames, so they are measured again from the
    // current pivot; a stored measure would be stale once the player moves.
    const float old_measure = i == 0   ? segment_distance(old, p, p + tail)
                              : i == 1 ? vector3_distance(old, p)
                                       : falloff(old);
    if (!probe.valid[i] || hit_measure[i] < old_measure) {
      probe.points[i] = hit;
      probe.valid[i] = true;
    }
  }
}

// Steps 4 to 6: the distance the whiskers, the direct sweep and the remembered points allow.
float allowed_distance(on_foot_camera_state& s, const vector3& p, const vector3& t, const vector3& u, float length) {
  const vector3 up{0.0f, 1.0f, 0.0f};
  vector3 side = vector3_cross(up, u);
  const float side_length = vector3_length(side);
  // Looking straight up or down makes the cross product vanish, so the x axis stands in to avoid a
  // division by zero.
  side = side_length > 1e-6f ? side * (1.0f / side_length) : vector3{1.0f, 0.0f, 0.0f};
  // Two whiskers spread sideways and two vertically, each as long as the ray to the camera.
  const vector3 directions[ON_FOOT_PROBES] = {vector3_rotated_about_unit_axis(u, up, WHISKER_ANGLE),
                                              vector3_rotated_about_unit_axis(u, up, -WHISKER_ANGLE),
                                              vector3_rotated_about_unit_axis(u, side, WHISKER_ANGLE),
                                              vector3_rotated_about_unit_axis(u, side, -WHISKER_ANGLE)};
  vector3 hit;
  for (int i = 0; i < ON_FOOT_PROBES; ++i)
    if (camera_probe(p, p + directions[i] * length, PROBE_RADIUS, CAMERA_PROBE_LAYER, &hit))
      remember(s.probes[i], hit, p, t, u, length);
  float allowed = length;
  if (camera_probe(p, p + t, PROBE_RADIUS, CAMERA_PROBE_LAYER, &hit)) {
    // The sweep starts at the pivot, so a hit 2.0 away allows 1.9; a hit closer than the radius
    // allows 0.
    allowed = std::max(vector3_distance(hit, p) - PROBE_RADIUS, 0.0f);
    s.direct_hit = hit;
    s.direct_valid = true;
  }
  for (on_foot_obstacle_probe& probe : s.probes)
    for (int i = 0; i < ON_FOOT_PROBE_POINTS; ++i) {
      if (!probe.valid[i]) continue;
      const vector3 v = probe.points[i] - p;
      const float size = vector3_length(v);
      const float e = size - PROBE_RADIUS;
      const float c = size > 1e-6f ? vector3_dot(v * (1.0f / size), u) : 0.0f;
      // A point is forgotten once it is more than 3 beyond the probe radius or no longer in front
      // of the ray. Until then it keeps limiting the distance even when no sweep hits it again,
      // which steadies the camera near edges.
      if (e > OBSTACLE_REACH || c < OBSTACLE_MIN_COSINE) {
        probe.valid[i] = false;
        continue;
      }
      allowed = std::min(allowed, on_foot_obstacle_falloff(c, length, e));
    }
  return std::max(allowed, 0.0f);
}

// Reads the desired position, so it has to run after the placement. The fade crosses its full
// range in a quarter of a second.
void body_fade(on_foot_camera_state& s, const object* target, float dt) {
  if (!target || target->handle != local_player_handle()) return;
  const camera_subject_hooks& hooks = camera_subject_hooks_get();
  // The radius grows once the camera is inside, so a camera hovering at the boundary does not flip
  // the state from frame to frame.
  const float radius = s.camera_in_body ? BODY_RADIUS_INSIDE : BODY_RADIUS;
  const bool inside = hooks.body_contains(target, cam().desired_position, radius);
  s.camera_in_body = inside ? 1 : 0;
  s.body_fade = std::clamp(s.body_fade + (inside ? -BODY_FADE_RATE : BODY_FADE_RATE) * dt, 0.0f, 1.0f);
  hooks.held_item_fade(s.body_fade);
}

// Zero along +z and a quarter turn along +x, matching the headings used for the Euler matrices.
float heading_of(const vector3& d) { return std::atan2(d.x, d.z); }

// Step 2: the look angles from a seat camera; false when the seat has no camera offset and the
// camera cut to its fixed place instead.
bool seat_look(const object* target, const camera_player_state& state, float& pitch, float& heading) {
  camera_controller& c = cam();
  // An exact comparison: the marker must be stored as this constant, not computed.
  if (state.seat_camera_offset.x == CAMERA_SEAT_OFFSET_NOT_SET) {
    // The pose is written here in full, and the caller returns on false so that the shoulder
    // placement does not overwrite it.
    c.desired_position = target->position + vector3_rotated({0.25f, 1.8f, -1.0f}, target->orientation);
    const vector3 look = state.eye_point - c.desired_position;
    if (vector3_length(look) > 1e-4f) matrix33_from_direction(c.desired_orientation, look);
    camera_start_blend(INSTANT_BLEND, true);
    return false;
  }
  const vector3 a = state.vehicle_position + state.seat_camera_offset;
  // The view runs from the midpoint of the two seat points, raised by the seat height, toward the
  // offset point at the vehicle. Its angles replace those from the look input.
  const vector3 b = (state.seat_camera_a + state.seat_camera_b) * 0.5f + vector3{0.0f, state.seat_camera_height, 0.0f};
  const vector3 d = vector3_normalized_safe(a - b);
  pitch = pitch_of_direction(d);
  heading = heading_of(d);
  if (state.seat_camera_distance != 0.0f) c.views.distance_override = state.seat_camera_distance;
  return true;
}

// Keeps the heading within 0.7 rad of the ladder's, on whichever side it left the range.
void ladder_limit(const camera_player_state& state, float& heading) {
  if (!state.on_ladder) return;
  const float diff = angle_difference(heading, state.ladder_heading);
  if (!float_outside_tolerance_above(std::fabs(diff), LADDER_HEADING_LIMIT, 0.001f)) return;
  heading = state.ladder_heading + (diff > 0.0f ? LADDER_HEADING_LIMIT : -LADDER_HEADING_LIMIT);
  // Covers the jump to the limit. Starting it only when no blend runs keeps a player who pushes
  // against the limit from restarting it each frame.
  if (!camera_blend_running()) camera_start_blend(CAMERA_BLEND_SECONDS, true);
}

}  // namespace

void camera_enter_on_foot_mode(bool blend) {
  camera_controller& c = cam();
  // If the zoom mode is running it is lifted off and pushed back, so it stays on top with the
  // on-foot mode directly beneath it.
  if (c.mode == CAMERA_MODE_ON_FOOT_ZOOM) {
    camera_mode_pop(CAMERA_MODE_ON_FOOT_ZOOM);
    camera_mode_push(CAMERA_MODE_ON_FOOT);
    camera_mode_push(CAMERA_MODE_ON_FOOT_ZOOM);
  } else {
    camera_mode_push(CAMERA_MODE_ON_FOOT);
  }
  float bank = 0.0f;
  // Starts from the angles of the current view so the camera does not swing on entry; the bank is
  // dropped.
  matrix33_to_euler(c.orientation, c.pitch, bank, c.heading);
  if (blend) camera_start_blend(CAMERA_BLEND_SECONDS, true);
  on_foot_camera_state& s = c.on_foot;
  const camera_look_rates rates = s.rates;
  // The reset also forgets remembered obstacles and puts the smoothed distance back to 1, from
  // where the camera eases outward.
  s = on_foot_camera_state{};
  s.rates = rates;
  // Offset and target start equal, so no shoulder blend runs on entry.
  s.shoulder_offset = s.shoulder_target = on_foot_shoulder_offset();
  camera_look_rates_select();
}

void camera_leave_on_foot_mode() { camera_mode_pop_if_present(CAMERA_MODE_ON_FOOT); }

// on_foot_look_input uses the stored rates without choosing them, so a change of device reaches
// them when this is called.
void camera_look_rates_select() { os().rates = look_input().pitch_uses_mouse ? MOUSE_RATES : STICK_RATES; }

vector3 on_foot_shoulder_offset() {
  camera_player_state state;
  followed_player(camera_target(), &state);
  return on_foot_shoulder_offset_for(state);
}

// The order of the tests is the priority: cover beats zoom, and zoom beats crouching. In cover
// with a move below 16 the standing offset applies even to a crouched character.
vector3 on_foot_shoulder_offset_for(const camera_player_state& s) {
  if (s.in_cover && s.cover_move >= COVER_STATE_MOVE_FIRST) return cover_offset(s);
  if (s.in_cover) return {0.58f, 1.6f, 0.3f};
  if (s.zoom_mode == 3) return s.crouched ? vector3{0.15f, 1.2f, 0.0f} : vector3{0.15f, 1.75f, 0.0f};
  if (s.zoom_mode == 2) return s.crouched ? vector3{0.5f, 1.2f, 0.3f} : vector3{0.5f, 1.57f, 0.3f};
  if (s.crouched) return {0.55f, 1.2f, 0.3f};
  if (s.move_flag_40) return {0.52f, 1.45f, 0.3f};
  return {0.58f, 1.6f, 0.3f};
}

float on_foot_look_rate(float rate, float input, float axis, float stick_length, float base, float acceleration,
                        float maximum, float frame_time) {
  // Short of the rim the speed is proportional to the deflection and any built-up speed is lost.
  if (stick_length <= ON_FOOT_STICK_RIM) return input * base;
  rate += frame_time * input * acceleration;
  const float sign = axis < 0.0f ? -1.0f : 1.0f;
  // Starts at the base speed instead of zero, and makes a reversal immediate: a yaw rate of 11
  // with the stick thrown fully the other way becomes -3.4 in one frame.
  if (sign * rate < sign * base * input) rate = base * input;
  if (sign * rate > sign * maximum * axis) rate = maximum * axis;
  return rate;
}

float on_foot_camera_yaw_speed() {
  const camera_controller& c = cam();
  return c.mode == CAMERA_MODE_ON_FOOT || c.mode == CAMERA_MODE_ON_FOOT_ZOOM ? c.on_foot.yaw_speed : 0.0f;
}

void on_foot_look_input() {
  camera_controller& c = cam();
  on_foot_camera_state& s = c.on_foot;
  // Cleared first, so a frame without a followed player or without frame time reports no turn.
  s.yaw_speed = 0.0f;
  camera_player_state state;
  if (!followed_player(camera_target(), &state)) return;
  const float dt = std::max(c.frame_time, 0.0f);
  const float heading_before = c.heading;
  const camera_look_input in = look_input();
  float raw_x = in.rotate_raw, raw_y = -in.elevate_raw;
  clamp_to_circle(raw_x, raw_y);
  // The rim test uses the raw deflection, while the turn uses the processed values.
  const float m = std::sqrt(raw_x * raw_x + raw_y * raw_y);
  float x = in.rotate, y = -in.elevate;
  clamp_to_circle(x, y);
  s.look_input_pitch = y;
  s.look_input_yaw = x;
  // The mouse deltas as steps per frame time (a zero frame time counts as 1 ms).
  const float k = MOUSE_STEP / std::max(dt, 0.001f);
  const float mouse_x = k * in.mouse_dx;
  const float mouse_y = k * in.mouse_dy * (in.invert_mouse ? -1.0f : 1.0f);
  const camera_look_rates& r = s.rates;
  s.look_rate_pitch = on_foot_look_rate(s.look_rate_pitch, s.look_input_pitch, y, m, r.pitch_base, r.pitch_acceleration,
                                        r.pitch_maximum, dt);
  s.look_rate_yaw =
      on_foot_look_rate(s.look_rate_yaw, s.look_input_yaw, x, m, r.yaw_base, r.yaw_acceleration, r.yaw_maximum, dt);
  const float s_look = look_scale(state, in.pitch_uses_mouse);
  // Pitch.
  s.recoil_pitch_speed *= std::exp(-RECOIL_DECAY * dt);
  // The limited value is stored, so speed built up at the rim does not pile up beyond what the
  // turret can follow.
  if (state.operates_turret)
    s.look_rate_pitch = std::clamp(s.look_rate_pitch, -state.turret_rotation_speed, state.turret_rotation_speed);
  const float pitch_rate = in.pitch_uses_mouse ? MOUSE_LOOK_SCALE * in.mouse_sensitivity * mouse_y : s.look_rate_pitch;
  const float d = dt * pitch_rate * s_look * PITCH_INPUT_FACTOR;
  // The external scale covers input and recoil alike, while recoil_return below gets the unscaled
  // input step.
  c.pitch += s.look_scale_pitch * (d + s.recoil_pitch_speed * dt);
  recoil_return(s, c, state, d, dt);
  const float limit_low = state.in_cover ? -ON_FOOT_COVER_PITCH : ON_FOOT_PITCH_MIN;
  const float limit_high = state.in_cover ? ON_FOOT_COVER_PITCH : ON_FOOT_PITCH_MAX;
  // Clamped after recoil and its return, so neither can push the view past the limits; entering
  // cover with a steeper pitch pulls it in at once.
  c.pitch = std::clamp(c.pitch, limit_low, limit_high);
  // Yaw.
  s.recoil_yaw_speed *= std::exp(-RECOIL_DECAY * dt);
  if (state.operates_turret)
    s.look_rate_yaw = std::clamp(s.look_rate_yaw, -state.turret_rotation_speed, state.turret_rotation_speed);
  // The mouse rate was divided by the frame time and is multiplied by it again below, so a
  // movement turns the view by the same angle at any frame rate from 1 ms up. Ten counts at
  // sensitivity 1 and full scale give about 0.021 rad.
  const float yaw_rate = in.pitch_uses_mouse ? MOUSE_LOOK_SCALE * in.mouse_sensitivity * mouse_x : s.look_rate_yaw;
  c.heading += s.look_scale_yaw * (dt * s.recoil_yaw_speed + dt * yaw_rate * s_look * YAW_INPUT_FACTOR);
  c.heading = angle_wrap(c.heading, -PI);
  // A wrapped difference, because plain subtraction would report almost a full turn when the
  // heading crosses the wrap point.
  if (dt > 0.0f) s.yaw_speed = angle_difference(c.heading, heading_before) / dt;
  c.desired_orientation = matrix33_make_euler(c.pitch, 0.0f, c.heading);
  // The scales last for one look input; whoever wants them to persist has to set them again each
  // frame.
  s.look_scale_pitch = s.look_scale_yaw = 1.0f;
}

// A target different from the last one restarts the timer, while an unchanged one lets the running
// blend finish.
void on_foot_shoulder_step(on_foot_camera_state& s, const vector3& target, float frame_time,
                           int32_t view_change_left_ms) {
  const bool moved = vector3_distance_squared(target, s.shoulder_offset) > 0.0f;
  if (moved && vector3_distance_squared(target, s.shoulder_target) > 0.0f) {
    // A change of view sets the duration so both end together. Otherwise it is half the distance
    // in seconds, up to 0.25: a move of 0.4 takes 0.2 s, a shoulder swap of 1.16 takes 0.25 s.
    s.shoulder_time_left = view_change_left_ms > 0
                               ? static_cast<float>(view_change_left_ms) * 0.001f
                               : std::min(0.5f * vector3_distance(target, s.shoulder_offset), 0.25f);
    s.shoulder_target = target;
  }
  if (moved && s.shoulder_time_left >= frame_time && s.shoulder_time_left > 0.0f) {
    // Dividing by the time left gives constant speed: with 0.2 s left and 0.05 s frames the steps
    // are 1/4, then 1/3, then 1/2 of the remaining way.
    s.shoulder_offset = s.shoulder_offset + (target - s.shoulder_offset) * (frame_time / s.shoulder_time_left);
    s.shoulder_time_left -= frame_time;
    return;
  }
  // Lands exactly on the target, so the next frame sees no difference; -1 marks the blend as over.
  s.shoulder_offset = target;
  s.shoulder_time_left = -1.0f;
}

// The root narrows the angle, so the full length is reached at a real angle of about 0.95 rad.
// With length 4 and an obstacle at 1, cosine 1 allows 1 and cosine 0.8 allows about 3.
float on_foot_obstacle_falloff(float cosine, float length, float obstacle_distance) {
  const float angle = std::acos(std::sqrt(std::clamp(cosine, 0.0f, 1.0f)));
  const float t = std::clamp(angle / FALLOFF_ANGLE, 0.0f, 1.0f);  // 0 on the ray, 1 at 0.7 rad and beyond
  return obstacle_distance + (length - obstacle_distance) * t;
}

// Pulling in fast keeps walls out of the view, and easing out slowly avoids pumping. From 4 toward
// 1 a 0.02 s frame gives 3.1; from 1 toward 4 it gives 1.18. The bounds stop a long frame from
// overshooting.
float on_foot_distance_step(float smoothed, float allowed, float frame_time) {
  const float gap = allowed - smoothed;
  if (gap < 0.0f) return std::max(smoothed + gap * DISTANCE_IN_RATE * frame_time, allowed);
  return std::min(smoothed + gap * DISTANCE_OUT_RATE * frame_time, allowed);
}

void on_foot_place_camera(const vector3& b, const vector3& f, float d, const vector3& o, bool cover, float frame_time) {
  camera_controller& c = cam();
  on_foot_camera_state& s = c.on_foot;
  // Splits the sideways offset between the pivot and the ray behind it; the two parts still add up
  // to b + o - f * d. In cover the pivot sits further out toward the shoulder.
  const float k = cover ? 0.75f : 0.5f;
  const vector3 a{k * o.x, o.y, k * o.z};
  const vector3 t = vector3{(1.0f - k) * o.x, 0.0f, (1.0f - k) * o.z} - f * d;
  const float length = vector3_length(t);
  const vector3 u = length > 1e-6f ? t * (1.0f / length) : f * -1.0f;
  vector3 p = b + a;
  vector3 hit;
  // The pivot is tested before the ray, since sweeps that began inside a wall could not be relied
  // on.
  if (camera_probe(b, b + a * 0.9f, PROBE_RADIUS, CAMERA_PROBE_LAYER, &hit)) {
    const vector3 along = hit - b;
    const float reach = vector3_length(along);
    // A hit within the radius falls back to the base point, which also avoids dividing by a zero
    // reach.
    p = reach > PROBE_RADIUS ? b + along * ((reach - PROBE_RADIUS) / reach) : b;
  }
  const float allowed = allowed_distance(s, p, t, u, length);
  s.camera_distance_smoothed = on_foot_distance_step(s.camera_distance_smoothed, allowed, std::max(frame_time, 0.0f));
  c.desired_position = p + u * s.camera_distance_smoothed;
}

void on_foot_camera_update(float frame_time, bool) {
  camera_controller& c = cam();
  on_foot_camera_state& s = c.on_foot;
  const object* target = camera_target();
  camera_player_state state;
  // Holds the current pose when there is nobody to follow.
  if (!followed_player(target, &state) || !state.active) {
    c.desired_position = c.position;
    c.desired_orientation = c.orientation;
    return;
  }
  const float dt = std::max(frame_time, 0.0f);
  camera_subject_hooks_get().aim_assist();
  // Read after the aim assist hook, so a change it makes to the angles counts in this frame.
  float pitch = c.pitch, heading = c.heading;
  if (c.flags & CAMERA_FLAG_EASE) {
    pitch = pitch_of_direction(state.aim_direction);
    heading = heading_of(state.aim_direction);
  }
  // A turn asked for by the console waits for a running frame: the placement of a level start
  // (no frame time) is snapped to the player's facing afterwards.
  if (dt > 0.0f) camera_look_request_take(target->position, &pitch, &heading);
  if (state.seat_camera && !seat_look(target, state, pitch, heading)) return;
  // Comes after the other sources of the heading, so the ladder limit holds for them too.
  ladder_limit(state, heading);
  c.pitch = pitch;
  c.heading = heading;
  on_foot_shoulder_step(s, on_foot_shoulder_offset_for(state), dt, camera_view_change_time_left());
  // The z part points backward and shrinks as the view tilts: 0.3 when level, about 0.09 at the
  // pitch limit.
  const vector3 local{s.shoulder_offset.x, s.shoulder_offset.y, -c.orientation.up.y * s.shoulder_offset.z};
  // Turned by the heading alone, so looking up or down does not tip the shoulder point.
  const vector3 offset = vector3_rotated(local, matrix33_make_euler(0.0f, 0.0f, heading));
  c.desired_orientation = matrix33_make_euler(pitch, 0.0f, heading);
  vector3 base = target->position;
  if (state.has_camera_bone) base = base + vector3_rotated(state.camera_bone, target->orientation);
  // Holds the full drop while landing, then lets it fade over 0.9 s.
  s.landing_drop = state.landing ? LANDING_DROP : std::max(0.0f, s.landing_drop - dt);
  base.y -= s.landing_drop;
  if (state.zoom_mode == 3) {
    // The scope view takes its height from the eye point and skips the obstacle sweeps and the
    // view distance.
    vector3 eye = state.in_cover ? target->position + vector3{offset.x, 0.0f, offset.z} * 0.5f
                                 : target->position + c.desired_orientation.right * SCOPE_SIDE;
    eye.y = state.eye_point.y;
    c.desired_position = eye;
  } else if (state.free_camera) {
    c.desired_position = base + offset - c.desired_orientation.forward * camera_view_distance();
  } else {
    on_foot_place_camera(base, c.desired_orientation.forward, camera_view_distance(), offset, state.in_cover, dt);
    body_fade(s, target, dt);
  }
  camera_view_on_foot_frame();
}
