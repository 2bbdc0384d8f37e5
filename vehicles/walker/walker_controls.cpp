// The walker's controls: stick shaping and the state choice, landings, melee and charge commands,
// the mini's jump jets, the resting poses and mounting a vehicle.
#include "vehicles/walker/walker_controls.h"

#include <algorithm>
#include <cmath>

#include "app/match_state.h"
#include "base/frame_timer.h"
#include "camera/camera_controller.h"
#include "camera/camera_shake.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/human.h"
#include "characters/human_queries.h"
#include "physics/body_actions.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "services/multiplayer_services.h"
#include "vehicles/interaction/boarding_hooks.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/leaving.h"
#include "vehicles/vehicle_physics_helpers.h"
#include "vehicles/vehicle_state.h"
#include "vehicles/walker/walker.h"
#include "vehicles/walker/walker_console.h"
#include "world/object_attach.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

// How far a vehicle may stand for the walker to mount it.
constexpr float MOUNT_REACH = 20.0f;

constexpr float CONTROL_BLEND = 0.3f;
constexpr uint32_t CONTROL_PLAY_FLAGS = 32;
constexpr uint32_t MOUNT_PLAY_FLAGS = 16416;
constexpr uint32_t MOUNT_VEHICLE_PLAY_FLAGS = 16;
// Compared with the length of the shaped stick; at 0.03 the walk speed would be 0.27.
constexpr float STANDING = 0.03f;
constexpr float KEEP_WALKING = 0.1f;
constexpr float WALK_WIND_DOWN = 1.5f;  // per second, as the shaped forward input falls
constexpr float CHARGE_STICK = 0.4f;
// The meter climbs from 0 by 2 a second, so the ram state shows about an eighth of a second into a
// charge.
constexpr float CHARGE_STATE_METER = 0.25f;
// In units of walk_speed, which is 9 times the stick's length: 1.5 is a stick of about 0.17, and
// the 2.0 below one of about 0.22.
constexpr float ATTACK_OVER_WALK = 1.5f;
constexpr float WALKING_ATTACK = 2.0f;
constexpr float FUEL_LOCK = -0.5f;
constexpr float SHUFFLE_RATE = 1.14f;
// Renewed on each input step with ground under the walker, so a gap in contact shorter than this
// does not start a fall.
constexpr int32_t GROUND_MS = 200;
constexpr int32_t HARD_LANDING_MS = 800;
constexpr int32_t SOFT_AFTER_MS = 500;
constexpr int JET_SOFT_FRAMES = 30;
constexpr int FADE_FRAMES = 3;
constexpr int ATTACK_STOP_FRAMES = 5;
constexpr uint32_t PROPERTY_IGNORE_OBJECT = 2;
constexpr collision_filter_info MOUNT_FOOT_FILTER = 0x60016;
constexpr vector3 MOUNT_OFFSET{0.002f, 2.37585f, 10.1582f};
constexpr float QUARTER = 0.78539816f;        // 45 degrees
constexpr float THREE_QUARTERS = 2.3561945f;  // 135 degrees

// Moves by at most one step and stops at the target: 0.9 toward 1.0 with a step of 0.2 gives 1.0,
// not 1.1.
float shape_toward(float value, float target, float up, float down) {
  return target > value ? std::min(value + up, target) : std::max(value - down, target);
}

object_handle first_occupant(const walker* w) {
  for (object_handle h : w->seat_occupants)
    if (h != OBJECT_HANDLE_NONE) return h;
  return OBJECT_HANDLE_NONE;
}

bool controls_plays(const walker* w, int id) { return walker_action_plays(w, id); }

// The test for no driver comes first, so that an empty seat cannot match an absent local player.
bool controls_local_driver(const walker* w) {
  return w->driver_handle != OBJECT_HANDLE_NONE && w->driver_handle == local_player_handle();
}

// Step 2: the frame the stick is read in.
matrix33 stick_frame(const walker* w) {
  // The local driver steers by the camera, which other drivers do not share; for them the aim
  // frame of their weapons stands in.
  if (controls_local_driver(w)) return camera_record().orientation;
  if (const human* h = human_from_handle(w->driver_handle)) return h->weapons.aim_frame;
  return matrix33{};
}

// The frame's heading as a turn about the vertical.
vector3 flat_turned(const matrix33& frame, float side, float forward) {
  // Dropping the height and normalizing keeps the speed independent of the view's pitch. A view
  // straight up or down has no heading left and falls back to +z. As `right` and `f` are
  // perpendicular units, the result is as long as the stick: side 0.6 and forward 0.8 give 1.0.
  vector3 f{frame.forward.x, 0.0f, frame.forward.z};
  if (vector3_length(f) < 1e-4f) f = vector3{0.0f, 0.0f, 1.0f};
  f = vector3_normalized(f);
  const vector3 right{f.z, 0.0f, -f.x};
  return right * side + f * forward;
}

// Step 3.
void shape_inputs(walker* w, float forward_axis, float side_axis, float dt) {
  // A mini follows the stick at 2 per second on the ground, 1 under thrust and 0.5 in free fall,
  // alike for rising and falling input.
  if (w->is_mini) {
    const float rate = w->ground_object != OBJECT_HANDLE_NONE      ? 2.0f * dt
                       : (w->walker_flags & WALKER_THRUSTING) != 0 ? dt
                                                                   : 0.5f * dt;
    w->input_side = shape_toward(w->input_side, side_axis, rate, rate);
    w->input_forward = shape_toward(w->input_forward, forward_axis, rate, rate);
    return;
  }
  const bool flamer = w->walker_kind == WALKER_KIND_FLAMER;
  // Reads the forward input of the previous step, since that is shaped only below. Past 0.3
  // forward the sideways answer slows to 0.5 per second.
  const float side_rate = w->input_forward > 0.3f ? 0.5f * dt : (flamer ? 1.5f : 3.0f) * dt;
  w->input_side = shape_toward(w->input_side, side_axis, side_rate, side_rate);
  // The rate also hangs on the old value: leaving a standstill goes at 1.5 per second, then at
  // 0.5. With dt 0.02 the first step reaches 0.03 and each later one adds 0.01. Except for the
  // flamer, falling is three times as fast.
  const float r = w->input_forward <= 0.0f ? 1.5f * dt : 0.5f * dt;
  w->input_forward = shape_toward(w->input_forward, forward_axis, r, flamer ? r : 3.0f * r);
}

// The base play's speed as last set (the animation value a released stick keeps walking on).
float base_speed(const walker* w) { return w->base_value; }

// Step 5, the charge of a normal walker on the move.
void charge_step(walker* w, float m, float dt, int* state) {
  // Easing the stick below 0.4 ends the charge at once, whatever the meter holds.
  if (m < CHARGE_STICK || !(w->walker_flags & WALKER_CHARGING)) {
    w->walker_flags &= ~WALKER_CHARGING;
    w->walker_flags &= ~WALKER_ENERGY_QUERIED;
    return;
  }
  // The flag is cleared at the end of each step, so the meter drains only on steps before which it
  // was set again. Undrained, the meter is full after half a second and charge_time passes 1 after
  // about two; drained, the meter falls by 4 and the time runs at 2 per second.
  if (!(w->walker_flags & WALKER_ENERGY_QUERIED)) {
    w->charge_meter = std::min(1.0f, w->charge_meter + 2.0f * dt);
    w->charge_time += 0.5f * dt;
  } else {
    w->charge_meter = std::max(0.0f, w->charge_meter - 4.0f * dt);
    w->charge_time += 2.0f * dt;
  }
  if (w->charge_meter <= 0.0f || w->charge_time > 1.0f) w->walker_flags &= ~WALKER_CHARGING;
  // Runs after the ending test and overrides the direction's state; until the meter passes 0.25
  // the walker keeps its plain walking state.
  if ((w->walker_flags & WALKER_CHARGING) && w->charge_meter > CHARGE_STATE_METER) *state = WALKER_ANIM_RAM;
  w->walker_flags &= ~WALKER_ENERGY_QUERIED;
}

// Step 5: the state the stick asks for; `speed` the animation speed.
int choose_state(walker* w, float m, float dt, float* speed) {
  // Falling comes before anything the stick asks for, and needs both no ground object and a
  // run-out ground timer.
  if (timestamp_elapsed(w->ground_timer) && w->ground_object == OBJECT_HANDLE_NONE) {
    w->walker_flags |= WALKER_AIRBORNE;
    return WALKER_ANIM_FALL;
  }
  if (m <= STANDING) {
    // charge_step is not reached on this path, so a charge must be ended here.
    w->walker_flags &= ~WALKER_CHARGING;
    // The walk goes on by the last animation speed, not the stick: 0.5 at dt 0.02 becomes 0.47,
    // then 0.44, until it is below 0.1 and the standing choices follow.
    if (walker_base_state(w) == WALKER_ANIM_WALK && base_speed(w) >= KEEP_WALKING) {
      w->walk_speed = 0.0f;
      // The walk winds down at the rate a released stick falls; held, it would never end.
      *speed = std::max(0.0f, base_speed(w) - WALK_WIND_DOWN * dt);
      return WALKER_ANIM_WALK;
    }
    w->move_vector = vector3{};
    // The turn is divided by the step to get a rate, hence the check on dt. A turn of 0.0228 in a
    // step of 0.02 plays the shuffle at speed 1.
    if (!w->is_mini && (w->walker_flags & (WALKER_TURNING_LEFT | WALKER_TURNING_RIGHT)) && dt > 0.0f) {
      *speed = std::fabs(w->turn_rate / (dt * SHUFFLE_RATE));
      return (w->walker_flags & WALKER_TURNING_LEFT) ? WALKER_ANIM_SHUFFLE_LEFT : WALKER_ANIM_SHUFFLE_RIGHT;
    }
    return WALKER_ANIM_STAND;
  }
  // A mini has no strafe or back states: it walks in whatever direction the stick points, and
  // never reaches charge_step.
  if (w->is_mini) {
    w->move_vector = vector3_normalized(w->move_vector);
    return WALKER_ANIM_WALK;
  }
  vector3 along;
  // The stick's direction is snapped to one of the body's four axes here; its strength lives on in
  // walk_speed and the animation speed.
  int state = walker_direction_state(w->orientation, w->move_vector, &along);
  w->move_vector = along;
  charge_step(w, m, dt, &state);
  w->move_vector = vector3_normalized(w->move_vector);
  return state;
}

// Step 6: landing once airborne and on something again.
void land_step(walker* w, anim_controller* c) {
  if (!(w->walker_flags & WALKER_AIRBORNE) || w->ground_object == OBJECT_HANDLE_NONE) return;
  // After a hard landing WALKER_AIRBORNE stays set until the release marker, so this check keeps
  // the landing from starting anew while it plays.
  if (controls_plays(w, WALKER_SLOT_LANDING) || (w->walker_flags & WALKER_THRUSTING)) return;
  // The frame has to be read before the fade-out below; it decides whether the jets soften the
  // landing.
  const int frame = controls_plays(w, WALKER_SLOT_JETS) ? anim_controller_get_frame(WALKER_SLOT_JETS, c) : -1;
  anim_fade_out_action(WALKER_SLOT_JETS, c, FADE_FRAMES);
  // A timer that was never set counts as a very long time in the air, which cannot make the
  // landing soft.
  const int32_t since = timestamp_valid(w->ground_timer) ? timestamp_time_since(w->ground_timer) : 1 << 30;
  const walker_landing l = walker_landing_choice(w->fall_speed, w->ground_speed, frame, since);
  if (l.soft) {
    // A soft landing ends the airborne state at once, with no action and no hold on the stick.
    w->walker_flags &= ~WALKER_AIRBORNE;
    timestamp_set(w->ground_timer, GROUND_MS);
  } else {
    if (controls_local_driver(w)) camera_shake_start_by_name("jump_land", l.shake);
    anim_play_action(c, l.action, WALKER_SLOT_LANDING, CONTROL_PLAY_FLAGS, 1.0f, l.weight);
    w->blocking_animation = l.action;
    w->blocking_phase = 2;
    timestamp_set(w->landing_timer, HARD_LANDING_MS);
  }
  // Cleared for both kinds, so that this fall's speed is not judged a second time.
  w->fall_speed = 0.0f;
}

// Step 7: the blocking animation lets go at its "release movement" marker.
void release_movement(walker* w, anim_controller* c, float m) {
  // Looked up once for all walkers. Without the marker nothing is released here; the hold then
  // ends when the action stops playing.
  static const int marker = anim_marker_name_find("release movement");
  if (w->blocking_animation == -1 || marker < 0 || !anim_controller_marker_triggered(w->blocking_animation, c, marker))
    return;
  // This is where a hard landing stops being airborne. With the stick past 0.3 the rest of the
  // action is faded out so that the walker moves off; otherwise it plays to its end while the
  // stick is already free.
  w->walker_flags &= ~WALKER_AIRBORNE;
  if (m > 0.3f) anim_fade_out_action(w->blocking_animation, c, FADE_FRAMES);
  w->blocking_animation = -1;
  w->blocking_phase = 2;
}

// The melee commands' shared refusals.
bool melee_refused(const walker* w) {
  // Also refuses without a controller, so swing and turn_swing can use theirs unchecked after
  // this.
  return w->walker_kind == WALKER_KIND_FLAMER || controls_plays(w, WALKER_SLOT_ATTACK) ||
         controls_plays(w, WALKER_SLOT_TRANSITION) || walker_base_state(w) == WALKER_ANIM_CROUCH ||
         walker_base_state(w) == WALKER_ANIM_FALL || (w->walker_flags & WALKER_CHARGING) || !walker_controller(w);
}

// The index is not the command's number: melee1 counts as 0, melee2 as 2, melee3 as 3, melee4 as 1
// and the charge as 4. Outside a multiplayer match nothing is counted.
void count_attack(walker* w, int which) {
  if (!multi_match_active()) return;
  ++w->attack_counts[which];
  multiplayer_services_get().exchange_attack_counts(w);
}

void block_on_attack_slot(walker* w) {
  // Phase 2 makes walker_set_move_input repeat the last shaped stick for as long as the attack
  // slot plays.
  w->blocking_animation = WALKER_SLOT_ATTACK;
  w->blocking_phase = 2;
}

// melee1 and melee2: an attack that plays over a walk.
bool swing(walker* w, int action, int which) {
  if (melee_refused(w)) return false;
  count_attack(w, which);
  anim_controller* c = walker_controller(w);
  const int play = anim_play_action(c, action, WALKER_SLOT_ATTACK, CONTROL_PLAY_FLAGS, 1.0f, 1.0f);
  // Over a walk the attack plays as a layer (the walk goes on under it).
  if (w->walk_speed > ATTACK_OVER_WALK && play >= 0)
    if (anim_slot* s = anim_controller_get_slot(WALKER_SLOT_ATTACK, c)) s->flags |= ANIM_SLOT_OVERLAY;
  // Only a mini has its stick held by these swings; the others can still steer during them.
  if (w->is_mini) block_on_attack_slot(w);
  return true;
}

// melee3 and melee4: a walking attack, or standing a turning one that holds the stick.
bool turn_swing(walker* w, int walking, int standing, int which) {
  if (melee_refused(w)) return false;
  count_attack(w, which);
  anim_controller* c = walker_controller(w);
  // Uses the walk speed of the last input step. From 2.0 up the walker keeps its steering; below,
  // the turning attack holds the stick.
  if (w->walk_speed >= WALKING_ATTACK) {
    anim_play_action(c, walking, WALKER_SLOT_ATTACK, CONTROL_PLAY_FLAGS, 1.0f, 1.0f);
  } else {
    anim_play_action(c, standing, WALKER_SLOT_ATTACK, CONTROL_PLAY_FLAGS, 1.0f, 1.0f);
    block_on_attack_slot(w);
  }
  return true;
}

// The mini's jump jets; true when they took the command.
bool jets(walker* w, float dt, bool* refused) {
  *refused = controls_plays(w, WALKER_ANIM_CROUCH_TO_STAND) || controls_plays(w, WALKER_SLOT_LANDING);
  // At -0.5 or less the jets are locked and the call burns nothing. This is not a refusal:
  // walker_charge goes on to the ordinary charge.
  if (*refused || w->thrust_fuel <= FUEL_LOCK) return false;
  w->thrust_fuel -= dt;
  if (w->thrust_fuel <= 0.0f) {
    // Any call that finds or leaves the tank empty costs four steps of fuel in all: 0.01 at dt
    // 0.02 goes to -0.01, then -0.07. Keeping the button down so drives it to the lock.
    w->thrust_fuel -= 3.0f * dt;  // just ran out
    return false;
  }
  w->walker_flags |= WALKER_THRUSTING;
  // Takes over the actual vertical speed, except when the stored one is above 3, the walker rises
  // slower than 0.5 and the jets action is not playing; then the stored speed bleeds off by 20 per
  // second.
  if (w->thrust_speed <= 3.0f || w->vertical_speed >= 0.5f || controls_plays(w, WALKER_SLOT_JETS))
    w->thrust_speed = w->vertical_speed;
  else
    w->thrust_speed -= 20.0f * dt;
  return true;
}

// Mount completion step 1: a property key 2 on a body with the object's handle.
void refilter_mounted(body_handle body, int collection_mode) {
  // A body that is in no world is passed over.
  if (kit_world* world = body != BODY_NONE ? kit_object_world(body) : nullptr)
    kit_world_update_filter(world, body, 0, collection_mode);
}

void ignore_object(body_handle body, object_handle handle) {
  if (body == BODY_NONE) return;
  // The property must be on the body before the filter update, which is what makes the world look
  // at it again.
  physkit_entity_add_property(body, PROPERTY_IGNORE_OBJECT, handle);
  refilter_mounted(body, 0);
}

}  // namespace

int walker_direction_state(const matrix33& orientation, const vector3& move, vector3* walk_along) {
  // The angle is 0 ahead, positive to the right and negative to the left. Forward 0.5 with right
  // 0.7 is about 54 degrees and walks right. Exactly 45 degrees still counts as forward and
  // exactly 135 as sideways; a zero move gives 0, the forward walk.
  const float angle = std::atan2(vector3_dot(move, orientation.right), vector3_dot(move, orientation.forward));
  if (std::fabs(angle) <= QUARTER) {
    *walk_along = orientation.forward;
    return WALKER_ANIM_WALK;
  }
  if (angle > QUARTER && angle <= THREE_QUARTERS) {
    *walk_along = orientation.right;
    return WALKER_ANIM_WALK_RIGHT;
  }
  if (angle < -QUARTER && angle >= -THREE_QUARTERS) {
    *walk_along = orientation.right * -1.0f;
    return WALKER_ANIM_WALK_LEFT;
  }
  *walk_along = orientation.forward * -1.0f;
  return WALKER_ANIM_WALK_BACK;
}

walker_landing walker_landing_choice(float fall_speed, float ground_speed, int jet_frame, int32_t ms_since_ground) {
  walker_landing l;
  // Any one of these keeps the soft default: a fall no faster than 4, jets in their first 30
  // frames, or a short time since the ground.
  if (fall_speed >= -4.0f || (jet_frame >= 0 && jet_frame <= JET_SOFT_FRAMES) || ms_since_ground <= SOFT_AFTER_MS)
    return l;
  l.soft = false;
  // Full strength is reached at a fall of 12: -9 gives 0.75.
  l.shake = std::clamp(fall_speed / -12.0f, 0.0f, 1.0f);
  // The test for -18 must precede the one on the shake, which is 1 there as well. At a ground
  // speed of 7, a fall of -9 picks the run-stop at weight 0.75, -12 the run and -18 the normal
  // landing.
  if (ground_speed <= 5.5f || fall_speed <= -18.0f) {
    l.action = WALKER_ANIM_LAND_NORMAL;
  } else if (l.shake >= 1.0f) {
    l.action = WALKER_ANIM_LAND_RUN;
  } else {
    l.action = WALKER_ANIM_LAND_RUN_STOP;
    l.weight = l.shake;
  }
  return l;
}

// Base and transition are set as a pair or both left at -1, and both outputs are written even when
// the answer is false. Only mode 4 has a pose for every kind.
bool walker_rest_choice(int mode, int kind, int reason, int* base_state, int* transition) {
  const bool mini = kind == WALKER_KIND_MINI, flamer = kind == WALKER_KIND_FLAMER;
  int base = -1, with = -1;
  switch (mode) {
    case 1:
      if (mini) base = WALKER_ANIM_CROUCH_READY, with = WALKER_ANIM_TAKEOFF;
      if (flamer) base = WALKER_ANIM_STAND, with = WALKER_ANIM_CROUCH_TO_STAND;
      break;
    case 2:
      if (!flamer) base = WALKER_ANIM_STAND, with = WALKER_ANIM_CROUCH_TO_STAND;
      break;
    case 3:
      if (mini && reason != 9) base = WALKER_ANIM_CROUCH_READY, with = WALKER_ANIM_STAND_TO_CROUCH;
      break;
    case 4:
      // Reason 9 is left out of mode 3 for a mini and picked up here, with the dive in place of
      // the crouching transition.
      if (mini && reason == 9)
        base = WALKER_ANIM_CROUCH_READY, with = WALKER_ANIM_DIVE;
      else if (kind == WALKER_KIND_COMBAT)
        base = WALKER_ANIM_CROUCH, with = WALKER_ANIM_STAND_TO_CROUCH;
      else
        base = WALKER_ANIM_CROUCH, with = WALKER_ANIM_VEHICLE_EXIT;
      break;
    default: break;
  }
  *base_state = base;
  *transition = with;
  return base != -1;
}

void walker_set_move_input(walker* w, float forward_axis, float side_axis) {
  anim_controller* c = w ? walker_controller(w) : nullptr;
  if (!w || !w->model_active || !c) return;
  const float dt = frame_time_step();
  // Stamped before the mount check, so a mounting walker still records the frame of its input.
  w->input_frame = frame_timer_get().frame_count;
  // A console stick stands in for the driver's, seen from behind the walker.
  const bool scripted = walker_scripted_stick(w, &forward_axis, &side_axis);
  // 1.
  if (controls_plays(w, WALKER_ANIM_MOUNT)) return;
  // A hold whose action has ended is dropped first; otherwise the stick would stay frozen after
  // it.
  if (w->blocking_animation != -1 && !controls_plays(w, w->blocking_animation)) w->blocking_animation = -1;
  // Feeding the shaped values back as targets leaves them where they are, so the walker keeps its
  // motion through the action. A scripted stick is overridden in the same way.
  if (w->blocking_animation != -1 && (w->blocking_phase == 0 || w->blocking_phase == 2)) {
    forward_axis = w->input_forward;
    side_axis = w->input_side;
  }
  // 2-4.
  const vector3 previous_move = w->move_vector;
  shape_inputs(w, forward_axis, side_axis, dt);
  // A scripted stick is turned by the walker's own orientation, so it needs neither a driver nor a
  // camera.
  w->move_vector = flat_turned(scripted ? w->orientation : stick_frame(w), w->input_side, w->input_forward);
  const float m = vector3_length(w->move_vector);
  // Set before choose_state, which zeroes it again while a released walk winds down.
  w->walk_speed = 9.0f * m;
  float speed = m;
  // 5.
  const int state = choose_state(w, m, dt, &speed);
  // During the wind-down the new vector is almost nothing and has no useful heading, so the
  // previous step's is kept.
  if (state == WALKER_ANIM_WALK && m <= STANDING) w->move_vector = previous_move;  // walking on as before
  // 6.
  land_step(w, c);
  // Must follow choose_state and land_step: both read the timer as it stood before this contact,
  // and renewing it first would make landings count as soft.
  if (w->ground_object != OBJECT_HANDLE_NONE) timestamp_set(w->ground_timer, GROUND_MS);
  // 7.
  release_movement(w, c, m);
  // 8.
  if (state != walker_base_state(w)) anim_controller_set_base_state(c, CONTROL_BLEND, state, -1, -1, -1);
  // Comes after the state change so that the speed goes to the new base play. The value stored
  // next is what the next step's wind-down starts from.
  if (c->base_slot) anim_player_set_speed(c->player, c->base_slot->play, speed);
  w->base_value = speed;
  // Doubles as the cooldown: walker_charge needs it below zero, so a charge that ended at 1 must
  // wait about a second and one that ended at 0.4 only 0.4.
  if (!(w->walker_flags & WALKER_CHARGING)) w->charge_time -= dt;
}

bool walker_melee1(walker* w) { return w && swing(w, WALKER_ANIM_MELEE, 0); }
bool walker_melee2(walker* w) { return w && swing(w, WALKER_ANIM_MELEE3, 2); }
bool walker_melee3(walker* w) { return w && turn_swing(w, WALKER_ANIM_MELEE4, WALKER_ANIM_STAND_TURN_RIGHT, 3); }
bool walker_melee4(walker* w) { return w && turn_swing(w, WALKER_ANIM_MELEE2, WALKER_ANIM_STAND_TURN_LEFT, 1); }

bool walker_charge(walker* w) {
  if (!w || !walker_controller(w) || w->walker_kind == WALKER_KIND_FLAMER || controls_plays(w, WALKER_SLOT_ATTACK))
    return false;
  if (w->is_mini) {
    bool refused = false;
    // The jets have the first say. Refused, the command ends; merely out of fuel, it falls through
    // to the charge.
    if (jets(w, frame_time_step(), &refused)) return true;
    if (refused) return false;
  }
  if (w->walker_flags & WALKER_CHARGING) return false;
  count_attack(w, 4);
  // The answer is true even when these conditions fail and no charge begins; it tells that the
  // command was taken.
  if (walker_base_state(w) == WALKER_ANIM_RUN && w->charge_time < 0.0f) {
    w->walker_flags |= WALKER_CHARGING;
    // Starting from zero does not end the charge at once, because charge_step adds to the meter
    // before it tests for empty.
    w->charge_meter = 0.0f;
    w->charge_time = 0.0f;
  }
  return true;
}

bool walker_command(walker* w, int move) {
  switch (move) {
    case 0: return walker_melee1(w);
    case 1: return walker_melee2(w);
    case 2: return walker_melee3(w);
    case 3: return walker_melee4(w);
    case 4: return walker_charge(w);
    default: return false;
  }
}

void walker_reset_controls(walker* w, int mode, int reason) {
  anim_controller* c = w ? walker_controller(w) : nullptr;
  int base = -1, transition = -1;
  // A walker already in the wanted base state is left alone, so repeated calls do not replay the
  // transition.
  if (!c || !walker_rest_choice(mode, w->walker_kind, reason, &base, &transition) || walker_base_state(w) == base)
    return;
  w->move_vector = vector3{};
  w->walker_flags &= ~WALKER_CHARGING;
  anim_stop_action(WALKER_SLOT_TRANSITION, c, 0);
  anim_controller_set_base_state(c, CONTROL_BLEND, base, -1, -1, -1);
  anim_play_action(c, transition, WALKER_SLOT_TRANSITION, CONTROL_PLAY_FLAGS, 1.0f, 1.0f);
  w->blocking_animation = WALKER_SLOT_TRANSITION;
  w->blocking_phase = 2;
  // The hold set above repeats these stored values, so they must be zero or the walker would carry
  // on with its old stick through the transition.
  w->input_side = w->input_forward = 0.0f;
  // Crouching down while riding also ends the mount, giving back what walker_mount took.
  if (base == WALKER_ANIM_CROUCH && w->parent_handle != OBJECT_HANDLE_NONE) {
    object_detach_from_parent(w);
    walker_mount_left(w);
  }
}

void walker::take_driving_stance() {
  // A flamer's standing pose is mode 1, the others' mode 2.
  walker_reset_controls(this, walker_kind == WALKER_KIND_FLAMER ? 1 : 2, 0);
}

walker* walker_free_to_mount(const human* driver) {
  walker* w = walker_from_object(driver ? human_get_vehicle(driver) : nullptr);
  // A passenger does not qualify: the human must be this walker's driver.
  if (!w || w->driver_handle != driver->handle || !w->model_active) return nullptr;
  return (w->walker_flags & WALKER_MOUNTING) || w->parent_handle != OBJECT_HANDLE_NONE ? nullptr : w;
}

vehicle* walker_mountable(const walker* w, object_handle target) {
  vehicle* v = vehicle_from_handle(target);
  if (!w || !v || v == w || v->is_dead()) return nullptr;
  // Measured between the two positions, not their hulls; exactly 20 still counts.
  return vector3_distance(v->position, w->position) <= MOUNT_REACH ? v : nullptr;
}

bool walker_mount(walker* w, vehicle* v) {
  anim_controller* c = w ? walker_controller(w) : nullptr;
  if (!c || !v || v == w || (w->walker_flags & WALKER_MOUNTING)) return false;
  // 1.
  w->mount_offset = MOUNT_OFFSET;
  w->walker_flags |= WALKER_MOUNTING;
  w->mount_vehicle = v->handle;
  // 2.
  ignore_object(v->body, w->handle);
  vehicle_set_fix_when_asleep(v->handle, false);
  // 3. Remember whether it was invulnerable already, so that leaving the mount keeps that.
  w->no_damage_before_mount = (w->veh_flags & VEH_F_NO_DAMAGE) ? 1 : 0;
  w->veh_flags |= VEH_F_NO_DAMAGE;
  // 4.
  anim_stop_action(WALKER_SLOT_ATTACK, c, ATTACK_STOP_FRAMES);
  // The attack just stopped may have been holding the stick.
  w->blocking_animation = -1;
  // 5.
  if (w->foot_body != BODY_NONE && kit_object_set_filter_info(w->foot_body, MOUNT_FOOT_FILTER))
    refilter_mounted(w->foot_body, 1);
  // 6.
  anim_play_action(c, WALKER_ANIM_MOUNT, -1, MOUNT_PLAY_FLAGS, 1.0f, 1.0f);
  // The base under the mount action, so the walker is crouched when that action ends.
  anim_controller_set_base_state(c, CONTROL_BLEND, WALKER_ANIM_CROUCH, -1, -1, -1);
  // 7.
  if (human* h = human_from_handle(first_occupant(w))) h->vehicle_held = 1;
  // 8.
  object_attach_child(w, v);
  vehicle_boarding_hooks_get().script_event(SCRIPT_EVENT_WALKER_MOUNTED, w->handle, OBJECT_HANDLE_NONE);
  return true;
}

void walker_mount_complete(walker* w) {
  vehicle* v = vehicle_from_handle(w->mount_vehicle);
  // With the vehicle gone nothing is changed here, and WALKER_MOUNTING stays set until
  // walker_mount_left.
  if (!v) return;
  human* driver = human_from_handle(w->driver_handle);
  // 1.
  if (driver) {
    ignore_object(w->body, driver->handle);
    ignore_object(w->foot_body, driver->handle);
    // Each model part has a body of its own, so the hull and the foot alone would not cover the
    // walker.
    for (uint32_t i = 0; i < w->model.part_count; ++i) ignore_object(w->model.parts[i].body, driver->handle);
  }
  // 2.
  if (driver) {
    // The hold set by walker_mount is lifted around the change of vehicle and put back afterwards;
    // the driver must be out of the walker before entering the other one.
    driver->vehicle_held = 0;
    const uint32_t exit_flags = 3;
    human_exit_vehicle(&exit_flags, driver);
    const vehicle_enter_request request{-1, 1, -1, 1};
    human_enter_vehicle(driver, v, &request);
    driver->vehicle_held = 1;
  }
  // 3.
  if (kit_world* world = physics_world_get(); world && w->foot_body != BODY_NONE && !w->foot_antigravity)
    w->foot_antigravity = vehicle_antigravity_add(world, w->foot_body);
  // 4.
  if (anim_controller* mc = static_cast<anim_controller*>(v->anim_controller)) {
    anim_play_action(mc, WALKER_ANIM_FINE_AIM_IN, -1, MOUNT_VEHICLE_PLAY_FLAGS, 1.0f, 1.0f);
    anim_controller_set_base_state(mc, CONTROL_BLEND, WALKER_ANIM_STAND_AIM, -1, -1, -1);
  }
  object_attach_to_tag(v, w, -1, -1, true, false);
  // From here on the walker counts as riding through its parent handle, which walker_free_to_mount
  // tests besides this flag.
  w->walker_flags &= ~WALKER_MOUNTING;
}

void walker_mount_left(walker* w) {
  // The mount vehicle's handle marks a mount to undo. It is cleared below, so a second call does
  // nothing.
  if (!w || w->mount_vehicle == OBJECT_HANDLE_NONE) return;
  if (kit_world* world = physics_world_get()) vehicle_antigravity_remove(world, w->foot_antigravity);
  w->foot_antigravity = nullptr;
  // Takes the invulnerability away only if the mount gave it; a walker that had it before keeps
  // it.
  if (!w->no_damage_before_mount) w->veh_flags &= ~VEH_F_NO_DAMAGE;
  w->no_damage_before_mount = 0;
  w->mount_vehicle = OBJECT_HANDLE_NONE;
  w->walker_flags &= ~WALKER_MOUNTING;
}
