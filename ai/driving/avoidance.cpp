/*
 * Steers an AI-driven vehicle round people, movers and other vehicles by shifting the point it
 * drives at. In drive_avoid_obstacles a timed scan collects nearby objects into the probe memory,
 * ignore_test picks those that count, and their summed pushes move the target, which is then
 * clipped to the vehicle mesh. The memory, its timers and the yield fields live in the vehicle's
 * ai_drive record and carry over between calls. Judging an object has side effects: the rules
 * behind ignore_test may call drive_yield_to, which refuses a wait that would close a circle of
 * waiting cars. Flyers share the memory but are pushed in three dimensions and lifted over
 * building pieces.
 */
#include "ai/driving/avoidance.h"

#include <algorithm>
#include <cmath>

#include "ai/driving/avoid_rules.h"
#include "ai/driving/junctions.h"
#include "ai/driving/route_segments.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_walks.h"
#include "ai/population/spawn_helpers.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "vehicles/ai_drive_record.h"
#include "vehicles/vehicle.h"
#include "world/object.h"

namespace {

constexpr float HALF_ANGLE_SIN = 0.2588190f;  // sin(15 degrees)
constexpr float HALF_ANGLE_COS = 0.9659258f;
constexpr float AWAY_SPEED = 0.01f;
// Also serves as the smallest length and divisor in the push functions, so a zero relative speed
// or a target right at the vehicle never leads to a division by zero.
constexpr float STILL_SPEED = 0.01f;
constexpr float TARGET_NEAR = 0.1f;
// Bounds the walk along cars that wait for one another, since such a chain can loop without
// passing the asker.
constexpr int32_t YIELD_CHAIN_LIMIT = 64;

vector3 flat(const vector3& v) { return {v.x, 0.0f, v.z}; }

// Half the diagonal of the local box seen from above, so the circle covers the object whichever
// way it is turned.
float horizontal_radius(object* o) {
  vector3 lo, hi;
  o->get_local_bbox(&lo, &hi);
  return 0.5f * std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.z - lo.z) * (hi.z - lo.z));
}

// Anything that is not a vehicle counts as standing still, so a walking person's own speed enters
// neither the away test nor the closing speed.
vector3 object_velocity(object* o) {
  if (vehicle* w = vehicle_from_object(o)) return w->linear_velocity;
  return {};
}

// The corridor ahead: two vertical planes through an apex behind the vehicle, each turned 15
// degrees to its side, clearing the vehicle's box by the margin.
bool in_corridor(const vehicle* v, const vector3& direction, float half_width, float margin, const vector3& centre,
                 float radius) {
  // The apex lies far enough back that the planes are half_width + margin apart from the middle
  // line at the vehicle's position. With a sum of 1.5 it is 1.5 / 0.268 = 5.6 behind, and 10 ahead
  // of the vehicle the corridor reaches 1.5 + 10 * 0.268 = 4.2 to each side.
  const vector3 right{direction.z, 0.0f, -direction.x};
  const vector3 apex = v->position - direction * ((half_width + margin) / (HALF_ANGLE_SIN / HALF_ANGLE_COS));
  const vector3 rel = flat(centre - apex);
  const float along = vector3_dot(rel, direction), side = vector3_dot(rel, right);
  // Each sum is the signed distance of the centre from one plane, positive inside. Adding the
  // radius lets in an object that only touches the corridor from outside.
  return along * HALF_ANGLE_SIN - side * HALF_ANGLE_COS + radius > 0.0f &&
         along * HALF_ANGLE_SIN + side * HALF_ANGLE_COS + radius > 0.0f;
}

// The horizontal way the vehicle really moves: a reversing one gets its backward direction, so the
// corridor opens behind it.
vector3 travel_direction(const vehicle* v) {
  vector3 d = flat(v->orientation.forward);
  if (vector3_dot(v->linear_velocity, v->orientation.forward) < 0.0f) d = d * -1.0f;
  return vector3_normalized_safe(d);
}

// True to ignore the object.
bool ignore_test(vehicle* v, object* o, const vector3& direction, float half_width, float margin) {
  // Weightless objects drop out first: bodies at or below the light mass, and movers with no body
  // at all.
  if (o == v || avoid_object_weight(o) <= 0.0f) return true;
  const float radius = horizontal_radius(o);
  const bool corridor = in_corridor(v, direction, half_width, margin, o->position, radius);
  const bool away = vector3_dot(object_velocity(o) - v->linear_velocity, direction) > AWAY_SPEED;
  if (o->type == OBJECT_TYPE_HUMAN) {
    human* h = human_from_handle(o->handle);
    // A person inside a vehicle is left to the test of that vehicle; counting both would push
    // twice for one obstacle.
    if (!h || h->is_dead() || h->vehicle_handle != OBJECT_HANDLE_NONE) return true;
    // The corridor and away tests must come before the rules for people and vehicles, because
    // those rules can start a wait or cap the speed and may only do so for something really in the
    // way.
    if (!corridor || away) return true;
    return drive_avoid_human_ignored(v, h);
  }
  if (o->type == OBJECT_TYPE_MOVER) {
    // An unbroken building piece stands where ground vehicles drive through it; flyers go round.
    if (o->subtype == 1 && v->subtype != VEHICLE_SUBTYPE_FLYER) return true;
    return !corridor || away;
  }
  if (o->type == OBJECT_TYPE_VEHICLE)
    return !corridor || away || drive_avoid_vehicle_ignored(v, vehicle_from_object(o));
  return true;
}

// The context is cast without a check, so a caller handing this to a push function must pass the
// vehicle itself as context.
vector3 predict_on_route(const void* context, float distance) {
  const vehicle* v = static_cast<const vehicle*>(context);
  return drive_route_point_ahead(const_cast<vehicle*>(v), &v->ai_drive, distance);
}

// Refreshes the memory with the probe box's candidates: remembered obstacles still counting stay
// in order, new ones follow, ten in all.
void scan(vehicle* v, ai_drive_record& r, bool ignore_pedestrians, bool tracked) {
  const bool flyer = v->subtype == VEHICLE_SUBTYPE_FLYER;
  vector3 lo, hi;
  v->get_local_bbox(&lo, &hi);
  if (flyer) {
    lo.z = -9.105f;
    hi.z = 3.105f;
  }
  // The box reaches 0.5 above and below the vehicle's own box.
  const float half_height = (hi.y - lo.y) * 0.5f + 0.5f;
  const bool reversing = vector3_dot(v->linear_velocity, v->orientation.forward) < 0.0f;
  // The probe length is a half extent here, so the box is twice that long. Going forward it starts
  // 0.3 inside the front: with hi.z = 2.5 it spans 2.2 to 2.2 plus two lengths. In reverse it
  // starts 0.3 behind the rear and extends backward.
  const float shift = reversing ? lo.z - 0.3f - AVOID_PROBE_LENGTH : hi.z - 0.3f + AVOID_PROBE_LENGTH;
  const vector3 centre{0.0f, (lo.y + hi.y) * 0.5f, shift};
  vector3 box_lo = centre - vector3{AVOID_PROBE_HALF_WIDTH, half_height, AVOID_PROBE_LENGTH};
  const vector3 box_hi = centre + vector3{AVOID_PROBE_HALF_WIDTH, half_height, AVOID_PROBE_LENGTH};
  if (flyer) box_lo.y -= AVOID_FLYER_DROP;
  r.probe.box_min = box_lo;
  r.probe.box_max = box_hi;
  r.probe.box_position = v->position;
  r.probe.box_forward = v->orientation.forward;
  object_handle found[AVOID_CANDIDATES * 3];
  int n = 0;
  const uint8_t types[3] = {OBJECT_TYPE_HUMAN, OBJECT_TYPE_MOVER, OBJECT_TYPE_VEHICLE};
  for (uint8_t type : types) {
    if (type == OBJECT_TYPE_HUMAN && ignore_pedestrians) continue;
    // Each type gets its own quota, so a crowd of people cannot keep vehicles out of the results.
    // People are still queried first and so take free memory slots first.
    const int room = std::min(AVOID_CANDIDATES, AVOID_CANDIDATES * 3 - n);
    n += object_type_query_obb(type, box_lo, box_hi, v->position, v->orientation, found + n, room);
  }
  object_handle kept[AVOID_OBSTACLES];
  timestamp until[AVOID_OBSTACLES];
  int count = 0;
  // Only entries whose timer still runs survive. One that has lapsed loses its slot, but returns
  // as a newcomer below if the query found it again.
  for (int i = 0; i < r.probe.obstacle_count; ++i) {
    if (timestamp_valid(r.probe.obstacle_until[i]) && !timestamp_elapsed(r.probe.obstacle_until[i])) {
      kept[count] = r.probe.obstacle_handles[i];
      until[count++] = r.probe.obstacle_until[i];
    }
  }
  for (int i = 0; i < n && count < AVOID_OBSTACLES; ++i) {
    object* o = object_from_handle(found[i]);
    if (!o || o == v) continue;
    if (o->type == OBJECT_TYPE_HUMAN) {
      const human* h = human_from_handle(o->handle);
      if (!h || h->vehicle_handle != OBJECT_HANDLE_NONE) continue;
    }
    // Movers: unbroken building pieces (not for tracked vehicles) and general movers with weight
    // (a crate in the road).
    if (o->type == OBJECT_TYPE_MOVER && (o->is_dead() || (o->subtype == 1 ? tracked : avoid_object_weight(o) <= 0.0f)))
      continue;
    bool known = false;
    for (int k = 0; k < count && !known; ++k) known = kept[k] == found[i];
    if (known) continue;
    kept[count] = found[i];
    // A newcomer gets no running time here; drive_avoid_obstacles starts its timer once
    // ignore_test says it counts.
    until[count++] = timestamp{};
  }
  for (int i = 0; i < count; ++i) {
    r.probe.obstacle_handles[i] = kept[i];
    r.probe.obstacle_until[i] = until[i];
  }
  r.probe.obstacle_count = static_cast<uint8_t>(count);
  const float forward_speed = vector3_dot(v->linear_velocity, v->orientation.forward);
  timestamp_set(r.probe.scan_timer, drive_avoid_scan_interval_ms(forward_speed, random_float_range(1000.0f, 1500.0f)));
}

}  // namespace

// While the driver-left timer runs the driver counts as gone, even though driver_handle may still
// name him.
bool drive_has_npc_driver(const vehicle* v) {
  const human* driver = v ? human_from_handle(v->driver_handle) : nullptr;
  return driver && driver->subtype == OBJECT_SUBTYPE_NPC &&
         !(timestamp_valid(v->driver_left_time) && !timestamp_elapsed(v->driver_left_time));
}

// The draw divided by the speed makes the vehicle rescan after a roughly fixed stretch of road:
// draws of 1000 to 1500 mean 1 to 1.5 units of travel. At speed 5 a draw of 1200 gives 240 ms
// before clamping. Standing, reversing or a NaN speed gives the minimum.
int32_t drive_avoid_scan_interval_ms(float forward_speed, float draw) {
  if (!(forward_speed > 0.0f)) return AVOID_SCAN_MIN_MS;
  const float ms = draw / forward_speed;
  return static_cast<int32_t>(
      std::clamp(ms, static_cast<float>(AVOID_SCAN_MIN_MS), static_cast<float>(AVOID_SCAN_MAX_MS)));
}

// Rises linearly from 0 at the light mass to 1 at the heavy one; halfway between them is 0.5.
float drive_avoid_mass_weight(float mass) {
  return std::clamp((mass - AVOID_LIGHT_MASS) / (AVOID_HEAVY_MASS - AVOID_LIGHT_MASS), 0.0f, 1.0f);
}

float avoid_object_weight(object* o) {
  if (!o) return 0.0f;
  if (o->type == OBJECT_TYPE_HUMAN || o->type == OBJECT_TYPE_VEHICLE) return 1.0f;
  if (o->body == BODY_NONE) return 0.0f;
  const float mass = o->get_mass();
  return mass > 0.0f ? drive_avoid_mass_weight(mass) : 1.0f;  // no mass: very heavy
}

// Works in the horizontal plane and returns a sideways shift for the target, or zero when the
// obstacle is not being approached, passes too far off, is met too late or is too distant.
vector3 drive_avoid_push(const avoid_mover& v, const avoid_obstacle& o, avoid_predict predict, const void* context) {
  const vector3 d = flat(o.centre - v.position);
  const vector3 u = flat(v.velocity);
  const float speed = vector3_length(u);
  if (speed < STILL_SPEED) return {};
  const vector3 n = flat(o.velocity) - u;
  const float closing = -vector3_dot(n, flat(v.forward));
  if (closing < STILL_SPEED) return {};
  // The closest approach of the obstacle to the vehicle's path relative to it.
  const float relative = std::max(vector3_length(n), STILL_SPEED);
  const vector3 path = vector3_normalized_safe(n * -1.0f);
  // Seen from the obstacle, the vehicle moves along `path`; `along` is how far it goes to the
  // closest approach. At speed 10 with an obstacle 30 ahead coming at 5, the relative speed is 15,
  // so t is 2 and the vehicle itself covers 20 by then.
  const float along = std::max(0.0f, vector3_dot(d, path));
  if (vector3_length_squared(d - path * along) > AVOID_APPROACH_RANGE * AVOID_APPROACH_RANGE) return {};
  const float t = along / relative;
  if (t > AVOID_APPROACH_SECONDS) return {};
  const float ahead = t * speed;
  const vector3 predicted = predict ? predict(context, ahead) : v.position + flat(v.forward) * ahead;
  // The floor of 1 keeps the divisor below positive when the two outlines touch or overlap.
  const float gap = std::max(1.0f, vector3_length(d) - v.half_width - o.radius);
  if (gap > AVOID_GAP_MAX) return {};
  // How squarely the obstacle stands on the way to the target.
  const vector3 to_target = flat(v.target - v.position);
  const float target_length = vector3_length(to_target);
  float side = 1.0f;
  if (target_length > STILL_SPEED) {
    const vector3 unit = to_target * (1.0f / target_length);
    const float s = std::clamp(vector3_dot(d, unit), 0.0f, target_length);
    const vector3 closest = unit * s;
    // An obstacle within its radius of the line to the target keeps full strength; one further off
    // is scaled by the cosine of its bearing. At 10 ahead and 10 aside, with radius 2 and the
    // target 30 ahead, that is 0.71.
    if (vector3_length(d - closest) > o.radius && s > STILL_SPEED)
      side = std::max(0.0f, vector3_dot(unit, vector3_normalized_safe(d)));
  }
  // Weight 1, side 1, radius 2, closing speed 10 and gap 5 give 4, subject to the cap. Closing
  // speeds under 2 count as 2, so a creeping vehicle still steers clear.
  float magnitude = o.weight * side * o.radius * std::max(closing, 2.0f) / gap;
  if (!std::isfinite(magnitude) || magnitude > AVOID_PUSH_MAX) magnitude = AVOID_PUSH_MAX;
  if (magnitude <= 0.0f) return {};
  // Within the lookahead the push is square to the way to the target; beyond it, square to the way
  // to the predicted route point, so that on a bend the side is chosen by where the road leads.
  const vector3 reference = vector3_normalized_safe(ahead <= v.lookahead ? to_target : flat(predicted - v.position));
  vector3 normal{reference.z, 0.0f, -reference.x};
  // The normal starts to the right and flips if the obstacle lies there. An obstacle exactly in
  // line leaves it to the right, so there is always a definite side.
  if (vector3_dot(normal, d) > 0.0f) normal = normal * -1.0f;
  return normal * magnitude;
}

vector3 drive_avoid_push_flyer(const avoid_mover& v, const avoid_obstacle& o, avoid_predict predict,
                               const void* context) {
  const vector3 d = o.centre - v.position;
  const float speed = vector3_length(v.velocity);
  if (speed < STILL_SPEED) return {};
  const vector3 n = o.velocity - v.velocity;
  const float closing = -vector3_dot(n, v.forward);
  if (closing < STILL_SPEED) return {};
  // The relative path must pass through the obstacle's radius.
  const float relative = std::max(vector3_length(n), STILL_SPEED);
  const vector3 path = vector3_normalized_safe(n * -1.0f);
  const float along = std::max(0.0f, vector3_dot(d, path));
  const float miss = vector3_length(d - path * along);
  // Stricter than the ground version, which accepts a miss up to a fixed range: here the path has
  // to enter the obstacle's own radius.
  if (miss > o.radius || miss - o.radius - v.half_width > AVOID_FLYER_GAP_MAX) return {};
  const float t = along / relative;
  if (t > AVOID_APPROACH_SECONDS) return {};
  const float ahead = t * speed;
  const vector3 predicted = predict ? predict(context, ahead) : v.position + v.forward * ahead;
  const float gap = std::max(1.0f, vector3_length(d) - v.half_width - o.radius);
  if (gap > AVOID_GAP_MAX) return {};
  const vector3 to_target = v.target - v.position;
  const float target_length = vector3_length(to_target);
  float side = 1.0f;
  if (target_length > STILL_SPEED) {
    const vector3 unit = to_target * (1.0f / target_length);
    const float s = std::clamp(vector3_dot(d, unit), 0.0f, target_length);
    if (vector3_length(d - unit * s) > o.radius && s > STILL_SPEED)
      side = std::max(0.0f, vector3_dot(unit, vector3_normalized_safe(d)));
  }
  float magnitude = o.weight * side * o.radius * std::max(closing, 2.0f) / gap;
  if (!std::isfinite(magnitude) || magnitude > AVOID_PUSH_MAX) magnitude = AVOID_PUSH_MAX;
  if (magnitude <= 0.0f) return {};
  const vector3 reference = vector3_normalized_safe(ahead <= v.lookahead ? to_target : predicted - v.position);
  // Away from the obstacle, across the reference direction; straight at its centre the flyer
  // turns aside horizontally.
  vector3 across = (d - reference * vector3_dot(d, reference)) * -1.0f;
  if (vector3_length_squared(across) < STILL_SPEED * STILL_SPEED) across = vector3{reference.z, 0.0f, -reference.x};
  return vector3_normalized_safe(across) * magnitude;
}

// Returns true when the asker should not wait. If B waits for C and C for A, then A asking about B
// reaches itself on the third step. With same_junction set, a car further down the chain at the
// asker's junction also gives true; the first car, `other`, is exempt.
bool drive_yield_chain_walk(object_handle asker, int16_t asker_junction, object_handle other, bool same_junction,
                            yield_link link, int limit) {
  object_handle at = other;
  for (int step = 0; step < limit; ++step) {
    if (at == asker) return true;
    // Reset on every step, so a link that reports no junction does not inherit the previous car's.
    int16_t junction = -1;
    const object_handle next = link(at, &junction);
    if (same_junction && asker_junction >= 0 && junction == asker_junction && step > 0) return true;
    if (next == OBJECT_HANDLE_NONE) return false;
    at = next;
  }
  // A cycle that does not come back to the asker: waiting would only join a deadlock.
  return true;
}

namespace {

object_handle vehicle_yield_link(object_handle handle, int16_t* junction) {
  const vehicle* w = vehicle_from_handle(handle);
  if (!w) return OBJECT_HANDLE_NONE;
  *junction = w->ai_drive.junction_index;
  const ai_drive_record& r = w->ai_drive;
  // A lapsed wait ends the chain although yield_to still holds its old handle, as nothing here
  // clears it. The junction is reported before this check, so a car that is not waiting still
  // counts for the junction rule.
  if (!timestamp_valid(r.yield_until) || timestamp_elapsed(r.yield_until)) return OBJECT_HANDLE_NONE;
  return r.yield_to;
}

}  // namespace

bool drive_yield_chain_test(const vehicle* v, object_handle other, bool same_junction) {
  // A wait for no particular vehicle, as for a person, has no chain and so cannot form a circle.
  if (!v || other == OBJECT_HANDLE_NONE) return false;
  return drive_yield_chain_walk(v->handle, v->ai_drive.junction_index, other, same_junction, vehicle_yield_link,
                                YIELD_CHAIN_LIMIT);
}

void drive_yield_to(vehicle* v, int32_t duration_ms, object_handle other) {
  if (!v || !drive_has_npc_driver(v)) return;
  ai_drive_record& r = v->ai_drive;
  // A longer wait already running wins, and keeps its yield_to: with 1200 ms left a request for
  // 1000 is dropped, with 300 left it replaces the old one.
  if (timestamp_valid(r.yield_until) && timestamp_time_left(r.yield_until) > duration_ms) return;
  if (drive_yield_chain_test(v, other, road_junction_is_first(v))) return;
  timestamp_set(r.yield_until, duration_ms);
  r.yield_to = other;
}

// The lift is relative to the present height, and the highest demand wins: at height 50 a top at
// 48 asks for the clearance less 2. Pieces rising beyond the limit above the flyer are left out,
// and with nothing to clear the result is 0.
float drive_flyer_obstacle_lift(float flyer_height, const float* piece_tops, int count) {
  float lift = 0.0f;
  for (int i = 0; piece_tops && i < count; ++i)
    if (piece_tops[i] < flyer_height + AVOID_FLYER_TOP_ABOVE)
      lift = std::max(lift, piece_tops[i] + AVOID_FLYER_CLEARANCE - flyer_height);
  return lift;
}

namespace {

// The lift over the remembered building pieces under the flyer.
void flyer_lift_from_memory(vehicle* v, ai_drive_record& r) {
  float tops[AVOID_OBSTACLES];
  int count = 0;
  // Takes pieces whether or not their timers run, since a lift is wanted as long as the scan
  // remembers them. The scan's limit on obstacle_count keeps `tops` within bounds.
  for (int i = 0; i < r.probe.obstacle_count; ++i) {
    object* o = object_from_handle(r.probe.obstacle_handles[i]);
    if (!o || o->type != OBJECT_TYPE_MOVER || o->subtype != 1 || o->is_dead()) continue;
    vector3 lo, hi;
    o->get_world_bbox(&lo, &hi);
    tops[count++] = hi.y;
  }
  r.flyer_obstacle_lift = drive_flyer_obstacle_lift(v->position.y, tops, count);
}

}  // namespace

void drive_avoid_flyer_lift(vehicle* v) {
  if (!v) return;
  ai_drive_record& r = v->ai_drive;
  // Shares the scan timer with drive_avoid_obstacles, so a scan made here serves that function too
  // until the timer lapses. Passing false for `tracked` keeps the building pieces in.
  if (!timestamp_valid(r.probe.scan_timer) || timestamp_elapsed(r.probe.scan_timer)) scan(v, r, true, false);
  flyer_lift_from_memory(v, r);
}

vector3 drive_avoid_obstacles(vehicle* v, const vector3& previous_target, const object_handle* keep, int keep_count,
                              bool ignore_pedestrians, bool tracked) {
  if (!v) return previous_target;
  ai_drive_record& r = v->ai_drive;
  const vector3 reference = v->position;
  if (vector3_distance(reference, previous_target) < TARGET_NEAR) return previous_target;
  // A car standing still keeps its target, unless it is one of the traffic's, which waits and
  // yields from where it stands.
  if (vector3_length(v->linear_velocity) < STILL_SPEED && !drive_has_ambient_driver(v)) return previous_target;
  if (!timestamp_valid(r.probe.scan_timer) || timestamp_elapsed(r.probe.scan_timer))
    scan(v, r, ignore_pedestrians, tracked);
  const bool flyer = v->subtype == VEHICLE_SUBTYPE_FLYER;
  if (flyer) flyer_lift_from_memory(v, r);
  vector3 lo, hi;
  v->get_local_bbox(&lo, &hi);
  const float half_width = (hi.x - lo.x) * 0.5f;
  const vector3 direction = travel_direction(v);
  avoid_mover self;
  self.position = reference;
  self.velocity = v->linear_velocity;
  self.forward = v->orientation.forward;
  self.half_width = half_width;
  self.target = previous_target;
  self.lookahead = r.lookahead;
  vector3 sum;
  for (int i = 0; i < r.probe.obstacle_count; ++i) {
    const object_handle h = r.probe.obstacle_handles[i];
    object* o = object_from_handle(h);
    // Objects in the caller's keep list are skipped before ignore_test, so they cause neither a
    // push nor a wait.
    if (!o || std::find(keep, keep + std::max(keep_count, 0), h) != keep + std::max(keep_count, 0)) continue;
    // Runs even for a standing traffic car, whose pushes are all zero, because this is where its
    // waits are started.
    if (!ignore_test(v, o, direction, half_width, r.probe.margin)) {
      timestamp_set(r.probe.obstacle_until[i], AVOID_OBSTACLE_MS);
    } else if (!timestamp_valid(r.probe.obstacle_until[i]) || timestamp_elapsed(r.probe.obstacle_until[i]) ||
               (r.request.flags & ROUTE_ON_MOVER_LANE)) {
      continue;
    }
    avoid_obstacle obstacle;
    obstacle.centre = o->position;
    // The flyer's push depends on height, so it is measured to the middle of the box rather than
    // to the object's position.
    if (flyer) {
      vector3 box_lo, box_hi;
      o->get_world_bbox(&box_lo, &box_hi);
      obstacle.centre = (box_lo + box_hi) * 0.5f;
    }
    obstacle.velocity = object_velocity(o);
    const human* person = o->type == OBJECT_TYPE_HUMAN ? human_from_handle(o->handle) : nullptr;
    obstacle.radius = horizontal_radius(o) * (person ? drive_avoid_human_radius_scale(v, person) : 1.0f);
    if (o->type == OBJECT_TYPE_VEHICLE && o->is_dead()) obstacle.radius += 1.5f;
    obstacle.weight = avoid_object_weight(o);
    // The push fades with the time left: full strength just after the timer is set, half of it
    // when half the time has passed.
    const float left = static_cast<float>(std::max(0, timestamp_time_left(r.probe.obstacle_until[i])));
    const vector3 push = flyer ? drive_avoid_push_flyer(self, obstacle, predict_on_route, v)
                               : drive_avoid_push(self, obstacle, predict_on_route, v);
    sum = sum + push * (left / AVOID_OBSTACLE_MS);
  }
  r.probe.avoiding = 0;
  if (vector3_length_squared(sum) <= 0.0f) return previous_target;
  const vector3 to_target = flyer ? previous_target - reference : flat(previous_target - reference);
  const float reach = vector3_length(to_target);
  // The shift is never longer than the way to the target. With the target 10 away, a push of 25
  // square to it becomes 10, a turn of 45 degrees.
  if (vector3_length(sum) > reach && reach > 0.0f) sum = vector3_normalized_safe(sum) * reach;
  vector3 target = reference + to_target + sum;
  if (!flyer) target.y = previous_target.y;
  // Kept on the vehicle mesh: the move toward the new target ends where the mesh does.
  nav_handle cell_handle = NAV_HANDLE_NONE;
  vector3 on;
  // If no cell is found at the vehicle's position the shifted target is used unclipped. Only x and
  // z are taken from the result, so the height set above stays.
  if (nav_cell* cell = nav_find_cell_from_hint_handle(reference, &on, NAV_HANDLE_NONE, NAV_MESH_VEHICLE, &cell_handle,
                                                      false, false, NAV_AVOID_BLOCKED)) {
    nav_move_request request;
    request.start = reference;
    request.start_cell = cell;
    request.dx = target.x - reference.x;
    request.dz = target.z - reference.z;
    nav_move_result result;
    nav_move_probe_fan(&result, request);
    target.x = result.end.x;
    target.z = result.end.z;
  }
  // Other drivers read this mark: same_road_ignored treats an oncoming car that is avoiding as an
  // obstacle instead of passing it by. It is set only if the target really moved after clipping.
  r.probe.avoiding = vector3_distance_squared(target, previous_target) > 0.0f ? 1 : 0;
  return target;
}
