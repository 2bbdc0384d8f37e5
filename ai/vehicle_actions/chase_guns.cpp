// The armed members of the chase family: the fixed driver gun, the manned gun of a car or tank,
// and the flyer's attack patterns.
#include <algorithm>
#include <cmath>

#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/driving/drive_record.h"
#include "ai/driving/flyer_slots.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/planner.h"
#include "ai/vehicle_actions/chase.h"
#include "ai/vehicle_actions/chase_parts.h"
#include "ai/vehicle_actions/travel.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "base/geometry.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "physics/queries.h"
#include "vehicles/flyer/flyer.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "weapons/turret.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/object.h"
#include "world/world.h"

using namespace chase_parts;

namespace {

// Drives the armed chases: the fixed gun, the manned gun and the flyer. An update reads the
// target, works the gun and picks a new destination when the route needs one; otherwise it keeps
// the destination already requested. It then sets a speed cap or facing and hands the destination
// to drive, except on a strafing run, which steers the flyer directly. The pursuit point, step
// timer and orbit side in the character's vehicle task carry a manoeuvre from one update to the
// next, while flank side, cruise height and attack offset live in the vehicle's drive record.
// Destinations are chosen differently for targets slower than 5 and for faster ones.
constexpr float PI = 3.14159265f;
constexpr float AHEAD_DOT = 0.707f;
constexpr float NEAR_TARGET = 20.0f;
constexpr float BACK_OFF_EXTRA = 10.0f;
constexpr float KEEP_PURSUIT_SQUARED = 25.0f;
constexpr float ORBIT_MIN_RANGE = 15.0f;
constexpr float ORBIT_STOP_FAR_SQUARED = 625.0f;
constexpr float ORBIT_STOP_NEAR_SQUARED = 100.0f;
constexpr float RAY_FAR_SQUARED = 10000.0f;
constexpr float FLANK_RAY_SQUARED = 100.0f;
constexpr int32_t TANK_UPKEEP_MS = 3000;
constexpr int32_t BACKING_PAUSE_MIN_MS = 2001;
constexpr int32_t BACKING_PAUSE_MAX_MS = 4999;
constexpr float FLYER_NEAR_SQUARED = 2500.0f;
constexpr float FLY_STAND_OFF = 50.0f;
constexpr float FLY_APPROACH_FROM = 100.0f;
constexpr float FLY_KEEP_SQUARED = 100.0f;
constexpr int32_t FLY_PATTERN_MS = 15000;
constexpr int32_t FLY_STRAFE_MS = 5000;
constexpr float FLY_STRAFE_HEIGHT = 20.0f;

bool alternate_toggle = false;

// The zero vector stands for "no point", so clearing a pursuit point means assigning vector3{}.
bool is_set(const vector3& p) { return !vector3_is_zero(p); }

// A target on foot gives the chaser speed -1, which the intercept squares: it counts as 1.
float chaser_speed(float cap) { return cap > 0.0f ? cap : 1.0f; }

// While a route exists its requested destination is repeated, so an update between points does not
// send the vehicle somewhere new; without a route the fallback is used.
vector3 current_destination(const vehicle* v, const vector3& fallback) {
  return v->ai_drive.route_nodes ? v->ai_drive.request.destination : fallback;
}

// True when the target was assigned by order but the character has no present knowledge of it; the
// callers then drop the old pursuit point and start afresh.
bool assigned_lost(const npc* n, const human* target) {
  return npc_vehicle_flag(n, VCF_ASSIGNED_TARGET) && !target_known(n, target);
}

// Tanks are excluded on purpose of the test: for a player driving another vehicle the manned chase
// skips the flank point and does not slow to match speed when close.
bool player_in_car(const human* target) {
  const vehicle* tv = target ? vehicle_from_handle(target->vehicle_handle) : nullptr;
  return tv && object_is_player(target) && target->movement_state == HUMAN_ACTION_STATE_DRIVING && !is_tank(tv);
}

// The height starts as the point's own, which is what comes back if the terrain lookup writes
// nothing.
float ground_at(const vector3& p) {
  float y = p.y;
  terrain_height_at(p.x, p.z, false, &y, nullptr);
  return y;
}

// Gives 0 when the turret, its weapon or the weapon's data is missing; the orbit code raises that
// to its 15 m minimum.
float weapon_range(turret* t) {
  weapon* w = t ? weapon_from_object(turret_get_primary_weapon(t)) : nullptr;
  return w && w->winfo ? w->winfo->range : 0.0f;
}

}  // namespace

// ---- chase target fixed trt ----

chase_target_with_fixed_turret::chase_target_with_fixed_turret()
    : ai_action("chase target fixed trt", ai_world_state_of({49}), ai_world_state_of({51})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int chase_target_with_fixed_turret::plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n,
                                              const ai_goal_context& goal, const ai_plan_node*) {
  vehicle* v = ai_find_drivable_vehicle(n, &goal);
  // The fixed-gun test splits the two ground chases: the manned chase rejects the vehicles
  // accepted here, so one vehicle does not qualify for both.
  if (!is_automobile(v) || !driver_gun_fixed(v)) return -1;
  return armed_cost(step, candidate, n, v);
}

void chase_target_with_fixed_turret::on_plan_adopted(npc* n, const ai_step_context& step) {
  vehicle_step_adopt_as_driver(n, step);
}

int chase_target_with_fixed_turret::enter(npc* n, const ai_action* previous) {
  vehicle* v = vehicle_task_ridden(n);
  if (!v || npc_vehicle_flag(n, VCF_NO_AUTO_TURRET)) return AI_STATUS_FAILED;
  turret* t = vehicle_get_turret(v, vehicle_task_seat_key(n, v));
  // The gun must be alive and mounted before the driving is taken over, so a failed enter leaves
  // the driving as it was.
  if (!t || t->is_dead() || !npc_mount_vehicle_turret(t, v, n)) return AI_STATUS_FAILED;
  vehicle_take_over_driving(v);
  count_run(2, previous, this);
  return AI_STATUS_DONE;
}

int chase_target_with_fixed_turret::update(npc* n) {
  human* target = nullptr;
  vehicle* v = nullptr;
  // A status of 0 or more ends the update with that result; a negative one means target and
  // vehicle are filled in and the chase goes on.
  if (const int status = update_start(n, &target, &v); status >= 0) return status;
  turret_work(n, v);
  const target_data t = read_target(target);
  const float chase_distance = t.ride ? 50.0f : 30.0f;
  const float base_cap = t.ride ? std::fabs(t.speed) + CHASE_CAP_ABOVE_TARGET : -1.0f;
  vector3 rel = t.position - v->position;
  // The call normalises rel in place and returns its former length, so from here rel is a
  // direction and the dot products below are cosines.
  const float dist = vector3_normalize_safe_length(rel);
  const float ahead = vector3_dot(v->orientation.forward, rel);
  const float facing = vector3_dot(v->orientation.forward, t.orientation.forward);
  vector3 destination = current_destination(v, t.position);
  if (route_needs_point(v)) {
    ai_vehicle_task& task = n->ai_info->vehicle_task;
    if (std::fabs(t.speed) < CHASE_SLOW_TARGET) {
      if (assigned_lost(n, target)) task.pursuit_point = vector3{};
      destination = t.position;
      // Too near means under 20 m, or behind the vehicle and inside the chase distance. With a
      // target vehicle 15 m dead ahead, f is 50 + 10 - 15 = 45: the first point lies 30 m past the
      // target, the second 60 m short of it. If the mesh reaches neither, the target's own
      // position stays the destination.
      if ((ahead < 0.0f || dist < NEAR_TARGET) && dist < chase_distance) {
        // Back off: F metres ahead first, then behind, whichever the mesh reaches from the target.
        const float f = chase_distance + BACK_OFF_EXTRA - dist;
        for (const float sign : {1.0f, -1.0f}) {
          vector3 end;
          if (mesh_raycast(t.position, v->position + v->orientation.forward * (sign * f), &end)) {
            destination = end;
            break;
          }
        }
      }
    } else {
      vector3 meet;
      if (chase_intercept_point(v->position, t.position, t.velocity, chaser_speed(base_cap), &meet)) {
        destination = meet;
        vector3 end;
        if (mesh_raycast(t.position, meet, &end)) destination = end;
      } else {
        // With no meeting point the vehicle aims half a second ahead along the target's nose: 10 m
        // at speed 20. A reversing target has a negative speed, which puts the point behind it.
        destination = t.position + t.orientation.forward * (0.5f * t.speed);
      }
    }
  }
  float cap = base_cap;
  // A target vehicle at speed 12 normally gives a cap of 42. Within 20 m, inside the 45 degree
  // cone ahead (0.707) and not coming head-on, the cap drops to 12 so the gun stays behind it
  // instead of running into it. Slow targets get the same -1 as targets on foot.
  if (std::fabs(t.speed) < CHASE_SLOW_TARGET)
    cap = -1.0f;
  else if (ahead > AHEAD_DOT && dist < NEAR_TARGET && facing > -AHEAD_DOT)
    cap = std::fabs(t.speed);
  vehicle_ai_set_max_speed(v, cap);
  return drive(n, v, destination, false, this, false);
}

// ---- chase target manned trt ----

chase_target_with_manned_turret::chase_target_with_manned_turret()
    : ai_action("chase target manned trt", ai_world_state_of({49}), ai_world_state_of({51})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int chase_target_with_manned_turret::plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n,
                                               const ai_goal_context& goal, const ai_plan_node*) {
  // A tank the character can drive is preferred; the general vehicle search runs when there is
  // none.
  vehicle* v = npc_find_tank_to_drive(n);
  if (!v) v = ai_find_drivable_vehicle(n, &goal);
  if (!is_automobile(v) || driver_gun_fixed(v) || !working_turret(v, n)) return -1;
  return armed_cost(step, candidate, n, v);
}

void chase_target_with_manned_turret::on_plan_adopted(npc* n, const ai_step_context& step) {
  vehicle_step_adopt_as_driver(n, step);
}

int chase_target_with_manned_turret::enter(npc* n, const ai_action* previous) {
  vehicle* v = vehicle_task_ridden(n);
  if (!v) return AI_STATUS_FAILED;
  vehicle_take_over_driving(v);
  vehicle_task_take_seat_turret(n, v);
  ai_vehicle_task& task = n->ai_info->vehicle_task;
  // Re-entering the same action keeps the pursuit point and the flank timer, so the manoeuvre goes
  // on; coming from another action clears them.
  if (previous != this) {
    task.pursuit_point = vector3{};
    v->ai_drive.flank_timer = timestamp{};
    if (npc_vehicle_flag(n, VCF_ASSIGNED_TARGET)) {
      // The toggle is shared by all characters, so assigned chasers take turns as they start. The
      // first gets the bit cleared and drives to flank points; the second gets it set, which makes
      // update skip the flank and head for the intercept itself. Without an assigned target the
      // bit is left alone.
      v->ai_drive.request_flags =
          static_cast<uint8_t>(alternate_toggle ? (v->ai_drive.request_flags | AI_REQUEST_ALTERNATE_SIDE)
                                                : (v->ai_drive.request_flags & ~AI_REQUEST_ALTERNATE_SIDE));
      alternate_toggle = !alternate_toggle;
    }
    count_run(3, previous, this);
  }
  // A zero delay makes the tank upkeep in update due at the first chance.
  timestamp_set(task.step_timer, 0);
  vector3 lo, hi;
  v->get_local_bbox(&lo, &hi);
  // Half the diagonal of the vehicle's footprint: a box 2.5 m wide and 6 m long has a diagonal of
  // 6.5 m and a radius of 3.25 m. Update compares it with the horizontal distance to the target.
  vehicle_task_arrival_radius(n->ai_info) =
      0.5f * std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.z - lo.z) * (hi.z - lo.z));
  return AI_STATUS_DONE;
}

namespace {

// The target on foot cannot hurt a tank: no weapon, a thrown one, or one that cannot damage
// structures.
bool harmless_to_tanks(const human* target) {
  const weapon_info* w = human_get_weapon_info(target);
  return !w || w->weapon_class == WEAPON_CLASS_THROWN || !weapon_info_can_damage_structures(w);
}

// The orbit or approach point round a standing target; false sends the vehicle at the target.
bool standing_point(npc* n, vehicle* v, const target_data& t, const vector3& rel, float dist, float far, float near,
                    vector3* out) {
  ai_vehicle_task& task = n->ai_info->vehicle_task;
  vector3& pursuit = task.pursuit_point;
  if (dist >= far) {
    // A point already chosen is kept until the vehicle is within 5 m of it, so the path does not
    // shift at every new request.
    if (is_set(pursuit) && vector3_distance_squared(pursuit, v->position) > KEEP_PURSUIT_SQUARED) {
      *out = pursuit;
      return true;
    }
    // The point lies on the straight line to the target, three quarters of the far range short of
    // it. For the 75/50 ranges and a distance of 100 m, the vehicle moves 43.75 m and stops 56.25
    // m away, between near and far. This needs rel to be a unit vector.
    const vector3 approach = v->position + rel * (dist - 0.75f * far);
    vector3 end;
    if (!mesh_raycast(v->position, approach, &end)) {
      pursuit = vector3{};
      return false;
    }
    *out = approach;
    return true;
  }
  // An orbit point is replaced once the vehicle comes within gun range of it, so a long range
  // brings new points sooner; the 15 m floor also covers a missing gun.
  const float range = std::max(ORBIT_MIN_RANGE, weapon_range(working_turret(v, n)));
  if (is_set(pursuit) && vector3_distance_squared(pursuit, v->position) > range * range) {
    *out = pursuit;
    return true;
  }
  // The side is drawn when an orbit begins; later points keep it, so the vehicle goes on circling
  // the same way.
  if (!is_set(pursuit)) task.orbit_side = random_unit_float() < 0.5f ? 1 : 0;
  // With ranges 75/50, a vehicle 30 m away gets a point on the 50 m ring, turned 45 to 90 degrees
  // round the target. At 20 m, under half of near, it gets the 62.5 m ring and a turn of 9 to 45
  // degrees, which leads it outward first.
  const bool wide = dist >= 0.5f * near;
  const float r = wide ? near : near + 0.5f * (far - near);
  const float f = wide ? random_float_range(0.25f, 0.5f) : random_float_range(0.05f, 0.25f);
  const float angle = (task.orbit_side ? 1.0f : -1.0f) * f * PI;
  // The angle is measured from the line target to vehicle; the second point mirrors the first on
  // the other side and is the fallback.
  const vector3 points[2] = {t.position + rotate_y(-rel * r, angle), t.position + rotate_y(-rel * r, -angle)};
  vector3 stops[2];
  for (int i = 0; i < 2; ++i) {
    const bool reached = mesh_raycast(v->position, points[i], &stops[i]);
    const bool far_stop = vector3_distance_squared(stops[i], v->position) >= ORBIT_STOP_FAR_SQUARED;
    // A blocked point still serves if the ray got at least 25 m. The vehicle then goes halfway, 15
    // m for a stop at 30 m, which keeps it off the obstacle.
    if (!reached && !far_stop) continue;
    *out = reached ? points[i] : (v->position + stops[i]) * 0.5f;
    // Taking the mirrored point flips the stored side, so the next orbit point continues in the
    // new direction instead of turning back.
    if (i == 1) task.orbit_side = task.orbit_side ? 0 : 1;
    return true;
  }
  // Both ways blocked within 10 m means there is no room to orbit, and false makes the caller
  // drive at the target. Otherwise the longer of the two stops is used, with ties going to the
  // kept side.
  if (vector3_distance_squared(stops[0], v->position) < ORBIT_STOP_NEAR_SQUARED &&
      vector3_distance_squared(stops[1], v->position) < ORBIT_STOP_NEAR_SQUARED) {
    pursuit = vector3{};
    return false;
  }
  *out = vector3_distance_squared(stops[0], v->position) >= vector3_distance_squared(stops[1], v->position) ? stops[0]
                                                                                                            : stops[1];
  return true;
}

// The destination beside a moving target: the flank point on the kept side, else the other side.
vector3 flank_point(vehicle* v, const target_data& t, const vector3& destination, float dist) {
  vector3 rel = vector3_normalized_safe(t.position - v->position);
  const bool rule = chase_side_rule_left(rel, t.orientation.right, v->orientation.right, v->orientation.forward);
  const bool left = chase_flank_side(&v->ai_drive, rule, dist);
  for (int i = 0; i < 2; ++i) {
    // The second pass tries the opposite side. Left is the negative direction of the target's
    // right axis, hence the sign of the 20 m offset.
    const bool this_left = i == 0 ? left : !left;
    const vector3 p = destination + t.orientation.right * (this_left ? -CHASE_FLANK_OFFSET : CHASE_FLANK_OFFSET);
    vector3 end;
    const bool reached = mesh_raycast(destination, p, &end);
    // A ray cut short still gives a usable flank point if it got more than 10 m out; if both sides
    // fail, the unshifted destination is returned.
    if (reached || vector3_distance_squared(end, destination) > FLANK_RAY_SQUARED) {
      if (i == 1) timestamp_set(v->ai_drive.flank_timer, CHASE_FLANK_MS);
      return end;
    }
  }
  return destination;
}

}  // namespace

int chase_target_with_manned_turret::update(npc* n) {
  human* target = nullptr;
  vehicle* v = nullptr;
  if (const int status = update_start(n, &target, &v); status >= 0) return status;
  ai_vehicle_task& task = n->ai_info->vehicle_task;
  const target_data t = read_target(target);
  const float base_cap = t.ride ? std::fabs(t.speed) + CHASE_CAP_ABOVE_TARGET : -1.0f;
  const bool in_car = player_in_car(target);
  const bool tank = is_tank(v);
  vector3 rel = t.position - v->position;
  const float dist = vector3_normalize_safe_length(rel);
  const float horizontal = vector3_distance_xz(t.position, v->position);
  const float facing = vector3_dot(v->orientation.forward, t.orientation.forward);
  float far = 0.0f, near = 0.0f;
  chase_standoff_ranges(t.ride != nullptr, tank, &far, &near);
  // Every 3 seconds a tank makes its awareness refresh due at once, so what it knows of the target
  // stays recent.
  if (tank && timestamp_elapsed(task.step_timer)) {
    timestamp_set(n->ai_info->awareness.next_refresh_time, 0);
    timestamp_set(task.step_timer, TANK_UPKEEP_MS);
  }
  turret_work(n, v);
  const bool known = target_known(n, target);
  // A tank holds still against a known walker that cannot hurt it, from half of near up to far.
  // Clearing the pursuit point makes the next orbit choose its side again.
  if (tank && !t.ride && known && harmless_to_tanks(target) && 0.5f * near < dist && dist < far) {
    stop_vehicle(v);
    task.pursuit_point = vector3{};
    return AI_STATUS_RUNNING;
  }
  // An assigned, known target on the roads is treated as moving even when it is slow, so the
  // chaser stays behind it instead of orbiting. For a tank the reverse holds with walkers: they
  // count as standing at any speed.
  const bool follow = npc_vehicle_flag(n, VCF_ASSIGNED_TARGET) && follows_roads(t.ride) && known;
  const bool standing = (std::fabs(t.speed) < CHASE_SLOW_TARGET && !follow) || (!t.ride && tank);
  vector3 destination = current_destination(v, t.position);
  bool roads = false;
  if (route_needs_point(v)) {
    const bool road_target = t.ride ? follows_roads(t.ride) : road_near(t.position, n, CHASE_ROAD_NEAR, nullptr);
    // Roads are used just for a far target the character does not know of; once it is known, or
    // within 75 m, the vehicle goes straight for it.
    roads = road_target && dist > CHASE_ROADS_BEYOND && !known;
    if (standing) {
      if (assigned_lost(n, target)) task.pursuit_point = vector3{};
      vector3 point;
      if (standing_point(n, v, t, rel, dist, far, near, &point)) {
        destination = onto_mesh(point, v->position);
        // The stored point is the one moved onto the mesh, because standing_point later measures
        // how close the vehicle has come to it.
        task.pursuit_point = destination;
      } else {
        destination = t.position;
      }
    } else {
      // Dropping the point here means a target that stops later gets a new orbit with a newly
      // drawn side.
      task.pursuit_point = vector3{};
      vector3 meet;
      if (!chase_intercept_point(v->position, t.position, t.velocity, chaser_speed(base_cap), &meet)) {
        destination = t.position + t.orientation.forward * (0.5f * t.speed);
      } else {
        vector3 end;
        const bool reached = mesh_raycast(t.position, meet, &end);
        // The target's position is the fallback when the way to the meeting point is blocked. A
        // blocked ray that ran more than 100 m still counts, and its end becomes the destination.
        destination = t.position;
        if (reached || vector3_distance_squared(end, t.position) > RAY_FAR_SQUARED) {
          destination = end;
          if (!in_car && !(v->ai_drive.request_flags & AI_REQUEST_ALTERNATE_SIDE))
            destination = flank_point(v, t, destination, dist);
        }
      }
    }
  }
  float cap = base_cap;
  // The order of these cases matters: touching distance comes first and gives 15 whatever the
  // target does. A standing target gives a tank 15 beyond far and 10 within it, other vehicles -1
  // and 20. A moving target is matched in speed inside 20 m unless it comes head-on.
  if (horizontal < vehicle_task_arrival_radius(n->ai_info)) {
    cap = 15.0f;
  } else if (standing) {
    cap = tank ? 15.0f : -1.0f;
    if (dist <= far) cap = tank ? 10.0f : 20.0f;
  } else if (!in_car) {
    if (dist < NEAR_TARGET && facing > -AHEAD_DOT)
      cap = std::fabs(t.speed);
    else if (tank && cap <= 0.0f)
      cap = 5.0f;
  }
  vehicle_ai_set_max_speed(v, cap);
  // Between 2001 and 4999 ms after backup_since, a tank facing a known walker stands still instead
  // of driving; before and after that window it drives as usual.
  if (tank && !t.ride && known && timestamp_valid(v->ai_drive.backup_since)) {
    const int32_t since = timestamp_time_since(v->ai_drive.backup_since);
    if (since >= BACKING_PAUSE_MIN_MS && since <= BACKING_PAUSE_MAX_MS) {
      stop_vehicle(v);
      return AI_STATUS_RUNNING;
    }
  }
  return drive(n, v, destination, roads, this, true);
}

// ---- chs tgt flying trt ----

bool chase_flying_candidate_blocked(const vector3& self, const vector3& self_right, const vector3& candidate,
                                    int candidate_side, const vector3& other) {
  const float away_sq = vector3_distance_squared_xz(self, other);
  // From 10 m away the other flyer blocks when it is within 10 m of the path: one 30 m along and 6
  // m to the side does. The 2D vectors hold world z in y, which is why closest.y is compared with
  // other.z.
  if (away_sq >= 100.0f) {
    vector2 closest;
    segment_closest_point_2d(closest, vector2{self.x, self.z}, vector2{candidate.x, candidate.z},
                             vector2{other.x, other.z});
    const float dx = closest.x - other.x, dz = closest.y - other.z;
    return dx * dx + dz * dz < 100.0f;
  }
  const float offset = vector3_dot(other - self, self_right);
  // An offset of exactly 0 counts for side 0, so a near flyer blocks one side and not both.
  return candidate_side == 1 ? offset > 0.0f : offset <= 0.0f;
}

chase_target_with_flying_turret::chase_target_with_flying_turret()
    : ai_action("chs tgt flying trt", ai_world_state_of({49}), ai_world_state_of({51})) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

int chase_target_with_flying_turret::plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n,
                                               const ai_goal_context& goal, const ai_plan_node*) {
  vehicle* v = ai_find_drivable_vehicle(n, &goal);
  // Any turret on seat key 0 is enough, working or not; without one there must be a working turret
  // for this character.
  if (!is_flyer(v) || (!vehicle_get_turret(v, 0) && !working_turret(v, n))) return -1;
  return armed_cost(step, candidate, n, v);
}

void chase_target_with_flying_turret::on_plan_adopted(npc* n, const ai_step_context& step) {
  vehicle_step_adopt_as_driver(n, step);
}

int chase_target_with_flying_turret::enter(npc* n, const ai_action* previous) {
  vehicle* v = vehicle_task_ridden(n);
  if (!v) return AI_STATUS_FAILED;
  vehicle_take_over_driving(v);
  vehicle_task_take_seat_turret(n, v);
  if (previous != this) {
    ai_vehicle_task& task = n->ai_info->vehicle_task;
    task.pursuit_point = vector3{};
    task.orbit_side = task.orbit_side_changed = 0;
    ai_drive_clear_route(&v->ai_drive);
    // An elapsed timer with pattern 1 stored makes the first pick count as moving on from the
    // strafe, so a chase that begins at attack distance does not open with pattern 1.
    timestamp_set(task.step_timer, 0);
    task.step_word_b = 1;
    count_run(4, previous, this);
  }
  return AI_STATUS_DONE;
}

int chase_target_with_flying_turret::exit(npc* n, const ai_action* next) {
  vehicle* v = vehicle_task_ridden(n);
  // The height offset for the attack is dropped when another action takes over, and kept when this
  // one follows itself.
  if (v && next != this) v->ai_drive.flyer_attack_offset = 0.0f;
  return AI_STATUS_DONE;
}

namespace {

// Working values of one update, passed through the pattern functions, which change the cap and the
// flags. It refers to the caller's target data, so it must not outlive that update.
struct flight {
  npc* n;
  vehicle* v;
  flyer* f;
  const target_data& t;
  vector3 rel;  // horizontal, unit
  float dist;   // horizontal
  float cap;
  bool heavy;
  bool released = false;
  bool steered = false;  // the strafing run steered straight, no drive request
};

void face(flight& s) {
  if (s.f) flyer_set_facing(s.f, s.t.position - s.v->position);
}

void release(flight& s) {
  vehicle_ai_release_controls(s.v);
  s.released = true;
}

// The listed flyers: others not lifting off within 50 m horizontally.
int other_flyers(const vehicle* self, vector3* out, int capacity) {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_VEHICLE];
  int count = 0;
  // The scan ends when the buffer is full, so no more than capacity positions are written; a world
  // without objects gives 0.
  for (int i = 0; w.objects && i < list.count && count < capacity; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o || o == self || o->subtype != VEHICLE_SUBTYPE_FLYER || o->is_dead()) continue;
    const flyer* f = flyer_from_object(o);
    if (f && (f->flyer_flags & FLYER_LANDED)) continue;
    if (vector3_distance_squared_xz(o->position, self->position) < FLYER_NEAR_SQUARED) out[count++] = o->position;
  }
  return count;
}

vector3 at_ground(vector3 p) {
  p.y = ground_at(p);
  return p;
}

// Pattern 0: 50 m from the target, turned from the line toward the flyer.
void angled_approach(flight& s, ai_vehicle_task& task) {
  // The nose is turned to the target just while the target is in the front half; otherwise the
  // controls are released so the flyer can turn to fly its path.
  if (vector3_dot(s.rel, s.v->orientation.forward) > 0.0f)
    face(s);
  else
    release(s);
  const vector3 back = -s.rel * FLY_STAND_OFF;
  vector3 others[8];
  const int count = other_flyers(s.v, others, 8);
  // With no other flyer near, the point is kept until the flyer is within 10 m of it horizontally,
  // then the next is drawn from its present bearing.
  if (count == 0) {
    if (is_set(task.pursuit_point) &&
        vector3_distance_squared_xz(task.pursuit_point, s.v->position) >= FLY_KEEP_SQUARED)
      return;
    // The first point is 30 degrees round on a random side, the second 45 degrees on the same
    // side. After that a coin decides between swapping sides at 30 degrees and staying at 45;
    // orbit_side_changed remembers that the 45 degree turn is still owed.
    float angle = PI / 6.0f;
    if (!is_set(task.pursuit_point)) {
      task.orbit_side = random_unit_float() < 0.5f ? 1 : 0;
      task.orbit_side_changed = 1;
    } else if (task.orbit_side_changed) {
      angle = PI / 4.0f;
      task.orbit_side_changed = 0;
    } else if (random_unit_float() < 0.5f) {
      task.orbit_side = task.orbit_side ? 0 : 1;
      task.orbit_side_changed = 1;
    } else {
      angle = PI / 4.0f;
    }
    task.pursuit_point = at_ground(s.t.position + rotate_y(back, task.orbit_side ? angle : -angle));
    return;
  }
  // Index 0 turns by -45 degrees and index 1 by +45, matching the sign that orbit_side gives
  // above. If both are blocked, side 1 is used all the same.
  vector3 candidates[2] = {s.t.position + rotate_y(back, -PI / 4.0f), s.t.position + rotate_y(back, PI / 4.0f)};
  bool free[2] = {true, true};
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < count; ++i)
      if (chase_flying_candidate_blocked(s.v->position, s.v->orientation.right, candidates[side], side, others[i]))
        free[side] = false;
  int side = 1;
  if (free[0] && free[1])
    side = random_unit_float() < 0.5f ? 0 : 1;
  else if (free[0])
    side = 0;
  task.orbit_side = static_cast<uint8_t>(side);
  task.orbit_side_changed = 1;
  task.pursuit_point = at_ground(candidates[side]);
}

vector3 strafe_point(const flight& s) {
  vector3 p = s.t.position - s.rel * FLY_STAND_OFF;
  const ai_drive_record& r = s.v->ai_drive;
  // The point's height is built from the ground up: ground at 5, cruise height 20, no lift and an
  // offset of 8 give 33.
  p.y = ground_at(p) + r.flyer_cruise_height + r.flyer_obstacle_lift + r.flyer_attack_offset;
  return p;
}

void run_pattern(flight& s, ai_vehicle_task& task, bool starting) {
  switch (task.step_word_b) {
    case 0: angled_approach(s, task); break;
    case 1:
      if (starting) {
        s.v->ai_drive.flyer_cruise_height = FLY_STRAFE_HEIGHT;
        // The strafe steers with flyer_set_goto and makes no drive request, so an old route must
        // not stay in the record.
        ai_drive_clear_route(&s.v->ai_drive);
      }
      task.pursuit_point = strafe_point(s);
      face(s);
      if (s.f) flyer_set_goto(s.f, task.pursuit_point, true);
      s.steered = true;
      break;
    case 2:
      // The pass and circling points lie at the target's height, the flyer well above them: they
      // are reached when the flyer is over them.
      face(s);
      s.cap = 20.0f;
      // The point lies 50 m beyond the target. Once the flyer arrives there the direction to the
      // target has reversed, so the same formula gives a point on the opposite side and the flyer
      // passes back and forth overhead.
      if (!is_set(task.pursuit_point) ||
          vector3_distance_squared_xz(task.pursuit_point, s.v->position) <= FLY_KEEP_SQUARED)
        task.pursuit_point = s.t.position + s.rel * FLY_STAND_OFF;
      break;
    default: {
      // The turning direction is fixed when the pattern starts. Each point reached is followed by
      // one about a quarter turn further round the target, 50 m out.
      if (starting) task.orbit_side = vector3_dot(s.rel, s.v->orientation.right) > 0.0f ? 0 : 1;
      release(s);
      s.cap = 20.0f;
      if (!is_set(task.pursuit_point) ||
          vector3_distance_squared_xz(task.pursuit_point, s.v->position) <= FLY_KEEP_SQUARED)
        task.pursuit_point =
            at_ground(s.t.position + rotate_y(-s.rel * FLY_STAND_OFF, task.orbit_side ? PI / 2 : -PI / 2));
      break;
    }
  }
}

// A new point for a slow target: approach, overshoot or the attack patterns.
void slow_target_point(flight& s, ai_vehicle_task& task) {
  if (assigned_lost(s.n, s.t.target)) task.pursuit_point = vector3{};
  // Pattern 2 is exempt from the 20 m limit because its passes cross right over the target.
  if (s.dist >= FLY_APPROACH_FROM || (s.dist < NEAR_TARGET && task.step_word_b != 2)) {
    if (s.dist >= FLY_APPROACH_FROM) {
      task.pursuit_point = s.t.position - s.rel * FLY_STAND_OFF;
      task.orbit_side = random_unit_float() < 0.5f ? 1 : 0;
      task.orbit_side_changed = 0;
      s.cap = 15.0f;
    } else {
      vector3 dir = s.v->linear_velocity;
      // The overshoot follows the direction of flight; at a speed under 1 that direction means
      // little, so the nose is used instead.
      if (vector3_normalize_safe_length(dir) < 1.0f) dir = s.v->orientation.forward;
      task.pursuit_point = s.t.position + dir * FLY_STAND_OFF;
      s.cap = 30.0f;
    }
    release(s);
    // Unsetting the timer and storing -1 make the next pick a fresh draw, in which no pattern is
    // ruled out.
    task.step_timer = timestamp{};
    task.step_word_b = -1;
    return;
  }
  const bool unset = !timestamp_valid(task.step_timer);
  if (unset || timestamp_elapsed(task.step_timer)) {
    const bool fresh = unset || task.step_word_b == -1;
    task.step_word_b = chase_flying_next_pattern(task.step_word_b, s.heavy, fresh);
    task.step_timer = timestamp{};
    task.pursuit_point = vector3{};
  }
  // An unset timer marks the first update of a pattern, so it has to be read before the timer is
  // set. A strafe then lasts 5 seconds and the others 15.
  const bool starting = !timestamp_valid(task.step_timer);
  if (starting) timestamp_set(task.step_timer, task.step_word_b == 1 ? FLY_STRAFE_MS : FLY_PATTERN_MS);
  run_pattern(s, task, starting);
}

void moving_target_point(flight& s, ai_vehicle_task& task, vector3* destination) {
  // The unset timer ends the current pattern, so a target that slows down later gets a fresh draw.
  task.step_timer = timestamp{};
  task.pursuit_point = vector3{};
  vector3 meet;
  if (!chase_intercept_point(s.v->position, s.t.position, s.t.velocity, chaser_speed(s.cap), &meet)) {
    *destination = s.t.position + s.t.orientation.forward * (0.5f * s.t.speed);
  } else {
    const vector3 rel = vector3_normalized_safe(s.t.position - s.v->position);
    const bool left =
        chase_side_rule_left(rel, s.t.orientation.right, s.v->orientation.right, s.v->orientation.forward);
    *destination = meet + s.t.orientation.right * (left ? -CHASE_FLANK_OFFSET : CHASE_FLANK_OFFSET);
  }
  // Inside 50 m, unless the two are head-on, the flyer matches the target's speed and keeps its
  // nose on it; otherwise it is released to catch up.
  if (s.dist < FLY_STAND_OFF && vector3_dot(s.v->orientation.forward, s.t.orientation.forward) > -AHEAD_DOT) {
    s.cap = std::fabs(s.t.speed);
    face(s);
  } else {
    release(s);
  }
}

}  // namespace

int chase_target_with_flying_turret::update(npc* n) {
  human* target = chase_target_of(n);
  if (!target) return AI_STATUS_RUNNING;
  vehicle* v = vehicle_task_ridden(n);
  if (!is_flyer(v)) return AI_STATUS_FAILED;
  turret_work(n, v);
  turret* gun = vehicle_get_turret(v, vehicle_task_seat_key(n, v));
  weapon* w = gun ? weapon_from_object(turret_get_primary_weapon(gun)) : nullptr;
  const target_data t = read_target(target);
  vector3 rel = t.position - v->position;
  // Height is removed before measuring, so the attack distances count along the ground however
  // high the flyer is.
  rel.y = 0.0f;
  const float dist = vector3_normalize_safe_length(rel);
  flight s{n,
           v,
           flyer_from_object(v),
           t,
           rel,
           dist,
           t.ride ? std::fabs(t.speed) + 10.0f : 20.0f,
           w && w->winfo && weapon_info_can_damage_structures(w->winfo)};
  // Until the retry wait has passed no new route is tried; the flyer just turns to its target.
  if (!vehicle_drive_retry_passed(v)) {
    face(s);
    return AI_STATUS_RUNNING;
  }
  // Raises the strafe by the target's height over the ground below the flyer: a target at 30 with
  // ground at 5 gives 25, a lower one 0. It is set before the point is chosen because strafe_point
  // adds it in.
  v->ai_drive.flyer_attack_offset = std::max(0.0f, t.position.y - ground_at(v->position));
  ai_vehicle_task& task = n->ai_info->vehicle_task;
  vector3 destination = current_destination(v, t.position);
  if (route_needs_point(v)) {
    if (std::fabs(t.speed) < CHASE_SLOW_TARGET) {
      slow_target_point(s, task);
      destination = task.pursuit_point;
    } else {
      moving_target_point(s, task, &destination);
    }
    v->ai_drive.flyer_cruise_height = flyer_slot_take(v->handle, v->position.y - ground_at(v->position));
    if (!(v->ai_drive.request_flags & AI_REQUEST_LOCKED)) {
      const float bound = flyer_slot_speed_bound(v->handle);
      // The slot's bound limits the cap both ways: a cap of 20 with a bound of 12 becomes 12.
      // std::clamp needs the bound not to be negative.
      vehicle_ai_set_max_speed(v, std::clamp(s.cap, -bound, bound));
    }
  } else if (std::fabs(t.speed) >= CHASE_SLOW_TARGET) {
    if (dist < FLY_STAND_OFF && vector3_dot(v->orientation.forward, t.orientation.forward) > -AHEAD_DOT)
      face(s);
    else
      release(s);
  } else if (task.step_word_b == 1) {
    task.pursuit_point = strafe_point(s);
    face(s);
    if (s.f) flyer_set_goto(s.f, task.pursuit_point, true);
    ai_drive_clear_route(&v->ai_drive);
    s.steered = true;
  } else if (task.step_word_b == 0 && vector3_dot(rel, v->orientation.forward) > 0.0f && dist > NEAR_TARGET &&
             dist < FLY_APPROACH_FROM) {
    face(s);
  } else if (task.step_word_b == 2) {
    face(s);
  } else {
    release(s);
  }
  if (s.steered) {
    // The strafe returns before drive is called, so the point it steers to is recorded here.
    task.chase_destination = task.pursuit_point;
    return AI_STATUS_RUNNING;
  }
  // A failed drive does not end the chase. Putting the pursuit point at the flyer's own position
  // makes it count as reached, so the patterns that keep their point choose a new one next time.
  if (drive(n, v, destination, false, this, false) == AI_STATUS_FAILED) task.pursuit_point = v->position;
  return AI_STATUS_RUNNING;
}
