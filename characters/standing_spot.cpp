/*
 * Finds a point where a standing human fits by testing candidate points with physics casts and
 * moving them onto the ground found below. A test checks the terrain height, a ray from the
 * reference point, a downward sphere sweep, a capsule of free room and a second ray, and stops at
 * the first failure. The search takes the untested candidate with the lowest score, and a failure
 * raises the scores of untested ones near it, so the order shifts as it goes. For a human, the
 * start itself is tried first and candidates are gathered only when it fails.
 */
#include "characters/standing_spot.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/matrix.h"
#include "base/random.h"
#include "characters/human.h"
#include "characters/human_movement.h"
#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "world/object.h"
#include "world/object_hierarchy.h"

namespace {

constexpr float BELOW_GROUND = 0.1f;
constexpr float GROUND_LIFT = 0.01f;
constexpr float START_LIFT = 0.05f;
constexpr float EYE_RAISE = 0.5f;
constexpr float SAME_POINT_SQUARED = 0.001f;
constexpr float SWEEP_RADIUS = 0.35f;
// The sphere's centre travels from 0.6 above the point to 1.33 below it, 1.93 in all. Over flat
// ground at the point's height it stops 0.35 above the ground, after 0.25 of the way down, a
// fraction of about 0.13.
constexpr float SWEEP_ABOVE = 0.6f;
constexpr float SWEEP_BELOW = 1.33f;
// The sweep is blocked when it is stopped where it starts (the sphere begins inside something). A
// hit anywhere in the sweep's upper half would reject every point on open ground: the sphere meets
// the ground under its start point at about an eighth of the sweep.
constexpr float SWEEP_STUCK_FRACTION = 1e-4f;
// Height of the capsule's axis ends above the ground point. With the radius of 0.35 the capsule
// spans 0.15 to 1.25, so low bumps underfoot do not block.
constexpr float ROOM_LOW = 0.5f;
constexpr float ROOM_HIGH = 0.9f;
constexpr int ROOM_CAPACITY = 8;
constexpr float NEAR_PENALTY = 5.0f;
constexpr float NEAR_SQUARED = 0.25f;
constexpr float FAR_SQUARED = 9.0f;
// FAR_SQUARED minus NEAR_SQUARED, so that the falloff factor is exactly 1 where the full penalty
// ends.
constexpr float FALLOFF_SPAN = 8.75f;
constexpr float RING_STEP_SQUARED = 25.0f;
constexpr float RECORD_MIN_SPEED = 0.5f;
constexpr float INNER_RING = 0.75f;
constexpr float OUTER_RING = 1.25f;
constexpr float RANDOM_MIN_RADIUS = 0.5f;
constexpr float VEHICLE_MARGIN = 0.55f;
constexpr float VEHICLE_SIDE_SCORE = 0.9f;
constexpr float VEHICLE_TOWARDS_SPEED = 0.22352f;  // half a mile an hour
// What the standing test's casts and queries see: the character's own layer.
constexpr collision_filter_info STANDING_FILTER = COLLISION_INFO_HUMAN;

// A plain integer without locking, so the count is exact only while the tests run on one thread.
int64_t g_tests_run = 0;

bool untested(const standing_candidate& c) { return c.status == STANDING_UNTESTED || c.status == STANDING_UNTESTED_2; }

// The terrain height under (x, z); false where no terrain is loaded (then nothing is below it).
bool terrain_under(const vector3& p, float* height) { return terrain_height_at(p.x, p.z, false, height, nullptr); }

void lift_above_terrain(vector3* p, float lift) {
  float h = 0.0f;
  if (terrain_under(*p, &h) && p->y < h + lift) p->y = h + lift;
}

// The query filters: everything but what the character controller walks through (humans) and the
// human being placed.
bool accept_for_cast(object* obj, void* data) {
  // A hit that belongs to no object still counts, so such geometry stops the casts.
  if (!obj) return true;
  const object_handle ignore = *static_cast<const object_handle*>(data);
  return obj->type != OBJECT_TYPE_HUMAN && obj->handle != ignore;
}
// The room query keeps the first object it accepts.
struct room_query {
  object_handle ignore = OBJECT_HANDLE_NONE;
  object* first = nullptr;
};
bool accept_for_room(object* obj, uint32_t, void* data) {
  room_query* q = static_cast<room_query*>(data);
  if (!accept_for_cast(obj, &q->ignore)) return false;
  // An accepted hit without an object leaves this null, and test_room then sees the room as free.
  if (!q->first) q->first = obj;
  return true;
}

bool ray_blocked(const vector3& from, const vector3& to, object_handle ignore, vector3* hit_point) {
  physics_ray_request r;
  r.from = from;
  r.to = to;
  r.filter_info = STANDING_FILTER;
  r.filter_callback = accept_for_cast;
  // Points at this function's own parameter, which lives until the cast below has returned.
  r.filter_data = &ignore;
  physics_hit_list hits;
  if (!physics_ray_cast(&r, &hits)) return false;
  *hit_point = hits[0].position;
  return true;
}

bool is_vehicle(const object* obj) { return obj && obj->type == OBJECT_TYPE_VEHICLE; }

int32_t blocked_status(const object* obj) {
  return is_vehicle(obj) ? STANDING_BLOCKED_BY_VEHICLE : STANDING_BLOCKED_BY_OBJECT;
}

// Step 5: the ground sweep. False when the candidate is finished (status set).
bool test_ground(standing_candidate* c) {
  physics_ray_request r;
  r.from = c->result + vector3{0.0f, SWEEP_ABOVE, 0.0f};
  r.to = c->result - vector3{0.0f, SWEEP_BELOW, 0.0f};
  r.radius = SWEEP_RADIUS;
  r.filter_info = STANDING_FILTER;
  r.hit_mode = PHYSICS_HIT_ALL;
  physics_hit_list hits;
  if (!physics_linear_cast(&r, &hits)) {
    c->status = STANDING_NO_GROUND;
    // Nothing lies within the sweep, so the result is left at the sweep's lower end.
    c->result.y -= SWEEP_BELOW;
    return false;
  }
  // Stays in force when the loop skips every hit as the ignored object or a human. The first hit
  // that is not skipped decides the outcome, since each path after the two skips returns.
  c->status = STANDING_BLOCKED;
  for (int i = 0; i < hits.count(); ++i) {
    const physics_ray_hit& hit = hits[i];
    if (hit.object != OBJECT_HANDLE_NONE && hit.object == c->ignore) continue;
    object* obj = hit.body != BODY_NONE ? physics_entity_owner(hit.body) : nullptr;
    if (obj && obj->type == OBJECT_TYPE_HUMAN) continue;
    if (hit.fraction <= SWEEP_STUCK_FRACTION) {
      c->blocker = obj;
      c->status = blocked_status(obj);
      return false;
    }
    // The sphere's radius is taken off its centre at the hit: a centre at 10.35 gives a standing
    // height of 10.0.
    c->result.y = hit.ray_point.y - SWEEP_RADIUS;
    // An object whose origin is at or above the top of the sphere at its start is not taken as
    // ground. With the point at height 10 the sweep starts at 10.6 and the limit is 10.95.
    if (obj && obj->position.y >= r.from.y + SWEEP_RADIUS) {
      c->blocker = obj;
      if (is_vehicle(obj)) c->status = STANDING_BLOCKED_BY_VEHICLE;
    } else {
      c->status = STANDING_FREE;
    }
    return c->status == STANDING_FREE;
  }
  return false;
}

// Step 6: room for the body above the ground point.
bool test_room(standing_candidate* c) {
  object_handle found[ROOM_CAPACITY];
  const vector3 low = c->result + vector3{0.0f, ROOM_LOW, 0.0f};
  const vector3 high = c->result + vector3{0.0f, ROOM_HIGH, 0.0f};
  room_query q;
  q.ignore = c->ignore;
  // The handles in the buffer are not read; the answer is the first object that the callback kept
  // in q.
  object_query_capsule_exact(high, low, SWEEP_RADIUS, STANDING_FILTER, found, ROOM_CAPACITY, accept_for_room, &q);
  if (!q.first) return true;
  c->blocker = q.first;
  // The result becomes the blocker's own position, so that the search centres its penalty on the
  // obstacle and not on the candidate.
  c->result = q.first->position;
  c->status = blocked_status(q.first);
  return false;
}

// Raises the scores around a failure, with distances kept squared. Up to 0.5 m the full 5 is
// added, and from there it falls to 0 at 3 m. At 2 m the factor is (9 - 4) / 8.75 = 0.571, which
// adds 5 * 0.571 * 0.571, about 1.63. Tested candidates are left alone, as they are not picked
// again.
void add_penalty_around(standing_candidate* candidates, int count, const vector3& centre) {
  for (int i = 0; i < count; ++i) {
    standing_candidate& c = candidates[i];
    if (!untested(c)) continue;
    const float d = vector3_distance_squared(c.point, centre);
    if (d < NEAR_SQUARED) {
      c.score += NEAR_PENALTY;
    } else if (d <= FAR_SQUARED) {
      const float f = (FAR_SQUARED - d) / FALLOFF_SPAN;
      c.score += NEAR_PENALTY * f * f;
    }
  }
}

// The box is aligned to its owner's axes, so the point is turned into the owner's space before the
// comparison.
bool inside_box(const object* box_owner, const vector3& box_min, const vector3& box_max, const vector3& point) {
  vector3 local = point;
  vector3_to_local(local, box_owner->position, box_owner->orientation);
  return local.x >= box_min.x && local.x <= box_max.x && local.y >= box_min.y && local.y <= box_max.y &&
         local.z >= box_min.z && local.z <= box_max.z;
}

// Candidates inside the vehicle's box are pushed back by how deep they lie in it.
void add_vehicle_penalty(standing_candidate* candidates, int count, object* vehicle) {
  vector3 box_min, box_max;
  vehicle->get_local_bbox(&box_min, &box_max);
  const vector3 e = (box_max - box_min) * 0.5f;
  // The squared half diagonal of the box. Half extents of 1, 0.75 and 2.5 give 7.81, so a point 1
  // m from the vehicle's position gets 6.81 added, and points further out get less.
  const float reach = vector3_length_squared(e);
  for (int i = 0; i < count; ++i) {
    standing_candidate& c = candidates[i];
    if (untested(c) && inside_box(vehicle, box_min, box_max, c.point))
      c.score += reach - vector3_distance_squared(c.point, vehicle->position);
  }
}

// Scans afresh on each call because penalties change the scores between picks. Equal scores go to
// the earlier candidate, and -1 means that none is untested.
int pick_lowest(const standing_candidate* candidates, int count) {
  int best = -1;
  for (int i = 0; i < count; ++i)
    if (untested(candidates[i]) && (best < 0 || candidates[i].score < candidates[best].score)) best = i;
  return best;
}

void add_candidate(standing_candidate* candidates, int* count, const vector3& point, float score,
                   object_handle ignore) {
  // Points beyond the array's capacity are dropped silently. A human search stays below it with at
  // most 1 + 10 + 112 + 4 = 127 candidates.
  if (*count >= STANDING_CANDIDATES_MAX) return;
  standing_candidate& c = candidates[(*count)++];
  c = standing_candidate{};
  c.point = point;
  c.score = score;
  c.ignore = ignore;
}

// The ring points around the start: four at 0.75 m and six at 1.25 m, turned from the direction
// back to the start.
void add_ring_points(standing_candidate* candidates, int* count, const vector3& s, const vector3& blocked,
                     object_handle ignore) {
  // Angle 0 points from the place where the first test was stopped through the start, thus away
  // from the obstacle, and is kept level.
  vector3 d = s - blocked;
  d.y = 0.0f;
  vector3_normalize_xz_safe(d);
  constexpr float QUARTER = std::numbers::pi_v<float> * 0.5f;
  // These are 0, -90, 180 and -270 degrees, which together cover all four quarters.
  const float inner[4] = {0.0f, -QUARTER, 2.0f * QUARTER, -3.0f * QUARTER};
  for (float angle : inner) {
    vector3 dir = d;
    vector3_rotate_y(dir, angle);
    const vector3 p = s + dir * INNER_RING;
    add_candidate(candidates, count, p, vector3_distance_squared(p, s), ignore);
  }
  // The alternating sign gives 0, -60, 120, -180, 240 and -300 degrees, still six evenly spaced
  // directions. Their score of about 1.56 puts them behind the inner ring with about 0.56.
  for (int i = 0; i < 6; ++i) {
    const float sign = (i % 2) ? -1.0f : 1.0f;
    vector3 dir = d;
    vector3_rotate_y(dir, sign * static_cast<float>(i) * std::numbers::pi_v<float> / 3.0f);
    const vector3 p = s + dir * OUTER_RING;
    add_candidate(candidates, count, p, vector3_distance_squared(p, s), ignore);
  }
}

void add_random_points(standing_candidate* candidates, int* count, const vector3& s, float radius,
                       object_handle ignore) {
  // Keeps the range in order when the caller's radius is below 0.5.
  const float low = std::min(RANDOM_MIN_RADIUS, radius);
  for (int i = 0; i < STANDING_RANDOM_CANDIDATES; ++i) {
    const vector3 u = vector3_random_unit();
    const float r = random_float_range(low, radius);
    // Height costs extra and 1 is added on top, so a level point at 2 m scores 5, while one at 2 m
    // that lies 1 m higher scores 6. The lowest possible score at 0.5 m is 1.25, behind the inner
    // ring before penalties.
    add_candidate(candidates, count, s + u * r, r * r + std::fabs(u.y * r) + 1.0f, ignore);
  }
}

// Up to four points just outside a vehicle's box, where the vehicle is not moving towards.
void add_vehicle_side_points(standing_candidate* candidates, int* count, const vector3& s, object* vehicle,
                             object_handle ignore) {
  vector3 box_min, box_max;
  vehicle->get_local_bbox(&box_min, &box_max);
  // A vehicle without a body counts as standing still, which allows all four sides.
  const vector3 v = vehicle->body != BODY_NONE ? physkit_body_get_linear_velocity(vehicle->body) : vector3{};
  const matrix33& m = vehicle->orientation;
  const float right_speed = vector3_dot(v, m.right);
  const float forward_speed = vector3_dot(v, m.forward);
  struct side {
    vector3 offset;
    bool allowed;
  };
  // A side is dropped when the vehicle moves towards it faster than the limit. Driving forward at
  // 5 rules out the front point only; with a box_max.x of 1 the right point lies 1.55 from the
  // vehicle's position.
  const side sides[4] = {
      {m.right * (box_max.x + VEHICLE_MARGIN), right_speed <= VEHICLE_TOWARDS_SPEED},
      {m.right * (box_min.x - VEHICLE_MARGIN), right_speed >= -VEHICLE_TOWARDS_SPEED},
      {m.forward * (box_max.z + VEHICLE_MARGIN), forward_speed <= VEHICLE_TOWARDS_SPEED},
      {m.forward * (box_min.z - VEHICLE_MARGIN), forward_speed >= -VEHICLE_TOWARDS_SPEED},
  };
  for (const side& sd : sides) {
    if (!sd.allowed) continue;
    const vector3 p = vehicle->position + sd.offset;
    // The factor of 0.9 favours these points slightly over a ring or recorded point at the same
    // distance.
    add_candidate(candidates, count, p, VEHICLE_SIDE_SCORE * vector3_distance_squared(p, s), ignore);
  }
}

// The start point: the given one, else the position (which follows the ragdoll's root while the
// human lies in one).
vector3 start_point(const human* h, const vector3* start) { return start ? *start : h->position; }

}  // namespace

int64_t standing_candidate_tests_run() { return g_tests_run; }

void standing_candidate_test(standing_candidate* c, const vector3& reference) {
  if (!c) return;
  ++g_tests_run;
  c->result = c->point;
  c->blocker = nullptr;
  c->status = STANDING_FREE;
  float ground = 0.0f;
  if (terrain_under(c->point, &ground)) {
    // More than 0.1 under the terrain is a failure. With ground at 10, a point at 9.85 fails,
    // while one at 9.95 goes on and is lifted to 10.01 below.
    if (c->point.y + BELOW_GROUND < ground) {
      c->result.y = ground;
      c->status = STANDING_BLOCKED;
      return;
    }
    if (c->point.y - GROUND_LIFT < ground) {
      // The candidate's own point moves too, since the search uses it as the penalty centre.
      c->point.y = ground + GROUND_LIFT;
      c->result.y = ground + GROUND_LIFT;
    }
  }
  const vector3 raise{0.0f, EYE_RAISE, 0.0f};
  const vector3 eye = reference + raise;
  vector3 hit;
  // Skipped when the candidate is practically the reference itself, as in the first test of a
  // human search, where the ray would have no length.
  if (vector3_distance_squared(eye, c->result + raise) > SAME_POINT_SQUARED &&
      ray_blocked(eye, c->result + raise, c->ignore, &hit)) {
    c->result = hit;
    c->status = STANDING_BLOCKED;
    return;
  }
  if (!test_ground(c) || !test_room(c)) return;
  // The sweep may have changed the result's height, so the path is checked again to the corrected
  // point.
  if (ray_blocked(eye, c->result + raise, c->ignore, &hit)) {
    c->result = hit;
    c->status = STANDING_BLOCKED;
  }
}

bool standing_search_best_first(const vector3& origin, standing_candidate* candidates, int count, vector3* out) {
  if (!candidates || !out) return false;
  count = std::clamp(count, 0, STANDING_CANDIDATES_MAX);
  vector3 o = origin;
  // Works on a copy, because rays from a reference below the terrain would start under the ground.
  lift_above_terrain(&o, START_LIFT);
  vector3 centre = o;  // the penalty centre of a failure without a point of its own
  for (int test = 0; test < STANDING_SEARCH_TESTS; ++test) {
    const int i = pick_lowest(candidates, count);
    if (i < 0) return false;
    standing_candidate& c = candidates[i];
    standing_candidate_test(&c, o);
    switch (c.status) {
      case STANDING_FREE: *out = c.result; return true;
      case STANDING_BLOCKED: centre = c.point; break;
      case STANDING_BLOCKED_BY_OBJECT: centre = c.result; break;
      case STANDING_BLOCKED_BY_VEHICLE:
        // The vehicle's whole box is penalised here, and continue skips the round penalty below,
        // though the attempt still counts towards the limit.
        if (c.blocker) add_vehicle_penalty(candidates, count, c.blocker);
        continue;
      // A candidate without ground reuses the centre of the failure before it, or the lifted start
      // when there was none.
      default: break;
    }
    add_penalty_around(candidates, count, centre);
  }
  return false;
}

bool human_find_standing_spot(vector3* out, human* h, float radius, const vector3* start) {
  if (!out || !h) return false;
  vector3 s = start_point(h, start);
  lift_above_terrain(&s, START_LIFT);
  // The start is tested against itself, outside the candidate array, so its failure uses up none
  // of the search's 32 tests.
  standing_candidate first;
  first.point = s;
  first.ignore = h->handle;
  standing_candidate_test(&first, s);
  if (first.status == STANDING_FREE) {
    *out = first.result;
    return true;
  }
  standing_candidate candidates[STANDING_CANDIDATES_MAX];
  int count = 0;
  vector3 latest;
  // Scored by distance like the ring points, so a recorded position far from the start is tried
  // late.
  if (human_latest_standing_position(h, &latest))
    add_candidate(candidates, &count, latest, vector3_distance_squared(latest, s), h->handle);
  add_ring_points(candidates, &count, s, first.result, h->handle);
  if (radius > 0.0f) add_random_points(candidates, &count, s, radius, h->handle);
  if (first.status == STANDING_BLOCKED_BY_VEHICLE && first.blocker) {
    // The search penalises vehicles only for failures of its own, so the one that blocked the
    // start has to be handled here.
    add_vehicle_penalty(candidates, count, first.blocker);
    add_vehicle_side_points(candidates, &count, s, first.blocker, h->handle);
  }
  return standing_search_best_first(s, candidates, count, out);
}

bool find_standing_spot_among(const vector3& origin, const vector3* points, int count, vector3* out) {
  if (!points || !out || count <= 0) return false;
  standing_candidate candidates[STANDING_CANDIDATES_MAX];
  int n = 0;
  // No human is being placed, so no object is ignored by handle. Points after the first 128 are
  // not looked at.
  for (int i = 0; i < std::min(count, STANDING_CANDIDATES_MAX); ++i)
    add_candidate(candidates, &n, points[i], vector3_distance_squared(points[i], origin), OBJECT_HANDLE_NONE);
  return standing_search_best_first(origin, candidates, n, out);
}

void human_record_standing_position(human* h) {
  // Only an upright human that wants to move leaves a record; the ragdoll and airborne modes are
  // excluded because their position need not be a place to stand.
  if (!h || h->crouch_state != 0 || h->desired_speed < RECORD_MIN_SPEED) return;
  if (h->move_mode == HUMAN_MODE_RAGDOLL || h->move_mode == HUMAN_MODE_AIRBORNE) return;
  int index = h->standing_ring_index;
  // An index below 0 means an empty ring, and -1 becomes slot 0. Otherwise the current slot is
  // overwritten and follows the human, until a recording lies more than 5 m from the one before it
  // and takes the next slot.
  if (index < 0 || vector3_distance_squared(h->position, h->standing_ring[index]) > RING_STEP_SQUARED)
    index = (index + 1) % STANDING_RING_SIZE;
  h->standing_ring_index = index;
  h->standing_ring[index] = h->position;
}

bool human_latest_standing_position(const human* h, vector3* out) {
  if (!h || !out || h->standing_ring_index < 0) return false;
  *out = h->standing_ring[h->standing_ring_index];
  return true;
}
