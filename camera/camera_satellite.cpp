// The satellite view: start and exit, the per-frame flight (height, heading, target following,
// seeking, manual flight, the range square, the reference ground), the player's input and actions,
// the orbital weapon and the HUD's queries.
#include "camera/camera_satellite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/calendar.h"
#include "app/game_state.h"
#include "app/match_state.h"
#include "app/tweak.h"
#include "base/console.h"
#include "base/hook_table.h"
#include "base/math_scalar.h"
#include "base/mouse.h"
#include "camera/ai_services.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "camera/camera_probe.h"
#include "camera/controls/control_actions.h"
#include "camera/player_dispatch_hooks.h"
#include "characters/human_damage.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_render.h"
#include "characters/human_services.h"
#include "characters/path_following.h"
#include "characters/player.h"
#include "physics/casts.h"
#include "physics/queries.h"
#include "render/core/camera.h"
#include "render/core/rl_context.h"
#include "render/device/rl_device.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "world/script_event_ids.h"
#include "world/world.h"
#include "world/world_zone.h"

namespace {

constexpr int SATELLITE_STATE = 16;
constexpr int GAMEPLAY_STATE = 1;
// Suspend at the start and resume at the exit must pass the same reason.
constexpr int SUSPEND_REASON = 4;
// Squared metres, compared with a squared horizontal distance: a seek has arrived within 1 m of
// its target.
constexpr float ARRIVAL_RADIUS_SQ = 1.0f;
constexpr float AIM_RAY = 200.0f;
constexpr float REFERENCE_HALF_HEIGHT = 20.0f;
constexpr uint32_t HUMAN_F1_NO_REGEN_BLOCK = 0x1000000;
constexpr uint32_t HUMAN_F_CONTROLS_LOCKED = 0x10;

// The view's whole state apart from the camera's own position and orientation, which stay in
// camera_record(). Script actions, input and the per-frame flight all meet here: the setters only
// change flags and values, and the next update acts on them.
satellite_camera_state g_state;
satellite_tweaks g_tweaks;

// ---- services and their defaults ----

int32_t no_weapon(const char*) { return -1; }
bool no_projectile(int32_t, const vector3&, const matrix33&, const vector3&) { return false; }
// Declared ahead because place_player, one of the default services, needs it before its
// definition.
void restore_player(player* p);
// Without the world's checkpoint reload (the game installs it) the player is put back and the view
// ends as a reload would leave them.
void place_player(const vector3&, const matrix33&) {
  if (player* p = local_player_get()) restore_player(p);
}
bool no_enemy(object_handle) { return false; }

// With these defaults the weapon index stays -1, which makes satellite_camera_fire return early,
// and the HUD finds no enemy; only the checkpoint entry does real work.
const satellite_services DEFAULT_SERVICES = {no_weapon, no_projectile, place_player, no_enemy};
satellite_services g_services = DEFAULT_SERVICES;

const tweak_variable TWEAKS[] = {
    tweak_of("Satellite_fov_deg", &g_tweaks.fov_deg),
    tweak_of("Satellite_cam_input_vel_mag", &g_tweaks.input_vel_mag),
    tweak_of("Satellite_cam_input_zoom_vel_mag", &g_tweaks.input_zoom_vel_mag),
    tweak_of("Satellite_cam_max_acc_mag", &g_tweaks.max_acc_mag),
    tweak_of("Satellite_cam_max_acc_mag_seek", &g_tweaks.max_acc_mag_seek),
    tweak_of("Satellite_cam_max_heading_acc", &g_tweaks.max_heading_acc),
    tweak_of("Satellite_cam_height", &g_tweaks.height),
    tweak_of("Satellite_cam_zoom_height", &g_tweaks.zoom_height),
    tweak_of("Satellite_weapon_refire_delay", &g_tweaks.refire_delay),
    tweak_of("Satellite_weapon_angle", &g_tweaks.weapon_angle),
    tweak_of("Satellite_weapon_launch_dist", &g_tweaks.weapon_launch_dist),
};

// ---- small helpers ----
float sign(float v) { return v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f); }

float wrap_angle(float a) {
  while (a > PI) a -= 2.0f * PI;
  while (a < -PI) a += 2.0f * PI;
  return a;
}

// Zero along +z and PI/2 along +x, the inverse of the flat vector built in set_heading.
float heading_of(const vector3& forward) { return std::atan2(forward.x, forward.z); }

// A vector with almost no horizontal part gives zero instead of a division by a tiny length, so
// callers may get a vector that is not of unit length.
vector3 horizontal_unit(const vector3& v) {
  const float length = std::sqrt(v.x * v.x + v.z * v.z);
  return length > 1e-6f ? vector3{v.x / length, 0.0f, v.z / length} : vector3{};
}

// Shortens the vector to the given length and keeps its direction: (30, 0, 40) has length 50 and
// capped at 25 becomes (15, 0, 20).
vector3 capped(const vector3& v, float length) {
  const float l = vector3_length(v);
  return l > length && l > 0.0f ? v * (length / l) : v;
}

// A seek begun by satellite_camera_set_target rather than by the player's toggle. While it runs,
// the player's input, firing and hold are refused.
bool scripted_seek() { return g_state.seeking && !g_state.seek_by_player; }

// Looked up from the handle on each use instead of keeping a pointer between frames; callers must
// handle null.
object* target_object() {
  return g_state.satellite_target == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(g_state.satellite_target);
}

// The pitch is fixed, so the heading alone decides the view. Forward tilts down by SATELLITE_PITCH
// and up is tilted by the same angle, which keeps the two perpendicular. The result goes straight
// into the desired orientation, so anything derived from the old heading must be taken before this
// call.
void set_heading(float heading) {
  const vector3 flat{std::sin(heading), 0.0f, std::cos(heading)};
  const vector3 forward = flat * std::cos(SATELLITE_PITCH) - vector3{0.0f, 1.0f, 0.0f} * std::sin(SATELLITE_PITCH);
  const vector3 up = flat * std::sin(SATELLITE_PITCH) + vector3{0.0f, 1.0f, 0.0f} * std::cos(SATELLITE_PITCH);
  matrix33_from_forward_up(camera_record().desired_orientation, forward, up);
}

void seek_sound_start() {
  if (g_state.seek_sound_on) return;
  audio_services_get().sound_play("AVMG_zoom_to_convoy");
  g_state.seek_sound_on = true;
}

// Plays only when the start sound was played, so every path that ends a seek can call it without
// checking first.
void seek_sound_stop() {
  if (!g_state.seek_sound_on) return;
  audio_services_get().sound_play("AVMG_stop_zoom_to_convoy");
  g_state.seek_sound_on = false;
}

// The ground under (x, z) near `start`: the nearest surface on layer 28 within 20 m of it.
float ground_height(float x, float z, float start) {
  physics_ray_hit hit;
  if (camera_cast({x, start + REFERENCE_HALF_HEIGHT, z}, {x, start - REFERENCE_HALF_HEIGHT, z}, 0.0f, 28, nullptr,
                  &hit)) {
    // A surface above `start` never raises the result. With start 10 the ray runs from 30 down to
    // -10: a hit at 4 gives 4, a hit at 15 still gives 10.
    return std::min(start, hit.position.y);
  }
  return start;
}

// Outside a ragdoll: the locomotion mode (the former kept), no move target and no path.
void park(human* h, int mode) {
  if (human_is_ragdolled(h)) return;
  h->previous_move_mode = h->move_mode;
  h->move_mode = mode;
  h->move_target = vector3{};
  human_path_release(h);
}

// Undoes the fixed 10:00 set at the start. The clock is set running again whatever its state was
// before the view began.
void clock_restore() {
  clock_set_time(g_state.saved_hour, g_state.saved_minute);
  clock_running = 1;
}

// The zone at the point has created its objects (no zone there: nothing to wait for).
bool zone_ready_at(const vector3& point) {
  const world_zone* zone = zone_from_position(&world_main(), point);
  return !zone || zone->state >= ZONE_STATE_OBJECTS_CREATED;
}

void ai_ignore_off() { camera_ai_services_get().ai_ignore_player_set(false); }

// ---- exit ----
void exit_outside_mission() {
  // Both flags are cleared before the checkpoint service runs. The camera mode and the HUD overlay
  // are not reset here directly: with the default service that happens inside checkpoint_at,
  // through restore_player.
  g_state.exit_requested = false;
  g_state.active = false;
  ai_ignore_off();
  activity_services_get().activities_resume(SUSPEND_REASON);
  g_services.checkpoint_at(g_state.saved_position, g_state.saved_orientation);
  clock_restore();
  interface_services_get().hud_remove_highlights();
}

// Puts back what satellite_camera_start changed: transform, camera mode, overlay, clock, AI
// attention, action state, rendering and activities. A new side effect in the start needs its
// counterpart here.
void restore_player(player* p) {
  p->set_transform(g_state.saved_position, g_state.saved_orientation, true);
  camera_mode_pop(CAMERA_MODE_SATELLITE);
  interface_services_get().hud_set_overlay_mode(0);
  clock_restore();
  interface_services_get().hud_remove_highlights();
  ai_ignore_off();
  // The player's collision filter is not re-applied: the start does not take its body out of the
  // world (the player walks on a character proxy, not an object body).
  human_set_action_state(p, 0, 0, -1.0f);
  park(p, 0);
  human_set_render_flag_a(true, p);
  human_set_render_flag_b(true, p);
  activity_services_get().activities_resume(SUSPEND_REASON);
}

// True when the exit ran (or is flying back) and the frame's update ends.
bool update_exit(player* p, float dt) {
  if (!g_state.exit_requested) return false;
  if (script_services_get().current_mission() < 0) {
    exit_outside_mission();
    return true;
  }
  camera_controller& cam = camera_record();
  // Within a mission the player is not put down until the zone at the saved position has created
  // its objects. Until then each frame flies the camera horizontally toward that position and
  // carries the player along, with exit_requested still set so that the next frame comes back
  // here.
  if (!zone_ready_at(g_state.saved_position)) {
    vector3 to = g_state.saved_position - cam.desired_position;
    to.y = 0.0f;
    const float distance = vector3_length(to);
    // The step is a fraction of the remaining way, at most all of it: 30 m left and a step of 2 m
    // moves 2/30 of the vector. The test for distance avoids dividing by zero right above the
    // position.
    if (distance > 0.0f) cam.desired_position += to * (std::min(SATELLITE_MAX_SPEED * dt, distance) / distance);
    p->set_transform(cam.desired_position - cam.desired_orientation.forward * 2.0f, cam.desired_orientation, true);
    return true;
  }
  g_state.exit_requested = false;
  g_state.active = false;
  restore_player(p);
  return true;
}

// Steps 5-6: the heading eases toward the target's, at most pi/4 rad/s.
float update_heading(const object* target, float dt) {
  const camera_controller& cam = camera_record();
  const float current = heading_of(cam.desired_orientation.forward);
  // Without a target the goal is the current heading, so the difference is zero and the view does
  // not turn.
  const float goal = target ? heading_of(target->orientation.forward) : current;
  const float d = wrap_angle(current - goal);
  // Also protects the division by d below.
  if (d == 0.0f) return 0.0f;
  // On hold the wanted rate is zero, so the turn slows down through the acceleration limit instead
  // of stopping dead.
  const float wanted = g_state.hold ? 0.0f : d;
  const float r = wanted / dt - g_state.heading_rate;
  float rate = g_state.heading_rate + sign(r) * std::min(std::fabs(r), g_tweaks.max_heading_acc);
  rate = sign(rate) * std::min(std::fabs(rate), SATELLITE_MAX_HEADING_RATE);
  // Turns the rate into the share of d covered this frame, at most all of it, so the heading
  // cannot overshoot. With d = 0.5 rad and dt = 0.1 s the wanted rate is 5 rad/s; capped at pi/4
  // it covers 0.0785 rad, a share of 0.157.
  const float f = std::min(std::fabs(rate * dt / d), 1.0f);
  set_heading(current - d * f);
  return rate;
}

// Step 9: the look point kept in the square of 2 x range around the target, turned with the view.
vector3 clamp_to_range(const object* target, const vector3& motion, const vector3& offset0, bool* direct) {
  const camera_controller& cam = camera_record();
  const matrix33 frame = matrix33_make_euler(0.0f, 0.0f, heading_of(cam.desired_orientation.forward));
  // offset0 is the camera's horizontal offset from its look point, so subtracting it gives the
  // point looked at after the motion. The limit applies to that point, not to the camera.
  vector3 look = cam.desired_position + motion - offset0;
  vector3_to_local(look, target->position, frame);
  const vector3 clamped{std::clamp(look.x, -g_state.range, g_state.range), look.y,
                        std::clamp(look.z, -g_state.range, g_state.range)};
  // When the limit really moves the point, the motion must skip the acceleration limit, or the old
  // velocity would carry the view out of the square. With range 50, a local x of 60 becomes 50 and
  // sets the flag; differences below 0.01 are ignored.
  if (std::fabs(clamped.x - look.x) >= 0.01f || std::fabs(clamped.z - look.z) >= 0.01f) *direct = true;
  return vector3_to_world(clamped, target->position, frame) - cam.desired_position + offset0;
}

// Step 8: the motion of this frame from the target or the input.
vector3 update_motion(const object* target, const vector3& offset0, float dt, bool* direct) {
  const camera_controller& cam = camera_record();
  // Input is a velocity, so the test against 1 below treats anything slower than 1 m/s as no
  // input.
  const float input_sq = g_state.input[0] * g_state.input[0] + g_state.input[1] * g_state.input[1];
  if (!g_state.hold && target && input_sq < 1.0f) {
    // In the first frame with a new target the last position belongs to another object, and the
    // difference would be a false jump. The view stands still for that frame; fly then records the
    // new target.
    if (g_state.last_target_handle == OBJECT_HANDLE_NONE || g_state.last_target_handle != target->handle) return {};
    const vector3 d = target->position - g_state.last_target_position;
    // Outside a seek the view moves exactly as far as the target did, which keeps any offset the
    // player has steered to.
    if (!g_state.seeking) return d;
    const vector3 a = target->position - (cam.desired_position - offset0);
    // The distance is measured from the look point and ignores height. The seek is closed before
    // the script event is raised, so a handler that sets a new target at once keeps its new seek.
    // Only a scripted seek raises the event.
    if (a.x * a.x + a.z * a.z <= ARRIVAL_RADIUS_SQ) {
      seek_sound_stop();
      const bool scripted = !g_state.seek_by_player;
      g_state.seeking = false;
      *direct = true;
      if (scripted)
        script_services_get().raise_object_event(SCRIPT_EVENT_SATELLITE_REACHES_TARGET, g_state.satellite_target);
    }
    // Asks for the whole remaining way plus the target's own movement; update_velocity cuts it
    // down to what one frame allows.
    return {a.x + d.x, d.y, a.z + d.z};
  }
  // The camera looks down, so its up vector flattened to the ground points toward the top of the
  // screen. Steering therefore follows the screen and not the world axes.
  const vector3 right = horizontal_unit(cam.desired_orientation.right);
  const vector3 up = horizontal_unit(cam.desired_orientation.up);
  // Steering, a hold or the loss of the target all end a running seek.
  if (g_state.seeking) {
    seek_sound_stop();
    g_state.seeking = false;
  }
  return (right * g_state.input[0] + up * g_state.input[1]) * dt;
}

// True only when the first binding of cam_elevate is a mouse axis, not a pair, and the mouse has
// moved.
bool mouse_steers() {
  const control_axis_record& elevate =
      control_bindings_get(0)->axes[static_cast<int>(control_axis_action::cam_elevate)];
  return control_binding_family(elevate.binding0) == CONTROL_FAMILY_MOUSE &&
         !control_binding_is_pair(elevate.binding0) && mouse_has_moved();
}

// Step 10: the velocity toward the wanted motion, with the acceleration and speed limits.
vector3 update_velocity(const vector3& motion, float dt, bool direct) {
  const vector3 wanted = motion * (1.0f / dt);
  // The mouse skips the acceleration limit and may go twice as fast, so the view follows the hand
  // without lag.
  if (mouse_steers()) return capped(wanted, 2.0f * SATELLITE_MAX_SPEED);
  if (direct) return capped(wanted, SATELLITE_MAX_SPEED);
  vector3 change = wanted - g_state.velocity;
  change.y = 0.0f;
  const float length = vector3_length(change);
  const float limit = g_state.seeking ? g_tweaks.max_acc_mag_seek : g_tweaks.max_acc_mag;
  vector3 v = g_state.velocity;
  // The limit is the largest change of velocity in one update. From (10, 0, 0) toward (20, 0, 0)
  // with a limit of 4 the result is (14, 0, 0).
  if (length > 0.0f) v += change * (std::min(length, limit) / length);
  return capped(v, SATELLITE_MAX_SPEED);
}

// Keeps one scroll loop while the player steers. A negative handle means that no loop is playing,
// so zero counts as a valid handle.
void update_move_sound() {
  const float input_sq = g_state.input[0] * g_state.input[0] + g_state.input[1] * g_state.input[1];
  if (!g_state.seeking && input_sq >= 1.0f) {
    if (g_state.move_sound < 0) g_state.move_sound = audio_services_get().sound_loop_start("Map_scroll");
  } else if (g_state.move_sound >= 0) {
    audio_services_get().sound_release(g_state.move_sound, 100);
    g_state.move_sound = -1;
  }
}

// One frame of flight. The order matters: height and heading change first, then the motion is
// computed for the look point, limited to the range and turned into a velocity, and the height
// above ground is set last. The target's position and handle are stored at the end because the
// steps before compare against the previous frame.
void fly(player* p, float dt, bool first_call) {
  camera_controller& cam = camera_record();
  interface_services_get().hud_set_overlay_mode(1);
  object* target = target_object();
  const float h0 = g_state.height;
  const float gap = g_tweaks.height - h0;
  // Moves toward the tweak height by at most SATELLITE_HEIGHT_RATE * dt, up or down. The start
  // sets the height to zero, so the view rises from the player.
  const float h1 = h0 + sign(gap) * std::min(std::fabs(gap), SATELLITE_HEIGHT_RATE * dt);
  const float cot = 1.0f / std::tan(SATELLITE_PITCH);
  // At height h and a fixed pitch the camera stands h * cot(pitch) behind its look point. This
  // offset uses the old height and heading and must be taken before update_heading turns the
  // camera; offset1 uses the new ones, and their difference makes the camera swing around the look
  // point instead of turning in place.
  const vector3 offset0 = horizontal_unit(cam.desired_orientation.forward) * (-h0 * cot);
  const float rate = update_heading(target, dt);
  const vector3 offset1 = horizontal_unit(cam.desired_orientation.forward) * (-h1 * cot);
  g_state.height = h1;
  bool direct = false;
  const bool was_seeking = g_state.seeking;
  vector3 motion = update_motion(target, offset0, dt, &direct);
  // During a seek the view may be far outside the square, so the limit waits. It applies again in
  // the very frame of arrival, when was_seeking is true but seeking no longer is.
  if (target && !(was_seeking && g_state.seeking)) motion = clamp_to_range(target, motion, offset0, &direct);
  const vector3 velocity = update_velocity(motion, dt, direct);
  cam.desired_position = cam.position + velocity * dt + (offset1 - offset0);
  // Without a target the ground is guessed from the camera's own height less the full view height,
  // and the ray then corrects it.
  const float start = target ? target->position.y : cam.desired_position.y - g_tweaks.height;
  const float x = target ? target->position.x : cam.desired_position.x;
  const float z = target ? target->position.z : cam.desired_position.z;
  // Replaces whatever height the velocity gave; only the horizontal part of the motion survives.
  cam.desired_position.y = ground_height(x, z, start) + h1;
  float terrain = 0.0f;
  if (terrain_height_at(cam.desired_position.x, cam.desired_position.z, false, &terrain, nullptr)) {
    cam.desired_position.y = std::max(cam.desired_position.y, terrain + SATELLITE_TERRAIN_CLEARANCE);
  }
  const bool same_target = target && target->handle == g_state.last_target_handle;
  // A direct motion may hold a large correction that must not carry on as speed. The stored
  // velocity then becomes the target's own, or zero for a new target or none, and the next
  // acceleration starts from there.
  g_state.velocity = !direct       ? velocity
                     : same_target ? (target->position - g_state.last_target_position) * (1.0f / dt)
                                   : vector3{};
  g_state.heading_rate = rate;
  g_state.last_target_position = target ? target->position : g_state.last_target_position;
  g_state.last_target_handle = target ? target->handle : OBJECT_HANDLE_NONE;
  if (first_call) g_state.hold = false;
  // The player's body travels 2 m behind the camera along its view.
  p->set_transform(cam.desired_position - cam.desired_orientation.forward * 2.0f, cam.desired_orientation, true);
  update_move_sound();
}

bool enemy_in_sight() {
  const camera_controller& cam = camera_record();
  physics_ray_hit hit;
  // The ray is half as long again as the view height, because the slanted way to the ground is
  // longer than the height itself.
  const vector3 end = cam.position + cam.orientation.forward * (1.5f * g_tweaks.height);
  return camera_cast(cam.position, end, 0.0f, 20, nullptr, &hit) && g_services.object_is_enemy(hit.object);
}

// ---- console commands of the script actions ----
object_handle handle_argument() {
  const char* text = console_arg(0);
  // Base 0 accepts decimal and 0x forms: "0x1F" is read as 31.
  return text ? static_cast<object_handle>(strtoul(text, nullptr, 0)) : OBJECT_HANDLE_NONE;
}
void start_command() { satellite_camera_start(); }
void stop_command() { satellite_camera_stop(); }
void disconnect_command() { satellite_camera_show_disconnect_screen(); }
void target_command() { satellite_camera_set_target(handle_argument()); }
void range_command() {
  const char* text = console_arg(0);
  // With no argument -1 is passed on, which satellite_camera_set_range turns into the default
  // range.
  satellite_camera_set_range(text ? static_cast<float>(atof(text)) : -1.0f);
}
void source_command() { satellite_set_weapon_source(handle_argument()); }

}  // namespace

HOOK_TABLE_DEFINE(satellite_services, g_services, DEFAULT_SERVICES);

satellite_camera_state& satellite_camera_get() { return g_state; }
satellite_tweaks& satellite_tweaks_get() { return g_tweaks; }
satellite_services& satellite_services_get() { return g_services; }
void satellite_services_reset() { g_services = DEFAULT_SERVICES; }

void satellite_camera_init() {
  g_state.weapon_index = g_services.weapon_index("satellite_rpg");
  g_state.refire_timer = timestamp{};
  g_state.weapon_source = vector3{};
}

void satellite_camera_start() {
  // Nothing is changed until the checks here and the push of the camera mode have succeeded, so a
  // refused start leaves player and clock as they were.
  if (game_state_top() != GAMEPLAY_STATE || camera_mode_is_active(CAMERA_MODE_SATELLITE)) return;
  player* p = local_player_get();
  if (!p || !camera_mode_push(CAMERA_MODE_SATELLITE)) return;
  // The weapon tables may load after start-up: a record missing then is looked for again.
  if (g_state.weapon_index < 0) g_state.weapon_index = g_services.weapon_index("satellite_rpg");
  // The time must be saved before clock_set_time overwrites it.
  g_state.saved_hour = clock_hour;
  g_state.saved_minute = clock_minute;
  clock_set_time(10, 0);
  clock_running = 0;
  human_set_render_flag_a(false, p);
  human_set_render_flag_b(false, p);
  human_regen_delay_start(p);
  camera_ai_services_get().ai_ignore_player_set(true);
  human_heal_fraction(p, 1.0f);
  if (!human_is_ragdolled(p)) p->human_flags[0] &= ~HUMAN_F1_NO_REGEN_BLOCK;
  human_set_action_state(p, SATELLITE_STATE, 0, -1.0f);
  park(p, 8);
  timestamp_set(g_state.refire_timer, SATELLITE_FIRST_SHOT_DELAY_MS);
  g_state.hold = false;
  g_state.input[0] = g_state.input[1] = 0.0f;
  g_state.velocity = vector3{};
  g_state.heading_rate = 0.0f;
  g_state.height = 0.0f;
  // The saved transform is where the exit puts the player back; fly moves the body away every
  // frame.
  g_state.last_target_position = g_state.saved_position = p->position;
  g_state.last_target_handle = p->handle;
  g_state.impact_point = vector3{};
  g_state.saved_orientation = p->orientation;
  g_state.satellite_target = OBJECT_HANDLE_NONE;
  g_state.exit_requested = g_state.disconnect = g_state.seek_sound_on = false;
  g_state.active = true;
  interface_services_get().hud_set_overlay_mode(1);
  satellite_camera_set_range(-1.0f);
  activity_services_get().activities_suspend(SUSPEND_REASON);
}

// The field of view is written once on entry, so a changed Satellite_fov_deg shows the next time
// the view is entered.
void satellite_camera_enter() { camera_record().desired_fov = g_tweaks.fov_deg; }

// Drops the flags without the exit's steps: the player's transform, the clock and the activities
// are not touched here.
void satellite_camera_reset() {
  g_state.seek_by_player = g_state.seeking = false;
  if (!g_state.active) return;
  g_state.exit_requested = g_state.disconnect = g_state.active = false;
  if (local_player_get()) ai_ignore_off();
}

void satellite_camera_update(float frame_time, bool first_call) {
  player* p = local_player_get();
  if (!p) return;
  // A frame of no time moves nothing: the motion and velocity below divide by it.
  if (!(frame_time > 0.0f)) return;
  // A requested exit takes the whole frame, so fly cannot move the camera away again during the
  // return.
  if (update_exit(p, frame_time)) return;
  fly(p, frame_time, first_call);
}

void satellite_camera_read_input() {
  player* p = local_player_get();
  const bool locked = p && (p->human_flags[0] & HUMAN_F_CONTROLS_LOCKED) != 0;
  const bool match_waits = multi_match_active() && multiplayer_services_get().match_state() != 2;
  // Stored input is cleared rather than left, since fly would go on using the last values.
  if (match_waits || locked || scripted_seek()) {
    g_state.input[0] = g_state.input[1] = 0.0f;
    return;
  }
  float x = control_action_get_value(0, control_axis_action::cam_rotate);
  float y = control_action_get_value(0, control_axis_action::cam_elevate);
  const control_axis_record& elevate =
      control_bindings_get(0)->axes[static_cast<int>(control_axis_action::cam_elevate)];
  // The invert setting applies to cam_elevate only; the movement axes read below are taken as they
  // are.
  if (elevate.binding0 != CONTROL_UNBOUND && elevate.invert0) y = -y;
  // The movement axes take over only when both camera axes are within 0.1. With x = 0.05 and y =
  // 0.5 the camera axes keep both values.
  if (std::fabs(x) <= 0.1f && std::fabs(y) <= 0.1f) {
    x = control_action_get_value(0, control_axis_action::strafe);
    y = control_action_get_value(0, control_axis_action::move);
  }
  g_state.input[0] = g_tweaks.input_vel_mag * x;
  g_state.input[1] = g_tweaks.input_vel_mag * y;
}

void satellite_camera_fire() {
  if (!camera_mode_is_active(CAMERA_MODE_SATELLITE) || !timestamp_elapsed(g_state.refire_timer) || scripted_seek() ||
      g_state.weapon_index < 0) {
    return;
  }
  audio_services_get().sound_play("OBJ_ARTILLERY_GUN_FIRE_FAR_01");
  const camera_controller& cam = camera_record();
  vector3 aim = cam.position + cam.orientation.forward * AIM_RAY;
  physics_ray_hit hit;
  // On a miss the aim stays at the end of the ray and impact_point keeps its former value.
  if (camera_cast(cam.position, aim, 0.0f, 25, nullptr, &hit)) {
    aim = hit.position;
    g_state.impact_point = aim;
  }
  // The shot comes in from the direction of the weapon source, tilted down by weapon_angle: at 30
  // degrees dir is 0.866 of the horizontal direction and 0.5 downward. The projectile starts
  // weapon_launch_dist back along dir, so its straight path leads to the aim point.
  const vector3 h = horizontal_unit(aim - g_state.weapon_source);
  const float a = g_tweaks.weapon_angle * PI / 180.0f;
  const vector3 dir = h * std::cos(a) - vector3{0.0f, 1.0f, 0.0f} * std::sin(a);
  matrix33 orientation;
  matrix33_from_direction(orientation, dir);
  g_services.fire_projectile(g_state.weapon_index, aim - dir * g_tweaks.weapon_launch_dist, orientation, dir);
  timestamp_set(g_state.refire_timer, g_tweaks.refire_delay);
}

void satellite_camera_set_hold() {
  if (!scripted_seek()) g_state.hold = true;
}

// Starts a seek back to the target or cancels one the player started; a scripted seek is left
// running.
void satellite_camera_toggle_return() {
  if (!g_state.seeking) {
    g_state.seeking = g_state.seek_by_player = true;
    seek_sound_start();
  } else if (g_state.seek_by_player) {
    seek_sound_stop();
    g_state.seeking = g_state.seek_by_player = false;
  }
}

// Only files the request; the next update with a player and a positive frame time carries it out.
void satellite_camera_stop() {
  if (!camera_mode_is_active(CAMERA_MODE_SATELLITE)) return;
  g_state.exit_requested = true;
  g_state.disconnect = true;
}

void satellite_camera_show_disconnect_screen() { g_state.disconnect = true; }

void satellite_camera_set_target(object_handle target) {
  // An empty handle is ignored, so this call cannot clear a target.
  if (target == OBJECT_HANDLE_NONE) return;
  g_state.satellite_target = target;
  g_state.seeking = true;
  // During the refire delay the seek starts silently, and the flag then keeps the stop sound
  // silent too.
  if (timestamp_elapsed(g_state.refire_timer)) seek_sound_start();
  g_state.seek_by_player = false;
  g_state.input[0] = g_state.input[1] = 0.0f;
}

void satellite_camera_set_range(float range) {
  // The range can only be narrowed: zero, negative or too large values give the default. It stays
  // above zero, which the HUD's division by it relies on.
  g_state.range = range > 0.0f && range < SATELLITE_DEFAULT_RANGE ? range : SATELLITE_DEFAULT_RANGE;
}

void satellite_camera_set_temp_message(const char* text, int32_t ms) {
  // The "%s" keeps percent signs in the text from being read as formats, and a long text is cut to
  // the buffer. Null stores an empty text, which the HUD skips.
  std::snprintf(g_state.temp_message, sizeof g_state.temp_message, "%s", text ? text : "");
  timestamp_set(g_state.temp_message_end, ms);
}

// Takes the object's position at this moment; later movement of the object is not followed.
// Without a valid object the former source stays.
void satellite_set_weapon_source(object_handle source) {
  if (const object* obj = source == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(source)) {
    g_state.weapon_source = obj->position;
  }
}

void satellite_camera_get_hud_info(satellite_hud_info* out) {
  if (!out) return;
  *out = satellite_hud_info{};
  if (g_state.disconnect) {
    out->disconnect = true;
    return;
  }
  out->enemy_in_sight = enemy_in_sight();
  // Plays once when an enemy comes into sight, by comparing with the previous call, so this query
  // changes state and is meant for one caller.
  if (out->enemy_in_sight && !g_state.enemy_in_sight_before) audio_services_get().sound_play("AVMG_target_enemy");
  g_state.enemy_in_sight_before = out->enemy_in_sight;
  out->reloading = !timestamp_elapsed(g_state.refire_timer);
  out->can_fire = !scripted_seek();
  out->ready = !out->reloading && out->can_fire;
  out->seeking = g_state.seeking;
  if (g_state.temp_message[0] && !timestamp_elapsed(g_state.temp_message_end)) out->message = g_state.temp_message;
  const object* target = target_object();
  if (!target) return;
  const camera_controller& cam = camera_record();
  const float dy = cam.desired_position.y - target->position.y;
  const vector3& f = cam.desired_orientation.forward;
  vector3 point{cam.desired_position.x + dy * f.x, cam.desired_position.y, cam.desired_position.z + dy * f.z};
  vector3_to_local(point, target->position, matrix33_make_euler(0.0f, 0.0f, heading_of(f)));
  // The target's centre gives 0.5. Dividing by 1.9 instead of 2 ranges puts a local x equal to the
  // range at 1.026, just past the edge.
  out->marker_x = point.x / (1.9f * g_state.range) + 0.5f;
  out->marker_y = 0.5f - point.z / (1.9f * g_state.range);
}

bool satellite_camera_get_impact_marker(bool* visible, float* screen_x, float* screen_y) {
  // An impact point of exactly zero means that no shot has hit since the start.
  const bool set = g_state.impact_point.x != 0.0f || g_state.impact_point.y != 0.0f || g_state.impact_point.z != 0.0f;
  const bool shown = set && !timestamp_elapsed(g_state.refire_timer);
  if (visible) *visible = shown;
  rl_device* device = nullptr;
  rl_state_manager* state = nullptr;
  float x = 0.0f, y = 0.0f, depth = 0.0f;
  if (shown && screen_x && screen_y && rl_context_get(&device, &state) && device->width() && device->height() &&
      rl_project_to_screen(g_state.impact_point, true, &x, &y, &depth)) {
    *screen_x = x / static_cast<float>(device->width());
    *screen_y = y / static_cast<float>(device->height());
  }
  // Tells whether an impact exists, not whether it shows: `visible` is true only during the refire
  // delay, and the screen outputs are left unwritten when the projection fails.
  return set;
}

bool satellite_console_commands_register() {
  struct row {
    const char* name;
    const char* help;
    console_handler handler;
  };
  const row rows[] = {
      {"satellite_camera_start", "satellite_camera_start", start_command},
      {"satellite_camera_stop", "satellite_camera_stop", stop_command},
      {"satellite_camera_show_disconnect_screen", "satellite_camera_show_disconnect_screen", disconnect_command},
      {"satellite_camera_set_target", "satellite_camera_set_target HANDLE", target_command},
      {"satellite_camera_max_range", "satellite_camera_max_range METRES", range_command},
      {"satellite_set_weapon_source", "satellite_set_weapon_source HANDLE", source_command},
  };
  for (const row& r : rows) {
    // A name that already exists is skipped, so a repeated call succeeds; the first command that
    // cannot be created ends the loop.
    if (!console_find(r.name) && !console_command_create(r.name, r.help, 0, r.handler)) return false;
  }
  return true;
}

void camera_satellite_tweaks_register() { tweaks_register(TWEAKS); }
