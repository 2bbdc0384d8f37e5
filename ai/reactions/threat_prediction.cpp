/*
 * Predicts whether, when and how closely a moving object will pass a human. threat_estimate is the
 * summary entry: a human goes through the plain closest-approach test, anything else through
 * threat_predict, which measures offset and velocity and hands items, movers and vehicles to their
 * own rules. Those rules pick a radius and one of three solvers: straight flight, a fall under
 * gravity or motion along the ground. The solvers read the offset, distance, velocity and speed
 * already stored in the incoming_threat, so these must be filled first. A rule whose solver
 * returns false clears the result.
 */
#include "ai/reactions/threat_prediction.h"

#include <algorithm>
#include <cmath>

#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/perception/perception.h"
#include "ai/vehicle_use_rules.h"
#include "characters/human.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "weapons/item.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"
#include "world/object.h"
#include "world/object_hierarchy.h"

namespace {

constexpr float TINY = 0.0001f;
constexpr float STRAIGHT_MIN_SPEED = 0.1f;
constexpr float PIECE_RADIUS_SCALE = 1.5f;
constexpr float PIECE_RADIUS_MARGIN = 1.0f;
constexpr float GROUNDED_RADIUS_SCALE = 1.2f;
constexpr float AIRBORNE_RADIUS_SCALE = 1.5f;
constexpr float AIRBORNE_RADIUS_MARGIN = 1.0f;
constexpr float BIG_HEIGHT = 5.0f;
constexpr float WALKER_HALF_SIZE = 2.5f;
constexpr float FLYER_HALF_SIZE = 20.0f;
constexpr float KNOWN_REACH_FACTOR = 2.5f;
// Caps the reach of the widened test in predict_vehicle; with the factor of 2.5 the cap takes over
// from a speed of 9.
constexpr float KNOWN_REACH_TOP = 22.5f;
constexpr float KNOWN_MISS_FACTOR = 8.75f;
constexpr float LONG_TIME_LIMIT = 2.5f;
constexpr float SHORT_TIME_LIMIT = 1.5f;
constexpr float PLAIN_HIT_MARGIN = 0.5f;

float horizontal_length(const vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The slope of the offset: its height over its horizontal length (a large value straight above).
float slope_of(const incoming_threat& t) {
  const float dh = horizontal_length(t.offset);
  // The sign is kept: positive means the human's centre is above the object, negative below. A
  // zero offset gives 0 instead of a division by zero.
  return dh > TINY ? t.offset.y / dh : (t.offset.y > 0.0f ? 1e9f : (t.offset.y < 0.0f ? -1e9f : 0.0f));
}

bool has_body(const object* o) { return o->body != BODY_NONE && physkit_body_is_valid(o->body); }

const weapon_info* weapon_info_of(object* o) {
  if (const projectile* p = projectile_from_object(o)) return p->winfo;
  if (const weapon* w = weapon_from_object(o)) return w->winfo;
  return nullptr;
}

// The object's velocity; false when it has none the prediction can read.
bool velocity_of(object* o, vector3* out) {
  const projectile* p = projectile_from_object(o);
  // A launcher round without a valid body has no physics velocity to read, so its launch velocity
  // is used.
  if (p && !has_body(o) && p->winfo && p->winfo->weapon_class == WEAPON_CLASS_LAUNCHER) {
    *out = p->launch_velocity;
    return true;
  }
  if (o->type == OBJECT_TYPE_VEHICLE) {
    *out = character_vehicle_services_get().vehicle_velocity(o);
    return true;
  }
  if (has_body(o)) {
    *out = physkit_body_get_linear_velocity(o->body);
    return true;
  }
  // `out` is left untouched here, so callers keep whatever velocity they had set before.
  return false;
}

float ground_below(const vector3& p) {
  float h = 0.0f;
  // Without a terrain height the point's own height is returned, which makes a car there count as
  // standing on the ground.
  return terrain_height_at(p.x, p.z, false, &h, nullptr) ? h : p.y;
}

// ---- items ----

float item_radius(object* o, const human* h) {
  float radius = THREAT_ITEM_RADIUS;
  // A blast can only widen the radius: a knockdown radius of 6 gives 7, unless THREAT_ITEM_RADIUS
  // is already larger.
  const weapon_info* info = weapon_info_of(o);
  // The grinder's blast counts only with the player's upgrade, any other only when it harms
  // vehicles: the weapon table's structure test answers both.
  if (info && info->explosion && weapon_info_can_damage_structures(info))
    radius = std::max(THREAT_ITEM_RADIUS, info->explosion->knockdown_radius + 1.0f);
  // missing: the weapon tweaks' civilian radius cap; a neutral human's radius is not capped.
  (void)h;
  return radius;
}

// A launched round under its own power flies straight; everything else falls.
bool flies_straight(object* o) {
  // Both flags matter: once the propulsion is over the round is predicted as a falling body, even
  // if it is still marked as propelled.
  const projectile* p = projectile_from_object(o);
  return p && p->winfo && p->winfo->weapon_class == WEAPON_CLASS_LAUNCHER && (p->pflags & PROJECTILE_F_PROPELLED) &&
         !(p->pflags & PROJECTILE_F_PROPULSION_OVER);
}

void predict_item(incoming_threat* t, object* o, human* h) {
  if (t->speed < THREAT_MIN_ITEM_SPEED) return threat_clear_result(t);
  const float radius = item_radius(o, h);
  const bool found =
      flies_straight(o) ? threat_straight_line(t, o->position, radius) : threat_ballistic(t, o->position, radius);
  if (!found) threat_clear_result(t);
}

// ---- building pieces ----

void predict_piece(incoming_threat* t, object* o) {
  // Only a human steeply above the piece is ruled out, because the slope is signed; one steeply
  // below stays in the path of a fall and is tested.
  if (slope_of(*t) > THREAT_STEEP_SLOPE) return threat_clear_result(t);
  vector3 lo, hi;
  o->get_local_bbox(&lo, &hi);
  // The farther of the two box corners from the piece's origin. Corners at -1 and 1 on each axis
  // give about 1.73, hence a radius of about 3.6.
  const float reach = std::max(vector3_length(lo), vector3_length(hi));
  if (!threat_ballistic(t, o->position, PIECE_RADIUS_SCALE * reach + PIECE_RADIUS_MARGIN)) threat_clear_result(t);
}

// ---- vehicles ----

bool knows_driver(human* h, const human* driver) {
  if (!driver) return false;
  const ai_awareness* a = ai_awareness_of(h);
  if (a) {
    // An awareness entry of any kind about the driver is enough.
    for (int kind = 0; kind < AI_AWARENESS_KINDS; ++kind)
      if (ai_awareness_find_entry(a, driver->handle, kind)) return true;
  }
  const npc* n = ai_npc_of(h);
  const bool ambient = n && n->ai_info && (n->ai_info->pedestrian.flags & AI_PED_AMBIENT);
  // An ambient pedestrian on foot treats the local player as a known driver even without an entry.
  return ambient && h->vehicle_handle == OBJECT_HANDLE_NONE && object_is_local_player(driver);
}

void car_size(object* car, bool flying, float* height, float* half_size) {
  // Walkers, and flyers off the ground, take fixed sizes instead of their bounding box.
  if (ai_vehicle_is_walker(car) || (ai_vehicle_is_flyer(car) && flying)) {
    *height = BIG_HEIGHT;
    *half_size = ai_vehicle_is_walker(car) ? WALKER_HALF_SIZE : FLYER_HALF_SIZE;
    return;
  }
  vector3 lo, hi;
  car->get_local_bbox(&lo, &hi);
  *height = hi.y - lo.y;
  *half_size = 0.5f * std::max(hi.x - lo.x, hi.z - lo.z);
}

void predict_vehicle(incoming_threat* t, object* car, human* h) {
  const human* driver = ai_vehicle_driver(car);
  const bool player_drives = driver && object_is_local_player(driver);
  const float dh_sq = t->offset.x * t->offset.x + t->offset.z * t->offset.z;
  if (player_drives && objects_are_friendly(h, driver) && dh_sq <= THREAT_PLAYER_CAR_RANGE_SQ) {
    // The player's reckless driving near his friends: a slow car counts three times as fast.
    if (t->speed > TINY && t->speed < THREAT_PLAYER_CAR_TOP) {
      // The cap keeps the boost from lifting a car above THREAT_PLAYER_CAR_TOP. Velocity and speed
      // are scaled together because the solvers use both and would disagree otherwise.
      const float boosted = std::min(t->speed * THREAT_PLAYER_CAR_FACTOR, THREAT_PLAYER_CAR_TOP);
      t->velocity = t->velocity * (boosted / t->speed);
      t->speed = boosted;
    }
  } else if (t->speed < THREAT_MIN_CAR_SPEED) {
    return threat_clear_result(t);
  }
  vector3 centre;
  human_get_center_point(h, &centre);
  const float car_ground = ground_below(car->position);
  const bool grounded = car->position.y - car_ground < THREAT_GROUNDED_HEIGHT;
  const bool big = ai_vehicle_is_walker(car) || ai_vehicle_is_tank(car);
  const bool known = knows_driver(h, driver);
  const bool neutral = h->team == TEAM_CIVILIAN;
  float height = 0.0f, half_size = 0.0f;
  // missing: the flyers' flight-state flag; a flyer off the ground counts as flying.
  car_size(car, !grounded, &height, &half_size);
  bool found;
  if (grounded) {
    // Someone standing higher than the car is tall cannot be run over: with the ground at 10 and a
    // height of 1.5, a centre at 12 is out of reach.
    if (centre.y - car_ground > height) return threat_clear_result(t);
    found = threat_flat(t, car->position, GROUNDED_RADIUS_SCALE * half_size);
    // A near miss can still become a hit here. The allowed miss grows linearly with the distance
    // to travel, from nothing at the car to 8.75 at the full reach. At speed 6 the reach is 15, so
    // a closest approach 6 ahead accepts a miss of up to 3.5.
    if (found && ((known && !t->will_hit && !big) || (neutral && big))) {
      const float a = t->time * t->speed;
      const float b = std::min(KNOWN_REACH_FACTOR * t->speed, KNOWN_REACH_TOP);
      if (a <= b && t->miss_distance <= KNOWN_MISS_FACTOR * a / b) t->will_hit = true;
    }
  } else {
    const float radius = AIRBORNE_RADIUS_SCALE * half_size + AIRBORNE_RADIUS_MARGIN;
    // Off the ground, wheeled vehicles and walkers are carried straight along their velocity; the
    // rest follow a falling arc.
    const bool straight = character_vehicle_services_get().vehicle_has_wheels(car) || ai_vehicle_is_walker(car);
    found = straight ? threat_straight_line(t, car->position, radius) : threat_ballistic(t, car->position, radius);
    // The solvers use a sphere, so a height check follows. The window reaches further down by the
    // vehicle's height, since its body extends above the position being tracked.
    if (found && t->will_hit &&
        (t->closest_point.y > centre.y + THREAT_GROUNDED_HEIGHT ||
         t->closest_point.y < centre.y - (height + THREAT_GROUNDED_HEIGHT)))
      t->will_hit = false;
  }
  if (!found) return threat_clear_result(t);
  const bool vururedo = h->team == TEAM_VURUREDO;
  // The longer limit gives earlier warning: a car 2 seconds away counts as a hit under 2.5 but not
  // under 1.5. Past the limit only the hit is dropped; time and miss distance stay.
  const bool long_limit = (known && !vururedo && !big) || ((!known || vururedo) && neutral && big);
  if (t->will_hit && t->time > (long_limit ? LONG_TIME_LIMIT : SHORT_TIME_LIMIT)) t->will_hit = false;
}

}  // namespace

// Marks that no approach was found with -1 in time and miss distance. Offset, distance, velocity
// and speed are kept, so threat_estimate can still report them.
void threat_clear_result(incoming_threat* t) {
  t->time = -1.0f;
  t->miss_distance = -1.0f;
  t->will_hit = false;
}

bool threat_straight_line(incoming_threat* t, const vector3& position, float radius) {
  t->radius = radius;
  if (t->distance < TINY || t->speed < TINY) return false;
  const float cosine = vector3_dot(t->velocity, t->offset) / (t->speed * t->distance);
  // Rejects objects moving away from the human or square to the line towards him.
  if (cosine < TINY) return false;
  // Projects the offset on the flight path. With an offset of (3, 0, 4) and a velocity of (0, 0,
  // 2), 4 lies along the path, so the time is 2 and the miss 3.
  const float along = t->distance * cosine;
  t->time = along / t->speed;
  // Rounding can push the difference just below zero, and the square root would then be NaN.
  t->miss_distance = std::sqrt(std::max(0.0f, t->distance * t->distance - along * along));
  t->closest_point = position + t->velocity * t->time;
  t->will_hit = t->miss_distance <= radius;
  return true;
}

// Compares up to three moments on the arc and keeps the nearest: the two at which the object is
// level with the human's centre, and the closest approach of a straight flight.
bool threat_ballistic(incoming_threat* t, const vector3& position, float radius) {
  t->radius = radius;
  float times[3];
  int count = 0;
  const float vy = t->velocity.y;
  // Solves offset.y = vy * s - THREAT_GRAVITY_HALF * s * s for s. A negative discriminant means
  // the object never rises to the human's height, leaving only the straight-flight moment.
  const float disc = vy * vy - 4.0f * THREAT_GRAVITY_HALF * t->offset.y;
  if (disc >= 0.0f) {
    const float root = std::sqrt(disc);
    const float denom = 2.0f * THREAT_GRAVITY_HALF;
    const float first = (vy - root) / denom;
    const float second = (vy + root) / denom;
    if (first > 0.0f) times[count++] = first;
    // A zero discriminant makes both roots equal, so the second is added only when it differs.
    if (disc > 0.0f && second > 0.0f) times[count++] = second;
  }
  const float towards = vector3_dot(t->offset, t->velocity);
  if (t->speed >= STRAIGHT_MIN_SPEED && towards > 0.0f) times[count++] = towards / (t->speed * t->speed);
  if (count == 0) return false;
  // Recovers the human's centre, so `position` must be the point the offset was measured from.
  const vector3 centre = position + t->offset;
  float best_sq = -1.0f;
  for (int i = 0; i < count; ++i) {
    const float s = times[i];
    const vector3 at = position + t->velocity * s - vector3{0.0f, THREAT_GRAVITY_HALF * s * s, 0.0f};
    const float d_sq = vector3_distance_squared(at, centre);
    // best_sq starts negative to let the first candidate in; on a tie the earlier one stays.
    if (best_sq >= 0.0f && d_sq >= best_sq) continue;
    best_sq = d_sq;
    t->time = s;
    t->closest_point = at;
  }
  t->miss_distance = std::sqrt(best_sq);
  t->will_hit = best_sq <= radius * radius;
  return true;
}

bool threat_flat(incoming_threat* t, const vector3& position, float radius) {
  t->radius = radius;
  const float dh = horizontal_length(t->offset);
  // Unlike the test for pieces, this refuses steep offsets both up and down. The length check
  // comes first to protect the division.
  if (dh < TINY || std::fabs(t->offset.y) / dh > THREAT_STEEP_SLOPE) return false;
  const vector3 vh{t->velocity.x, 0.0f, t->velocity.z};
  const float sh = horizontal_length(vh);
  if (sh < THREAT_FLAT_MIN_SPEED) return false;
  const vector3 direction = vh * (1.0f / sh);
  const float along = t->offset.x * direction.x + t->offset.z * direction.z;
  if (along <= 0.0f) return false;
  t->time = along / sh;
  // The direction has no vertical part, so the closest point stays at the object's own height.
  t->closest_point = position + direction * along;
  t->miss_distance = std::sqrt(std::max(0.0f, dh * dh - along * along));
  t->will_hit = t->miss_distance <= radius;
  return true;
}

void threat_predict(incoming_threat* out, object* o, human* h) {
  if (!out) return;
  *out = incoming_threat{};
  if (!o || !h) return;
  vector3 centre;
  human_get_center_point(h, &centre);
  out->offset = centre - o->position;
  out->distance = vector3_length(out->offset);
  // Without a readable velocity, only offset and distance are filled and the rest keeps its
  // defaults.
  if (!velocity_of(o, &out->velocity)) return;
  out->speed = vector3_length(out->velocity);
  switch (o->type) {
    case OBJECT_TYPE_ITEM: return predict_item(out, o, h);
    case OBJECT_TYPE_MOVER: return predict_piece(out, o);
    case OBJECT_TYPE_VEHICLE: return predict_vehicle(out, o, h);
    default: return threat_clear_result(out);
  }
}

// A straight-line estimate with no gravity and no rules by object type; early returns leave the
// default result in place.
void threat_closest_approach_plain(incoming_threat* out, object* o, human* h) {
  if (!out) return;
  *out = incoming_threat{};
  if (!o || !h) return;
  vector3 centre;
  human_get_center_point(h, &centre);
  if (o->type == OBJECT_TYPE_HUMAN)
    out->velocity = static_cast<human*>(o)->velocity;
  else
    velocity_of(o, &out->velocity);
  vector3 lo, hi;
  o->get_local_bbox(&lo, &hi);
  // Half the box diagonal: a 1 by 2 by 2 box gives 1.5, so with the margin a miss of up to 2 is a
  // hit.
  out->radius = vector3_length(hi - lo) * 0.5f;
  out->offset = centre - o->position;
  out->distance = vector3_length(out->offset);
  out->speed = vector3_length(out->velocity);
  if (out->speed < THREAT_MIN_ITEM_SPEED) return;
  const float s = vector3_dot(out->offset, out->velocity) / (out->speed * out->speed);
  // A negative time means the closest point is already behind; zero passes, as the object is
  // nearest right now.
  if (s < 0.0f) return;
  out->time = s;
  out->closest_point = o->position + out->velocity * s;
  out->miss_distance = vector3_distance(out->closest_point, centre);
  out->will_hit = out->miss_distance <= out->radius + PLAIN_HIT_MARGIN;
}

// The danger passes' estimate (ai/perception/perception.h) lives with the prediction it forwards to.
bool threat_estimate(object* o, human* n, ai_threat_estimate* out) {
  // False means only a null argument. True does not promise an approach, so callers must look at
  // will_hit and the time.
  if (!o || !n || !out) return false;
  *out = ai_threat_estimate{};
  // Moving characters are not what the prediction covers: they keep the plain estimate.
  incoming_threat t;
  if (o->type == OBJECT_TYPE_HUMAN)
    threat_closest_approach_plain(&t, o, n);
  else
    threat_predict(&t, o, n);
  vector3 lo, hi;
  o->get_local_bbox(&lo, &hi);
  out->position = o->position;
  // This is the object's own size, not the danger radius the prediction tested against.
  out->radius = vector3_length(hi - lo) * 0.5f;
  out->distance = t.distance;
  out->speed = t.speed;
  out->moving = t.speed >= THREAT_MIN_ITEM_SPEED;
  // The direction is set only for a moving object, which avoids dividing by a speed near zero.
  if (out->moving) out->direction = t.velocity * (1.0f / t.speed);
  out->time = t.time;
  out->miss = t.miss_distance;
  out->point = t.closest_point;
  out->will_hit = t.will_hit;
  return true;
}
