/*
 * Turns player, AI, scripted and default input into the throttle, brake, handbrake and steering of
 * an automobile's physics vehicle, and keeps the car up to date around the physics step. The
 * pre-physics step caps the speed, adds the launch push and runs the AI; the driver-input step
 * chooses who controls the car; the post-physics step reads the wheel contacts and derives chassis
 * and wheel friction from them. These share the control fields of the instance and the timers and
 * flags on the automobile. Functions reach the instance through instance_of and do nothing, or
 * return a neutral value, without one.
 */
#include "vehicles/automobile/automobile_input.h"

#include <algorithm>
#include <cmath>

#include "app/match_state.h"
#include "base/hook_table.h"
#include "characters/human.h"
#include "characters/human_impacts.h"
#include "characters/human_queries.h"
#include "destruction/object_mover.h"
#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "physics/ragdoll_impulses.h"
#include "physics/ragdoll_slots.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/drive_train.h"
#include "vehicles/automobile/wheels.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_occupants.h"
#include "vehicles/vehicle_part_bodies.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_periphery.h"
#include "vehicles/vehicle_state.h"
#include "vehicles/vehicle_tweaks.h"
#include "vehicles/vehicle_update.h"
#include "weapons/projectile.h"
#include "weapons/projectile_stick.h"
#include "world/level_objects/constraint.h"
#include "world/world.h"

namespace {

constexpr float QUICK_BLOCK_TIME = 1.0f;
constexpr float QUICK_BLOCK_PEDAL = 0.1f;
constexpr float SHIFT_THROTTLE = 0.5f;
constexpr float TANK_IDLE_BRAKE = 0.7f;
constexpr float TANK_QUICK_SPEED = 0.1f;
constexpr float INPUT_DEAD = 0.01f;
constexpr float AUTOBRAKE_SHARE = 0.7f;
constexpr float AUTOBRAKE_SPEED_SHARE = 0.95f;
constexpr float REVERSE_SOFT_SPEED = 10.0f;
constexpr float REVERSE_SOFT_SPAN = 20.0f;
constexpr float PARKED_SPEED = 0.01f;
// The resting level of launch_value. At LAUNCH_RATE it takes 0.2 s to climb from -0.35 to
// LAUNCH_MIN at 0.05, so a brief tap of the throttle gives no push.
constexpr float LAUNCH_IDLE = -0.35f;
constexpr float LAUNCH_THROTTLE = 0.9f;
constexpr float LAUNCH_RATE = 2.0f;
constexpr float LAUNCH_MIN = 0.05f;
// Compared with a squared speed, so it stands for 0.5 m/s.
constexpr float OVERTURN_SPEED_SQ = 0.25f;
// The y of the up vector is the cosine of the tilt, so 0.25 means leaning about 75 degrees or more
// from upright.
constexpr float OVERTURN_UP_Y = 0.25f;
constexpr float BRAKE_LIGHT_PEDAL = 0.2f;
constexpr int32_t BRAKE_LIGHT_PLAYER_MS = 100;
constexpr int32_t BRAKE_LIGHT_OTHER_MS = 500;
// Cosines of the tilt as well: about 70 degrees here and 60 degrees for TILT_HIGH.
// automobile_tilt_friction ramps between the two.
constexpr float TILT_LOW = 0.342f;
constexpr float TILT_HIGH = 0.5f;
constexpr float TILT_MIN = 0.1f;
constexpr float MOST_WHEELS_SHARE = 0.6f;
constexpr float CRUSH_MASS = 100.0f;
// The collision layer of the wheels, from which stuck projectiles shake loose at speed.
constexpr uint32_t WHEEL_PROJECTILE_LAYER = 47;
constexpr float PLAYER_CAMERA_VALUE = 0.9f;
constexpr float POWERSLIDE_MIN = 0.01f;
// A squared speed too: air control needs more than about 6.7 m/s.
constexpr float AIR_CONTROL_SPEED_SQ = 45.0f;
constexpr float AIR_STEER_MIN = 0.2f;
constexpr float AIR_RATE_STEP = 6.5f;
constexpr float AIR_RATE_MIN = 0.001f;
constexpr float SECONDS_PER_HOUR = 3600.0f;
constexpr float METRES_PER_KM = 1000.0f;
constexpr float KMH_PER_MPS = 3.6f;
constexpr float PI = 3.14159265f;

// A car without a player driver takes the vehicles' AI driving step (whose operations the AI's
// driving layer fills).
void ai_drive(automobile* car, float) { vehicle_ai_drive_step(car); }
// Every hinged, attached door with a body of its own collides with its own filter (on) or only on
// the slow-door layer (off), so that a door swinging at a crawl does not knock into the world.
void door_bodies_collide(automobile* car, bool on) {
  if (!car || !car->model_present) return;
  for (uint32_t i = 0; i < car->model.part_count; ++i) {
    vehicle_part& part = car->model.parts[i];
    if ((part.flags & VEHICLE_PART_HINGED) && !(part.flags & VEHICLE_PART_DETACHED) &&
        vehicle_part_def_is(part.def, VEHICLE_PART_DOOR))
      vehicle_part_set_body_filter(&part, on);
  }
}
// The camera keeps no vehicle value (none of its modes reads one): nothing is set.
void no_camera_value(float) {}

constexpr automobile_input_hooks DEFAULTS{ai_drive, door_bodies_collide, no_camera_value};
// The live table, which automobile_input_hooks_get hands out for changing and the reset function
// sets back to DEFAULTS.
automobile_input_hooks g_hooks = DEFAULTS;

// The common gate of this code: a null car, or one whose physics vehicle is not built, yields
// null, and callers stop there.
hk_custom_vehicle_instance* instance_of(const automobile* car) {
  return car && car->physics_built ? car->physics.instance : nullptr;
}

hk_custom_vehicle_brakes* brakes_of(hk_custom_vehicle_instance* i) {
  // The cast is unchecked, so the instance must have been built with the custom brakes.
  return static_cast<hk_custom_vehicle_brakes*>(i->brakes());
}

bool shift_in_progress(const hk_custom_vehicle_instance* i) {
  const kit_vehicle_transmission_output& t = i->transmission_output();
  return t.target_gear != t.current_gear;
}

float forward_speed(automobile* car) {
  // Stays 0 when the query fails without writing a speed, so callers then treat the car as
  // standing.
  float v = 0.0f;
  vehicle_get_forward_speed(car, &v);
  return v;
}

vector3 chassis_velocity(const automobile* car) {
  return car->body != BODY_NONE ? physkit_body_get_linear_velocity(car->body) : vector3{};
}

// A cleared timer counts as open, so clearing reverse_allowed_time or forward_allowed_time permits
// that direction at once.
bool timer_open(const timestamp& t) { return !timestamp_valid(t) || timestamp_elapsed(t); }

// The frame time of the last pre-physics step (air control steers with it).
float g_frame_time = 0.0f;

human* seated_driver(const automobile* car) {
  // driver_handle can still be set while the driver is getting out; a valid driver_left_time marks
  // that, and the seat then counts as empty.
  if (car->driver_handle == OBJECT_HANDLE_NONE || timestamp_valid(car->driver_left_time)) return nullptr;
  object* o = object_from_handle(car->driver_handle);
  return o && o->type == OBJECT_TYPE_HUMAN ? static_cast<human*>(o) : nullptr;
}

bool is_player(const object* o) { return o && o->type == OBJECT_TYPE_HUMAN && o->subtype == OBJECT_SUBTYPE_PLAYER; }

// The human in the driver seat, else the one entering it.
human* acting_driver(automobile* car) {
  // Someone still getting in counts too, so the AI step does not take the car while a player is
  // entering it.
  if (human* h = seated_driver(car)) return h;
  return vehicle_get_entering_driver(car);
}

bool local_player_in(const automobile* car) {
  const object* p = object_from_handle(local_player_handle());
  return p && p->type == OBJECT_TYPE_HUMAN && human_is_in_vehicle(static_cast<const human*>(p), car);
}

void set_flag(automobile* car, uint64_t bit, bool on) {
  car->veh_flags = on ? car->veh_flags | bit : car->veh_flags & ~bit;
}

vector3 horn_position(const automobile* car) {
  // A quarter of the box's forward extent ahead of the car's position: an extent of 2.4 puts the
  // horn 0.6 ahead. Without a row the position itself is used.
  const float reach = car->info ? car->info->spawn_box_max.z * 0.25f : 0.0f;
  return car->position + car->orientation.forward * reach;
}

// ---- the post-physics pieces ----

void overturn_fire(automobile* car) {
  const bool burning = (car->veh_flags & VEH_F_ON_FIRE) != 0;
  const vector3 v = chassis_velocity(car);
  const bool exempt = burning || local_player_in(car) || vector3_dot(v, v) >= OVERTURN_SPEED_SQ ||
                      car->orientation.up.y >= OVERTURN_UP_Y || (car->veh_flags & VEH_F_NO_DAMAGE) ||
                      (car->veh_flags & VEH_F_NO_OVERTURN_FIRE);
  // MINIMAL: the activities subsystem: the vehicle rail; it exempts no car.
  // missing: the local player's second vehicle handle; it exempts no car.
  if (exempt) {
    // Clearing the timer on any exemption means the car has to lie overturned and nearly still
    // without a break for the whole delay before it burns.
    car->overturned_time = timestamp{};
    return;
  }
  // Armed once, on the first step that qualifies; setting it again on later steps would keep it
  // from ever running out.
  if (!timestamp_valid(car->overturned_time)) timestamp_set(car->overturned_time, AUTOMOBILE_OVERTURN_FIRE_MS);
  if (timestamp_elapsed(car->overturned_time)) {
    car->overturned_time = timestamp{};
    vehicle_catch_fire(car, false);
  }
}

void brake_light(automobile* car, hk_custom_vehicle_instance* i) {
  // The timer is the light's state: it is set again on each step with the pedal past the
  // threshold, so the light outlasts the pedal by 100 ms for a player and 500 ms for other
  // drivers, and is cleared once that has elapsed.
  if (i->brake > BRAKE_LIGHT_PEDAL) {
    const object* d = seated_driver(car);
    timestamp_set(car->brake_light_time, is_player(d) ? BRAKE_LIGHT_PLAYER_MS : BRAKE_LIGHT_OTHER_MS);
  } else if (timestamp_valid(car->brake_light_time) && timestamp_elapsed(car->brake_light_time)) {
    car->brake_light_time = timestamp{};
  }
}

// Fast enough, projectiles stuck where the vehicle's collision layer is the wheels' come loose and
// go: nothing stays on a spinning tyre.
void release_wheel_projectiles(automobile* car) {
  float forward = 0.0f;
  if (!vehicle_get_forward_speed(car, &forward) ||
      std::fabs(forward) <= g_vehicle_tweaks.automobile_wheel_projectile_detach_speed)
    return;
  constraint_object* linked[CONSTRAINT_CAPACITY];
  // The links are gathered into an array first, so destroying constraints inside the loop does not
  // disturb the walk over them.
  const int count = constraints_linked_to(car->handle, linked, CONSTRAINT_CAPACITY);
  for (int i = 0; i < count; ++i) {
    constraint_object* c = linked[i];
    // A constraint may also link the car as the child; just those where the car is the host and
    // the child is a projectile matter here.
    projectile* p = c->host == car->handle ? projectile_from_object(object_from_handle(c->child)) : nullptr;
    if (!p) continue;
    // The body the projectile holds on to; a part body's first child stands for its shapes.
    const int32_t body_index = c->host_alt_index >= 0 ? c->host_alt_index : std::max(c->host_index, 0);
    if (collision_filter_layer(vehicle_get_collision_filter_info_at(car, body_index, 0)) != WHEEL_PROJECTILE_LAYER)
      continue;
    // The constraint goes before the projectile it holds, and the projectile is unstuck before it
    // is destroyed.
    object_destroy(c, &world_main(), false);
    projectile_unstick(p);
    object_destroy(p, &world_main(), false);
  }
}

bool crushable(const object* o, float mass) {
  // missing: the movers' own crushable flag; a debris mover stands in for one.
  return o && o->type == OBJECT_TYPE_MOVER && mass < CRUSH_MASS &&
         (static_cast<const object_mover*>(o)->mover_flags & MOVER_DEBRIS);
}

// Algorithm of the contact counts and the tank's crushing.
void contact_counts(automobile* car, hk_custom_vehicle_instance* i) {
  const int n = i->wheel_count();
  int counted = 0;
  bool crushed = false;
  for (int w = 0; w < n; ++w) {
    const kit_object_id body = i->wheel(w).contact_body;
    if (body == KIT_NO_OBJECT) continue;
    // A body that the tank crushes below has already been counted, so its wheel still counts as
    // touching for this step.
    ++counted;
    if (!vehicle_is_tank(car->info)) continue;
    object* o = physkit_entity_get_owner(body);
    if (!crushable(o, kit_body_mass(body))) continue;
    crushed = true;
    // missing: the destruction request of a building mover in a match and the material event of the
    // crushed mover; the mover is destroyed.
    object_destroy(o, &world_main(), false);
  }
  car->contact.crushes_debris = crushed ? 1 : 0;
  // Both flags need at least one wheel, otherwise 0 of 0 would pass as all touching. With four
  // wheels the share asks for 2.4, so three must touch; with six it asks for 3.6, so four must.
  set_flag(car, VEH_F_EVERY_WHEEL_TOUCHES, n > 0 && counted == n);
  set_flag(car, VEH_F_MOST_WHEELS_TOUCH, n > 0 && static_cast<float>(counted) >= MOST_WHEELS_SHARE * n);
}

// Returns the friction factor of a landing. Wheels off the ground arm airborne_time; the first
// grounded step that finds it elapsed arms landing_time. Until that elapses the full damping ratio
// holds, then the factor ramps back to 1 and landing_time is cleared.
float landing_friction(automobile* car) {
  const auto& t = g_vehicle_tweaks;
  if (!automobile_any_wheel_on_ground(car)) {
    // Armed just once per flight, so that it measures from the take-off and not from the latest
    // step in the air.
    if (!timestamp_valid(car->airborne_time))
      timestamp_set(car->airborne_time, t.automobile_landing_friction_min_airborne_time);
    // Leaving the ground again cancels a landing still being damped.
    car->landing_time = timestamp{};
  } else if (timestamp_valid(car->airborne_time) && timestamp_elapsed(car->airborne_time)) {
    timestamp_set(car->landing_time, t.automobile_landing_friction_full_damp_time);
    car->airborne_time = timestamp{};
  }
  if (!timestamp_valid(car->landing_time)) return 1.0f;
  const float r = t.automobile_landing_friction_full_damp_ratio;
  if (!timestamp_elapsed(car->landing_time)) return r;
  // Time since the full damping ended, not since the wheels touched down.
  const int32_t since = timestamp_time_since(car->landing_time);
  const float ramp = static_cast<float>(t.automobile_landing_friction_ramp_damp_time);
  if (static_cast<float>(since) >= ramp) {
    car->landing_time = timestamp{};
    return 1.0f;
  }
  return automobile_landing_ramp(r, since, ramp);
}

// Keeps a slide level between 0 and 1 for a player's car and turns it into a friction and a power
// factor. Pulling the handbrake under throttle sets the level to 1; it holds while throttle and
// sideways speed last, and fades with time otherwise.
void powerslide(automobile* car, hk_custom_vehicle_instance* i, float dt) {
  if (!is_player(seated_driver(car))) {
    // Without a seated player the factors go back to neutral, so a slide does not carry over to an
    // AI driver or an empty car.
    car->powerslide_level = 0.0f;
    car->powerslide_friction_factor = 1.0f;
    i->power_multiplier = 1.0f;
    return;
  }
  const vector3 right = vector3_normalized_safe(car->orientation.right);
  const float s = std::fabs(vector3_dot(chassis_velocity(car), right));
  const float u = i->throttle;
  if (car->powerslide_level > POWERSLIDE_MIN) {
    // Either a released throttle or too little sideways speed starts the fade. With both kept up
    // the level stays as it is, even after the handbrake is let go.
    if (u <= 0.0f || s < AUTOMOBILE_POWERSLIDE_MIN_SLIDE) car->powerslide_level -= AUTOMOBILE_POWERSLIDE_FADE * dt;
    if (car->powerslide_level <= POWERSLIDE_MIN) car->powerslide_level = 0.0f;
  } else if (i->handbrake && !car->previous_handbrake && u > 0.0f) {
    car->powerslide_level = 1.0f;
  }
  // Stored after the test above, which compares against the value of the step before; stored
  // earlier, the pull would not be noticed.
  car->previous_handbrake = i->handbrake;
  if (car->powerslide_level > POWERSLIDE_MIN) {
    // Blends from 1 towards the row's value by the level: a powerslide_friction of 0.6 at level
    // 0.5 gives 0.5 * -0.4 + 1 = 0.8.
    car->powerslide_friction_factor = car->powerslide_level * (car->info->powerslide_friction - 1.0f) + 1.0f;
    i->power_multiplier = car->powerslide_level * (car->info->powerslide_power - 1.0f) + 1.0f;
  } else {
    car->powerslide_level = 0.0f;
    car->powerslide_friction_factor = 1.0f;
    i->power_multiplier = 1.0f;
  }
}

void wheel_friction(automobile* car, hk_custom_vehicle_instance* i, float k) {
  const bool ai = (i->control_flags & AUTOMOBILE_AI_HANDLING) != 0;
  // The program-wide factor of wheels without handbrake: 0 at start, owned outside the automobile.
  const float no_handbrake_factor = g_automobile_no_handbrake_friction_factor;
  kit_vehicle_data& d = i->data();
  for (int w = 0; w < i->wheel_count(); ++w) {
    // The axle index is clamped so that it stays inside the row's axle table.
    const int a = std::min(std::max(d.wheels[w].axle, 0), VEHICLE_AXLE_MAX - 1);
    const vehicle_axle_info& axle = car->info->axles[a];
    if (ai) {
      // AI handling has its own friction value and takes no part in the powerslide, but landing
      // and tilt still scale it through k.
      d.wheels[w].friction = axle.ai_wheel_friction * k;
      continue;
    }
    const float h = axle.wheel_does_handbrake ? 1.0f : no_handbrake_factor;
    // h decides how much of the slide factor reaches the wheel. With a factor of 0.8, h = 1 gives
    // 0.8, while h = 0 gives 1 and leaves the grip alone.
    d.wheels[w].friction = axle.wheel_friction * k * ((car->powerslide_friction_factor - 1.0f) * h + 1.0f);
  }
}

// One axis of the air control: the target rate of a roll or pitch.
float air_rate(float current, float input, float angle, float max_velocity, float max_angle, float dt) {
  // A small input, or a row without a maximum angle, keeps the present rate, so the car goes on
  // rotating by itself.
  if (!(max_angle > 0.0f) || std::fabs(input) <= AIR_STEER_MIN) return current;
  float target = max_velocity * input;
  // Turning further the way the car already leans is weakened, down to nothing at the maximum
  // angle. With a maximum velocity of 4, full input and half the maximum angle, the target is 2.
  // Input against the lean keeps its full target.
  if ((input > 0.0f) == (angle > 0.0f)) target *= 1.0f - std::min(std::max(std::fabs(angle) / max_angle, 0.0f), 1.0f);
  // Limits the change per step, so the rate approaches its target gradually: with dt 0.02 and a
  // maximum velocity of 4 it moves by at most 0.52.
  const float step = AIR_RATE_STEP * dt * max_velocity;
  return std::min(std::max(target, current - step), current + step);
}

void air_control(automobile* car, float steer, float pitch, float dt) {
  const vehicle_info* row = car->info;
  // A valid airborne_time is what marks the car as having left the ground; landing_friction arms
  // and clears it.
  if (!timestamp_valid(car->airborne_time) ||
      vector3_dot(car->linear_velocity, car->linear_velocity) <= AIR_CONTROL_SPEED_SQ)
    return;
  const vector3 w = physkit_body_get_angular_velocity(car->body);
  const vector3 forward = car->orientation.forward, right = car->orientation.right;
  // Roll is measured about the backward axis, hence the negated forward here and again where the
  // rates are put back.
  const float roll_rate = vector3_dot(w, forward * -1.0f), pitch_rate = vector3_dot(w, right);
  const bool upside_down = car->orientation.up.y < 0.0f;
  // asin covers just a quarter turn either way. On its roof the car's angle is reflected about
  // that limit, so 0.5 becomes about 2.64 and -0.5 about -2.64.
  auto mirrored = [&](float a) { return upside_down ? (a >= 0.0f ? PI - a : -PI - a) : a; };
  // The clamp guards asin against a component that rounding has pushed past 1, which would give
  // NaN.
  const float roll = mirrored(-std::asin(std::min(std::max(right.y, -1.0f), 1.0f)));
  const float pitch_angle = mirrored(-std::asin(std::min(std::max(forward.y, -1.0f), 1.0f)));
  const float roll_target = air_rate(roll_rate, steer, roll, row->airsteerrollmaxvel, row->airsteerrollmaxangle, dt);
  const float pitch_target =
      air_rate(pitch_rate, pitch, pitch_angle, row->airsteerpitchmaxvel, row->airsteerpitchmaxangle, dt);
  // Takes roll and pitch out of the angular velocity and leaves the yaw, so that the two can be
  // added back with their new rates and the yaw is unchanged.
  vector3 out = w - forward * -roll_rate - right * pitch_rate;
  // A target within AIR_RATE_MIN of zero is not applied; the measured rate goes back in instead.
  // Pitch follows the same rule.
  out = out + forward * -(std::fabs(roll_target) > AIR_RATE_MIN ? roll_target : roll_rate);
  out = out + right * (std::fabs(pitch_target) > AIR_RATE_MIN ? pitch_target : pitch_rate);
  physkit_body_activate(car->body);
  physkit_body_set_angular_velocity(car->body, out);
}

}  // namespace

HOOK_TABLE_DEFINE(automobile_input_hooks, g_hooks, DEFAULTS);

// At 0 the powerslide factor acts only on axles whose wheel_does_handbrake is set; at 1 it would
// act on all axles alike.
float g_automobile_no_handbrake_friction_factor = 0.0f;

automobile_input_hooks& automobile_input_hooks_get() { return g_hooks; }
void automobile_input_hooks_reset() { g_hooks = DEFAULTS; }

// ---- raw setters ----

void automobile_raw_set_throttle(automobile* car, float value) {
  hk_custom_vehicle_instance* i = instance_of(car);
  // A locked input leaves the controls as they were, whereas AUTOMOBILE_INPUT_DISABLED below
  // writes zero over them.
  if (!i || i->input_locked()) return;
  if (i->control_flags & AUTOMOBILE_INPUT_DISABLED) value = 0.0f;
  // The throttle is held to half while the gearbox is between gears; smaller values pass
  // unchanged.
  if (shift_in_progress(i) && value >= SHIFT_THROTTLE) value = SHIFT_THROTTLE;
  i->throttle = std::min(std::max(value, 0.0f), 1.0f);
}

void automobile_raw_set_brake(automobile* car, float value) {
  hk_custom_vehicle_instance* i = instance_of(car);
  if (!i || i->input_locked()) return;
  i->brake = (i->control_flags & AUTOMOBILE_INPUT_DISABLED) || value <= 0.0f ? 0.0f : std::min(value, 1.0f);
}

void automobile_raw_set_handbrake(automobile* car, bool on) {
  hk_custom_vehicle_instance* i = instance_of(car);
  if (!i || i->input_locked()) return;
  i->handbrake = on && !(i->control_flags & AUTOMOBILE_INPUT_DISABLED) ? 1 : 0;
}

// Chooses how readily the wheels lock under braking. The quick setting serves for holding a car
// that is stopping or parked; the normal one restores the brakes' stored values, with a separate
// time for AI handling.
void automobile_set_brake_blocking(automobile* car, bool quick) {
  hk_custom_vehicle_instance* i = instance_of(car);
  if (!i) return;
  hk_custom_vehicle_brakes* b = brakes_of(i);
  if (quick) {
    b->min_time_to_block = QUICK_BLOCK_TIME;
  } else {
    b->min_time_to_block =
        (i->control_flags & AUTOMOBILE_AI_HANDLING) ? b->ai_min_time_to_block : b->row_min_time_to_block;
  }
  // Runs over the full capacity rather than the wheels in use, so no entry keeps an old threshold.
  for (int w = 0; w < KIT_VEHICLE_MAX_WHEELS; ++w)
    b->wheels[w].min_pedal_to_block = quick ? QUICK_BLOCK_PEDAL : b->min_pedal_to_block;
}

// ---- inputs ----

void automobile_set_drive_input(automobile* car, float x) {
  // Maps one signed input onto throttle, brake and direction by the forward speed. Faster than
  // autobrake_speed either way, input along the motion is throttle and input against it is brake.
  // Slower than that, input picks the direction once its delay has passed, and no input brakes the
  // car to a stop.
  hk_custom_vehicle_instance* i = instance_of(car);
  if (!i || i->input_locked()) return;
  if (i->control_flags & AUTOMOBILE_INPUT_DISABLED) x = 0.0f;
  if (shift_in_progress(i) && x >= SHIFT_THROTTLE) x = SHIFT_THROTTLE;
  x = std::min(std::max(x, -1.0f), 1.0f);
  const float v = forward_speed(car);
  // The normal setting is restored first on each call, so quick blocking lasts just as long as a
  // branch below asks for it again.
  automobile_set_brake_blocking(car, false);
  // A tank without input is held by handbrake and brake at any speed, and skips the autobrake
  // curve below.
  if ((i->control_flags & AUTOMOBILE_TANK) && x == 0.0f) {
    i->handbrake = 1;
    i->throttle = 0.0f;
    i->brake = TANK_IDLE_BRAKE;
    if (std::fabs(v) < TANK_QUICK_SPEED) automobile_set_brake_blocking(car, true);
    return;
  }
  // The driver input always reverses on its own (the kit's auto-reverse is on).
  const float f = i->autobrake_speed;
  if (v > f) {
    i->throttle = std::max(x, 0.0f);
    i->brake = std::max(-x, 0.0f);
    // Set again on each call at this speed, so the delay before reversing counts from the last
    // moment the car was still going forward this fast.
    timestamp_set(i->reverse_allowed_time, static_cast<int32_t>(i->forward_to_reverse_delay));
    i->forward_allowed_time = timestamp{};
    return;
  }
  if (v < -f) {
    i->brake = std::max(x, 0.0f);
    // Throttle is a magnitude: -0.8 while rolling backwards becomes a throttle of 0.8, and the
    // direction comes from the reversing state.
    i->throttle = std::max(-x, 0.0f);
    i->reverse_allowed_time = timestamp{};
    timestamp_set(i->forward_allowed_time, static_cast<int32_t>(i->reverse_to_forward_delay));
    return;
  }
  if (std::fabs(x) >= INPUT_DEAD) {
    const bool forward = x > 0.0f;
    // Until the delay for the wanted direction is over, the input acts as brake, so a quick change
    // of direction first stops the car.
    if (timer_open(forward ? i->forward_allowed_time : i->reverse_allowed_time)) {
      i->set_trying_to_reverse(!forward);
      i->throttle = std::fabs(x);
      i->brake = 0.0f;
    } else {
      i->throttle = 0.0f;
      i->brake = std::fabs(x);
    }
    return;
  }
  i->throttle = 0.0f;
  // f > 0 here unless the row's autobrake speed is 0; then the car at rest brakes fully.
  i->brake = f > 0.0f ? (f - AUTOBRAKE_SPEED_SHARE * std::fabs(v)) / f * AUTOBRAKE_SHARE : AUTOBRAKE_SHARE;
  automobile_set_brake_blocking(car, true);
  i->set_trying_to_reverse(false);
  // Once the driver lets go near standstill, both delays are dropped and either direction can be
  // taken at once.
  i->reverse_allowed_time = timestamp{};
  i->forward_allowed_time = timestamp{};
}

void automobile_set_steering_input(automobile* car, float x) {
  hk_custom_vehicle_instance* i = instance_of(car);
  if (!i || i->input_locked()) return;
  if (i->control_flags & AUTOMOBILE_INPUT_DISABLED) x = 0.0f;
  // The instance's steering has the opposite sign to the input. automobile_steering_position turns
  // it back for its callers.
  float c = std::min(std::max(-x, -1.0f), 1.0f);
  // AI steering is taken as it is, without the response curve or the softening in reverse.
  if (i->control_flags & AUTOMOBILE_AI_HANDLING) {
    i->steering = c;
    return;
  }
  const auto* input = static_cast<const kit_vehicle_default_analog_driver_input*>(i->driver_input());
  const float p = input->slope_change_point, s = input->initial_slope;
  const float a = std::fabs(c);
  float mapped = a * s;
  // Two straight lines: slope s up to the point p, then one that reaches 1 at full input. With p =
  // 0.5 and s = 0.4, an input of 0.5 gives 0.2, 0.75 gives 0.6 and 1 gives 1. The test on 1 - p
  // avoids dividing by zero.
  if (a > p) mapped = 1.0f - p > 0.0f ? p * s + (a - p) * (1.0f - p * s) / (1.0f - p) : 0.0f;
  c = c < 0.0f ? -mapped : mapped;
  const float v = forward_speed(car);
  if (v < -REVERSE_SOFT_SPEED) {
    // Steering is softened when reversing fast: full up to 10, three quarters at 20 and half from
    // 30 on.
    const float m = std::min(std::max((-v - REVERSE_SOFT_SPEED) / REVERSE_SOFT_SPAN, 0.0f), 1.0f);
    c *= 1.0f - m + 0.5f * m;
  }
  i->steering = std::min(std::max(c, -1.0f), 1.0f);
}

void automobile_set_throttle(object_handle handle, float value) {
  automobile* car = automobile_from_handle(handle);
  if (!instance_of(car)) return;
  automobile_set_drive_input(car, value);
  const bool burning = (car->veh_flags & VEH_F_ON_FIRE) && !(car->veh_flags & VEH_F_NO_DAMAGE);
  // The drive input has already set brake and direction, so a burning or throttle-blocked car can
  // still brake; only its throttle, and the request kept for it, become 0.
  if (burning || (car->veh_flags & VEH_F_THROTTLE_OFF)) {
    automobile_raw_set_throttle(car, 0.0f);
    value = 0.0f;
  }
  car->throttle_request = value;
}

void automobile_release_throttle(automobile* car) {
  if (!instance_of(car)) return;
  // Goes through the drive input instead of zeroing the throttle, so that a slow car gets the
  // autobrake.
  automobile_set_drive_input(car, 0.0f);
  car->throttle_request = 0.0f;
}

// Touches the brake alone; a throttle already set stays as it is.
void automobile_full_brake(automobile* car) { automobile_raw_set_brake(car, 1.0f); }

void automobile_set_handbrake(automobile* car, bool on) { automobile_raw_set_handbrake(car, on); }
void automobile_set_handbrake(object_handle handle, bool on) {
  automobile_raw_set_handbrake(automobile_from_handle(handle), on);
}

void automobile_steer(object_handle handle, float value) {
  automobile_set_steering_input(automobile_from_handle(handle), value);
}

void automobile_steer_signed_square(automobile* car, float steer, float pitch) {
  if (!instance_of(car)) return;
  // Squaring while keeping the sign makes small movements finer: 0.5 steers 0.25 and -0.5 steers
  // -0.25. The air control below gets the unsquared value.
  automobile_set_steering_input(automobile_from_handle(car->handle), steer * std::fabs(steer));
  air_control(car, steer, pitch, g_frame_time);
}

void automobile_set_brake(object_handle handle, float value) {
  automobile_raw_set_brake(automobile_from_handle(handle), value);
}

void automobile_set_speed_limits(automobile* car, float max_mph, float max_reverse_mph) {
  hk_custom_vehicle_instance* i = instance_of(car);
  if (!i) return;
  i->max_speed = max_mph;
  // A negative reverse limit means the same limit as forward; 0 is kept as a real 0.
  i->max_reverse_speed = max_reverse_mph < 0.0f ? max_mph : max_reverse_mph;
}

// ---- queries ----

float automobile_throttle_input(object_handle handle) {
  const hk_custom_vehicle_instance* i = instance_of(automobile_from_handle(handle));
  return i ? i->throttle : 0.0f;
}

float automobile_brake_input(object_handle handle) {
  const hk_custom_vehicle_instance* i = instance_of(automobile_from_handle(handle));
  return i ? i->brake : 0.0f;
}

bool automobile_handbrake_on(object_handle handle) {
  const hk_custom_vehicle_instance* i = instance_of(automobile_from_handle(handle));
  return i && i->handbrake;
}

bool automobile_has_handbrake_wheels(const automobile* car) {
  if (!car || !car->info) return false;
  // With a physics vehicle the brakes' own wheel flags answer; before it is built, the row's axles
  // do.
  if (hk_custom_vehicle_instance* i = instance_of(car)) {
    const hk_custom_vehicle_brakes* b = brakes_of(i);
    for (int w = 0; w < i->wheel_count(); ++w)
      if (b->wheels[w].handbrake) return true;
    return false;
  }
  const int axles = std::min<int>(static_cast<int>(car->info->axle_count), VEHICLE_AXLE_MAX);
  for (int a = 0; a < axles; ++a)
    if (car->info->axles[a].wheel_does_handbrake) return true;
  return false;
}

bool automobile_steering_limits(object_handle handle, float* max_angle, float* max_speed) {
  const automobile* car = automobile_from_handle(handle);
  if (!instance_of(car) || !car->info) return false;
  // Either pointer may be null when that limit is not wanted, and on false neither target is
  // written.
  if (max_angle) *max_angle = car->info->max_steering_angle;
  if (max_speed) *max_speed = car->info->max_speed_steering;
  return true;
}

int automobile_get_speed_mph(automobile* car) {
  if (!instance_of(car)) return 0;
  // The cast cuts the fraction off instead of rounding, so 59.9 is reported as 59.
  return static_cast<int>(std::sqrt(automobile_chassis_speed_squared(car)) / AUTOMOBILE_MPS_PER_MPH_DIVISOR *
                          SECONDS_PER_HOUR);
}

float automobile_speed_mps(object_handle handle) {
  automobile* car = automobile_from_handle(handle);
  if (!instance_of(car)) return 0.0f;
  // The factors cancel out: 10 m/s becomes 36 km/h and then 10 again.
  return std::sqrt(automobile_chassis_speed_squared(car)) / METRES_PER_KM * SECONDS_PER_HOUR / KMH_PER_MPS;
}

float automobile_chassis_speed_squared(automobile* car) {
  if (!car || car->body == BODY_NONE) return 0.0f;
  const vector3 v = chassis_velocity(car);
  return vector3_dot(v, v);
}

float automobile_steering_position(automobile* car) {
  const hk_custom_vehicle_instance* i = instance_of(car);
  if (!i || !car->info || !(car->info->max_steering_angle > 0.0f)) return 0.0f;
  // The minus undoes the flip made in automobile_set_steering_input. A wheel angle of -0.3 with a
  // maximum of 0.6 returns 0.5.
  return std::min(std::max(-i->main_steering_angle() / car->info->max_steering_angle, -1.0f), 1.0f);
}

bool automobile_reverse_engaged(automobile* car) {
  const hk_custom_vehicle_instance* i = instance_of(car);
  return i && i->trying_to_reverse();
}

float automobile_engine_rpm(automobile* car) {
  const hk_custom_vehicle_instance* i = instance_of(car);
  return i ? i->rpm() : 0.0f;
}

bool automobile_any_wheel_on_ground(const automobile* car) {
  const hk_custom_vehicle_instance* i = instance_of(car);
  if (!i) return false;
  for (uint32_t w = 0; w < car->physics.wheel_count && static_cast<int>(w) < KIT_VEHICLE_MAX_WHEELS; ++w) {
    const vehicle_part* part = car->physics.wheel_parts[w];
    // A wheel that has come off must not keep the car grounded. An entry without a part is not
    // skipped, and its surface still counts.
    if (part && (part->flags & VEHICLE_PART_DETACHED)) continue;
    if (i->wheel_surface_a[w] != WHEEL_SURFACE_NONE) return true;
  }
  return false;
}

// ---- default input, horn, voice ----

void automobile_update_default_input(automobile* car) {
  hk_custom_vehicle_instance* i = instance_of(car);
  if (!i) return;
  // A stuck throttle comes before any driver check: the car runs straight ahead at full throttle
  // with the brakes off and the horn sounding.
  if (car->veh_flags & VEH_F_STUCK_THROTTLE) {
    automobile_raw_set_throttle(car, 1.0f);
    i->steering = 0.0f;
    automobile_raw_set_handbrake(car, false);
    automobile_raw_set_brake(car, 0.0f);
    automobile_set_brake_blocking(car, false);
    // Called on each step; automobile_honk_horn ignores the repeats until the current horn has
    // ended.
    automobile_honk_horn(car->handle);
    return;
  }
  const object* driver = object_from_handle(car->driver_handle);
  // Uses driver_handle directly and not seated_driver, so a player who is getting out still takes
  // the second branch, which may let the car roll on.
  if (!is_player(driver)) {
    automobile_raw_set_handbrake(car, true);
    i->steering = 0.0f;
    automobile_raw_set_brake(car, 1.0f);
    automobile_raw_set_throttle(car, 0.0f);
    automobile_set_brake_blocking(car, true);
    human* seated = seated_driver(car);
    // With a living driver in the seat the car is held by its brakes, but horn and engine are left
    // alone. An empty seat or a dead driver goes on to silence the horn and park the engine.
    if (seated && !seated->is_dead()) return;
    automobile_stop_horn(car->handle);
  } else {
    automobile_raw_set_throttle(car, 0.0f);
    i->steering = 0.0f;
    // Both the present and the previous speed must exceed the threshold; if either is down to it,
    // the car is braked and parked.
    const bool rolling = std::fabs(car->speed) > PARKED_SPEED && std::fabs(car->previous_speed) > PARKED_SPEED;
    if ((car->veh_flags & VEH_F_ENGINE_RUNNING) && !(car->veh_flags & VEH_F_PLAYER_TAKEOVER) && rolling) {
      automobile_raw_set_handbrake(car, false);
      automobile_raw_set_brake(car, 0.0f);
      automobile_set_brake_blocking(car, false);
      return;
    }
    automobile_raw_set_handbrake(car, true);
    automobile_raw_set_brake(car, 1.0f);
    automobile_set_brake_blocking(car, true);
  }
  if (car->veh_flags & VEH_F_ENGINE_RUNNING) car->park_engine();
}

void automobile_honk_horn(object_handle handle) {
  automobile* car = automobile_from_handle(handle);
  // The sound and the timer each block a new horn, so repeated calls neither stack sounds nor
  // extend the running one.
  if (!instance_of(car) || car->horn_sound != -1 || timestamp_valid(car->horn_time)) return;
  car->horn_sound =
      audio_services_get().horn_play(car->info ? car->info->horn : -1, horn_position(car), car->orientation.forward);
  car->veh_flags |= VEH_F_HORN | VEH_F_HORN_PLAYING;
  // Set even when the service returned no sound, so the horn flags are still cleared by the
  // pre-physics step when the time is up.
  timestamp_set(car->horn_time, AUTOMOBILE_HORN_MS);
}

void automobile_stop_horn(object_handle handle) {
  automobile* car = automobile_from_handle(handle);
  if (!instance_of(car)) return;
  // The sound is released before its handle is overwritten with -1, after which it could no longer
  // be reached.
  if (car->horn_sound != -1) audio_services_get().horn_release(car->horn_sound, AUTOMOBILE_HORN_RELEASE_MS);
  car->veh_flags &= ~(VEH_F_HORN | VEH_F_HORN_PLAYING);
  car->horn_sound = -1;
  car->horn_time = timestamp{};
}

void automobile_voice_line(object_handle handle, int line) {
  automobile* car = automobile_from_handle(handle);
  if (car && !car->is_dead()) audio_services_get().voice_line(car, line);
}

// ---- the steps ----

void automobile_pre_physics(automobile* car, float dt) {
  hk_custom_vehicle_instance* i = instance_of(car);
  if (!i || car->body == BODY_NONE) return;
  // Kept for automobile_steer_signed_square, which gets no frame time of its own.
  g_frame_time = dt;
  if (multi_match_active()) {
    multiplayer_services_get().multi_step(car);
    // On the host, a remote driver's input is put on the car here, before the physics step uses
    // it.
    if (multi_is_host() && multiplayer_services_get().multi_driver_is_remote(car))
      multiplayer_services_get().multi_apply_input(car);
  }
  // The speed cap.
  vector3 v = chassis_velocity(car);
  const float cap = AUTOMOBILE_SPEED_CAP + i->speed_cap_bonus;
  const float speed = std::sqrt(vector3_dot(v, v));
  if (speed > cap && speed > 0.0f) {
    // Scales the whole vector, so the direction is kept: at a cap of 50, a speed of 60 is
    // multiplied by about 0.83.
    v = v * (cap / speed);
    physkit_body_set_linear_velocity(car->body, v);
  }
  // The doors collide once the car rolls.
  const int mph = static_cast<int>(i->mph());
  // The flag remembers which side of the threshold the car was on, so the hook runs on a crossing
  // and not on each step.
  if (mph >= AUTOMOBILE_DOOR_COLLIDE_MPH && !(car->veh_flags & VEH_F_ROLLING_FAST)) {
    g_hooks.set_door_bodies_collide(car, true);
    car->veh_flags |= VEH_F_ROLLING_FAST;
  } else if (mph < AUTOMOBILE_DOOR_COLLIDE_MPH && (car->veh_flags & VEH_F_ROLLING_FAST)) {
    g_hooks.set_door_bodies_collide(car, false);
    car->veh_flags &= ~VEH_F_ROLLING_FAST;
  }
  // The launch push from a standstill under full throttle.
  human* driver = acting_driver(car);
  const float target =
      i->throttle > LAUNCH_THROTTLE && std::fabs(car->speed) < 1.0f ? 1.0f - std::fabs(car->speed) : LAUNCH_IDLE;
  const float step = LAUNCH_RATE * dt;
  // Moves towards the target by at most LAUNCH_RATE per second, 0.04 for a dt of 0.02, so the push
  // builds up and dies away smoothly.
  car->launch_value += std::min(std::max(target - car->launch_value, -step), step);
  if (car->launch_value > LAUNCH_MIN && car->info) {
    // Flattened to the ground plane, so that a car with its nose up is not lifted by the push.
    vector3 push = vector3_normalized_xz_safe(car->orientation.forward);
    if (i->trying_to_reverse()) push = push * -1.0f;
    // Mass and dt are factors of the impulse, so force_assist acts as an acceleration: 5 at a
    // launch value of 0.5 and a dt of 0.02 adds 0.05 m/s, whatever the car weighs.
    physkit_body_apply_linear_impulse(car->body,
                                      push * (car->info->force_assist * car->info->mass * car->launch_value * dt));
  }
  // Runs for an empty car too, not just for one with an AI driver.
  if (!driver || !is_player(driver)) g_hooks.ai_drive_step(car, dt);
  // The horn follows the car and ends after its time.
  if (car->horn_sound != -1) audio_services_get().horn_set_position(car->horn_sound, horn_position(car));
  if (timestamp_valid(car->horn_time) && timestamp_elapsed(car->horn_time)) {
    car->horn_time = timestamp{};
    automobile_stop_horn(car->handle);
  }
}

void automobile_driver_input(automobile* car, float) {
  hk_custom_vehicle_instance* i = instance_of(car);
  if (!i) return;
  // Settles who controls the car, first match first: a scripted drive, a player who is not getting
  // out, the AI drive, and last the default input. An early return keeps the default from
  // overwriting what the others have set.
  if (i->apply_scripted_inputs()) return;
  if (is_player(object_from_handle(car->driver_handle)) && !timestamp_valid(car->driver_left_time)) return;
  // While the AI driving record drives for a living driver, its drive step has set the controls.
  human* seated = seated_driver(car);
  if (car->ai_drive.mode == AI_DRIVE_MODE_ON && seated && !seated->is_dead()) return;
  automobile_update_default_input(car);
}

void automobile_post_physics(automobile* car, float dt) {
  hk_custom_vehicle_instance* i = instance_of(car);
  if (!i || car->body == BODY_NONE) return;
  // The impulse settings live on the automobile and are copied to the instance after each step, so
  // a change made on the instance alone would not last.
  i->control_flags = car->ignore_impulses ? i->control_flags | AUTOMOBILE_IGNORE_IMPULSES
                                          : i->control_flags & ~AUTOMOBILE_IGNORE_IMPULSES;
  i->control_flags = car->scale_impulses ? i->control_flags | AUTOMOBILE_SCALE_IMPULSES
                                         : i->control_flags & ~AUTOMOBILE_SCALE_IMPULSES;
  i->impulse_divisor = car->impulse_divisor;
  // A sleeping chassis would not answer to its controls, so throttle or steering wakes it before
  // the sleep test below.
  if (i->throttle != 0.0f || i->steering != 0.0f) physkit_body_activate(car->body);
  if (local_player_in(car) && car->driver_handle == local_player_handle()) {
    // The value goes to the camera in every mode (it keeps none; see the hook's default).
    g_hooks.camera_vehicle_value(PLAYER_CAMERA_VALUE);
    set_flag(car, VEH_F_PLAYER_REVERSING, i->trying_to_reverse());
  }
  // Fire and brake light come before the return for sleeping cars, because an overturned car at
  // rest may be asleep and its timer still has to run out.
  overturn_fire(car);
  brake_light(car, i);
  if (!physkit_body_is_active(car->body) && !(car->veh_flags & VEH_F_FIXED)) {
    VEHICLE_PERIPHERY.scrapes_stop_all(car);
    // A sleeping chassis is at rest: its tyre effects and sounds stop once.
    if (!car->effects_stopped) automobile_physics_clear_effects(car);
    car->effects_stopped = 1;
    return;
  }
  release_wheel_projectiles(car);
  // Has to precede the run-over check, which searches for humans around the wheel parts' world
  // positions.
  automobile_place_wheel_parts(car);
  // The player's per-frame update runs before the vehicles here; the check comes once the wheels
  // stand where the step left them.
  if (local_player_in(car)) automobile_run_over_check(car);
  // Sets VEH_F_MOST_WHEELS_TOUCH, which the tilt friction reads two lines further down.
  contact_counts(car, i);
  const float g = landing_friction(car);
  const float q = (car->veh_flags & VEH_F_MOST_WHEELS_TOUCH) ? automobile_tilt_friction(car->orientation.up.y) : 1.0f;
  // The stronger of the two reductions wins and they are not multiplied: a landing at 0.4 on a
  // slope at 0.7 gives 0.4.
  const float k = std::min(g, q);
  kit_body_set_friction(car->body, AUTOMOBILE_CHASSIS_FRICTION * k);
  // Comes before wheel_friction, which uses the slide factor computed here.
  powerslide(car, i, dt);
  wheel_friction(car, i, k);
  VEHICLE_PERIPHERY.landing_sounds(car, dt);
  VEHICLE_PERIPHERY.tyre_effects(car);
}

void automobile::class_pre_physics(float dt) { automobile_pre_physics(this, dt); }
void automobile::class_driver_input(float dt) { automobile_driver_input(this, dt); }
void automobile::class_post_physics(float dt) { automobile_post_physics(this, dt); }

namespace {

constexpr int RUN_OVER_QUERY_MAX = 8;
constexpr float RUN_OVER_PUSH = 0.05f;
// The wheel's ray meets humans' ragdolls as a shot does; the car itself is passed over.
constexpr collision_filter_info RUN_OVER_RAY = COLLISION_INFO_WEAPON_CAST;

bool not_the_car(object* obj, void* car) { return obj != car; }

// Algorithm 10 for one wheel: humans lying above the wheel's centre are pushed aside; when others
// touch it, the suspension ray decides whom the wheel runs over (each victim once).
void run_over_wheel(automobile* car, uint32_t w, const kit_vehicle_wheel_info& info) {
  vehicle_part* part = car->physics.wheel_parts[w];
  automobile_wheel_victim& victim = car->run_over_victims[w];
  if (!part || !part->def || (part->flags & VEHICLE_PART_DETACHED)) return;
  vector3 min, max;
  vehicle_part_get_local_bbox(car, part, &min, &max);
  const vector3 centre = part->world_position;
  object_handle found[RUN_OVER_QUERY_MAX];
  // The search radius is half the wheel's height: a box from -0.35 to 0.35 gives 0.35 around its
  // centre.
  const int count = ragdoll_query_sphere(found, RUN_OVER_QUERY_MAX, centre, (max.y - min.y) * 0.5f);
  int below = 0;
  for (int k = 0; k < count; ++k) {
    human* h = human_from_handle(found[k]);
    if (!h || h->type != OBJECT_TYPE_HUMAN) continue;
    // Negative when the human lies above the wheel's centre along the car's own up axis, so the
    // test also holds on a slope.
    if (vector3_dot(car->orientation.up, centre - h->position) < 0.0f) {
      // Pushes towards the side of the car the human is already on, twice as strongly sideways as
      // upwards.
      const float side = vector3_dot(h->position - car->position, car->orientation.right) < 0.0f ? -1.0f : 1.0f;
      ragdoll_apply_impulse(h->ragdoll_slot,
                            (car->orientation.right * (2.0f * side) + vector3{0.0f, 1.0f, 0.0f}) * RUN_OVER_PUSH);
    } else {
      ++below;
    }
  }
  if (count == 0) {
    // With nobody near the wheel its victim is forgotten, so the same human can be run over again
    // later.
    victim.human = OBJECT_HANDLE_NONE;
    return;
  }
  if (below == 0) return;
  physics_ray_request request;
  kit_vec_to(info.hardpoint, request.from);
  kit_vec_to(info.ray_end, request.to);
  request.filter_info = RUN_OVER_RAY;
  request.filter_callback = not_the_car;
  request.filter_data = car;
  physics_hit_list hits;
  if (!physics_ray_cast(&request, &hits)) {
    // A ray that meets nothing forgets the victim too, although someone is still near the wheel.
    victim.human = OBJECT_HANDLE_NONE;
    return;
  }
  const human* hit = human_from_handle(hits[0].object);
  // The victim is remembered per wheel: a wheel resting on someone hits them once, but another
  // wheel of the car can hit the same human again.
  if (!hit || hit->type != OBJECT_TYPE_HUMAN || hit->handle == victim.human) return;
  victim.human = hit->handle;
  human_hit_by_vehicle(hit->handle, vector3{0.0f, -1.0f, 0.0f}, hits[0].position, car->speed, car->handle, -1, true);
}

}  // namespace

void automobile_run_over_check(automobile* car) {
  hk_custom_vehicle_instance* i = instance_of(car);
  if (!i || car->body == BODY_NONE) return;
  // The index is used for both the car's wheel parts and the instance's wheels, so it stays below
  // both counts.
  for (uint32_t w = 0; w < car->physics.wheel_count && static_cast<int>(w) < i->wheel_count(); ++w)
    run_over_wheel(car, w, i->wheel(static_cast<int>(w)));
}

float automobile_landing_ramp(float full_damp_ratio, int32_t ms_since, float ramp_ms) {
  // A ramp of 0 (the tweak's initial value) or less ends at once rather than dividing by it.
  if (!(ramp_ms > 0.0f) || static_cast<float>(ms_since) >= ramp_ms) return 1.0f;
  // With a ratio of 0.4 and 250 of 1000 ms gone, the factor is 0.4 + 0.6 * 0.25 = 0.55.
  return full_damp_ratio + (1.0f - full_damp_ratio) * static_cast<float>(ms_since) / ramp_ms;
}

float automobile_tilt_friction(float up_y) {
  // The factor is 0.1 at an up_y of 0.342 or less and 1 from 0.5 on; halfway, at 0.421, it is
  // 0.55.
  return TILT_MIN + (1.0f - TILT_MIN) * std::min(std::max((up_y - TILT_LOW) / (TILT_HIGH - TILT_LOW), 0.0f), 1.0f);
}
