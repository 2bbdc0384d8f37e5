/*
 * Lets walkers and vehicles start toward a target outside their heading by driving a circular arc
 * and leaving it on the tangent. turn_arc_circle lays one circle on each side of the mover and
 * turn_arc_choose picks between them. The two planners also walk each arc over the navigation mesh
 * and store the chosen one in an arc record, the driver's in the vehicle's case.
 * human_turn_arc_lookahead later reads that record together with the side bit, so both must come
 * from the same plan. vehicle_turn_arc_points stores nothing and only samples points.
 */
#include "ai/turn_arcs.h"

#include <algorithm>
#include <cmath>

#include "ai/navigation/nav_walks.h"
#include "characters/human.h"
#include "characters/human_path_state.h"
#include "characters/path_following.h"
#include "physics/queries.h"
#include "vehicles/vehicle.h"

namespace {

constexpr float TWO_PI = 6.2831855f;
// Squared metres: a waypoint closer than about 0.32 m counts as reached.
constexpr float AT_WAYPOINT_SQUARED = 0.1f;
constexpr float SLOW_VEHICLE = 1.0f;
// Compared with the y of a unit velocity, so it is the sine of the climb, about 58 degrees.
constexpr float CLIMBING = 0.85f;
constexpr float VEHICLE_ARC_SHARE = 0.75f;

float reduce_angle(float a) {
  while (a < 0.0f) a += TWO_PI;
  while (a >= TWO_PI) a -= TWO_PI;
  return a;
}

vector3 flat_unit(const vector3& v) {
  vector3 f{v.x, 0.0f, v.z};
  vector3_normalize_xz_safe(f);
  return f;
}

// Each word passes through uint32_t so that a negative low word is not sign-extended over the high
// half: words {-1, 0} give 0x00000000ffffffff.
nav_handle cell_handle_of(const nav_cell_handle& cell) {
  if (!cell.valid()) return NAV_HANDLE_NONE;
  return static_cast<nav_handle>(static_cast<uint32_t>(cell.words[0])) |
         (static_cast<nav_handle>(static_cast<uint32_t>(cell.words[1])) << 32);
}

float ground_height(const vector3& p) {
  float height = p.y;
  // On failure the height is set again, discarding whatever the query may have written.
  if (!terrain_height_at(p.x, p.z, false, &height, nullptr)) height = p.y;
  return height;
}

// Both circles of the mover, the cheaper usable arc walked on the mesh: its waypoints in `out`.
const turn_arc* walkable_arc(const vector3& position, const vector3& heading, const vector3& right, float radius,
                             const vector3& target, float max_angle, nav_handle cell, bool vehicle_mesh,
                             turn_arc arcs[2], nav_path_point** out) {
  arcs[0] = turn_arc_circle(position, heading, right, radius, target, false);
  arcs[1] = turn_arc_circle(position, heading, right, radius, target, true);
  nav_path_point* walks[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    turn_arc& a = arcs[i];
    // An arc that is too long is dropped before the costlier mesh walk.
    if (!a.usable || a.angle > max_angle) {
      a.usable = false;
      continue;
    }
    a.usable = nav_arc_path_build(&walks[i], cell, position, a.tangent_point, radius, a.centre, target, a.length,
                                  a.right ? 1 : -1, vehicle_mesh);
  }
  const turn_arc* best = turn_arc_choose(arcs[0], arcs[1], max_angle);
  // The loser may have built a list too, so every list but the chosen one is freed here.
  for (int i = 0; i < 2; ++i) {
    if (best == &arcs[i])
      *out = walks[i];
    else
      nav_path_clear(&walks[i]);
  }
  return best;
}

void fill_record(path_arc_turn* record, const turn_arc& a, const vector3& position, const vector3& heading,
                 float radius) {
  record->radius = radius;
  record->length = a.length;
  record->end = a.tangent_point;
  record->centre = a.centre;
  record->centre.y = ground_height(a.centre);
  record->start = position;
  record->side = heading;
}

bool is_flyer(const vehicle* v) { return v->subtype == VEHICLE_SUBTYPE_FLYER; }

}  // namespace

turn_arc turn_arc_circle(const vector3& position, const vector3& heading, const vector3& right, float radius,
                         const vector3& target, bool right_hand) {
  turn_arc a;
  a.right = right_hand;
  const vector3 side{right.x * radius, 0.0f, right.z * radius};
  // With the centre exactly one radius to the side, the circle touches the mover along its heading
  // and the arc starts without a kink.
  a.centre = right_hand ? position + side : position - side;
  a.centre.y = position.y;
  const float dx = target.x - a.centre.x, dz = target.z - a.centre.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  // A target inside the circle has no tangent, so the arc returns before usable is set. The
  // negated tests also catch NaN, and a zero radius would divide by zero below.
  if (!(d >= radius) || !(radius > 0.0f)) return a;
  a.tangent_length = std::sqrt(std::max(0.0f, d * d - radius * radius));
  const float spread = std::acos(std::clamp(radius / d, -1.0f, 1.0f));
  // A right-hand turn runs toward smaller angles, so its leaving point lies spread past the
  // target's bearing; a left-hand one mirrors this. Mover at the origin heading +z, radius 5,
  // target (0, 0, -10): the right centre is (5, 0, 0), spread 63.4 degrees, theta 306.9, and the
  // tangent point (8, 0, -4).
  const float theta = reduce_angle(std::atan2(dz, dx) + (right_hand ? spread : -spread));
  a.tangent_point = {a.centre.x + radius * std::cos(theta), position.y, a.centre.z + radius * std::sin(theta)};
  const vector3 to_tangent{a.tangent_point.x - a.centre.x, 0.0f, a.tangent_point.z - a.centre.z};
  const vector3 to_mover{position.x - a.centre.x, 0.0f, position.z - a.centre.z};
  float angle = std::acos(std::clamp(vector3_dot(to_tangent, to_mover) / (radius * radius), -1.0f, 1.0f));
  const vector3 ahead{a.tangent_point.x - position.x, 0.0f, a.tangent_point.z - position.z};
  // acos cannot tell an arc from its complement. A tangent point behind the mover lies in the
  // second half of the circle: in the example above 126.9 becomes 233.1 degrees, a length of about
  // 20.3.
  if (vector3_dot(ahead, heading) < 0.0f) angle = TWO_PI - angle;
  a.angle = angle;
  a.length = angle * radius;
  a.usable = true;
  return a;
}

// On equal cost the left arc wins. The result is one of the two arguments, or null when neither
// fits.
const turn_arc* turn_arc_choose(const turn_arc& left, const turn_arc& right, float max_angle) {
  const bool left_ok = left.usable && left.angle <= max_angle;
  const bool right_ok = right.usable && right.angle <= max_angle;
  if (left_ok && right_ok) return right.cost() < left.cost() ? &right : &left;
  if (left_ok) return &left;
  return right_ok ? &right : nullptr;
}

bool human_plan_turn_arc(human* h) {
  if (!h) return false;
  human_path_state& p = h->path;
  if ((h->human_flags[2] & HUMAN_F2_NO_ARCS) || p.first >= p.count) return false;
  if (vector3_distance_squared(p.points[p.first].position, h->position) < AT_WAYPOINT_SQUARED) {
    if (p.first + 1 >= p.count) return false;
    // This step stays even if no arc is planned afterwards.
    ++p.first;
  }
  const vector3 target = p.points[p.first].position;
  vector3 to_target = target - h->position;
  vector3_normalize_safe(to_target);
  const float cosine = vector3_dot(to_target, h->orientation.forward);
  if (cosine > HUMAN_ARC_COSINE) return false;
  // missing: the human's two busy fields (locomotion); nothing blocks the arc.
  if (h->current_speed > HUMAN_ARC_RUN_SPEED && cosine <= 0.0f) return false;
  const vector3 heading = flat_unit(h->orientation.forward);
  const vector3 right = flat_unit(h->orientation.right);
  turn_arc arcs[2];
  nav_path_point* walk = nullptr;
  const nav_handle cell = cell_handle_of(p.current_cell.valid() ? p.current_cell : p.points[p.first].cell);
  // HUMAN_ARC_MAX is a length, so dividing by the radius turns it into the angle limit.
  const turn_arc* best = walkable_arc(h->position, heading, right, HUMAN_ARC_RADIUS, target,
                                      HUMAN_ARC_MAX / HUMAN_ARC_RADIUS, cell, false, arcs, &walk);
  if (!best) return false;
  // The follower steers along the arc itself: the foot walk's extra point (where the tangent is
  // blocked) goes in front of the list when there is room.
  if (walk && p.first > 0) {
    // Slots before first hold waypoints already passed, so stepping back reuses one without
    // shifting the list.
    path_waypoint& w = p.points[--p.first];
    w = path_waypoint{};
    w.position = walk->position;
    nav_handle c = walk->cell;
    if (c != NAV_HANDLE_NONE) {
      w.cell.words[0] = static_cast<int32_t>(c & 0xffffffffu);
      w.cell.words[1] = static_cast<int32_t>(c >> 32);
    }
    w.direction = flat_unit(w.position - best->tangent_point);
    // The old first waypoint is now approached from the inserted one, so its direction is
    // recomputed.
    p.points[p.first + 1].direction = flat_unit(p.points[p.first + 1].position - w.position);
  }
  nav_path_clear(&walk);
  fill_record(&p.arc_turn, *best, h->position, heading, HUMAN_ARC_RADIUS);
  if (best->right)
    p.path_flags |= PATH_FLAG_ARC_SIDE;
  else
    p.path_flags &= ~PATH_FLAG_ARC_SIDE;
  return true;
}

vector3 human_turn_arc_lookahead(const human* h) {
  const path_arc_turn& a = h->path.arc_turn;
  // Measured from the present position, not the arc's start, so a walker that drifted off the
  // circle is steered back onto it.
  vector3 u{h->position.x - a.centre.x, 0.0f, h->position.z - a.centre.z};
  vector3_normalize_xz_safe(u);
  const float s = (h->path.path_flags & PATH_FLAG_ARC_SIDE) ? 1.0f : -1.0f;
  const vector3 t{u.z * s, 0.0f, -u.x * s};
  vector3 point = a.centre + u * (a.radius * std::cos(ARC_LOOKAHEAD)) + t * (a.radius * std::sin(ARC_LOOKAHEAD));
  point.y = h->position.y;
  return point;
}

// out_points must have room for VEHICLE_ARC_POINTS_MAX entries. Zero means no arc is needed or
// none fits; the mesh is not consulted.
int vehicle_turn_arc_points(vehicle* v, const vector3& target, vector3* out_points) {
  if (!v || !out_points) return 0;
  const float y = ground_height(v->position);
  const float dx = target.x - v->position.x, dz = target.z - v->position.z;
  if (dx * dx + dz * dz < AT_WAYPOINT_SQUARED) return 0;
  vector3 heading = v->orientation.forward;
  const float speed = vector3_length(v->linear_velocity);
  if (!is_flyer(v) && speed >= SLOW_VEHICLE) {
    const vector3 velocity = v->linear_velocity * (1.0f / speed);
    // A moving ground vehicle turns from its direction of travel, so one rolling backwards starts
    // its arc backwards. Steep upward motion says little about the course and keeps the facing.
    if (velocity.y <= CLIMBING) heading = velocity;
  }
  heading = flat_unit(heading);
  const vector3 to_target = flat_unit(target - v->position);
  if (vector3_dot(heading, to_target) > VEHICLE_ARC_COSINE) return 0;
  const float radius = is_flyer(v) ? FLYER_STEER_ARC_RADIUS : VEHICLE_STEER_ARC_RADIUS;
  // Derived from the heading, which may be the velocity, rather than taken from the vehicle's own
  // right axis.
  const vector3 right{heading.z, 0.0f, -heading.x};
  const turn_arc left_arc = turn_arc_circle(v->position, heading, right, radius, target, false);
  const turn_arc right_arc = turn_arc_circle(v->position, heading, right, radius, target, true);
  const float max_angle = VEHICLE_ARC_SHARE * TWO_PI;
  const turn_arc* best = turn_arc_choose(left_arc, right_arc, max_angle);
  if (!best) return 0;
  vector3 u{v->position.x - best->centre.x, 0.0f, v->position.z - best->centre.z};
  vector3_normalize_xz_safe(u);
  const float s = best->right ? 1.0f : -1.0f;
  const vector3 w{s * u.z, 0.0f, -s * u.x};
  int count = 0;
  // Starts at 1 because the vehicle already stands at angle 0. The tangent point itself is added
  // only if a step lands on it.
  for (int i = 1; count < VEHICLE_ARC_POINTS_MAX; ++i) {
    const float phi = static_cast<float>(i) * VEHICLE_ARC_POINT_STEP;
    if (phi * radius > best->length) break;
    vector3 point = best->centre + u * (radius * std::cos(phi)) + w * (radius * std::sin(phi));
    point.y = y;
    out_points[count++] = point;
  }
  return count;
}

bool vehicle_plan_turn_arc(vehicle* v, nav_path_point** list, human* driver) {
  if (!v || !list || !*list) return false;
  nav_path_point* first = *list;
  nav_path_point* target_point = first;
  const bool at_first = vector3_distance_squared_xz(first->position, v->position) < AT_WAYPOINT_SQUARED;
  if (at_first) {
    // The list is a ring, so a node that is its own successor is the only one, and nothing lies
    // beyond it to turn toward.
    if (first->next == first) return false;
    target_point = first->next;
  }
  const vector3 target = target_point->position;
  const vector3 heading = flat_unit(v->orientation.forward);
  if (vector3_dot(heading, flat_unit(target - v->position)) > VEHICLE_ARC_COSINE) return false;
  const float radius = is_flyer(v) ? FLYER_LIST_ARC_RADIUS : VEHICLE_LIST_ARC_RADIUS;
  const vector3 right{heading.z, 0.0f, -heading.x};
  turn_arc arcs[2];
  nav_path_point* walk = nullptr;
  const turn_arc* best = walkable_arc(v->position, heading, right, radius, target, VEHICLE_ARC_SHARE * TWO_PI,
                                      target_point->cell, true, arcs, &walk);
  if (!best) return false;
  // Freed only once an arc is certain; the earlier returns leave the list as it was. The second
  // waypoint remains, so the list is not emptied.
  if (at_first) nav_path_point_free(first, list);
  // Splice the arc's waypoints in front of the list, in their order.
  while (walk) {
    // previous of the head is the tail, so the walk is taken from its end: for A, B, C, first C
    // goes in front, then B, then A, giving A, B, C. Position and cell are read before the node is
    // freed.
    const vector3 position = walk->previous->position;
    const nav_handle cell = walk->previous->cell;
    nav_path_point_free(walk->previous, &walk);
    nav_path_point* copy = nav_path_point_alloc(position, cell, OBJECT_HANDLE_NONE);
    if (!copy) break;
    nav_path_append(list, copy);
    *list = copy;
  }
  nav_path_clear(&walk);
  // Without a driver there is no record to fill, but the list already carries the arc, so false
  // does not mean it is unchanged.
  if (!driver) return false;
  fill_record(&driver->path.arc_turn, *best, v->position, heading, radius);
  driver->path.path_flags =
      static_cast<uint8_t>((driver->path.path_flags & ~PATH_FLAG_ARC_SIDE) | (best->right ? PATH_FLAG_ARC_SIDE : 0));
  return true;
}
