/*
 * Moves every live projectile once per frame and ends those whose time, range or target is
 * reached. projectiles_update_pass converts the frame time into a shared number of fixed steps and
 * hands each projectile to projectile_process, which runs timers, bounds and body upkeep first,
 * then the updates of its weapon class, and last the changes to its velocity. Those last stages
 * build on each other: propulsion sets the velocity, the speed limit measures it, and wobble, path
 * and alignment use that speed and direction. Many stages can destroy the projectile, so the order
 * and the checks between them matter.
 */
#include "weapons/projectile_flight.h"

#include <algorithm>
#include <cmath>

#include "app/match_state.h"
#include "characters/anim/anim_controller.h"
#include "physics/rigid_body.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "weapons/ai_services.h"
#include "weapons/charges.h"
#include "weapons/exotic_rounds.h"
#include "weapons/item_body.h"
#include "weapons/projectile.h"
#include "weapons/projectile_detonation.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "weapons/weapon_tweaks.h"
#include "world/human_actor.h"
#include "world/world.h"
#include "world/world_box.h"

namespace {

constexpr float DIRECTION_MIN_SPEED = 1e-7f;
constexpr float EYE_DETONATION_DISTANCE = 0.25f;
// The blends are the share of the present velocity that is kept; the rest comes from the vector to
// the aim point.
constexpr float HOMING_BLEND = 0.5f;
constexpr float AIR_BOMB_BLEND = 0.2f;
// Leads are counted in fixed steps: with steps of 1/30 s, a vehicle at 15 m/s is aimed at 2.5 m
// ahead.
constexpr float AIR_BOMB_HUMAN_LEAD = 2.0f;
constexpr float AIR_BOMB_VEHICLE_LEAD = 5.0f;
constexpr float AIR_BOMB_BELOW_GROUND = 1.0f;
constexpr float LIFT = 4.9f;
constexpr float SPLIT_SPREAD = 8.0f;
constexpr float SPLIT_SPREAD_HOMING = 80.0f;
// The path parameter runs over four units, from 1 to 5, hence the 4; the 1.1 moves it ten percent
// faster than the projectile covers the path's length.
constexpr float PATH_SPEED_SCALE = 1.1f * 4.0f;
constexpr float PATH_LOOK_AHEAD = 0.25f;
constexpr float ALIGN_MIN_SPEED = 0.1f;
constexpr float BLADE_REST_SPEED_SQUARED = 10.0f;
constexpr uint8_t OBJECT_TYPE_VEHICLE_ID = 3;

// Frame time not yet turned into steps, shared by all projectiles and therefore taken once per
// pass, not once per projectile.
float g_accumulator = 0.0f;
bbox g_bounds;
bool g_bounds_set = false;

// The world's box shrunk by the margin on every side.
void bounds_refresh() {
  const bbox& world_box = game_world_box();
  const vector3 margin{PROJECTILE_BOUNDS_MARGIN, PROJECTILE_BOUNDS_MARGIN, PROJECTILE_BOUNDS_MARGIN};
  g_bounds.min = world_box.min + margin;
  g_bounds.max = world_box.max - margin;
  g_bounds_set = true;
}

bool multiplayer() { return weapon_services_table_get().is_multiplayer() || multi_match_active(); }
bool host() { return multiplayer() && multi_is_host(); }
bool is_class(const projectile* p, int weapon_class) { return p->winfo->weapon_class == weapon_class; }
bool has_flag(const projectile* p, uint32_t flag) { return (p->winfo->projectile_flags & flag) != 0; }

void destroy(projectile* p) {
  if (!p->is_being_destroyed()) object_destroy(p, &world_main(), false);
}

vector3 direction_of(const vector3& v, float speed) {
  return speed < DIRECTION_MIN_SPEED ? vector3{1.0f, 0.0f, 0.0f} : v * (1.0f / speed);
}

// A unit vector, or the fallback for a vector too short to have a direction.
vector3 normalised_or(const vector3& v, const vector3& fallback) {
  const float length = vector3_length(v);
  return length > DIRECTION_MIN_SPEED ? v * (1.0f / length) : fallback;
}

// Single player: the oldest mines go while more than the limit live.
int proximity_mine_enforce_limit(projectile* p, int count) {
  if (!is_class(p, WEAPON_CLASS_THROWN_MINE)) return count;
  if (static_cast<float>(count) < g_weapon_tweaks.max_simultaneous_proxies) return count + 1;
  projectile* oldest = nullptr;
  projectile* const* live = projectiles_live();
  for (int i = 0; i < PROJECTILE_POOL_SIZE; ++i) {
    projectile* other = live[i];
    if (!other || other == p || other->is_being_destroyed() || !other->winfo ||
        !is_class(other, WEAPON_CLASS_THROWN_MINE))
      continue;
    if (!oldest || projectile_age_ms(other) > projectile_age_ms(oldest)) oldest = other;
  }
  if (oldest) destroy(oldest);
  return count;
}

bool outside_bounds(const projectile* p) {
  const vector3& x = p->position;
  return x.x < g_bounds.min.x || x.y < g_bounds.min.y || x.z < g_bounds.min.z || x.x > g_bounds.max.x ||
         x.y > g_bounds.max.y || x.z > g_bounds.max.z;
}

void change_velocity(projectile* p, const vector3& change) {
  physkit_body_set_linear_velocity(p->body, physkit_body_get_linear_velocity(p->body) + change);
}

// One step of steering towards an air strike's target.
void steer_air_bomb(projectile* p, float speed, const vector3& dir, vector3* velocity) {
  object* t = object_from_handle(p->homing_target);
  if (!t || t->is_dead() || (t->type != OBJECT_TYPE_HUMAN && t->type != OBJECT_TYPE_VEHICLE_ID)) return;
  vector3 aim = t->position;
  if (t->type == OBJECT_TYPE_HUMAN) {
    // A human riding in a vehicle is replaced by the vehicle, so the vehicle's velocity and the
    // longer lead apply.
    object* vehicle = t->parent_handle != OBJECT_HANDLE_NONE ? object_from_handle(t->parent_handle) : nullptr;
    if (vehicle && vehicle->type == OBJECT_TYPE_VEHICLE_ID) t = vehicle;
  }
  const vector3 moving = t->body != BODY_NONE ? physkit_body_get_linear_velocity(t->body) : vector3{};
  if (t->type == OBJECT_TYPE_HUMAN) {
    aim = t->position + moving * (AIR_BOMB_HUMAN_LEAD * PROJECTILE_STEP);
  } else {
    aim = weapons_ai_services_get().point_snap_to_terrain(t->position +
                                                          moving * (AIR_BOMB_VEHICLE_LEAD * PROJECTILE_STEP));
    aim.y -= AIR_BOMB_BELOW_GROUND;
  }
  const vector3 to_aim = aim - p->position;
  const vector3 vel = dir * speed;
  // Direction only: the speed is kept. The vector to the aim is in metres and is mixed with a
  // velocity, so a distant target pulls harder than a near one.
  const vector3 d = normalised_or(to_aim + (vel - to_aim) * AIR_BOMB_BLEND, dir);
  *velocity = d * speed;
  matrix33_from_direction(p->orientation, normalised_or(t->position - p->position, dir));
}

// Propulsion, homing and air bombs over the frame's fixed steps.
void propel(projectile* p, int steps) {
  // The velocity is read once, carried through all steps locally and written back once at the end,
  // so the body sees a single change per frame.
  vector3 v = physkit_body_get_linear_velocity(p->body);
  const bool propelled = (p->pflags & PROJECTILE_F_PROPELLED) && !(p->pflags & PROJECTILE_F_PROPULSION_OVER);
  const bool air_bomb =
      !propelled && has_flag(p, WEAPON_PROJECTILE_AIR_BOMB) && activity_services_get().air_strike_run_active();
  if (!propelled && !air_bomb) return;
  for (int i = 0; i < steps; ++i) {
    const float speed = vector3_length(v);
    const vector3 dir = direction_of(v, speed);
    if (air_bomb) {
      steer_air_bomb(p, speed, dir, &v);
      continue;
    }
    const float a = projectile_thrust(p->winfo, speed);
    // True means the projectile has just detonated, so the velocity is not written. Otherwise the
    // steering has already turned the orientation, and the thrust below pushes along the new
    // forward axis.
    if (projectile_steer_homing(p, speed, dir, &v)) return;
    v += p->orientation.forward * (a * PROJECTILE_STEP);
  }
  physkit_body_set_linear_velocity(p->body, v);
}

// For a grenade the propelled flag records that the warning has sounded, so it plays once. With a
// fuse of 3000 ms and time_until_prop_expire 500, it plays from 2500 ms on. From the next frame
// propel also sees the flag, so a row with acceleration 0 is what keeps thrust off.
void grenade_warning(projectile* p) {
  if (!is_class(p, WEAPON_CLASS_THROWN_GRENADE) || (p->pflags & PROJECTILE_F_PROPELLED) || p->winfo->special_sound < 0)
    return;
  if (static_cast<float>(projectile_age_ms(p)) <
      static_cast<float>(p->winfo->fuse_time) - p->winfo->time_until_prop_expire)
    return;
  audio_services_get().weapon_sound_play(p->winfo->special_sound, p->position, 1.0f);
  p->pflags |= PROJECTILE_F_PROPELLED;
}

// The speed limit; the speed the later steps use.
float limit_speed(projectile* p, vector3* dir) {
  const vector3 v = physkit_body_get_linear_velocity(p->body);
  float speed = vector3_length(v);
  *dir = direction_of(v, speed);
  const float max = p->winfo->max_speed;
  // A maximum of zero or less means no limit. In a match, projectiles flagged as in flight are
  // left unclamped.
  if (max > 0.0f && speed > max && (!multiplayer() || !(p->pflags & PROJECTILE_F_IN_FLIGHT))) {
    physkit_body_set_linear_velocity(p->body, *dir * max);
    speed = max;
  }
  return speed;
}

void apply_wobble(projectile* p, float speed, const vector3& dir, int steps) {
  if (p->winfo->inaccurate_flight <= 0.0f || steps <= 0) return;
  matrix33 m;
  matrix33_from_forward_up(m, dir, p->orientation.up);
  // The wobble is held relative to the flight direction and grows with speed and time, so one
  // impulse covers all the frame's steps.
  const vector3 impulse = vector3_rotated(p->wobble, m) * (speed * PROJECTILE_STEP * static_cast<float>(steps));
  physkit_body_apply_linear_impulse(p->body, impulse);
}

// False when the projectile passed its target and detonated.
bool follow_path(projectile* p, float speed, const vector3& dir, int steps) {
  // At 30 m/s, one step of 1/30 s on a path 44 m long adds 1 / 44 * 4.4 = 0.1 to the parameter.
  // The projectile is then aimed at a point slightly further along.
  if (!(p->pflags & PROJECTILE_F_ON_PATH) || !(p->path_length > 0.0f)) return true;
  p->path_param += speed * PROJECTILE_STEP * static_cast<float>(steps) / p->path_length * PATH_SPEED_SCALE;
  const float u = std::clamp(p->path_param + PATH_LOOK_AHEAD, 1.0f, 5.0f);
  const vector3 d = normalised_or(cardinal_spline_evaluate(p->path, u) - p->position, vector3{1.0f, 0.0f, 0.0f});
  // Once the look-ahead is held at the path's end, flying past that point puts it behind the
  // projectile, and the negative dot product sets off the detonation.
  if (vector3_dot(dir, d) < 0.0f) {
    projectile_detonate(p, nullptr, nullptr, nullptr);
    return false;
  }
  physkit_body_set_linear_velocity(p->body, d * speed);
  return true;
}

void align_to_flight(projectile* p, float speed, const vector3& dir) {
  if (!has_flag(p, WEAPON_PROJECTILE_ALIGN_ORIENT_TO_FLIGHTPATH) || speed <= ALIGN_MIN_SPEED) return;
  matrix33 m = p->orientation;
  // The sum of two unit vectors lies halfway between them, so a projectile 90 degrees off its
  // flight is turned towards 45 and eases in over several frames.
  m.forward += dir;
  matrix33_orthonormalize_safe(m);
  physkit_body_set_rotation(p->body, m);
}

void split_rocket(projectile* p) {
  const vector3 v = physkit_body_get_linear_velocity(p->body);
  const float s = p->homing_target == OBJECT_HANDLE_NONE ? SPLIT_SPREAD : SPLIT_SPREAD_HOMING;
  matrix33 m;
  matrix33_from_forward_up(m, normalised_or(vector3{v.x, 0.0f, v.z}, vector3{0.0f, 0.0f, 1.0f}),
                           vector3{0.0f, 1.0f, 0.0f});
  for (int i = 0; i < p->extra_rockets; ++i) {
    // Siblings fan out in pairs: with a spread of 8 the sideways speeds are -8, 8, -16, 16 and so
    // on.
    const float k = (i % 2 == 0 ? -1.0f : 1.0f) * s * static_cast<float>((i + 2) / 2);
    projectile* sibling =
        projectile_create(p->owner, p->winfo, p->orientation, p->position, v + m.right * k, p->target_position,
                          p->client_nonce, zone_from_handle(p->handle, &world_main()));
    if (!sibling) continue;
    // Stops a sibling from splitting again when it ignites, and also lets it ignite at its first
    // update instead of waiting for time_until_propelled.
    sibling->may_split = 0;
    sibling->homing_target = p->homing_target;
  }
}

void ignite(projectile* p) {
  p->pflags |= PROJECTILE_F_PROPELLED;
  // Old effects are stopped before the handles below are overwritten, since the handles are what
  // is kept of them.
  projectile_stop_effects(p, true, true);
  if (projectile_services_get().rocket_count() > 1 && p->may_split) split_rocket(p);
  weapon_services_table& s = weapon_services_table_get();
  const int32_t* effects = p->winfo->attached_effects;
  if (effects[0] >= 0) p->effect_trail = s.effect_create(p->handle, effects[0], -1, true);
  if (effects[3] >= 0) p->effect_extra = s.effect_create(OBJECT_HANDLE_NONE, effects[3], -1, false);
}

}  // namespace

const bbox& projectile_bounds() {
  if (!g_bounds_set) bounds_refresh();
  return g_bounds;
}

// With steps of 1/30 s, a frame of 0.05 s gives one step and keeps about 0.0167 s; a second such
// frame then gives two. The remainder is held at zero or more because the rounding allowance can
// take slightly more than was stored.
int projectile_steps_take(float frame_time) {
  if (frame_time > 0.0f) g_accumulator += frame_time;
  // A small allowance keeps a frame of exactly 1/30 s from waiting a step for rounding.
  const int steps = static_cast<int>((g_accumulator + 1e-5f) / PROJECTILE_STEP);
  g_accumulator = std::max(g_accumulator - static_cast<float>(steps) * PROJECTILE_STEP, 0.0f);
  return steps;
}

void projectile_steps_reset() { g_accumulator = 0.0f; }

// Thrust falls with the square of the speed: acceleration 100 and maximum 50 give 75 at speed 25
// and 0 at 50. Above the maximum it stays 0, so it never brakes. The upper bound is kept from
// going negative because std::clamp needs its low bound not above its high one.
float projectile_thrust(const weapon_info* row, float speed) {
  const float max = row->max_speed;
  const float fraction = max > 0.0f ? 1.0f - (speed * speed) / (max * max) : 1.0f;
  return std::clamp(fraction * row->acceleration, 0.0f, std::max(row->acceleration, 0.0f));
}

// Steers one step and returns true only when it detonated the projectile, which happens within
// EYE_DETONATION_DISTANCE of a human target's eye. False covers both a finished steering step and
// no usable target, in which case the velocity is unchanged.
bool projectile_steer_homing(projectile* p, float speed, const vector3& dir, vector3* velocity) {
  object* t = object_from_handle(p->homing_target);
  if (!t || (t->type != OBJECT_TYPE_HUMAN && t->type != OBJECT_TYPE_VEHICLE_ID)) return false;
  vector3 offset;
  if (t->type == OBJECT_TYPE_HUMAN) {
    human_actor* h = human_actor_of(t);
    const vector3 eye = h ? human_eye(h) : t->position;
    if (vector3_distance(p->position, eye) < EYE_DETONATION_DISTANCE) {
      projectile_detonate(p, nullptr, nullptr, nullptr);
      return true;
    }
    offset = eye - t->position;
  }
  const vector3 aim = t->position + offset;
  const vector3 to_aim = aim - p->position;
  const vector3 vel = dir * speed;
  // The blend of the velocity and the aim is zero when the target lies straight behind: the angle
  // is then pi and the speed 0, so the direction does not matter (the aim's is taken).
  const vector3 d = normalised_or(to_aim + (vel - to_aim) * HOMING_BLEND, normalised_or(to_aim, dir));
  // The angle to the target costs speed at each step: straight ahead keeps all of it, 90 degrees
  // off keeps half.
  const float cosine = std::clamp(vector3_dot(dir, normalised_or(to_aim, dir)), -1.0f, 1.0f);
  const float angle = std::acos(cosine);
  *velocity = d * (speed * (PI - angle) / PI);
  matrix33_from_direction(p->orientation, normalised_or(to_aim, dir));
  if (p->body != BODY_NONE) physkit_body_set_rotation(p->body, p->orientation);
  return false;
}

// Runs a rocket's phases by age: it falls under gravity until time_until_propelled, ignites, flies
// under thrust until time_until_prop_expire, then sinks with fading lift until time_until_drop.
// The propelled and propulsion-over flags make ignition and burn-out happen once each.
void rocket_flight_update(projectile* p, int steps) {
  const float t = static_cast<float>(projectile_age_ms(p));
  const weapon_info* w = p->winfo;
  if (t >= w->time_until_prop_expire) {
    if (!(p->pflags & PROJECTILE_F_PROPULSION_OVER)) {
      p->pflags |= PROJECTILE_F_PROPULSION_OVER;
      projectile_set_gravity(p, vector3{0.0f, PROJECTILE_WORLD_GRAVITY, 0.0f});
      projectile_stop_effects(p, true, true);
      if (w->attached_effects[1] >= 0)
        p->effect_trail = weapon_services_table_get().effect_create(p->handle, w->attached_effects[1], -1, true);
    }
    if (t < w->time_until_drop && w->time_until_drop > w->time_until_prop_expire) {
      // With expiry at 2000 ms and drop at 4000, r is 0.5 at 3000, so a lift of 2.45 works against
      // the 9.8 of gravity. The fall thus starts at half strength and grows to full.
      const float r = (w->time_until_drop - t) / (w->time_until_drop - w->time_until_prop_expire);
      change_velocity(p, vector3{0.0f, LIFT * r, 0.0f} * (PROJECTILE_STEP * static_cast<float>(steps)));
    }
  } else if ((p->may_split && t <= w->time_until_propelled) || (p->pflags & PROJECTILE_F_PROPELLED)) {
    if (t < w->time_until_propelled)
      change_velocity(p, vector3{0.0f, PROJECTILE_WORLD_GRAVITY, 0.0f} * (PROJECTILE_STEP * static_cast<float>(steps)));
  } else {
    ignite(p);
  }
  // host() is false in single player, so this time limit applies only to the host of a match.
  if (host() && t > w->time_until_drop) projectile_detonate(p, nullptr, nullptr, nullptr);
}

void blade_lifetime_update(projectile* p) {
  if (multiplayer() && !multi_is_host()) return;
  const int32_t age = projectile_age_ms(p);
  // A blade goes early, from BLADE_FLIGHT_MS on, when the pool is full or it is still flagged as
  // in flight; otherwise it may stay until BLADE_LIFETIME_MS.
  if ((projectiles_free() == 0 && age >= BLADE_FLIGHT_MS) ||
      ((p->pflags & PROJECTILE_F_IN_FLIGHT) && age > BLADE_FLIGHT_MS) || age > BLADE_LIFETIME_MS) {
    destroy(p);
    return;
  }
  if (projectile_is_stuck(p) || p->body == BODY_NONE) return;
  const float s2 = vector3_length_squared(physkit_body_get_linear_velocity(p->body));
  if (s2 < BLADE_REST_SPEED_SQUARED && age >= BLADE_FLIGHT_MS) {
    destroy(p);
  } else if (s2 < p->winfo->near_damage.threshold) {
    projectile_stop_effects(p, true, true);
    // projectile_detonate refuses a spent projectile, so a blade this slow can no longer go off.
    p->spent = 1;
  }
}

void projectile_update_fade(projectile* p) {
  if (!(p->pflags & PROJECTILE_F_FADING)) {
    p->fade = 1.0f;
    return;
  }
  // The fade covers the last second: 2500 ms left still gives 1, 400 ms gives 0.4.
  p->fade = std::clamp(static_cast<float>(timestamp_time_left(p->fade_out_timer)) * 0.001f, 0.0f, 1.0f);
  if (timestamp_elapsed(p->fade_out_timer) && host()) destroy(p);
}

// Runs after projectile_process has created any missing body, because gravity, the ignored object
// and the filter are all set on the body.
void projectile_restore_owner_filter(projectile* p) {
  if (p->body != BODY_NONE) {
    projectile_set_gravity(p, p->saved_gravity);
    physkit_entity_clear_ignore_object(p->body);
    if (p->saved_owner != OBJECT_HANDLE_NONE) physkit_entity_set_ignore_object(p->body, p->saved_owner);
    collision_filter_info filter = p->collision_filter;
    physkit_body_swap_filter_info(&filter, p->body, true);
  }
  p->pflags &= static_cast<uint16_t>(~PROJECTILE_F_RESTORE_OWNER);
}

void projectile_held_animation(projectile* p) {
  anim_controller* c = p->anim;
  if (!c || is_class(p, WEAPON_CLASS_THROWN_CHARGE) || !(p->is_owned() || (p->flags & ITEM_HELD))) return;
  // Waiting for full weight keeps a blend still in progress from being restarted every frame.
  if (c->base_slot && c->base_slot->weight >= 1.0f)
    anim_controller_set_base_state(c, PROJECTILE_HELD_BLEND, PROJECTILE_ANIM_STATE_HELD, -1, -1, -1);
}

void projectile_process(projectile* p, int steps) {
  if (!p || !p->winfo) return;
  if (timestamp_elapsed(p->detonate_timer)) {
    // A client's mine drops its timer instead of detonating, as a client cannot carry out the
    // detonation.
    if (multiplayer() && !multi_is_host() && is_class(p, WEAPON_CLASS_THROWN_MINE))
      p->detonate_timer = timestamp();
    else
      projectile_detonate(p, nullptr, nullptr, object_from_handle(p->detonator));
  }
  // The bounds hold also for a projectile streamed out of view, which would otherwise stay for ever.
  if (!g_bounds_set) bounds_refresh();
  if (projectile_authority() && outside_bounds(p)) {
    destroy(p);
    return;
  }
  if (!p->render_created) return;
  // The flag is the wanted state and the body is brought into line with it, in either direction.
  if ((p->pflags & PROJECTILE_F_NO_BODY) && p->body != BODY_NONE) item_remove_physics_body(p);
  if (!(p->pflags & PROJECTILE_F_NO_BODY) && p->body == BODY_NONE && !p->is_being_destroyed())
    item_create_physics_body(p);
  if (p->pflags & PROJECTILE_F_RESTORE_OWNER) projectile_restore_owner_filter(p);
  if (p->flight_sound >= 0) audio_services_get().sound_set_position(p->flight_sound, p->position);
  projectile_update_fade(p);
  if (p->pflags & PROJECTILE_F_ROCKET_FLIGHT) rocket_flight_update(p, steps);
  if (is_class(p, WEAPON_CLASS_GRINDER) || is_class(p, WEAPON_CLASS_HARPOON)) blade_lifetime_update(p);
  if (is_class(p, WEAPON_CLASS_THROWN_MINE)) proximity_mine_update(p);
  if (is_class(p, WEAPON_CLASS_THROWN_CHARGE)) remote_charge_update(p);
  if (is_class(p, WEAPON_CLASS_SINGULARITY_BOMB)) singularity_bomb_update(p);
  projectile_held_animation(p);
  // The class updates above may have destroyed the projectile, and all that follows needs a body.
  if (p->body == BODY_NONE || p->is_being_destroyed()) return;
  if (is_class(p, WEAPON_CLASS_REPAIR)) repair_charge_update(p);
  // A fuse of 0 means none. Grenades are left out; here their fuse only times the warning sound.
  if (p->winfo->fuse_time != 0 && projectile_age_ms(p) >= p->winfo->fuse_time &&
      !is_class(p, WEAPON_CLASS_THROWN_GRENADE)) {
    projectile_detonate(p, nullptr, nullptr, nullptr);
    return;
  }
  propel(p, steps);
  if (p->is_being_destroyed()) return;
  grenade_warning(p);
  vector3 dir;
  const float speed = limit_speed(p, &dir);
  // Something stuck keeps the speed limit but gets no wobble, path or alignment.
  if (projectile_is_stuck(p)) return;
  apply_wobble(p, speed, dir, steps);
  if (!follow_path(p, speed, dir, steps)) return;
  align_to_flight(p, speed, dir);
}

void projectiles_update_pass(float frame_time) {
  // Refreshed every pass, so a changed world box takes effect before any projectile is tested
  // against it.
  bounds_refresh();
  const int steps = projectile_steps_take(frame_time);
  int mines = 0;
  projectile* const* live = projectiles_live();
  for (int i = 0; i < PROJECTILE_POOL_SIZE; ++i) {
    projectile* p = live[i];
    if (!p || !p->winfo || p->is_being_destroyed()) continue;
    if (!multiplayer()) {
      mines = proximity_mine_enforce_limit(p, mines);
    } else if (multi_is_host() && (p->pflags & PROJECTILE_F_IN_FLIGHT) &&
               projectile_age_ms(p) > PROJECTILE_PREDICTION_MAX_MS) {
      destroy(p);
    }
    projectile_process(p, steps);
  }
}
