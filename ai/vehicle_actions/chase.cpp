/*
 * Works out where a driver in pursuit should head and how fast, and runs two planner steps on
 * that: one drives after the target, the other stands still while a gunner has a line to it. The
 * free functions at the top are geometry and side-picking rules with little or no state, and the
 * chase_parts helpers read the target, check the seat, query the mesh and issue the drive. In both
 * steps plan_cost picks the vehicle and stores its handle in the step record, on_plan_adopted
 * passes that record on, enter checks that the character is at the wheel, and update then runs
 * repeatedly. What must last between updates lives in the character's vehicle task: two step
 * words, a timer and the detour point. Both steps reuse those words, so each clears them when it
 * starts.
 */
#include "ai/vehicle_actions/chase.h"

#include <algorithm>
#include <cmath>

#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/driving/drive_record.h"
#include "ai/driving/drive_slots.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_walks.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "ai/vehicle_actions/chase_parts.h"
#include "ai/vehicle_actions/travel.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "physics/vehicle_contact.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "vehicles/vehicle_update.h"
#include "weapons/turret.h"
#include "weapons/turret_aim.h"
#include "weapons/turret_table.h"
#include "world/level_objects/path_road.h"

namespace {

// Serves both as the squared distance that counts as already met and as the limit below which a
// quadratic coefficient counts as zero.
constexpr float LINEAR_EPSILON = 1e-4f;

}  // namespace

// Finds where a chaser at constant speed meets a target at constant velocity by solving for the
// earliest non-negative time. Example: target 10 ahead, moving away at 5, chaser speed 10 gives a
// = -75, b = 100, c = 100, roots 2 and -0.67, so t = 2 and the meeting point is 20 ahead. On
// false, out is left untouched.
bool chase_intercept_point(const vector3& chaser, const vector3& target, const vector3& velocity, float speed,
                           vector3* out) {
  if (!out || !vector3_is_finite(chaser) || !vector3_is_finite(target) || !vector3_is_finite(velocity) ||
      !std::isfinite(speed))
    return false;
  // |d + v t| = s t  gives  (|v|^2 - s^2) t^2 + 2 (d.v) t + |d|^2 = 0.
  const vector3 d = target - chaser;
  // Double precision matters here because a is the difference of two squares that may be nearly
  // equal, and b * b grows with the fourth power of the inputs.
  const double a = static_cast<double>(vector3_length_squared(velocity)) - static_cast<double>(speed) * speed;
  const double b = 2.0 * static_cast<double>(vector3_dot(d, velocity));
  const double c = static_cast<double>(vector3_length_squared(d));
  double t = -1.0;
  if (c <= LINEAR_EPSILON) {
    t = 0.0;  // already there
  } else if (std::fabs(a) <= LINEAR_EPSILON * std::max(1.0, c)) {
    // With a near zero the quadratic formula would divide by almost nothing, so the linear rest is
    // solved. Target 10 ahead closing at 5 against speed 5 gives b = -100, c = 100 and t = 1. A
    // target that is not closing leaves t at -1 and is rejected below.
    if (b < -LINEAR_EPSILON) t = -c / b;  // equal speeds: only a closing target is met
  } else {
    const double w = b * b - 4.0 * a * c;
    // No real root means the target outruns the chaser on every heading.
    if (w < 0.0) return false;
    const double root = std::sqrt(w);
    const double t1 = (-b - root) / (2.0 * a);
    const double t2 = (-b + root) / (2.0 * a);
    const double lo = std::min(t1, t2);
    const double hi = std::max(t1, t2);
    // The sign of a decides which root is smaller, hence the sorting. Two positive roots occur
    // when a faster target passes by, and the earlier meeting wins; two negative roots leave t
    // negative, which the next test refuses.
    t = lo > 0.0 ? lo : hi;
  }
  // Written as a negated comparison so that a NaN is refused as well.
  if (!(t >= 0.0) || !std::isfinite(t)) return false;
  const vector3 p = target + velocity * static_cast<float>(t);
  if (!vector3_is_finite(p)) return false;
  *out = p;
  return true;
}

// Decides whether to pass on the left. The target's right axis votes left for a >= 0 and the
// vehicle's own right axis votes left for b <= 0; when the two agree, that is the answer. When
// they disagree, as with a = 2 and b = 3, the forward part of rel settles it: up to the limit the
// target's axis decides (left), beyond it the vehicle's (right).
bool chase_side_rule_left(const vector3& rel, const vector3& target_right, const vector3& vehicle_right,
                          const vector3& vehicle_forward) {
  const float a = vector3_dot(rel, target_right);
  const float b = vector3_dot(rel, vehicle_right);
  const float c = vector3_dot(rel, vehicle_forward);
  if (a >= 0.0f && b <= 0.0f) return true;
  if (a < 0.0f && b > 0.0f) return false;
  if (c <= CHASE_SIDE_AHEAD_DOT) return a >= 0.0f;
  return b <= 0.0f;
}

// Gives the side rule a memory so that the chaser does not swap sides on each update. The side is
// a bit in the drive record and the timer is valid only while the chaser is near; without a record
// the bare rule is returned.
bool chase_flank_side(ai_drive_record* r, bool rule_left, float dist) {
  if (!r) return rule_left;
  bool left = (r->request_flags & AI_REQUEST_FLANK_LEFT) != 0;
  if (!timestamp_valid(r->flank_timer)) {
    left = rule_left;
    // The timer starts only within the near range, so a distant chaser keeps following the rule
    // afresh.
    if (dist <= CHASE_FLANK_NEAR) timestamp_set(r->flank_timer, CHASE_FLANK_MS);
  } else if (dist > CHASE_FLANK_NEAR) {
    left = rule_left;
    // Dropping the timer makes the next approach start from the rule again instead of from an old
    // swap.
    r->flank_timer = timestamp{};
  } else if (timestamp_elapsed(r->flank_timer)) {
    timestamp_set(r->flank_timer, CHASE_FLANK_MS);
    // Takes the opposite of the rule's present answer, not of the stored bit. Until the timer runs
    // out neither branch applies and the stored side is kept.
    left = !rule_left;
  }
  r->request_flags = static_cast<uint8_t>(left ? (r->request_flags | AI_REQUEST_FLANK_LEFT)
                                               : (r->request_flags & ~AI_REQUEST_FLANK_LEFT));
  return left;
}

// Shifts the destination sideways along the chaser's right axis, towards the side rel points to,
// but only when close and heading much the same way as the target. A rel with no sideways part
// counts as left.
vector3 chase_alongside(const vector3& destination, const vector3& rel, float dist, const vector3& chaser_forward,
                        const vector3& chaser_right, const vector3& target_forward) {
  if (dist >= CHASE_ALONGSIDE_NEAR || vector3_dot(chaser_forward, target_forward) <= CHASE_ALONGSIDE_DOT)
    return destination;
  const float side = vector3_dot(rel, chaser_right) > 0.0f ? 1.0f : -1.0f;
  return destination + chaser_right * (side * CHASE_ALONGSIDE_SHIFT);
}

// A target in a vehicle or a chaser in a tank widens both ranges. Either pointer may be null when
// only one range is wanted.
void chase_standoff_ranges(bool target_vehicle, bool tank, float* far, float* near) {
  const bool wide = target_vehicle || tank;
  if (far) *far = wide ? 75.0f : 50.0f;
  if (near) *near = wide ? 50.0f : 30.0f;
}

int chase_flying_next_pattern(int current, bool heavy_gun, bool fresh) {
  const int count = heavy_gun ? 3 : 4;
  if (fresh || current < 0 || current >= count) return random_int_range(0, count - 1);
  // Adding 1 to count - 1 modulo count can never give the same pattern twice running: from 2 of 4
  // the results are 3, 0 or 1. A stored 3 is out of range with a heavy gun, which has three
  // patterns, and is drawn anew above.
  return (current + random_int_range(1, count - 1)) % count;
}

// With the assigned-target flag only the scripted target counts: if it is gone or dead the answer
// is null, with no fall back to the character's own current target.
human* chase_target_of(const npc* n) {
  if (!n || !n->ai_info) return nullptr;
  if (npc_vehicle_flag(n, VCF_ASSIGNED_TARGET)) {
    human* h = human_from_handle(n->ai_info->vehicle_task.scripted_chase_target);
    return h && !h->is_dead() ? h : nullptr;
  }
  return ai_npc_target(n);
}

human* drive_chase_target(const npc* n) { return chase_target_of(n); }

// One set of counters shared by all characters, created on first use.
chase_stats& chase_stats_get() {
  static chase_stats stats;
  return stats;
}

// ---- the shared pieces of the family ----

namespace chase_parts {

// Characters bound to their vehicle are exempt from giving up on a near target on foot and from
// the suspension after a failed drive.
bool vehicle_bound(const npc* n) {
  return npc_vehicle_flag(n, VCF_NEVER_LEAVES_VEHICLE) || npc_vehicle_flag(n, VCF_KEEPS_TO_VEHICLE);
}

bool is_tank(const vehicle* v) {
  return v && v->info &&
         (v->info->special_vehicle_type == SPECIAL_VEHICLE_TANK ||
          v->info->special_vehicle_type == SPECIAL_VEHICLE_ARTILLERY_TANK);
}

bool is_flyer(const vehicle* v) { return v && v->subtype == VEHICLE_SUBTYPE_FLYER; }
bool is_walker(const vehicle* v) { return v && v->subtype == VEHICLE_SUBTYPE_WALKER; }
bool is_automobile(const vehicle* v) { return v && v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE; }

// Signed: negative while reversing, and sideways sliding does not count. A velocity of (3, 0, 4)
// with forward (0, 0, 1) gives 4.
float forward_speed(const vehicle* v) { return v ? vector3_dot(v->linear_velocity, v->orientation.forward) : 0.0f; }

// Snapshot of the target's motion, taken from its vehicle when it has a living one and from the
// human otherwise, so a target in a wreck is treated as on foot. Speed is signed along the
// vehicle's nose but a plain horizontal length on foot, which is why the callers take its absolute
// value for caps.
target_data read_target(human* target) {
  target_data t;
  t.target = target;
  if (!target) return t;
  t.ride = vehicle_from_handle(target->vehicle_handle);
  if (t.ride && t.ride->is_dead()) t.ride = nullptr;
  if (t.ride) {
    t.position = t.ride->position;
    t.velocity = t.ride->linear_velocity;
    t.orientation = t.ride->orientation;
    t.speed = forward_speed(t.ride);
  } else {
    t.position = target->position;
    t.velocity = target->velocity;
    t.orientation = target->orientation;
    t.speed = vector3_length_xz(target->velocity);
  }
  return t;
}

// Answers -1 to go on, or the status that update must return. Without a target the step keeps
// running and waits, and v is not written; with a target but no vehicle the character may drive,
// it fails.
int update_start(const npc* n, human** target, vehicle** v) {
  *target = chase_target_of(n);
  if (!*target) return AI_STATUS_RUNNING;
  *v = driven(n);
  return *v ? -1 : AI_STATUS_FAILED;
}

bool target_known(const npc* n, const human* target) {
  return n && n->ai_info && target && ai_awareness_has_target(&n->ai_info->awareness, target->handle);
}

// The goal candidate's target with the assigned-target flag (it must be a human), else the
// character's current target.
human* plan_target(const npc* n, const ai_goal_context& goal, bool* veto) {
  *veto = false;
  // The veto tells an assigned target that is not a human apart from simply having no current
  // target.
  if (npc_vehicle_flag(n, VCF_ASSIGNED_TARGET)) {
    human* h = human_of(goal.target);
    if (!h) *veto = true;
    return h;
  }
  return ai_npc_target(n);
}

// Riding in v is not enough; the seat held must be the driver's.
bool drives(const npc* n, const vehicle* v) {
  return v && vehicle_task_ridden(n) == v &&
         vehicle_task_seat_role(n, v, VEHICLE_TASK_ROLE_DRIVER) == VEHICLE_TASK_ROLE_DRIVER;
}

// Adds the two boarding facts to the candidate state unless the character is already at the wheel
// of v, in which case the state is left alone.
void board_first(const npc* n, const vehicle* v, ai_world_state& candidate) {
  if (drives(n, v)) return;
  ai_world_state_set(candidate, WS_AT_VEHICLE);
  ai_world_state_set(candidate, WS_IN_VEHICLE);
}

// missing: the turret rows' fixed-gun flag; a driver-seat turret whose row is automated (fired by
// the driver) counts as the fixed gun.
bool driver_gun_fixed(const vehicle* v) {
  turret* t = v ? vehicle_get_turret(v, 0) : nullptr;
  return t && t->info && (t->info->flags & TURRET_AUTOMATED);
}

turret* working_turret(vehicle* v, const npc* n) {
  return v ? vehicle_find_usable_turret_seat(v, n, false, nullptr) : nullptr;
}

// The vehicle the character rides and may drive; null fails the step.
vehicle* driven(const npc* n) {
  vehicle* v = vehicle_task_ridden(n);
  return v && npc_can_use_vehicle(v, n, VEHICLE_TASK_ROLE_DRIVER) ? v : nullptr;
}

void turret_work(npc* n, vehicle* v) {
  turret* t = vehicle_get_turret(v, vehicle_task_seat_key(n, v));
  if (t) npc_vehicle_turret_update(n, t, v, false, nullptr, false, vector3{0.0f, 0.0f, 0.0f});
}

bool road_near(const vector3& p, const npc* n, float radius, vector3* out) {
  vector3 nearest{0.0f, 0.0f, 0.0f};
  float param = -1.0f;
  const bool special = n && (n->npc_flags[0] & NPC_F0_SPECIAL_ROADS);
  // The out point is written only on success and may be null when the caller just wants to know
  // whether a road is near.
  if (!path_road_find_near(p, special, &nearest, &param, radius, false, nullptr, nullptr, false)) return false;
  if (out) *out = nearest;
  return true;
}

// True when there is no usable route: no vehicle, no nodes, no segments, or a stale one. The chase
// computes a new lead point only then.
bool route_needs_point(const vehicle* v) {
  if (!v) return true;
  const ai_drive_record& r = v->ai_drive;
  if (!r.route_nodes || r.segments.entry_count <= 0) return true;
  return vehicle_ai_route_stale(v);
}

bool follows_roads(const vehicle* v) { return v && (v->ai_drive.request.flags & ROUTE_ROAD_FOLLOWING); }

// False means either that no mesh cell was found near the start, which leaves end unwritten, or
// that the ray did not get through. Callers that read end after false must therefore fill it
// beforehand.
bool mesh_raycast(const vector3& from, const vector3& to, vector3* end) {
  nav_handle handle;
  nav_cell* cell = nav_find_nearest_cell(from, NAV_MESH_VEHICLE, &handle, true, NAV_ALLOW_ALL, nullptr);
  if (!cell) return false;
  *end = from;
  return nav_mesh_raycast(from, cell, to, end, nullptr, true, nullptr);
}

bool free_point_toward(const vector3& from, const vector3& toward, vector3* out) {
  nav_handle handle;
  vector3 at = from;
  nav_cell* cell = nav_find_nearest_cell(from, NAV_MESH_VEHICLE, &handle, true, NAV_ALLOW_ALL, &at);
  if (!cell) return false;
  // Both blocked and crossable cells count as not free, so a start in one of them looks for an
  // exit towards the given point instead.
  if (!(cell->flags & (NAV_CELL_BLOCKED | NAV_CELL_CROSSABLE))) {
    *out = at;
    return true;
  }
  return nav_find_exit_to_free_cell(from, cell, toward, out, nullptr);
}

void stop_vehicle(vehicle* v) {
  if (!v) return;
  ai_drive_clear_route(&v->ai_drive);
  vehicle_ai_release_controls(v);
}

int drive(npc* n, vehicle* v, const vector3& destination, bool roads, const ai_action* self, bool suspend) {
  // Stored before the request, so the task holds the latest destination even when the drive fails.
  n->ai_info->vehicle_task.chase_destination = destination;
  // missing: the drive request's last flag, brake zone, goal cell and mode flags; only the roads
  // and the arrival radius are passed.
  npc_drive_options o;
  o.arrival_radius = DRIVE_BRAKE_MIN_DISTANCE;
  o.use_road = roads;
  const int result = npc_vehicle_drive_to(n, v, destination, o);
  // A finished drive is also reported as running, since reaching the point does not end a chase;
  // the calling step decides when it is over.
  if (result != AI_STATUS_FAILED) return AI_STATUS_RUNNING;
  if (suspend && !vehicle_bound(n) && !vehicle_drive_retry_passed(v))
    ai_planner_suspend_action(&n->ai_info->planner, self, CHASE_SUSPEND_MS);
  return AI_STATUS_FAILED;
}

// Tries in turn the nearest free cell, the way out of a blocked cell towards back, and the nearest
// border point. When all of them fail p comes back unchanged, so the result can still lie off the
// mesh.
vector3 onto_mesh(const vector3& p, const vector3& back) {
  nav_handle handle;
  vector3 at = p;
  nav_cell* cell = nav_find_nearest_cell(p, NAV_MESH_VEHICLE, &handle, true, NAV_ALLOW_ALL, &at);
  vector3 out = p;
  if (cell && !(cell->flags & (NAV_CELL_BLOCKED | NAV_CELL_CROSSABLE))) return at;
  if (cell && nav_find_exit_to_free_cell(p, cell, back, &out, nullptr)) return out;
  if (nav_find_nearest_border_point(p, NAV_MESH_VEHICLE, &out, nullptr)) return out;
  return p;
}

// The common plan cost of the armed members: boarding first, the vehicle in the step record.
int armed_cost(ai_step_context& step, ai_world_state& candidate, const npc* n, vehicle* v) {
  board_first(n, v, candidate);
  step.objects[0] = v->handle;
  return CHASE_COST;
}

void count_run(int member, const ai_action* previous, const ai_action* self) {
  // Counts a run only when the step starts, not when it is entered again from itself, and ignores
  // indices outside 0 to 4.
  if (previous != self && member >= 0 && member < 5) ++chase_stats_get().runs[member];
}

vector3 rotate_y(const vector3& v, float angle) {
  vector3 r = v;
  vector3_rotate_y(r, angle);
  return r;
}

}  // namespace chase_parts

using namespace chase_parts;

// ---- chase target in vehicle ----

chase_target_in_vehicle_action::chase_target_in_vehicle_action()
    : ai_action("chase target in vehicle", ai_world_state_of({49}), ai_world_state_of({51})) {
  flags |= AI_ACTION_HAS_ENTER;
}

// Applies only to vehicles without a fixed driver gun or a working turret. A bound character may
// chase at any distance; others need a target at least the give-up distance from the vehicle,
// matching the test in update that would end the step at once for a near target on foot.
int chase_target_in_vehicle_action::plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n,
                                              const ai_goal_context& goal, const ai_plan_node*) {
  vehicle* v = ai_find_drivable_vehicle(n, &goal);
  if (!v) return -1;
  board_first(n, v, candidate);
  if (driver_gun_fixed(v) || working_turret(v, n)) return -1;
  // The handle travels in the step record to on_plan_adopted, so adoption uses the vehicle that
  // was rated here.
  step.objects[0] = v->handle;
  if (vehicle_bound(n)) return CHASE_COST;
  bool veto = false;
  human* target = plan_target(n, goal, &veto);
  if (veto || !target) return -1;
  const target_data t = read_target(target);
  return vector3_distance_squared(t.position, v->position) >= CHASE_GIVE_UP_ON_FOOT_SQUARED ? CHASE_COST : -1;
}

void chase_target_in_vehicle_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  vehicle_step_adopt_as_driver(n, step);
}

int chase_target_in_vehicle_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = vehicle_task_ridden(n);
  // Riding along is not enough: the vehicle must name this character as its driver, or the step
  // would steer a car driven by someone else.
  if (!v || v->driver_handle != n->handle) return AI_STATUS_FAILED;
  vehicle_task_take_seat_turret(n, v);
  vehicle_take_over_driving(v);
  ai_vehicle_task& task = n->ai_info->vehicle_task;
  // Re-entry from the same step keeps the words, so a detour under way survives a replan.
  if (previous != this) {
    task.step_word_a = task.step_word_b = 0;
    count_run(0, previous, this);
  }
  human* target = chase_target_of(n);
  // MINIMAL: the activities subsystem: the activities' mayhem report; the line is counted for the
  // exit line instead of played.
  // missing: the vehicles' loudspeaker.
  if (target && n->team == TEAM_VIZ && vehicle_from_handle(target->vehicle_handle) && is_automobile(v) &&
      vector3_distance_squared(target->position, n->position) < CHASE_SPEAKER_NEAR_SQUARED)
    ++chase_stats_get().speaker_lines;
  return AI_STATUS_DONE;
}

namespace {

// Step 9 for a target vehicle: the lead point, the intercept through the mesh, alongside, the cap
// and the circling detour. Answers the speed cap (0 or less: none) and sets the roads flag.
float lead_target_vehicle(npc* n, vehicle* v, const target_data& t, vector3* destination, bool* roads) {
  ai_vehicle_task& task = n->ai_info->vehicle_task;
  const float to_target = vector3_distance(v->position, t.position);
  // Roads are used only if the target's own route follows them, it is far enough off and this
  // character is not aware of it.
  if (follows_roads(t.ride) && to_target > CHASE_ROADS_BEYOND && !target_known(n, t.target)) *roads = true;
  vector3 rel = t.position - v->position;
  const float dist = vector3_normalize_safe_length(rel);
  // The intercept aims at the target vehicle's nose: its position ahead by the chaser's length + 1.
  vector3 lo, hi;
  v->get_local_bbox(&lo, &hi);
  // The length is the chaser's box along z: a box from -2.2 to 2.3 puts the aim point 5.5 ahead of
  // the target's centre.
  const vector3 nose = t.position + t.orientation.forward * ((hi.z - lo.z) + 1.0f);
  bool placed = false;
  vector3 meet;
  // The chaser's speed is assumed to be the target's plus a lead, not what the vehicle is doing
  // now, so a chaser that is still slow also gets an intercept.
  if (chase_intercept_point(v->position, nose, t.velocity, std::fabs(t.speed) + CHASE_LEAD_SPEED, &meet)) {
    vector3 border;
    if (nav_find_nearest_border_point(t.position, NAV_MESH_VEHICLE, &border, nullptr)) {
      // Preset to the border point so that a ray without a start cell yields zero distance and is
      // turned down below.
      vector3 end = border;
      const bool reached = mesh_raycast(border, meet, &end);
      // A ray that was stopped still gives a useful point if it got far enough from the border.
      // Without any border point the raw intercept is taken, unchecked against the mesh.
      if (reached || vector3_distance_squared(end, border) > CHASE_BORDER_HIT_SQUARED) {
        *destination = end;
        placed = true;
      }
    } else {
      *destination = meet;
      placed = true;
    }
  }
  // Fallback: half the distance plus the signed speed ahead of the target. At distance 40 and
  // speed 10 that is 30 ahead, and with the target reversing at 10 it is 10 ahead.
  if (!placed) *destination = onto_mesh(t.position + t.orientation.forward * (0.5f * dist + t.speed), t.position);
  *destination =
      chase_alongside(*destination, rel, dist, v->orientation.forward, v->orientation.right, t.orientation.forward);
  float cap = std::fabs(t.speed) + CHASE_CAP_ABOVE_TARGET;
  // Close to a walker this replaces the ordinary cap rather than lowering it further.
  if (is_walker(t.ride) && dist < CHASE_WALKER_CAP_NEAR) cap = std::fabs(t.speed) + CHASE_CAP_ABOVE_WALKER;
  // A character that tends to stay in its vehicle does not sit beside a slow target: it drives off
  // in a random direction and comes back. This overrides the destination, roads flag and cap
  // chosen above.
  if ((npc_vehicle_flag(n, VCF_KEEPS_TO_VEHICLE) || npc_vehicle_flag(n, VCF_LEAVES_WHEN_DRIVER_GONE)) &&
      dist < CHASE_DETOUR_TRIGGER && std::fabs(t.speed) < CHASE_DETOUR_SLOW) {
    const float heading = random_float_range(0.0f, 2.0f * 3.14159265f);
    vector3 point = v->position + vector3{std::sin(heading), 0.0f, std::cos(heading)} * CHASE_DETOUR_DISTANCE;
    vector3 road;
    bool on_road = false;
    if (road_near(point, n, CHASE_ROAD_NEAR, &road)) {
      point = road;
      on_road = true;
    }
    task.step_word_a = 1;
    // The start frame lets update hold on to this detour; without it the next update would choose
    // another destination.
    task.step_word_b = static_cast<int32_t>(vehicle_frame_number());
    task.destination = point;
    task.chase_detour_on_road = on_road ? 1 : 0;
    *destination = point;
    *roads = on_road;
    cap = CHASE_DETOUR_CAP;
  }
  return cap;
}

}  // namespace

int chase_target_in_vehicle_action::update(npc* n) {
  human* target = nullptr;
  vehicle* v = nullptr;
  // Zero and above are real statuses to return; only -1 goes on, with target and v both set.
  if (const int status = update_start(n, &target, &v); status >= 0) return status;
  turret_work(n, v);
  const target_data t = read_target(target);
  // A walker target that was reached: stop hard, then hand the car back to its default input.
  if (is_walker(t.ride) && vector3_distance(t.position, v->position) < CHASE_WALKER_NEAR) {
    automobile* car = automobile_from_handle(v->handle);
    // Above the stop speed the step keeps running with full steering and the handbrake on. Once
    // slow enough, or when v is not an automobile, it is done.
    if (forward_speed(v) > CHASE_WALKER_STOP_SPEED && car) {
      automobile_set_steering_input(car, -1.0f);
      automobile_set_handbrake(car, true);
      automobile_set_throttle(v->handle, 0.01f);
      automobile_set_brake(v->handle, 0.01f);
      return AI_STATUS_RUNNING;
    }
    if (car) automobile_update_default_input(car);
    return AI_STATUS_DONE;
  }
  const float to_target_sq = vector3_distance_squared(t.position, v->position);
  if (!t.ride && !vehicle_bound(n) && to_target_sq < CHASE_GIVE_UP_ON_FOOT_SQUARED) {
    // Suspending before finishing keeps the planner from choosing this same chase again straight
    // away.
    ai_planner_suspend_action(&n->ai_info->planner, this, CHASE_SUSPEND_MS);
    return AI_STATUS_DONE;
  }
  ai_vehicle_task& task = n->ai_info->vehicle_task;
  vector3 destination = t.position;
  bool roads = false;
  bool cap_set = false;
  float cap = 0.0f;
  const uint32_t frame = vehicle_frame_number();
  // The unsigned difference stays right when the frame counter wraps: a start of 0xFFFFFFF0 and a
  // present frame of 0x10 give 32 frames. The detour also ends early once the target is too far
  // away.
  const bool detour = task.step_word_a == 1 && frame - static_cast<uint32_t>(task.step_word_b) <= CHASE_DETOUR_FRAMES &&
                      to_target_sq < CHASE_DETOUR_KEEP_SQUARED;
  if (detour) {
    destination = task.destination;
    cap = CHASE_DETOUR_CAP;
    cap_set = true;
    roads = task.chase_detour_on_road != 0;
  } else {
    task.step_word_a = task.step_word_b = 0;
    // While the route is still good the target's position is passed on, and neither the lead point
    // nor the cap is computed again.
    if (route_needs_point(v)) {
      if (npc_vehicle_flag(n, VCF_ASSIGNED_TARGET) && !target_known(n, target)) task.pursuit_point = vector3{};
      if (!t.ride) {
        if (road_near(t.position, n, CHASE_ROAD_NEAR, nullptr) &&
            vector3_distance(n->position, t.position) > CHASE_ROADS_BEYOND && !target_known(n, target))
          roads = true;
        // The cap is still 0 here, which means no limit, so a limit left from chasing a vehicle
        // does not linger when the target is on foot.
        cap_set = true;
      } else {
        cap = lead_target_vehicle(n, v, t, &destination, &roads);
        cap_set = true;
      }
    }
  }
  // Skipped when no cap was chosen, so the vehicle keeps the one from an earlier update.
  if (cap_set) vehicle_ai_set_max_speed(v, cap);
  return drive(n, v, destination, roads, this, true);
}

// ---- chase target hold pos ----

namespace {

// The gunner of the vehicle's working turret may hit the target: it may engage it, the turret can
// aim at it and its eye line is clear.
bool gunner_can_hit(vehicle* v, human* target, bool line_only) {
  human* gunner = vehicle_find_turret_gunner(v);
  npc* g = gunner && gunner->subtype == OBJECT_SUBTYPE_NPC ? static_cast<npc*>(gunner) : nullptr;
  // A gunner who is not an NPC, such as the player, counts as unable to hit, because the tests
  // below need its awareness.
  if (!g || !g->ai_info || !target) return false;
  const ai_awareness* a = &g->ai_info->awareness;
  // The short form checks the sight line alone, so a turret that briefly cannot be aimed does not
  // fail it.
  if (line_only) return ai_eye_line_clear(a, target);
  turret* t = vehicle_get_turret(v, vehicle_get_human_seat_key(v, gunner));
  return t && ai_engage_block_reason(a, target) == 0 && turret_can_aim_at(t, target->position) &&
         ai_eye_line_clear(a, target);
}

bool target_drives_faster(const human* target, float speed_squared) {
  const vehicle* tv = target ? vehicle_from_handle(target->vehicle_handle) : nullptr;
  // Uses the whole velocity, so reversing and sliding count too. A target on foot is never faster.
  return tv && vector3_length_squared(tv->linear_velocity) > speed_squared;
}

}  // namespace

chase_target_hold_position_action::chase_target_hold_position_action()
    : ai_action("chase target hold pos", ai_world_state_of({49}), ai_world_state_of({51})) {
  flags |= AI_ACTION_HAS_ENTER;
}

// Unlike the chase this step does not plan any boarding: the character must already be at the
// wheel. It also needs a near target that is not driving fast and a gunner able to engage and aim
// at it, and it rules out flyers and tanks.
int chase_target_hold_position_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n,
                                                 const ai_goal_context& goal, const ai_plan_node*) {
  vehicle* v = ai_find_drivable_vehicle(n, &goal);
  if (!v || is_flyer(v) || is_tank(v) || !drives(n, v)) return -1;
  bool veto = false;
  human* target = plan_target(n, goal, &veto);
  if (veto || !target) return -1;
  if (target_drives_faster(target, CHASE_HOLD_TARGET_SPEED_SQUARED)) return -1;
  if (vector3_distance_squared(n->position, target->position) > CHASE_HOLD_NEAR_SQUARED) return -1;
  if (!gunner_can_hit(v, target, false)) return -1;
  step.objects[0] = v->handle;
  return CHASE_HOLD_COST;
}

void chase_target_hold_position_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  vehicle_step_adopt_as_driver(n, step);
}

int chase_target_hold_position_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = vehicle_task_ridden(n);
  if (!v || v->driver_handle != n->handle || !chase_target_of(n)) return AI_STATUS_FAILED;
  vehicle_task_take_seat_turret(n, v);
  // Dropping the route and switching the drive mode off keeps an earlier drive from moving the
  // vehicle on while it should stand.
  ai_drive_clear_route(&v->ai_drive);
  ai_drive_set_mode(&v->ai_drive, AI_DRIVE_MODE_OFF);
  ai_vehicle_task& task = n->ai_info->vehicle_task;
  task.step_word_a = task.step_word_b = 0;
  // A random interval spreads the checks of several characters over different frames.
  timestamp_set_random(task.step_timer, CHASE_HOLD_CHECK_MIN_MS, CHASE_HOLD_CHECK_MAX_MS);
  count_run(1, previous, this);
  return AI_STATUS_DONE;
}

// Never reports done: the vehicle is held until a check fails. The controls are released and the
// turret worked on each update, while the costlier tests wait for the timer. These tests have
// speed and distance limits of their own, separate from those used in planning.
int chase_target_hold_position_action::update(npc* n) {
  vehicle* v = vehicle_task_ridden(n);
  human* target = chase_target_of(n);
  if (!v || v->driver_handle != n->handle || !target) return AI_STATUS_FAILED;
  vehicle_ai_release_controls(v);
  turret_work(n, v);
  ai_vehicle_task& task = n->ai_info->vehicle_task;
  if (!timestamp_elapsed(task.step_timer)) return AI_STATUS_RUNNING;
  if (target_drives_faster(target, CHASE_HOLD_FAIL_SPEED_SQUARED)) return AI_STATUS_FAILED;
  if (vector3_distance_squared(n->position, target->position) > CHASE_HOLD_FAR_SQUARED) return AI_STATUS_FAILED;
  // With no gunner in the turret this test is passed over and the hold goes on.
  if (vehicle_find_turret_gunner(v) && !gunner_can_hit(v, target, true)) return AI_STATUS_FAILED;
  timestamp_set_random(task.step_timer, CHASE_HOLD_CHECK_MIN_MS, CHASE_HOLD_CHECK_MAX_MS);
  return AI_STATUS_RUNNING;
}
