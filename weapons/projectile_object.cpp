/*
 * Starts a projectile's flight when its object streams in, and decides whether a bullet or melee
 * hit sets it off. Stream-in keeps a fixed order: the base item first, then the model tags the
 * effects depend on, then effects and body velocity (or the stuck effects), then gravity, and last
 * the curved path for rows that ask for one. The helpers write their results into the projectile
 * itself, as flags, effect handles and path points.
 */
#include "app/match_state.h"
#include "base/curves.h"
#include "base/message.h"
#include "base/random.h"
#include "physics/rigid_body.h"
#include "services/multiplayer_services.h"
#include "weapons/item_table.h"
#include "weapons/projectile.h"
#include "weapons/projectile_detonation.h"
#include "weapons/projectile_stick.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/world.h"

// The projectile's object operations that reach above its record: the stream-in that starts its
// flight (or, stuck, its stuck effects: weapons/projectile_stick.h) and the hits that set it off
// (weapons/projectile_detonation.h). The record, its properties, its removal and its pool
// (weapons/projectile.h) stay below them.

namespace {

// Squared, so a target_position within 0.1 of the world origin counts as no target and gets no
// path.
constexpr float PATH_TARGET_MIN_SQUARED = 0.01f;

bool has_projectile_flag(const projectile* p, uint32_t flag) {
  return p->winfo && (p->winfo->projectile_flags & flag) != 0;
}
bool is_class(const projectile* p, int weapon_class) { return p->winfo && p->winfo->weapon_class == weapon_class; }

bool multiplayer() { return weapon_services_table_get().is_multiplayer() || multi_match_active(); }

// Sums the segment lengths of the path sampled every quarter from P1 to P4.75, then to P5.
float path_length_of(const projectile* p) {
  // The 4.76 bound takes in the sample at 4.75 and stops before 5.0, which makes 15 samples from u
  // = 1.25.
  float length = 0.0f;
  vector3 last = cardinal_spline_evaluate(p->path, 1.0f);
  for (float u = 1.25f; u < 4.76f; u += 0.25f) {
    const vector3 point = cardinal_spline_evaluate(p->path, u);
    length += vector3_distance(last, point);
    last = point;
  }
  return length + vector3_distance(last, p->path_points[5]);
}

void build_cloud_path(projectile* p) {
  // Lifts a curve along the projectile's own up axis and then jitters it. For a target 100 units
  // off, l is 20: pt[3] sits 66.6 units along and 20 up and may be thrown up to 13.2 aside, while
  // the end point strays up to 3 whatever the distance.
  const vector3 d = p->target_position - p->position;
  const float l = 0.2f * vector3_length(d);
  const vector3 u = p->orientation.up * l;
  vector3* pt = p->path_points;
  pt[0] = p->position - d * 0.175f;
  pt[1] = p->position;
  pt[2] = p->position + d * 0.333f + u * 0.33f;
  pt[3] = p->position + d * 0.666f + u;
  pt[4] = p->position + d * 0.888f + u * 0.5f;
  pt[5] = p->target_position;
  pt[2] += vector3_random_unit() * (l * random_float_range(0.0f, 0.33f));
  pt[3] += vector3_random_unit() * (l * random_float_range(0.0f, 0.66f));
  pt[4] += vector3_random_unit() * (l * random_float_range(0.0f, 0.25f));
  pt[5] += vector3_random_unit() * random_float_range(0.0f, 3.0f);
  // Copied after the jitter, so that the last stretch, from pt[4] to pt[5], has a following
  // control point that agrees with the moved end.
  pt[6] = pt[5];
  cardinal_spline_set(p->path, pt, PROJECTILE_PATH_POINTS, 0.0f);
  p->pflags |= PROJECTILE_F_ON_PATH;
  p->path_length = path_length_of(p);
}

object_handle effect_on(projectile* p, int row) {
  return row < 0 ? OBJECT_HANDLE_NONE : weapon_services_table_get().effect_create(p->handle, row, -1, true);
}

void start_effects(projectile* p) {
  const int32_t* effects = p->winfo->attached_effects;
  // In rocket flight this is the one effect started: the early return skips the light, the trail
  // and the propelled flag.
  if (p->pflags & PROJECTILE_F_ROCKET_FLIGHT) {
    p->effect_start = effect_on(p, effects[2]);
    return;
  }
  if (is_class(p, WEAPON_CLASS_THROWN_GRENADE) && p->blinking_light_tag >= 0)
    p->effect_light = effect_on(p, effects[1]);
  else if (p->winfo->acceleration > 0.0f)
    p->pflags |= PROJECTILE_F_PROPELLED;
  p->effect_trail = effect_on(p, effects[0]);
}

void set_up_body(projectile* p) {
  // Keeps the projectile from colliding with its owner; projectile_attach_constraint lifts this
  // once it sticks.
  if (p->owner != OBJECT_HANDLE_NONE) physkit_entity_set_ignore_object(p->body, p->owner);
  if (is_class(p, WEAPON_CLASS_MASS_DRIVER) || is_class(p, WEAPON_CLASS_HARPOON))
    p->launch_velocity_copy = p->launch_velocity;
  physkit_body_set_linear_velocity(p->body, p->launch_velocity);
  if (!(multiplayer() && has_projectile_flag(p, WEAPON_PROJECTILE_ALIGN_ORIENT_TO_FLIGHTPATH)) && p->info)
    physkit_body_set_angular_velocity(p->body, vector3_rotated(p->info->angular_velocity, p->orientation));
}

}  // namespace

bool projectile::stream_in_out(bool in) {
  if (!in) return item::stream_in_out(false);
  if (!item::stream_in_out(true)) return false;
  if (body == BODY_NONE) {
    msg_set("projectile: %s streamed in without a body", winfo ? winfo->name : "(no weapon)");
    return false;
  }
  attach_point_tag = find_tag("attach_point");
  blinking_light_tag = find_tag("blinking_light");
  projectile_stop_effects(this, true, true);
  if (!projectile_is_stuck(this)) {
    start_effects(this);
    set_up_body(this);
  } else {
    projectile_restart_stuck_effects(this);
  }
  body_gravity = vector3{0.0f, PROJECTILE_WORLD_GRAVITY, 0.0f};
  const vector3 gravity{0.0f, winfo->gravity, 0.0f};
  projectile_set_gravity(this, gravity);
  launch_gravity = saved_gravity = gravity;
  saved_owner = owner;
  path_param = 1.0f;
  path_length = 0.0f;
  if (vector3_length_squared(target_position) > PATH_TARGET_MIN_SQUARED &&
      has_projectile_flag(this, WEAPON_PROJECTILE_USE_CLOUD_SPLINE))
    build_cloud_path(this);
  if (multiplayer() && multi_is_host()) multiplayer_services_get().replication_register(this);
  return true;
}

bool projectile::take_bullet_hit(float, const vector3&, const vector3&, object_handle attacker) {
  // In multiplayer the host alone decides; in single player a projectile still in flight ignores
  // bullets.
  if (multiplayer() ? !multi_is_host() : (pflags & PROJECTILE_F_IN_FLIGHT) != 0) return false;
  // Hanging on the attacker does not count as stuck elsewhere: a charge that attaches on impact,
  // carried as his child and without a constraint, takes his bullet and does not go off.
  const bool stuck_elsewhere = first_constraint || (parent_handle != OBJECT_HANDLE_NONE && parent_handle != attacker);
  if (!stuck_elsewhere && (winfo->projectile_flags & (WEAPON_PROJECTILE_ATTACH_ON_IMPACT |
                                                      WEAPON_PROJECTILE_ATTACH_TO_GROUND | WEAPON_PROJECTILE_AIR_BOMB)))
    return true;
  projectile_detonate(this, nullptr, nullptr, object_from_handle(attacker));
  return true;
}

bool projectile::take_melee_hit(float, const vector3&, const vector3&, object_handle attacker,
                                const weapon_info* striker) {
  // A sledgehammer sets the projectile off and gives false; other strikers change nothing and give
  // true.
  if (melee_hit_kind(striker) != MELEE_HIT_SLEDGEHAMMER) return true;
  projectile_detonate(this, nullptr, nullptr, object_from_handle(attacker));
  return false;
}
