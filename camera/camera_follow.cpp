/*
 * With a target, an update turns the target's state, the stored look input and one settings record
 * into the controller's desired position, orientation and field of view. follow_camera_update
 * picks the device tuning and the pivot, then chase runs its steps in a fixed order: vehicle
 * camera, look-behind, yaw, elevation, heading, collision, distance and, for cars, the lean. The
 * input setters only store values and restart the manual timer; the next update uses them.
 * Everything shares the state in camera_record().follow and the table g_records, which holds no
 * usable distances until follow_camera_settings_reset has filled it.
 */
#include "camera/camera_follow.h"

#include <algorithm>
#include <cmath>

#include "app/tweak.h"
#include "base/math_scalar.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "camera/camera_probe.h"
#include "camera/camera_subject.h"
#include "camera/camera_views.h"
#include "camera/vehicle_services.h"
#include "render/scene/game_camera.h"
#include "render/scene/render_world.h"
#include "services/multiplayer_services.h"
#include "world/object.h"

namespace {

constexpr float PROBE_RADIUS = 0.15f;
constexpr float PITCH_OFFSET_LIMIT = 2.042035f;
constexpr float PITCH_OFFSET_RETURN = 4.0f;
constexpr float PITCH_OFFSET_RATE = 5.0f;
constexpr float ELEVATION_INPUT_RATE = 1.2f;
constexpr float MANUAL_ELEVATION_RATE = 8.0f;
constexpr float MOUSE_ELEVATION_RATE = 4.0f;
constexpr float AUTO_ELEVATION_RATE = 0.1f;
constexpr float DRIFT_KEEP = 0.93f;
constexpr float LEAN_SPEED = 12.0f;
constexpr float LEAN_SIDE = 0.8f;
constexpr float LEAN_SPAN = 8.2f;
constexpr float LEAN_LIMIT = 0.08f;
// The lean steps and decays are radians per call, not per second: follow_car_lean_step takes no
// frame time.
constexpr float LEAN_STEP = 0.002f;
constexpr float LEAN_DECAY_SMALL = 0.0028f;
constexpr float LEAN_DECAY_STEP = 0.0014f;
constexpr float DISTANCE_IN_RATE = 5.0f;
constexpr float DISTANCE_IN_RATE_MANUAL = 15.0f;
constexpr int32_t SUBTYPE_WALKER = 6;

// These are not constants because TWEAKS hands out their addresses. The code reads them at each
// use, so a changed value counts from the next update.
float g_small_angle = 0.05f;
float g_recenter_rate = 1.0f;
float g_predictive_adjust = 0.1f;
float g_vehicle_fov = 50.0f;
float g_falling_multiplier = 1.0f;
const tweak_variable TWEAKS[] = {
    tweak_of("Vehicle_small_angle", &g_small_angle), tweak_of("Vehicle_camera_recenter_rate", &g_recenter_rate),
    tweak_of("Vehicle_predictive_adjust", &g_predictive_adjust), tweak_of("Camera_vehicle_fov", &g_vehicle_fov),
    tweak_of("Camera_vehicle_falling_multiplier", &g_falling_multiplier)};

// Distance, height, pivot side, pivot height, pivot forward, pivot rise, pitch limits, fov.
constexpr float PITCH_LOW = -0.785385f, PITCH_HIGH = 1.04718f;
// Vehicles get a narrower band, about -15 to 25 degrees against -45 to 60 for the other rows.
constexpr float VEHICLE_PITCH_LOW = -0.261795f, VEHICLE_PITCH_HIGH = 0.436325f;
struct settings_start {
  float distance, height, pivot_side, pivot_height, pivot_forward, pivot_rise, pitch_min, pitch_max, fov;
};
// The row number is the settings index, so rows must not be reordered. Pitch limits are radians,
// fov is degrees. For rows 6 and 7 distance and height are only a start: follow_set_vehicle_camera
// overwrites them from the vehicle's own entries.
const settings_start START[FOLLOW_SETTINGS_COUNT] = {
    {4.25f, 1.5f, 0.0f, 2.0f, 0.0f, 1.0f, PITCH_LOW, PITCH_HIGH, 45.0f},
    {3.5f, 1.2f, 0.0f, 2.0f, 0.0f, 1.0f, PITCH_LOW, PITCH_HIGH, 45.0f},
    {3.5f, 1.2f, 0.0f, 2.0f, 0.0f, 1.0f, PITCH_LOW, PITCH_HIGH, 45.0f},
    {8.0f, 1.4f, 0.0f, 2.0f, 0.0f, 1.0f, PITCH_LOW, PITCH_HIGH, 45.0f},
    {2.89f, 0.2f, 0.35f, 0.8f, 0.0f, 1.0f, PITCH_LOW, PITCH_HIGH, 45.0f},
    {2.89f, 0.2f, 0.35f, 1.2f, 0.0f, 1.0f, PITCH_LOW, PITCH_HIGH, 45.0f},
    {8.0f, 1.5f, 0.0f, 1.3f, 0.0f, 1.0f, VEHICLE_PITCH_LOW, VEHICLE_PITCH_HIGH, 45.0f},
    {6.0f, 1.2f, 0.0f, 1.3f, 0.0f, 1.0f, VEHICLE_PITCH_LOW, VEHICLE_PITCH_HIGH, 45.0f},
    {8.0f, 1.5f, 0.0f, 1.3f, 0.0f, 1.0f, VEHICLE_PITCH_LOW, VEHICLE_PITCH_HIGH, 45.0f},
    {8.0f, 1.5f, 0.0f, 1.3f, 0.0f, 1.0f, VEHICLE_PITCH_LOW, VEHICLE_PITCH_HIGH, 45.0f},
    {70.0f, 100.0f, 0.0f, 2.0f, 0.0f, 1.0f, PITCH_LOW, PITCH_HIGH, 45.0f},
    {0.0f, 1.0f, 0.0f, 2.0f, 0.0f, 0.0f, PITCH_LOW, PITCH_HIGH, 45.0f},
    {8.0f, 1.4f, 0.0f, 2.0f, 0.0f, 1.0f, PITCH_LOW, PITCH_HIGH, 45.0f},
};

follow_camera_settings g_records[FOLLOW_SETTINGS_COUNT];

camera_controller& cam() { return camera_record(); }
follow_camera_state& fs() { return camera_record().follow; }
// An index outside the table falls on the first or last record instead of reading past the array.
// The result is a reference into the shared table, so writes through it last beyond the call.
follow_camera_settings& current() { return g_records[std::clamp(fs().settings, 0, FOLLOW_SETTINGS_COUNT - 1)]; }

// Must run after each change of distance or height, since the chase orbits by elevation and length
// alone. Distance 2.89 and height 0.2 give an elevation of about 0.069 radians and a length of
// about 2.897. atan2 also copes with distance 0: height 1 then gives a quarter turn and length 1.
void derive(follow_camera_settings& r) {
  r.elevation = std::atan2(r.height, r.distance);
  r.length = std::sqrt(r.distance * r.distance + r.height * r.height);
}

// True only while the player's last look input still holds the camera. A timer that was never set
// counts as not running.
bool manual_running(const follow_camera_state& f) {
  return timestamp_valid(f.manual_timer) && !timestamp_elapsed(f.manual_timer);
}

// Both types keep the camera's own heading when they are cars, get no automatic elevation and use
// a fixed 45 degree view.
bool is_tank(const camera_vehicle_state& v) { return v.special_type == 3 || v.special_type == 4; }

vector3 flat(const vector3& v) { return vector3_normalized_xz_safe(v); }

// The camera's pitch in the mode's sense: negative while the camera looks down on the pivot.
float camera_pitch() { return -pitch_of_direction(cam().orientation.forward); }

// The output is cleared first, so after a false return the caller holds default values and not
// those of an earlier vehicle. The null test comes before the service call.
bool vehicle_of(const object* target, camera_vehicle_state* out) {
  *out = camera_vehicle_state{};
  return target && camera_vehicle_services_get().vehicle_state(target, out);
}

// Runs at the start of each update with a target, before yaw_step reads the rates, so a change of
// input device takes effect in the same frame.
void select_tuning(follow_camera_state& f) {
  camera_look_input input;
  camera_subject_hooks_get().look_input(&input);
  f.mouse_moved = input.mouse_dx != 0.0f || input.mouse_dy != 0.0f;
  f.mouse_tuning = input.pitch_uses_mouse;
  if (input.pitch_uses_mouse) {
    // With the mouse the large deceleration stops a swing almost at once: 7 radians per second is
    // gone in three frames at 60 per second. The other tuning needs most of a second to coast from
    // 6 to 0.
    f.yaw_acceleration = 6.0f, f.yaw_deceleration = 200.0f, f.yaw_minimum = 0.001f, f.yaw_scale = 7.0f;
  } else {
    f.yaw_acceleration = 5.0f, f.yaw_deceleration = 8.0f, f.yaw_minimum = 0.1f, f.yaw_scale = 6.0f;
  }
}

bool pitch_on_mouse() {
  camera_look_input input;
  camera_subject_hooks_get().look_input(&input);
  return input.pitch_uses_mouse;
}

// Step 3: the yaw speed toward the input's target speed.
float yaw_step(follow_camera_state& f, float dt) {
  // The stored input is a share of full swing and the scale makes it radians per second: input 0.5
  // at scale 6 asks for 3, which an acceleration of 5 reaches from rest in 0.6 seconds.
  const float v = f.yaw_input * f.yaw_scale;
  const float size = std::fabs(v);
  float deceleration = f.yaw_deceleration;
  // Without input, or with input against the current swing, the speed first brakes to exactly 0.
  // Only a later call, where the product is 0, speeds up the other way, so a reversal never jumps
  // through zero.
  if (v == 0.0f || v * f.yaw_speed < 0.0f) {
    f.yaw_speed = f.yaw_speed > 0.0f ? std::max(f.yaw_speed - dt * deceleration, 0.0f)
                                     : std::min(f.yaw_speed + dt * deceleration, 0.0f);
    return dt * f.yaw_speed;
  }
  float speed = std::fabs(f.yaw_speed);
  if (f.mouse_tuning) {
    speed = size;  // the mouse: the speed follows the input at once
  } else if (speed < size) {
    speed = std::min(speed + dt * f.yaw_acceleration, size);
  } else {
    speed = std::max(speed - dt * deceleration, size);
  }
  // The work above is on magnitudes; the sign comes back from the input. This is sound because
  // opposite signs have already returned.
  f.yaw_speed = v > 0.0f ? speed : -speed;
  return dt * f.yaw_speed;
}

// Held input moves the offset at 5 radians per second up to the limit. Without input it returns at
// 4 per second and stops at 0: an offset of 0.05 with a step of 0.067 lands on 0 and does not
// swing across.
void pitch_offset_step(follow_camera_state& f, float dt) {
  if (f.pitch_input == 0.0f) {
    const float step = PITCH_OFFSET_RETURN * dt;
    f.pitch_offset =
        f.pitch_offset > 0.0f ? std::max(f.pitch_offset - step, 0.0f) : std::min(f.pitch_offset + step, 0.0f);
    return;
  }
  f.pitch_offset =
      std::clamp(f.pitch_offset + f.pitch_input * PITCH_OFFSET_RATE * dt, -PITCH_OFFSET_LIMIT, PITCH_OFFSET_LIMIT);
}

// Step 2: look behind along the target, or back to its forward, as a cut.
bool look_behind_step(follow_camera_state& f, const object* target) {
  // Only a change of the flag against its value at the last call starts a cut, so holding
  // look-behind does not restart the transition each frame.
  const uint8_t requested = (f.follow_flags & FOLLOW_FLAG_LOOK_BEHIND) ? 1 : 0;
  bool started = false;
  if (requested && !f.follow_look_behind_last) {
    follow_start_transition(0.0f, target->orientation.forward * -1.0f);
    started = true;
  } else if (!requested && f.follow_look_behind_last) {
    follow_start_transition(0.0f, target->orientation.forward);
    started = true;
  }
  f.follow_look_behind_last = requested;
  if (started) {
    f.manual_timer.value = -1;
    cam().flags |= CAMERA_FLAG_NO_TURN_BLUR;
    // Left-over swing speed would turn the camera away from the new direction right after the cut.
    // The caller also drops this frame's yaw for the same reason.
    f.yaw_speed = 0.0f;
  }
  return started;
}

// Step 9: the heading by follow kind, the transition and the steering look-ahead.
float heading_step(follow_camera_state& f, const object* target, bool is_vehicle, const camera_vehicle_state& v,
                   float motion_length, float dt) {
  const camera_controller& c = cam();
  // Starts from where the camera points now, so a follow kind that adds nothing leaves the heading
  // to the player's yaw.
  float heading = matrix33_get_heading(c.orientation);
  const vector3 target_forward = flat(target->orientation.forward);
  int32_t kind = f.follow_kind;
  if (is_vehicle && v.car && is_tank(v)) kind = FOLLOW_KIND_OWN_HEADING;
  if (kind == FOLLOW_KIND_TURN_WITH_TARGET) {
    // Adds only the target's turn since the stored forward, which keeps the camera's angle
    // relative to the target. The stored forward must be renewed each time, or the same turn would
    // be added again.
    heading += camera_flat_turn(f.follow_target_forward, target_forward);
    f.follow_target_forward = target_forward;
  } else if (kind == FOLLOW_KIND_CAR) {
    float a = camera_flat_turn(camera_flat_forward(), target_forward);
    if (is_vehicle && v.car) {
      const follow_camera_settings& r = current();
      const int index = std::clamp(r.vehicle_camera_index, 0, CAMERA_VEHICLE_ENTRIES - 1);
      float s = v.steering * (v.entry_count > 0 ? v.entries[index].steer_look_factor : 0.0f);
      // While looking behind, the wanted direction is the car's tail. The half turn is wrapped, so
      // the camera still takes the short way there.
      if (f.follow_flags & FOLLOW_FLAG_LOOK_BEHIND) a = angle_wrap(a + PI, -PI);
      // Small steering counts as none, so slight corrections at the wheel do not move the view.
      if (std::fabs(s) < g_small_angle) s = 0.0f;
      const float rate = (v.entry_count > 0 ? v.entries[index].steer_look_rate : 0.0f) * dt;
      // The offset moves toward the steering's wish by at most the entry's rate times the frame
      // time, so a sudden full lock pans the view gradually.
      f.steer_look_offset += std::clamp(s - f.steer_look_offset, -rate, rate);
      a -= f.steer_look_offset;
    }
    // The share of the angle closed grows with speed and shrinks while the player's swing still
    // holds. With the start values and weight 0, a motion of 4 closes 0.4 of the angle and 10 or
    // more closes all of it; the cap below keeps the camera from turning past the car.
    float e = a * (1.0f - f.recenter_weight) * g_recenter_rate * motion_length * g_predictive_adjust;
    if (std::fabs(e) > std::fabs(a)) e = a;
    heading += e;
  }
  if (f.follow_flags & FOLLOW_FLAG_TRANSITION) {
    // A duration of 0 counts as complete at once, which makes the transition a cut and avoids a
    // division by zero.
    f.transition_elapsed = f.transition_duration > 0.0f ? f.transition_elapsed + dt / f.transition_duration : 1.0f;
    const float t = std::min(f.transition_elapsed, 1.0f);
    // A transition replaces the heading of the follow kind. That branch has still run, so the
    // stored target forward and the steering offset stay current for when the transition ends.
    heading = f.transition_from + float_ease(t, EASE_IN_OUT) * (f.transition_to - f.transition_from);
    if (t >= 1.0f || f.direction_changed) f.follow_flags &= ~FOLLOW_FLAG_TRANSITION;
  }
  return heading;
}

void chase(follow_camera_state& f, const object* target, bool is_vehicle, const camera_vehicle_state& v,
           const vector3& pivot, float dt) {
  camera_controller& c = cam();
  // Must come before the steps that use the record, because it may rewrite distance, height,
  // elevation and length.
  if (is_vehicle) follow_select_vehicle_camera();
  const follow_camera_settings& r = current();
  const bool started = look_behind_step(f, target);
  float yaw = yaw_step(f, dt);
  if (started) yaw = 0.0f;
  pitch_offset_step(f, dt);
  // For a target that is not a vehicle the motion is its forward row, so the speed-scaled rates
  // below see a constant length instead of its walking speed.
  const vector3 motion = is_vehicle ? v.velocity : target->orientation.forward;
  const float motion_length = vector3_length(motion);
  const bool vehicle_records = f.settings == FOLLOW_SETTINGS_VEHICLE || f.settings == FOLLOW_SETTINGS_VEHICLE_FAR;
  if (vehicle_records && is_vehicle && v.car)
    f.drift_angle = follow_car_drift_step(f.drift_angle, target->orientation.forward, motion);
  const bool turret_type = is_vehicle && v.subtype == SUBTYPE_WALKER;
  const bool no_auto = f.follow_kind == 2 || f.follow_kind == FOLLOW_KIND_OWN_HEADING || (is_vehicle && is_tank(v));
  // Walkers skip the elevation step, so neither input nor recentring changes their elevation here.
  if (!turret_type) follow_elevation_step(f, r, dt, motion_length, no_auto);
  // Set before heading_step, which reads it to hold back the recentring. Outside the two vehicle
  // records, and during a transition, the player's swing has no hold on the heading.
  f.recenter_weight =
      vehicle_records && !turret_type && !(f.follow_flags & FOLLOW_FLAG_TRANSITION) ? follow_recenter_weight() : 0.0f;
  const float heading = heading_step(f, target, is_vehicle, v, motion_length, dt) + yaw;
  // The bound of 1.5 stays just short of a quarter turn, 1.571, where the heading would lose its
  // meaning because the camera looks straight up or down.
  const float pitch = std::clamp(f.elevation + f.pitch_offset, -1.5f, 1.5f);
  const matrix33 o = matrix33_make_euler(pitch, 0.0f, heading);
  const vector3 back = o.forward * -1.0f;
  // The probe runs along the new direction at the record's full length, not at the present
  // distance, so the camera can move out again when the way is free. It may also change
  // follow_distance itself before the next line eases it.
  f.follow_distance_allowed = follow_camera_collision(pivot, back, r.length, &f.follow_distance);
  f.follow_distance = follow_distance_step(f.follow_distance, f.follow_distance_allowed, dt, manual_running(f));
  c.desired_position = pivot + back * f.follow_distance;
  c.desired_orientation = o;
  if (!(is_vehicle && v.car)) return;
  // Step 13: the lean in hard cornering, about the car's forward axis.
  const vector3 velocity = v.velocity;
  // Speed along the car's nose, so reversing is negative and never reaches the lean threshold. The
  // side value needs a guard because a standing car has no direction to normalise.
  const float speed = vector3_dot(velocity, target->orientation.forward);
  const float side =
      vector3_length(velocity) > 1e-4f ? vector3_dot(target->orientation.right, vector3_normalized(velocity)) : 0.0f;
  f.car_lean = follow_car_lean_step(f.car_lean, speed, side);
  vector3 up{0.0f, 1.0f, 0.0f};
  vector3_rotate_about_axis(up, target->orientation.forward, f.car_lean);
  matrix33_from_forward_up(c.desired_orientation, o.forward, up);
}

}  // namespace

follow_camera_settings* follow_camera_record(int index) {
  return index >= 0 && index < FOLLOW_SETTINGS_COUNT ? &g_records[index] : nullptr;
}

void follow_camera_settings_reset() {
  for (int i = 0; i < FOLLOW_SETTINGS_COUNT; ++i) {
    const settings_start& s = START[i];
    follow_camera_settings& r = g_records[i];
    // Clears the fields the start table does not hold, such as the vehicle camera index and the
    // pivot offset, before the table's values go in.
    r = follow_camera_settings{};
    r.distance = s.distance, r.height = s.height;
    r.pivot_side = s.pivot_side, r.pivot_height = s.pivot_height, r.pivot_forward = s.pivot_forward;
    r.pivot_rise = s.pivot_rise, r.pitch_min = s.pitch_min, r.pitch_max = s.pitch_max, r.fov = s.fov;
    derive(r);
  }
}

void follow_camera_init() { follow_camera_settings_reset(); }

void follow_camera_reset() {
  follow_camera_state& f = fs();
  f = follow_camera_state{};
  // The settings index must be in place before current() is called below, since that picks the
  // record by it. Elevation and distance then start at the record's values, so the camera does not
  // ease in from zero.
  f.settings = f.settings_default = FOLLOW_SETTINGS_DEFAULT;
  f.settings_crouched = FOLLOW_SETTINGS_CROUCHED;
  f.settings_vehicle = FOLLOW_SETTINGS_VEHICLE;
  follow_camera_settings& r = current();
  f.follow_pivot = follow_pivot_point(r.elevation);
  f.elevation = f.elevation_target = r.elevation;
  f.follow_distance = f.follow_distance_allowed = r.length;
  r.vehicle_camera_index = 0;
  r.steer_look_factor = 1.0f;
}

void follow_camera_enter() {
  follow_camera_state& f = fs();
  const follow_camera_settings& r = current();
  f.follow_pivot = follow_pivot_point(r.elevation);
  f.drift_angle = 0.0f;
  f.elevation = f.elevation_target = r.elevation;
  // Ends a running hold with a zero-length timer. A timer that was never set stays unset, so
  // entering the mode does not create a hold.
  if (timestamp_valid(f.manual_timer)) timestamp_set(f.manual_timer, 0);
  f.yaw_input = f.pitch_input = f.yaw_speed = f.pitch_offset = 0.0f;
}

void follow_camera_update(float frame_time, bool first_call) {
  camera_controller& c = cam();
  follow_camera_state& f = fs();
  const object* target = camera_target();
  // Without a target the camera holds its present place, and the stored inputs are kept.
  if (!target) {
    c.desired_position = c.position;
    c.desired_orientation = c.orientation;
    return;
  }
  select_tuning(f);
  camera_vehicle_state v;
  const bool is_vehicle = vehicle_of(target, &v);
  follow_camera_settings& r = current();
  // The vehicle's view is written into the record on each update, so a value from
  // follow_camera_set_fov lasts in the current record only until the next update with a vehicle.
  if (is_vehicle) r.fov = v.subtype == SUBTYPE_WALKER || is_tank(v) ? 45.0f : g_vehicle_fov;
  c.desired_fov = r.fov;
  const vector3 pivot = follow_pivot_point(camera_pitch());
  // A negative frame time would run the easing steps backwards, so it counts as 0.
  chase(f, target, is_vehicle, v, pivot, std::max(frame_time, 0.0f));
  // Cleared only after chase, because heading_step reads it to end a running transition.
  f.direction_changed = false;
  // Only a first call uses up the inputs; after any other call they stay set for the next one.
  if (!first_call) return;
  f.yaw_input = f.pitch_input = f.elevation_input = 0.0f;
  f.follow_pivot = pivot;
}

vector3 follow_pivot_point(float pitch) {
  const object* target = camera_target();
  // Callers get the world origin when the multiplayer camera is locked or there is no target, so
  // the result is a real pivot only if neither holds.
  if (multiplayer_services_get().multi_camera_locked() || !target) return vector3{};
  const follow_camera_settings& r = current();
  camera_vehicle_state v;
  vector3 pivot;
  if (vehicle_of(target, &v)) {
    const int index = std::clamp(r.vehicle_camera_index, 0, CAMERA_VEHICLE_ENTRIES - 1);
    const vector3 offset = v.entry_count > 0 ? v.entries[index].pivot_offset : r.pivot_offset;
    pivot = v.centre_of_mass + vector3_rotated(offset, target->orientation);
  } else {
    // The offset turns with the camera and not with the target, so a side offset keeps the target
    // on the same side of the picture while the camera orbits. The vehicle branch turns it with
    // the vehicle.
    pivot = target->position + vector3_rotated({r.pivot_side, r.pivot_height, r.pivot_forward}, cam().orientation);
  }
  // Looking down lifts the pivot in proportion to the lower limit: a pitch of -0.39 against a
  // limit of -0.785 adds about half of pivot_rise. The test for a negative limit also guards the
  // division.
  if (pitch < 0.0f && r.pitch_min < 0.0f) pivot.y += r.pivot_rise * std::clamp(pitch / r.pitch_min, 0.0f, 1.0f);
  return pivot;
}

// The ideal place behind the target, without collision, easing or player swing. The record's own
// elevation is passed as the pitch, and as it is not negative for the start records, the pivot
// gets no lift from it.
vector3 follow_chase_point() {
  const object* target = camera_target();
  const follow_camera_settings& r = current();
  vector3 point = follow_pivot_point(r.elevation);
  if (target) point = point - target->orientation.forward * r.distance;
  point.y += r.height;
  return point;
}

void follow_set_yaw_input(float value) {
  follow_camera_state& f = fs();
  // The sign is turned here, and the mouse gets 1.4 times the value: 0.5 is stored as -0.7, which
  // the mouse scale of 7 makes -4.9 radians per second.
  f.yaw_input = -value * (pitch_on_mouse() ? 1.4f : 1.0f);
  // Values this small are still stored, so a released stick brings the input to 0, but they do not
  // restart the hold on the camera.
  if (std::fabs(value) < 0.01f) return;
  timestamp_set(f.manual_timer, FOLLOW_MANUAL_MS);
  // Drops the target's turn up to now, so heading_step does not add it on top of the player's
  // swing.
  if (const object* target = camera_target()) f.follow_target_forward = flat(target->orientation.forward);
}

void follow_set_pitch_input(float value) {
  follow_camera_state& f = fs();
  // Goes to elevation_input, which moves the elevation target, and not to the separate pitch
  // offset. The 0.01 threshold and the timer work as for the yaw.
  f.elevation_input = -value * (pitch_on_mouse() ? 1.4f : 1.0f);
  if (std::fabs(value) < 0.01f) return;
  timestamp_set(f.manual_timer, FOLLOW_MANUAL_MS);
  if (const object* target = camera_target()) f.follow_target_forward = flat(target->orientation.forward);
}

void follow_start_transition(float duration, const vector3& direction) {
  // In other modes the request is dropped, not kept for later.
  if (cam().mode != CAMERA_MODE_FOLLOW) return;
  follow_camera_state& f = fs();
  const float from = matrix33_get_heading(cam().orientation);
  const float to = std::atan2(direction.x, direction.z);
  f.transition_to = to;
  // The shorter way round.
  f.transition_from = to + angle_difference(from, to);
  // Nothing moves here; heading_step plays the transition from the next chase on. Starting another
  // one simply replaces it.
  f.follow_flags |= FOLLOW_FLAG_TRANSITION;
  f.transition_elapsed = 0.0f;
  f.transition_duration = duration;
}

void follow_camera_reset_view() {
  follow_camera_state& f = fs();
  if (const object* target = camera_target()) follow_start_transition(0.0f, target->orientation.forward);
  // Both values are set, or the next manual swing would pull the elevation back toward the old
  // target.
  f.elevation = f.elevation_target = current().elevation;
  f.follow_distance = 1000.0f;
  f.pitch_offset = f.yaw_speed = f.steer_look_offset = 0.0f;
}

void follow_set_vehicle_camera(float distance, float height) {
  follow_camera_settings& near = g_records[FOLLOW_SETTINGS_VEHICLE];
  follow_camera_settings& far = g_records[FOLLOW_SETTINGS_VEHICLE_FAR];
  near.distance = distance, near.height = height;
  // Doubling both keeps the ratio, so both records share one elevation and differ only in length:
  // 6 and 1.2 become 12 and 2.4, both at about 0.197 radians.
  far.distance = 2.0f * distance, far.height = 2.0f * height;
  derive(near);
  derive(far);
  camera_vehicle_state v;
  if (vehicle_of(camera_target(), &v) && v.entry_count > 0) {
    const int index =
        std::clamp(current().vehicle_camera_index, 0, std::min(v.entry_count, CAMERA_VEHICLE_ENTRIES) - 1);
    near.pivot_offset = far.pivot_offset = v.entries[index].pivot_offset;
  }
}

void follow_next_vehicle_camera() {
  camera_vehicle_state v;
  if (!vehicle_of(camera_target(), &v) || v.entry_count <= 1) return;
  follow_camera_settings& r = current();
  // Wraps to the first entry after the last. The selection below may move on again: with three
  // entries of which the last is not for the driver, the step from 1 to 2 ends at 0.
  r.vehicle_camera_index = (r.vehicle_camera_index + 1) % std::min(v.entry_count, CAMERA_VEHICLE_ENTRIES);
  follow_select_vehicle_camera();
}

void follow_select_vehicle_camera() {
  const object* target = camera_target();
  camera_vehicle_state v;
  if (!vehicle_of(target, &v)) return;
  // The vehicle may report more entries than the array holds, so the smaller count bounds every
  // index below.
  const int count = std::min(v.entry_count, CAMERA_VEHICLE_ENTRIES);
  if (count <= 0) return;
  follow_camera_settings& r = current();
  r.vehicle_camera_index = std::clamp(r.vehicle_camera_index, 0, count - 1);
  // The driver is kept off entries marked not for the driver; anyone else is moved when the
  // attachment forbids it. Both cases take the first entry without the mark, and if there is none
  // the index stays.
  const bool skip = (v.local_player_drives && v.entries[r.vehicle_camera_index].not_for_driver) ||
                    (!v.local_player_drives && v.attachment_forbids);
  if (skip)
    for (int i = 0; i < count; ++i)
      if (!v.entries[i].not_for_driver) {
        r.vehicle_camera_index = i;
        break;
      }
  vehicle_camera_speed_effects(target, v);
  const camera_vehicle_entry& entry = v.entries[r.vehicle_camera_index];
  // Writes both vehicle records whichever record is current, while the index and the steering
  // factor go only to the current one.
  follow_set_vehicle_camera(entry.distance, entry.height);
  r.steer_look_factor = entry.steer_look_factor;
}

void follow_camera_set_fov(float fov) {
  for (follow_camera_settings& r : g_records) r.fov = fov;
}

void vehicle_camera_speed_effects(const object* vehicle, const camera_vehicle_state& state) {
  if (!state.car) return;
  vector3 velocity = state.velocity;
  // Applies only in the air and on the way down, so a fall can count as more or less speed than it
  // is. At the start value of 1 it changes nothing.
  if (!state.wheels_on_ground && velocity.y < 0.0f) velocity.y *= g_falling_multiplier;
  const float speed = vector3_length(velocity);
  camera_view_set_fov(follow_speed_fov(current().fov, state.fov_factor, state.fov_start_mph, speed), 0);
  const float blur_start = state.blur_start_mph * MPH_TO_MPS;
  // The second test keeps the divisor positive. With a start of 60 mph, 75 mph gives half of the
  // blur factor.
  if (speed > blur_start && blur_start < FOLLOW_FULL_EFFECT_SPEED) {
    const float b =
        std::clamp((speed - blur_start) / (FOLLOW_FULL_EFFECT_SPEED - blur_start) * state.blur_factor, 0.0f, 1.0f);
    camera_blur_switches().motion_blur = 1;
    render_motion_blur_add(b);
  }
  const float shake_start = state.shake_start_mph * MPH_TO_MPS, top = state.top_speed_mph * MPH_TO_MPS;
  // Needs a top speed above the start speed, or the range would have no width. From 50 to 100 mph,
  // 75 gives a shake of 0.5.
  if (speed > shake_start && top > shake_start)
    camera_vehicle_services_get().vehicle_speed_shake(
        vehicle, std::clamp((speed - shake_start) / (top - shake_start), 0.0f, 1.0f));
}

float follow_car_lean_target(float speed, float side_dot) {
  if (!(speed > LEAN_SPEED) || !(std::fabs(side_dot) > LEAN_SIDE)) return 0.0f;
  const float sign = side_dot < 0.0f ? -1.0f : 1.0f;
  // Only the part of the side dot beyond 0.8 counts. A car sliding fully sideways, with a dot of
  // 1, gets 0.2 / 8.2 * 0.08, about 0.00195 radians.
  return std::clamp(sign * (std::fabs(side_dot) - LEAN_SIDE) / LEAN_SPAN, -1.0f, 1.0f) * LEAN_LIMIT;
}

float follow_car_drift_step(float drift, const vector3& forward, const vector3& motion) {
  // Below 1 m/s the direction of motion is mostly noise, so the forward stands in and the drift
  // fades toward 0.
  vector3 along = vector3_length(motion) < 1.0f ? forward : motion;
  // A car backing up drifts against the line it travels on, not against its own forward: the
  // half turn between its nose and its motion would swing the camera under the car.
  if (vector3_dot(along, forward) < 0.0f) along = along * -1.0f;
  const float angle = camera_flat_turn(flat(forward), flat(along));
  // Keeps 93 percent of the old value per call. A steady angle of 0.5 starting from 0 gives 0.035,
  // then about 0.068, so a short slide hardly shows.
  return DRIFT_KEEP * drift + (1.0f - DRIFT_KEEP) * angle;
}

float follow_car_lean_step(float lean, float speed, float side_dot) {
  if (speed > LEAN_SPEED && std::fabs(side_dot) > LEAN_SIDE) {
    const float target = follow_car_lean_target(speed, side_dot);
    return lean + std::clamp(target - lean, -LEAN_STEP, LEAN_STEP);
  }
  // Small leans are halved and larger ones lose a fixed step: 0.005 goes to 0.0036, 0.0022, then
  // 0.0011. The car comes upright without tipping to the other side.
  if (std::fabs(lean) <= LEAN_DECAY_SMALL) return lean * 0.5f;
  return lean > 0.0f ? std::max(lean - LEAN_DECAY_STEP, 0.0f) : std::min(lean + LEAN_DECAY_STEP, 0.0f);
}

float follow_speed_fov(float base, float factor, float start_mph, float speed) {
  const float s0 = start_mph * MPH_TO_MPS;
  // A start speed at or beyond 90 mph has no span to grow over.
  if (!(speed > s0) || s0 >= FOLLOW_FULL_EFFECT_SPEED) return base;
  // Grows linearly and stops at 90 mph. Base 50, factor 1.2 and a start of 30 mph give 55 at 60
  // mph, halfway along the span.
  const float t = std::min((speed - s0) / (FOLLOW_FULL_EFFECT_SPEED - s0), 1.0f);
  return base * (1.0f + (factor - 1.0f) * t);
}

float follow_distance_step(float current, float allowed, float frame_time, bool manual) {
  const float gap = allowed - current;
  // Too far out, the camera closes in quickly: from 8 toward 4 in 0.1 seconds it reaches 6, and
  // with a manual swing it arrives at 4. Moving out covers only 0.4 in that time from 4 toward 8.
  // The bounds stop a long frame from overshooting.
  if (gap < 0.0f)
    return std::max(current + gap * (manual ? DISTANCE_IN_RATE_MANUAL : DISTANCE_IN_RATE) * frame_time, allowed);
  return std::min(current + gap * frame_time, allowed);
}

float follow_camera_collision(const vector3& pivot, const vector3& chase_direction, float length,
                              float* follow_distance) {
  const vector3 end = pivot + chase_direction * length;
  vector3 hit;
  if (!camera_probe(pivot, end, PROBE_RADIUS, CAMERA_PROBE_LAYER, &hit)) return length;
  float allowed = vector3_distance(pivot, hit);
  // Runs only after the first probe has hit. Its hit replaces the allowed distance and is written
  // to the caller's distance too, so follow_distance_step finds no gap and the camera jumps in
  // without easing.
  if (camera_probe(pivot, end, PROBE_RADIUS, CAMERA_TERRAIN_LAYER, &hit)) {
    allowed = vector3_distance(pivot, hit);
    *follow_distance = allowed;
  }
  return allowed;
}

float follow_recenter_weight() {
  const follow_camera_state& f = fs();
  if (!timestamp_valid(f.manual_timer)) return 0.0f;
  if (!timestamp_elapsed(f.manual_timer)) return 1.0f;
  const float since = static_cast<float>(timestamp_time_since(f.manual_timer));
  // Falls in a straight line after the hold: 875 ms gives 0.5, and from 1750 ms on the car heading
  // recentres at its full rate.
  return since < FOLLOW_RECENTER_RELEASE_MS ? 1.0f - since / FOLLOW_RECENTER_RELEASE_MS : 0.0f;
}

void follow_elevation_step(follow_camera_state& f, const follow_camera_settings& r, float frame_time,
                           float motion_length, bool no_auto) {
  float k = 0.0f, target = 0.0f;
  if (!manual_running(f)) {
    // The pull toward the record's elevation grows with motion, so a standing vehicle keeps the
    // elevation the player left. At 20 m/s the rate is 2 per second.
    k = no_auto ? 0.0f : frame_time * AUTO_ELEVATION_RATE * motion_length;
    target = r.elevation - f.drift_angle;
  } else {
    // Input moves a target inside the record's pitch limits and the elevation then eases after it,
    // which smooths uneven input.
    f.elevation_target = std::clamp(f.elevation_target + frame_time * ELEVATION_INPUT_RATE * f.elevation_input,
                                    r.pitch_min - f.drift_angle, r.pitch_max - f.drift_angle);
    k = frame_time * (f.mouse_moved ? MOUSE_ELEVATION_RATE : MANUAL_ELEVATION_RATE);
    target = f.elevation_target;
  }
  // The factor is held to 0..1, so a long frame or a high speed lands on the target at most and
  // never beyond it.
  f.elevation += std::clamp(k, 0.0f, 1.0f) * (target - f.elevation);
  // Keeps the target on the real elevation while the player does nothing, so the next swing starts
  // from where the camera is and does not jump to an old target.
  if (!manual_running(f)) f.elevation_target = f.elevation;
}

void camera_follow_tweaks_register() { tweaks_register(TWEAKS); }
