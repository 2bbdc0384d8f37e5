/*
 * Turns the sticks into movement and camera input for the local player. Two switches over the
 * human state pick one handler for movement and one for the camera; a state without a handler gets
 * no input. The movement handlers zero the stick when movement is blocked, shape it for walking,
 * ladders, cover or driving, and in a match also record it for replication. The look handlers
 * curve the stick and route it by camera mode to the follow camera, the operated turret or the
 * kept look record.
 */
#include "camera/player_movement.h"

#include <algorithm>
#include <cmath>

#include "app/gameflow.h"
#include "app/tweak.h"
#include "base/frame_timer.h"
#include "camera/camera_controller.h"
#include "camera/camera_follow.h"
#include "camera/camera_modes.h"
#include "camera/camera_satellite.h"
#include "camera/player_controls.h"
#include "camera/player_dispatch_hooks.h"
#include "camera/vehicle_services.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_movement.h"
#include "characters/human_pending_steps.h"
#include "characters/human_services.h"
#include "characters/player.h"
#include "characters/player_controls.h"
#include "characters/player_cover.h"
#include "services/multiplayer_services.h"

// Written by the on-foot and drive handlers and by the reset; the ladder and cover handlers leave
// the last values standing.
float stick_steer = 0.0f, stick_drive = 0.0f, stick_throttle = 0.0f;
// The stick as it was before any vehicle mapping, kept so that the drive handler can fade it out
// after release.
float stick_memory[3] = {};

namespace {

player_look_record g_look;
player_replication_record g_replication;
tread_zones g_zones;

// The tweaks hold the addresses of the live zones, so a changed value takes effect the next time a
// tread vehicle is steered.
const tweak_variable TWEAKS[] = {tweak_of("Control_tread_side_zone_dot", &g_zones.side),
                                 tweak_of("Control_tread_accl_dead_zone_dot", &g_zones.accel),
                                 tweak_of("Control_tread_steer_dead_zone_dot", &g_zones.dead),
                                 tweak_of("Control_tread_dead_zone_turn_mag", &g_zones.turn)};

// Zero counts as negative, which matters for a vehicle at rest: tread steering then treats it as
// travelling backwards.
float sign_of(float v) { return v > 0.0f ? 1.0f : -1.0f; }

// A vector pointing straight up or down has no flat part to normalize, so it falls back to +z.
vector3 flat_unit(const vector3& v) {
  const vector3 f{v.x, 0.0f, v.z};
  return vector3_is_zero(f) ? vector3{0.0f, 0.0f, 1.0f} : vector3_normalized(f);
}

// Maps a..b onto c..d, clamped to the interval.
float remap(float v, float a, float b, float c, float d) {
  // Equal ends would divide by zero, so the mapping becomes a step: c below a, d from a upwards.
  // The tunable zones can meet this way.
  if (b == a) return v < a ? c : d;
  const float t = std::clamp((v - a) / (b - a), 0.0f, 1.0f);
  return c + (d - c) * t;
}

bool in_match() { return game_is_multiplayer(); }

// The view may be read only after this returns true; the player must have a seat and that seat a
// vehicle.
bool seated(const player* p, dispatch_vehicle_view* seat) {
  return p && camera_vehicle_services_get().vehicle_view(p, seat) && seat->vehicle;
}

bool is_tank(const dispatch_vehicle_view& v) { return v.special_type == 3 || v.special_type == 4; }

using input_fn = void (*)();

// The movement and camera inputs by human state.
input_fn state_move_input(int state) {
  switch (state) {
    case 0:
    case 1:
    case 2:
    // The table's functions take no arguments, so this lambda fixes stop to false.
    case 8: return [] { player_move_input(false); };
    case 5: return player_ladder_input;
    case 9: return player_vehicle_drive_input;
    case 12: return player_cover_input;
    default: return nullptr;
  }
}

// States in range get the default look unless listed; state 4 and numbers out of range get no
// camera input.
input_fn state_camera_input(int state) {
  switch (state) {
    case 4: return nullptr;
    case 9: return player_vehicle_look_input;
    case 16: return satellite_camera_read_input;
    default: return state >= 0 && state < PLAYER_HUMAN_STATES ? player_look_input_default : nullptr;
  }
}

}  // namespace

const player_look_record& player_look_last() { return g_look; }
void player_look_clear() { g_look = player_look_record{}; }
void player_look_set(float rotate, float elevate) { g_look = {rotate, elevate}; }
player_replication_record& player_replication_get() { return g_replication; }
tread_zones& tread_zones_get() { return g_zones; }

// The tread zones are left alone, so tuned values survive a reset.
void player_movement_reset() {
  stick_steer = stick_drive = stick_throttle = 0.0f;
  stick_memory[0] = stick_memory[1] = stick_memory[2] = 0.0f;
  g_look = player_look_record{};
  g_replication = player_replication_record{};
}

// Takes forward before side, the reverse of the x, y order used by the stick code. The rates are
// the change of the camera's angles over the frame: a pitch going from 0.10 to 0.13 in 0.02 s
// gives 1.5 per second. The first call after a reset has no earlier angles, so it only stores
// them.
void player_replication_fill(float forward, float side, float frame_time) {
  player_replication_record& r = g_replication;
  const camera_controller& c = camera_record();
  r.forward = forward;
  r.side = side;
  r.camera_orientation = c.orientation;
  r.camera_position = c.position;
  float pitch = 0.0f, bank = 0.0f, heading = 0.0f;
  matrix33_to_euler(c.orientation, pitch, bank, heading);
  // A frame of no time turns at no known rate: the rates stay as they were.
  if (r.has_last && frame_time > 0.0f) {
    r.pitch_rate = (pitch - r.last_pitch) / frame_time;
    r.heading_rate = (heading - r.last_heading) / frame_time;
  }
  r.last_pitch = pitch;
  r.last_heading = heading;
  r.has_last = true;
}

float stick_curve(float v) {
  // The power is taken of the magnitude and the sign put back afterwards, because std::pow of a
  // negative base with a fractional exponent is not a number.
  const float curved = sign_of(v) * std::pow(std::fabs(v), STICK_LOOK_EXPONENT);
  return std::clamp(curved, -1.0f, 1.0f);
}

void stick_read_curved(control_axis_action a, control_axis_action b, float* x, float* y) {
  *x = *y = 0.0f;
  // The outputs are already zero here, so a blocked look reaches the caller as a centred stick.
  if (player_look_blocked(local_player_get())) return;
  *x = stick_curve(control_action_get_value(0, a));
  *y = stick_curve(control_action_get_value(0, b));
}

float stick_throttle_of(float t) {
  if (std::fabs(t) < STICK_RELEASED) return 0.0f;
  // Removes the first 0.2 of travel and stretches the rest back to full range: 0.6 gives 0.5, and
  // 1.0 still gives 1.0.
  return (t - sign_of(t) * 0.2f) / 0.8f;
}

// Steers a tracked vehicle by the direction of the push, not by its separate axes. A push well to
// the side turns at full rate. A push along the current travel steers in proportion over the whole
// side range. A push against the travel goes through narrower bands: throttle alone near the
// middle, then throttle with a slight turn, then a turn without throttle. The comparisons rely on
// dead being below accel and accel below side.
void tread_steer(float x, float y, float travel_sign, const tread_zones& z, float* steer, float* throttle) {
  const float length = std::sqrt(x * x + y * y);
  *steer = *throttle = 0.0f;
  if (length < STICK_RELEASED) return;
  // The sideways share of the push, -1 to 1 whatever its strength. Were side 0.8, a share of 0.4
  // along the travel would map to a steer of 0.5.
  const float d = x / length;
  const float along = length * sign_of(y / length);
  const float s = travel_sign;
  if (d > z.side || d < -z.side) {
    *steer = d > 0.0f ? 1.0f : -1.0f;
    *throttle = s * length;
  } else if (s * along > 0.0f) {
    *steer = remap(d, -z.side, z.side, -1.0f, 1.0f);
    *throttle = along;
  } else if (d > z.accel) {
    *steer = remap(d, z.accel, z.side, z.turn, 1.0f);
  } else if (d > z.dead) {
    *steer = remap(d, z.dead, z.accel, 0.0f, z.turn);
    *throttle = along;
  } else if (d > -z.dead) {
    *throttle = along;
  } else if (d > -z.accel) {
    *steer = remap(d, -z.accel, -z.dead, -z.turn, 0.0f);
    *throttle = along;
  } else {
    *steer = remap(d, -z.side, -z.accel, -1.0f, -z.turn);
  }
}

void player_state_move_input() {
  const player* p = local_player_get();
  const input_fn input = p ? state_move_input(p->movement_state) : nullptr;
  if (input) input();
}

void player_camera_input() {
  player* p = local_player_get();
  // Without a player the default look still runs, so the stick can go on turning the camera.
  if (!p) {
    player_look_input_default();
    return;
  }
  const input_fn input = state_camera_input(p->movement_state);
  if (input) {
    // Set before the handler runs, so a sprint drops the follow camera's recentring weight to 0 in
    // the same frame and its end restores 1.
    camera_record().follow.recenter_weight = p->action_sub_state == HUMAN_SUB_SPRINT ? 0.0f : 1.0f;
    input();
  }
  dispatch_vehicle_view seat;
  if (p->movement_state == 9 && seated(p, &seat) && !is_tank(seat) && seat.kind != DISPATCH_VEHICLE_WALKER) {
    // The flag is rewritten from the key on each call, so letting go ends the rear view. Tanks and
    // walkers are excluded.
    uint8_t& flags = camera_record().follow.follow_flags;
    if (control_action_is_down(0, control_button_action::veh_rear_view))
      flags |= FOLLOW_FLAG_LOOK_BEHIND;
    else
      flags &= static_cast<uint8_t>(~FOLLOW_FLAG_LOOK_BEHIND);
  }
}

namespace {

// The targets differ in sign and order: the follow camera takes yaw negated, while the turret
// takes negated pitch first and yaw second. Only on-foot input is kept in the look record, and
// camera modes not named here drop the look.
void route_look(float x, float y, bool vehicle, float steer_look_factor) {
  const int mode = camera_record().mode;
  if (mode == CAMERA_MODE_FOLLOW) {
    follow_set_yaw_input(vehicle ? -(steer_look_factor * x) : -x);
    follow_set_pitch_input(y);
  } else if (mode == CAMERA_MODE_TURRET) {
    turret_look_input(-y, x);
  } else if (!vehicle && (mode == 7 || mode == 8 || mode == CAMERA_MODE_ON_FOOT)) {
    g_look.rotate = x;
    g_look.elevate = y;
  }
}

}  // namespace

void player_look_input_default() {
  const player* p = local_player_get();
  // This return leaves the look record as it was, whereas a blocked look goes on and routes zeros.
  if (p && multiplayer_services_get().backpack_locks_look(p)) return;
  float x = 0.0f, y = 0.0f;
  stick_read_curved(control_axis_action::cam_rotate, control_axis_action::cam_elevate, &x, &y);
  route_look(x, y, false, 1.0f);
}

void player_vehicle_look_input() {
  const player* p = local_player_get();
  dispatch_vehicle_view seat;
  if (!seated(p, &seat) || player_look_blocked(p)) return;
  float x = 0.0f, y = 0.0f;
  if (seat.kind == DISPATCH_VEHICLE_AUTOMOBILE && is_tank(seat))
    stick_read_curved(control_axis_action::axis_6, control_axis_action::axis_7, &x, &y);
  else if (seat.kind == DISPATCH_VEHICLE_AUTOMOBILE)
    stick_read_curved(control_axis_action::veh_cam_rotate, control_axis_action::veh_cam_elevate, &x, &y);
  else if (seat.kind == DISPATCH_VEHICLE_FLYER || seat.kind == DISPATCH_VEHICLE_WALKER)
    stick_read_curved(control_axis_action::cam_rotate, control_axis_action::cam_elevate, &x, &y);
  // Applied after the curve and before the settings' own factor: a curved 0.5 becomes 0.15, and
  // with a factor of 2 the follow camera receives a yaw of -0.3.
  if (camera_record().mode == CAMERA_MODE_FOLLOW && seat.kind != DISPATCH_VEHICLE_WALKER) x *= 0.3f;
  const follow_camera_settings* settings = follow_camera_record(camera_record().follow.settings);
  route_look(x, y, true, settings ? settings->steer_look_factor : 1.0f);
}

void turret_look_input(float pitch, float yaw) {
  player* p = local_player_get();
  object* turret = p ? human_get_operated_turret(p) : nullptr;
  // The hook takes yaw before pitch, the reverse of this function's parameters.
  if (turret) player_dispatch_hooks_get().turret_apply_player_input(turret, yaw, pitch);
}

void player_move_stick(float* x, float* y) {
  *x = control_action_get_value(0, control_axis_action::strafe);
  *y = control_action_get_value(0, control_axis_action::move);
  // Clamped before the walk factor, so that walking scales a diagonal push and a straight one
  // alike.
  stick_clamp_to_circle(x, y);
  // The walk key halves the stick (read through the frame's held set, so blocked input blocks it).
  if (control_binding_held(*control_state_get(0), control_key(PLAYER_WALK_KEY))) {
    *x *= PLAYER_WALK_FACTOR;
    *y *= PLAYER_WALK_FACTOR;
  }
}

void player_move_input(bool stop) {
  player* p = local_player_get();
  if (!p || !p->controller) return;
  // In the other ragdoll states nothing is sent, and the shared stick values stay as they were.
  if (p->ragdoll_state != 0 && p->ragdoll_state != 4) return;
  float x = 0.0f, y = 0.0f;
  player_move_stick(&x, &y);
  // Pushes shorter than 0.01 count as none: 0.005 on both axes gives 0.00005. Writing exact zeros
  // also lets the sprint test below compare with ==.
  if (player_move_blocked(p) || stop || x * x + y * y < 0.0001f) x = y = 0.0f;
  const camera_controller& c = camera_record();
  const vector3 forward = flat_unit(c.desired_orientation.forward);
  const vector3 right = flat_unit(c.desired_orientation.right);
  const bool sprinting = (p->player_flags & PLAYER_CONTROL_SPRINT) != 0;
  // Decided after the zeroing above, so a forced run goes ahead even when the stick was stopped or
  // blocked.
  if (multiplayer_services_get().backpack_forces_run(p)) {
    x = 0.0f, y = 1.0f;
  } else if (sprinting && x == 0.0f && y == 0.0f) {
    // The sprint goes on straight ahead.
    if (vector3_is_zero(p->move_direction)) {
      y = 1.0f;
    } else {
      // The request is relative to the camera, so the character's facing is expressed in camera
      // axes. A character facing the camera's right gets x = 1 and y = 0 and keeps its heading.
      const vector3 facing = flat_unit(p->orientation.forward);
      x = vector3_dot(facing, right);
      y = vector3_dot(facing, forward);
    }
  }
  stick_memory[0] = stick_steer = x;
  stick_memory[1] = stick_drive = y;
  if (in_match()) player_replication_fill(y, x, frame_time_step());
  player_move_request request;
  request.stick_x = x;
  request.stick_y = y;
  request.sprint = sprinting;
  player_controls_apply(p, request);
}

void player_ladder_input() {
  player* p = local_player_get();
  if (!p) return;
  // A blocked player still sends a zero, so the ladder code sees a released stick.
  const float m = player_move_blocked(p) ? 0.0f : control_move_get_value(0);
  if (in_match()) player_replication_fill(m, 0.0f, frame_time_step());
  human_ladder_move_input(p, m);
}

void player_cover_input() {
  player* p = local_player_get();
  if (!p || !p->controller) return;
  float x = control_action_get_value(0, control_axis_action::strafe);
  float y = control_action_get_value(0, control_axis_action::move);
  stick_clamp_to_circle(&x, &y);
  // The cover update also runs with a zero stick while movement is blocked.
  if (player_move_blocked(p)) x = y = 0.0f;
  if (in_match()) player_replication_fill(y, x, frame_time_step());
  player_update_cover_control(p, x, y);
}

void player_vehicle_drive_input() {
  player* p = local_player_get();
  dispatch_vehicle_view seat;
  if (!seated(p, &seat)) return;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  // A block skips the fade as well: the zeros go straight into the memory and the vehicle loses
  // its input at once.
  if (!player_move_blocked(p)) {
    control_axis_action ax = control_axis_action::strafe, ay = control_axis_action::move;
    if (seat.kind == DISPATCH_VEHICLE_AUTOMOBILE && is_tank(seat))
      ax = control_axis_action::tank_steer, ay = control_axis_action::tank_steer_vert;
    else if (seat.kind == DISPATCH_VEHICLE_AUTOMOBILE)
      ax = control_axis_action::veh_steer, ay = control_axis_action::veh_steer_vert;
    x = std::clamp(control_action_get_value(0, ax), -1.0f, 1.0f);
    y = std::clamp(control_action_get_value(0, ay), -1.0f, 1.0f);
    // Both axes must be released for the fade to start; holding either one takes the other as
    // read. A remembered 0.8 becomes 0.4, then 0.2, until the half falls below the release
    // threshold and snaps to zero.
    if (std::fabs(x) < STICK_RELEASED && std::fabs(y) < STICK_RELEASED) {
      // A released stick fades out over a few frames.
      float* out[3] = {&x, &y, &z};
      for (int i = 0; i < 3; ++i) {
        const float half = stick_memory[i] * 0.5f;
        *out[i] = std::fabs(half) < STICK_RELEASED ? 0.0f : half;
      }
    }
  }
  // Stored before the mapping below, so the fade works on the stick and not on steering already
  // turned into vehicle axes.
  stick_memory[0] = x, stick_memory[1] = y, stick_memory[2] = z;
  const int kind = camera_record().follow.follow_kind;
  float steer = 0.0f, drive = 0.0f, t = 0.0f;
  if (kind == 2 || kind == 3) {
    stick_clamp_to_circle(&x, &y);
    // Kind 3 steers relative to the camera: the push is turned into a world direction and then
    // measured on the vehicle's own axes. With the vehicle facing the camera's right, a push to
    // the right becomes straight ahead.
    if (kind == 3) {
      const camera_controller& c = camera_record();
      const vector3 world = flat_unit(c.desired_orientation.right) * x + flat_unit(c.desired_orientation.forward) * y;
      const float rx = vector3_dot(world, flat_unit(seat.orientation.right));
      const float ry = vector3_dot(world, flat_unit(seat.orientation.forward));
      x = rx, y = ry;
    }
    // The sign of the speed tells the tread code whether the push goes with the travel or against
    // it.
    tread_steer(x, y, sign_of(seat.speed), g_zones, &steer, &t);
    drive = t;
  } else {
    stick_circle_to_square(&x, &y);
    steer = x, drive = y, t = z;
  }
  stick_steer = steer;
  stick_drive = drive;
  stick_throttle = stick_throttle_of(t);
  if (in_match()) player_replication_fill(drive, steer, frame_time_step());
}

void player_movement_tweaks_register() { tweaks_register(TWEAKS); }
