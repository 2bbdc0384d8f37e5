/*
 * Chooses which camera mode runs and calls its callbacks from the MODES table. Pushed modes lie on
 * a stack over a base mode: the top entry runs, or the base when the stack is empty, and c.mode
 * holds the running one. Push and pop call the enter callback only when the running mode really
 * changes, and both clear the blend flag, so a caller that wants a blend must start it after them.
 * The animated, death and turret updates also live here and write the desired transform into the
 * shared controller.
 */
#include "camera/camera_modes.h"

#include <algorithm>
#include <cmath>

#include "base/message.h"
#include "camera/camera_controller.h"
#include "camera/camera_follow.h"
#include "camera/camera_on_foot.h"
#include "camera/camera_probe.h"
#include "camera/camera_satellite.h"
#include "services/interface_services.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr float DEGREES = 0.017453292f;
constexpr float TURRET_PROBE_RADIUS = 0.2f;
constexpr float TURRET_FOV_RATE = 300.0f;  // degrees per second toward 45

camera_controller& cam() { return camera_record(); }

void fov_to_default() { cam().desired_fov = CAMERA_DEFAULT_FOV; }
void empty_update(float, bool) {}

// ---- mode 4: animated ----

void animated_update(float, bool) {
  camera_controller& c = cam();
  // Without a source the mode removes itself. The pop runs the next mode's enter but not its
  // update, so this call leaves the desired transform as it was.
  if (!c.anim_source) {
    camera_mode_pop(CAMERA_MODE_ANIMATED);
    return;
  }
  // A playing cinematic's multi-shot track answers with its current shot.
  camera_track_frame frame = *c.anim_source;
  // Works on a copy, so the cinematic's shot replaces the frame without changing the source track.
  if (interface_services_get().cinematic_playing()) interface_services_get().cinematic_frame(&frame);
  c.desired_fov = frame.fov_radians * 57.2957763671875f;
  // The offset places the track in the world: the point is turned first and then moved, so the
  // translation is in world axes.
  c.desired_position = vector3_rotated(frame.position, c.anim_offset_rotation) + c.anim_offset_translation;
  matrix33_multiply(c.desired_orientation, frame.orientation, c.anim_offset_rotation);
  const float length = vector3_length(c.desired_orientation.forward);
  // Brings a blended or scaled forward row back to unit length; one of almost no length is left
  // alone to avoid a division by zero.
  if (length > 1e-6f) c.desired_orientation.forward = c.desired_orientation.forward * (1.0f / length);
}

// ---- mode 6: death ----

// missing: the characters' death timer and the scene renderer's screen tint of the player's death;
// the death mode only turns the camera to the body.
void death_update(float, bool) {
  camera_controller& c = cam();
  // Set before the early returns, so without a player, or with the camera right on the body, the
  // view simply holds still.
  c.desired_position = c.position;
  c.desired_orientation = c.orientation;
  const object* player = object_from_handle(local_player_handle());
  if (!player) return;
  const vector3 to_body = player->position - c.position;
  if (vector3_length(to_body) < 1e-4f) return;
  matrix33_from_forward_up(c.desired_orientation, vector3_normalized(to_body), c.orientation.up);
}

// ---- mode 9: turret ----

float turret_floor(const camera_turret_view& view, const vector3& camera) {
  float floor = view.turret_position.y;
  const vector3& up = view.turret_up;
  // The plane height divides by up.y, so a turret tilted too far uses its own height only. With up
  // (0.6, 0.8, 0), a camera 2 to the -x side gets a floor 1.5 above the turret; on the +x side the
  // plane lies lower and the turret's height wins.
  if (up.y > 0.4f) {
    // The plane through the turret with that up row, at the camera's x and z.
    const float y = view.turret_position.y -
                    (up.x * (camera.x - view.turret_position.x) + up.z * (camera.z - view.turret_position.z)) / up.y;
    floor = std::max(floor, y);
  }
  return floor;
}

void turret_update(float frame_time, bool) {
  camera_controller& c = cam();
  camera_turret_view view;
  if (!camera_context_hooks_get().turret_view(&view)) {
    camera_turret_leave(false);
    return;
  }
  const float aim_distance = vector3_length(view.aim_point - view.muzzle_position);
  // Only the distance along the aim is eased, so the look point does not leap when the aim jumps
  // from a near wall to the horizon. The direction follows the aim at once.
  c.turret_distance = camera_turret_distance_step(c.turret_distance, aim_distance, frame_time);
  const vector3 aim =
      aim_distance > 1e-6f ? (view.aim_point - view.muzzle_position) * (1.0f / aim_distance) : view.weapon_forward;
  const vector3 look_point = view.muzzle_position + aim * c.turret_distance;
  matrix33 facing;
  matrix33_from_direction(facing, view.weapon_forward);
  vector3 desired = view.turret_position + vector3_rotated(view.offset, facing);
  const float floor = turret_floor(view, desired) + (view.on_vehicle ? 0.0f : 0.5f);
  if (view.on_vehicle && view.extra_smooth) {
    const float current = c.position.y;
    // A damped spring toward the floor height with a damping ratio of 0.9, so it settles with
    // hardly any overshoot. The bound below lets the camera sink softly but lifts it at once when
    // the floor rises above it.
    c.turret_lift_speed += frame_time * ((floor - current) * 3.8f - c.turret_lift_speed * 1.8f * std::sqrt(3.8f));
    desired.y = std::max(floor, current + frame_time * c.turret_lift_speed);
  } else {
    desired.y = std::max(desired.y, floor);
  }
  const vector3 look = look_point - desired;
  if (vector3_length(look) > 1e-4f) matrix33_from_direction(c.desired_orientation, look);
  // Collision: from the point of the look ray nearest the camera back out to the wanted place.
  vector3 closest;
  // The probe starts on the line from turret or muzzle to look point, so a blocked camera slides
  // toward that line and keeps the aim in view.
  segment_closest_point(closest, desired, view.on_vehicle ? view.turret_position : view.muzzle_position, look_point);
  const float full = vector3_length(desired - closest);
  float fraction = 1.0f;
  vector3 hit;
  if (full > 1e-4f && camera_probe(closest, desired, TURRET_PROBE_RADIUS, CAMERA_PROBE_LAYER, &hit))
    fraction = std::clamp(vector3_length(hit - closest) - TURRET_PROBE_RADIUS, 0.0f, full) / full;
  // The hit is shortened by the probe's radius before it becomes a fraction: a hit at 1.2 on a way
  // of 2 gives (1.2 - 0.2) / 2 = 0.5.
  c.turret_clearance = camera_turret_clearance_step(c.turret_clearance, fraction, frame_time);
  c.desired_position = closest + (desired - closest) * c.turret_clearance;
  // Stops exactly on the default, so the test ends the easing. A view 30 degrees off needs 0.1
  // seconds.
  if (c.desired_fov != CAMERA_DEFAULT_FOV) {
    const float step = TURRET_FOV_RATE * frame_time;
    c.desired_fov = c.desired_fov > CAMERA_DEFAULT_FOV ? std::max(CAMERA_DEFAULT_FOV, c.desired_fov - step)
                                                       : std::min(CAMERA_DEFAULT_FOV, c.desired_fov + step);
  }
}

// Modes 1, 2, 3, 7, 8 and 11 are empty slots.
const camera_mode_desc MODES[CAMERA_MODE_COUNT] = {
    {follow_camera_init, follow_camera_reset, follow_camera_enter, nullptr, follow_camera_update},  // 0 follow
    {nullptr, nullptr, fov_to_default, nullptr, empty_update},                                      // 1
    {},                                                                                             // 2
    {},                                                                                             // 3
    {nullptr, nullptr, nullptr, nullptr, animated_update},                                          // 4 animated
    {},                                                                                             // 5 external
    {nullptr, nullptr, nullptr, nullptr, death_update},                                             // 6 death
    {},                                                                                             // 7
    {},                                                                                             // 8
    {nullptr, nullptr, nullptr, nullptr, turret_update},                                            // 9 turret
    {nullptr, nullptr, nullptr, on_foot_look_input, on_foot_camera_update},                         // 10 on foot
    {},                                                                                             // 11
    // 12 satellite
    {satellite_camera_init, satellite_camera_reset, satellite_camera_enter, nullptr, satellite_camera_update},
};

// Rows may lack any callback, so the pointer is tested as well as the row.
void run_enter(int mode) {
  if (const camera_mode_desc* row = camera_mode_row(mode); row && row->enter) row->enter();
}

// Removes entry i, moving the entries above it down.
void remove_at(camera_controller& c, int i) {
  for (int j = i; j + 1 < c.mode_stack_depth; ++j) c.mode_stack[j] = c.mode_stack[j + 1];
  --c.mode_stack_depth;
}

// Searches downward from from_top and returns -1 when nothing matches; an empty stack passes -1
// and skips the loop.
int find_in_stack(const camera_controller& c, int mode, int from_top) {
  for (int i = from_top; i >= 0; --i)
    if (c.mode_stack[i] == mode) return i;
  return -1;
}

}  // namespace

// The mode number is the row number in MODES, so the order of that table matters. The rows are
// constant, so a row pointer stays valid when a callback changes the mode.
const camera_mode_desc* camera_mode_row(int mode) {
  return mode >= 0 && mode < CAMERA_MODE_COUNT ? &MODES[mode] : nullptr;
}

bool camera_mode_push(int mode) {
  camera_controller& c = cam();
  if (!camera_mode_row(mode)) return msg_set("Camera mode %d does not exist.", mode), false;
  // A mode stands on the stack at most once. Pushing 4 onto [4, 9] gives [9, 4], and because the
  // old entry goes first, this works on a full stack too.
  const int found = find_in_stack(c, mode, c.mode_stack_depth - 1);
  if (found >= 0)
    remove_at(c, found);
  else if (c.mode_stack_depth >= CAMERA_MODE_STACK_SIZE)
    return msg_set("The camera mode stack is full (%d modes); mode %d is not pushed.", c.mode_stack_depth, mode), false;
  c.mode_stack[c.mode_stack_depth++] = mode;
  if (c.mode != mode) {
    c.flags &= ~CAMERA_FLAG_BLEND;
    // The mode is stored before enter runs, since callbacks may look at it, as
    // follow_start_transition does.
    c.mode = mode;
    run_enter(mode);
  }
  return true;
}

void camera_mode_pop(int mode) {
  camera_controller& c = cam();
  if (c.mode_stack_depth <= 0) return;
  const int top = c.mode_stack_depth - 1;
  if (c.mode_stack[top] == mode)
    --c.mode_stack_depth;
  else if (const int found = find_in_stack(c, mode, top - 1); found >= 0)
    remove_at(c, found);
  // Removing a lower entry leaves the running mode alone: popping 4 from [4, 9] keeps 9 and calls
  // no enter. A mode that is not on a filled stack changes nothing but still loses the blend,
  // which camera_mode_pop_if_present avoids.
  const int running = c.mode_stack_depth > 0 ? c.mode_stack[c.mode_stack_depth - 1] : c.base_mode;
  c.flags &= ~CAMERA_FLAG_BLEND;
  if (running != c.mode) {
    c.mode = running;
    run_enter(running);
  }
}

void camera_mode_pop_if_present(int mode) {
  if (camera_mode_is_active(mode)) camera_mode_pop(mode);
}

bool camera_mode_is_active(int mode) {
  const camera_controller& c = cam();
  return find_in_stack(c, mode, c.mode_stack_depth - 1) >= 0;
}

void camera_mode_reset_base() {
  camera_controller& c = cam();
  c.base_mode = 0;
  // With modes on the stack only the base changes, and it takes over when the stack empties.
  // Otherwise the switch happens now, with the blend started after the flag is cleared.
  if (c.mode_stack_depth == 0 && c.mode != 0) {
    c.flags &= ~CAMERA_FLAG_BLEND;
    c.mode = 0;
    camera_start_blend(CAMERA_BLEND_SECONDS, true);
    run_enter(0);
  }
}

void camera_modes_init() {
  // Goes through all rows, not just the running mode, so a mode is set up before it is first
  // pushed.
  for (const camera_mode_desc& row : MODES)
    if (row.init) row.init();
}

void camera_modes_reset() {
  for (const camera_mode_desc& row : MODES)
    if (row.reset) row.reset();
}

void camera_mode_input() {
  // Only the running mode gets input. In the table just the on-foot row has this callback, so in
  // other modes the call does nothing.
  if (const camera_mode_desc* row = camera_mode_row(cam().mode); row && row->input) row->input();
}

void camera_mode_run(float frame_time, bool first_call) {
  if (const camera_mode_desc* row = camera_mode_row(cam().mode); row && row->update)
    row->update(frame_time, first_call);
}

void camera_animated_begin() {
  camera_controller& c = cam();
  // Clears the offset, so a caller that wants one must set it after this call. The source is not
  // set here either: it must be there by the next update, or the mode pops itself.
  c.anim_offset_rotation = matrix33{};
  c.anim_offset_translation = vector3{};
  c.anim_frame = 0;
  camera_mode_push(CAMERA_MODE_ANIMATED);
}

void camera_animated_end() {
  cam().anim_source = nullptr;
  camera_mode_pop(CAMERA_MODE_ANIMATED);
}

// missing: the turret's zoom rules and the player's turret-camera flag (the characters' and the
// weapons'); the caller passes the row's "Force Fine Aim".
void camera_turret_enter(bool) {
  camera_controller& c = cam();
  camera_mode_push(CAMERA_MODE_TURRET);
  // A negative distance marks the start: the first step then takes the whole aim distance instead
  // of easing from an old one. The other two values start with a free view and no vertical speed.
  c.turret_distance = -1.0f;
  c.turret_clearance = 1.0f;
  c.turret_lift_speed = 0.0f;
  camera_start_blend(CAMERA_BLEND_SECONDS, true);
}

void camera_turret_leave(bool blend) {
  // Does nothing when the turret mode is not on the stack, so a second leave neither cancels nor
  // starts a blend.
  if (!camera_mode_is_active(CAMERA_MODE_TURRET)) return;
  camera_mode_pop(CAMERA_MODE_TURRET);
  if (blend) camera_start_blend(CAMERA_BLEND_SECONDS, true);
}

float camera_turret_distance_step(float distance, float aim_distance, float frame_time) {
  if (distance < 0.0f) return aim_distance;
  // The step is a share of the distance itself, so far aims move faster: at 10 with 0.02 seconds
  // the result may lie between 9 and 11.
  const float step = 5.0f * distance * std::max(frame_time, 0.0f);
  return std::clamp(aim_distance, distance - step, distance + step);
}

float camera_turret_clearance_step(float clearance, float fraction, float frame_time) {
  const float dt = std::max(frame_time, 0.0f);
  // Pulls in five times as fast as it lets out: from 1 to 0.5 takes 0.1 seconds and the way back
  // 0.5, so the camera leaves a wall quickly and does not pump.
  if (fraction < clearance) return std::min(std::max(clearance - 5.0f * dt, fraction), 1.0f);
  return std::max(std::min(clearance + dt, fraction), 0.0f);
}

void camera_external_hold(const vector3& position, float yaw, float pitch, float fov) {
  camera_controller& c = cam();
  // The external row has no update, so nothing here moves the camera again until another mode
  // runs; the caller repeats the call to move it.
  camera_mode_push(CAMERA_MODE_EXTERNAL);
  const float y = yaw * DEGREES, p = pitch * DEGREES;
  // Pitch down is positive: the camera looks below the horizon.
  matrix33 o;
  // Yaw 90 with pitch 0 looks along +x, and yaw 0 with pitch 30 gives a forward of (0, -0.5,
  // 0.866).
  matrix33_from_forward_up(o, {std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p)}, {0, 1, 0});
  camera_set_transform(position, o);
  // Both values are set, so the new field of view holds at once without a difference left to ease.
  c.fov = c.desired_fov = fov;
}
