/*
 * Turns the route window held in an ai_drive_record into steering, throttle and brake for a
 * vehicle, and gets a stuck car moving again. Data passes through the record:
 * drive_compute_steer_target writes steer_target, which drive_apply_steering and
 * drive_apply_pedals read, so it has to run before them. drive_plan_speed yields a corner speed
 * and a deceleration of the kind drive_apply_pedals takes as arguments. Flags in the same record
 * carry state between calls: the altitude hold, the two legs of a turn, the tank pivot.
 * ai_drive_stuck_update works beside this on timers, and when it returns true it has already set
 * the pedals and wheel itself.
 */
#include "ai/driving/speed_steering.h"

#include <algorithm>
#include <cmath>

#include "ai/driving/drive_blocked.h"
#include "ai/driving/route_segments.h"
#include "ai/population/spawn_helpers.h"
#include "destruction/general_mover.h"
#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "physics/queries.h"
#include "vehicles/ai_drive_record.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_push_strength.h"
#include "world/level_objects/debris.h"
#include "world/level_objects/path_road.h"

namespace {

constexpr float HALF_PI = 1.5707963f;
constexpr float ROUTE_END_TARGET_DISTANCE = 6.0f;
constexpr float FLYER_HOLD_CLOSE = 2.0f;
constexpr float FLYER_CLIMB_HIGH = 20.0f;
constexpr float FLYER_CLIMB_FAST = 10.0f;
constexpr float FLYER_CLIMB_FAST_SPEED = 10.0f;
// Falling below this clearance triggers a lift that aims for the larger FLYER_TERRAIN_LIFT, so a
// flyer just lifted has 2.5 in hand before the test can trigger again over the same ground.
constexpr float FLYER_TERRAIN_CLEARANCE = 7.5f;
constexpr float FLYER_TERRAIN_LIFT = 10.0f;
constexpr float FLYER_SWEEP_SPEED = 0.05f;
constexpr float FLYER_SURFACE_MAX = 1000.0f;
// The box grows by 20 at its front but by nothing at its rear, so the sweep finds surfaces ahead
// of the flyer without catching those it has already passed.
const vector3 FLYER_SWEEP_GROW_AHEAD{2.5f, 5.0f, 20.0f};
const vector3 FLYER_SWEEP_GROW_BACK{2.5f, 5.0f, 0.0f};
constexpr float TURN_ARC_MAX = 6.0f;
// A dot product of 0.6 is an angle of about 53 degrees: a turn counts as done well before the
// vehicle is parallel to the route, and normal steering closes the rest.
constexpr float TURN_DONE_DOT = 0.6f;
constexpr float PIVOT_SPEED = 2.0f;
constexpr float STUCK_SPEED = 3.0f;
constexpr float STUCK_ACCELERATOR = 0.2f;
constexpr float IDLE_ACCELERATOR = 0.001f;
constexpr float DRIVE_STOP_BRAKE = 0.7f;

bool is_flyer(const vehicle* v) { return v->subtype == VEHICLE_SUBTYPE_FLYER; }
bool is_car(const vehicle* v) { return v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE; }

bool reverse_engaged(const vehicle* v) {
  automobile* car = is_car(v) ? automobile_from_handle(v->handle) : nullptr;
  return car && automobile_reverse_engaged(car);
}

vector3 flat(const vector3& a) { return {a.x, 0.0f, a.z}; }

}  // namespace

vector3 drive_lane_offset(const ai_drive_record* r, const vector3& tangent) {
  float shift = 0.0f;
  if (r->drive_flags & AI_DRIVE_SWERVE) shift += r->lane_shift;
  if (r->drive_flags & AI_DRIVE_LATERAL_OFFSET) shift += r->lateral_offset;
  if (shift == 0.0f) return {};
  const vector3 t = vector3_normalized_safe(flat(tangent));
  return vector3{t.z, 0.0f, -t.x} * shift;
}

namespace {

// A flyer's climb test: a target far above starts the altitude hold.
void flyer_climb_test(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s, bool fast_rule) {
  // Being more than 20 below the target always starts the hold. Between 10 and 20 it takes both
  // fast_rule and a speed above 10. The hold lasts until drive_compute_steer_target finds the
  // flyer within 2 of the stored height.
  const float above = r->steer_target.y - s.position.y;
  if (above > FLYER_CLIMB_HIGH || (fast_rule && above > FLYER_CLIMB_FAST && s.speed > FLYER_CLIMB_FAST_SPEED)) {
    r->manoeuvre_flags |= AI_MANOEUVRE_HOLD_ALTITUDE;
    r->flyer_hold_height = r->steer_target.y;
  }
  (void)v;
}

// A flyer's height over a route point: the flyer terms, lifted clear of the ground below.
float flyer_target_height(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s, const vector3& point) {
  vector3 lo, hi;
  v->get_local_bbox(&lo, &hi);
  float ground = 0.0f;
  if (drive_flyer_ground_height(s.position, s.orientation, lo, hi, v->linear_velocity, point, &ground) &&
      point.y + r->flyer_height < ground + FLYER_TERRAIN_CLEARANCE) {
    // With point.y 0, flyer_height 5, no lift so far and ground at 0, the height 5 is under 7.5,
    // so the lift becomes 5 and the result 10. The lift stays in the record, and
    // drive_compute_steer_target adds it when it next builds flyer_height.
    r->flyer_terrain_lift = ground + FLYER_TERRAIN_LIFT - (point.y + r->flyer_height - r->flyer_terrain_lift);
    r->flyer_height += r->flyer_terrain_lift;
  }
  return point.y + r->flyer_height;
}

// The track's distance is what is left of its own segment, not what has been covered, so the full
// lengths of the later segments are simply added to it.
float route_left(const drive_segment* current, int remaining, const drive_track& track) {
  float left = track.distance;
  for (int i = 1; i < remaining; ++i) left += current[i].length;
  return left;
}

}  // namespace

// Starts from the terrain height at walk_point and raises it to the highest surface met by two box
// sweeps. The return value tells whether *ground holds a usable height; callers must test it
// before reading.
bool drive_flyer_ground_height(const vector3& position, const matrix33& orientation, const vector3& box_min,
                               const vector3& box_max, const vector3& velocity, const vector3& walk_point,
                               float* ground) {
  bool found = terrain_height_at(walk_point.x, walk_point.z, false, ground, nullptr);
  const float speed = vector3_length(velocity);
  // Speed divides the velocity below, so a nearly still flyer gets the terrain answer alone.
  // Written as a negated comparison, the test also returns here when speed is not a number.
  if (!(speed > FLYER_SWEEP_SPEED)) return found;
  const vector3 lo = box_min - FLYER_SWEEP_GROW_BACK, hi = box_max + FLYER_SWEEP_GROW_AHEAD;
  const vector3 half = (hi - lo) * 0.5f;
  const vector3 centre = position + vector3_rotated((lo + hi) * 0.5f, orientation);
  const vector3 to_point = walk_point - position;
  // Both sweeps are as long as the way to the point: one follows the present velocity, the other
  // goes straight to the point. This covers what the flyer would hit by drifting on as well as
  // what lies on its intended line.
  const vector3 moves[2] = {velocity * (vector3_length(to_point) / speed), to_point};
  for (const vector3& move : moves) {
    const float top = physics_box_cast_highest(half, orientation, centre, centre + move, COLLISION_INFO_LINE_OF_SIGHT);
    // Results above 1000 are not accepted as ground. Without a terrain height the first accepted
    // sweep is taken as it is, since *ground has nothing valid to compare with yet.
    if (top > FLYER_SURFACE_MAX || (found && top <= *ground)) continue;
    *ground = top;
    found = true;
  }
  return found;
}

float drive_lookahead_distance(int32_t subtype, float speed) {
  const bool flyer = subtype == VEHICLE_SUBTYPE_FLYER;
  const float base = flyer ? 15.0f : 6.0f;
  const float most = flyer ? 20.0f : 15.0f;
  return std::clamp(base + (speed - 10.0f) * 0.67f, base, most);
}

// Curvature is |d1 x d2| / |d1|^3, the inverse of the turning radius, and carries no sign for left
// or right. The floor on the cube keeps a nearly zero first derivative from dividing by zero, and
// a non-finite result counts as straight.
float drive_route_curvature(const bezier_spline& spline, float t) {
  const vector3 d1 = bezier_spline_tangent(spline, t);
  const vector3 d2 = bezier_spline_curvature(spline, t);
  const float length = vector3_length(d1);
  const float cube = std::max(length * length * length, 0.001f);
  const float k = vector3_length(vector3_cross(d1, d2)) / cube;
  return std::isfinite(k) ? k : 0.0f;
}

float drive_grip_factor(uint8_t control_flags) {
  if (control_flags & AI_CONTROL_BOLD) return 1.2f;
  if (control_flags & AI_CONTROL_NORMAL) return 1.0f;
  return 0.8f;
}

// From v^2 * curvature = grip: grip 8 and curvature 0.02 give sqrt(400) = 20 before clamping. A
// near-straight piece gives the maximum, but a grip of zero or less gives the minimum whatever the
// curvature.
float drive_corner_speed(float grip, float curvature) {
  if (!(curvature > DRIVE_STRAIGHT_CURVATURE) || !(grip > 0.0f))
    return grip > 0.0f ? DRIVE_MAX_CORNER_SPEED : DRIVE_MIN_CORNER_SPEED;
  return std::clamp(std::sqrt(grip / curvature), DRIVE_MIN_CORNER_SPEED, DRIVE_MAX_CORNER_SPEED);
}

// limit depends on the curvature at the front point alone. Bends further on act only through
// decel, so a caller has to use both outputs to slow down in time.
void drive_plan_speed(ai_drive_record* r, float speed, float* limit, float* decel) {
  const float factor = drive_grip_factor(r->control_flags);
  const float grip = factor * r->radial_accel;
  const drive_segment_list& list = r->segments;
  const drive_track& front = list.front_track;
  const bool has_front = (list.list_flags & DRIVE_SEGMENTS_VALID) && front.index >= 0 && front.index < list.entry_count;
  float braking = 0.0f;
  if (has_front && speed > 5.0f && r->brake_decel > 0.0f) {
    // This is the stopping distance at the current speed. A bend beyond it needs no braking yet,
    // which bounds the walk over the segments.
    const float reach = speed * speed / (2.0f * factor * r->brake_decel);
    // Each segment's start and end lie this far ahead of the front point.
    float end_distance = front.distance;
    for (int i = front.index; i < list.entry_count; ++i) {
      const drive_segment& seg = list.entries[i];
      // For the segment the front point is on, this is normally zero or negative because its start
      // has been passed, and the sample loop then skips it.
      const float start_distance = end_distance - seg.length;
      const float samples[2][2] = {{start_distance, drive_route_curvature(seg.spline, 0.0f)},
                                   {end_distance, drive_route_curvature(seg.spline, seg.last_param)}};
      for (const auto& sample : samples) {
        if (sample[0] <= 0.0f || sample[1] <= DRIVE_STRAIGHT_CURVATURE || sample[0] > reach) continue;
        // The deceleration needed to reach the bend at its own speed, (v^2 - vc^2) / 2d. At speed
        // 20, with grip 8 and curvature 0.08 (vc^2 = 100) 30 ahead, it is 300 / 60 = 5. The
        // largest demand wins; a bend that can be taken faster gives a negative value and drops
        // out.
        braking = std::max(braking, (speed * speed - grip / sample[1]) / (2.0f * sample[0] + 0.001f));
      }
      if (end_distance > reach || i + 1 >= list.entry_count) break;
      end_distance += list.entries[i + 1].length;
    }
  }
  const float here = has_front ? drive_route_curvature(list.entries[front.index].spline, front.param) : 0.0f;
  const float corner = drive_corner_speed(grip, here);
  // Braking waits until a bend needs over 70% of brake_decel, which avoids light, early braking.
  // With brake_decel 8 the threshold is 5.6: a demand of 5 is ignored, while 6 is passed on in
  // full.
  float d = braking > 0.7f * r->brake_decel ? braking : 0.0f;
  // Being over the speed for the present curvature replaces the look-ahead value. Speed 15 where
  // 10 is allowed gives 0.3 of brake_decel; the 20% margin keeps small overshoots from braking.
  if (speed > 1.2f * corner) d = r->brake_decel * (speed / corner - 1.2f);
  *limit = corner;
  *decel = d;
}

// Positive angles and curvatures are to the right. The curvature output belongs to the same branch
// as the angle: an arc through the target when near, angle over wheelbase when far.
float drive_steer_angle(const vector3& d, const vector3& right, const vector3& forward, float wheelbase,
                        float* curvature) {
  const float x = d.x * right.x + d.z * right.z;
  const float z = d.x * forward.x + d.z * forward.z;
  if (vector3_length_squared(d) <= DRIVE_PURSUIT_RANGE * DRIVE_PURSUIT_RANGE) {
    const float span = x * x + z * z;
    // The circle that leaves along forward and passes through the target has curvature 2x / (x^2 +
    // z^2). A target 2 right and 4 ahead gives 4 / 20 = 0.2; with wheelbase 3 the wheel angle is
    // atan(0.6), about 0.54 rad. The clamp limits this branch to 45 degrees.
    const float k = span > 0.0f ? 2.0f * x / span : 0.0f;
    *curvature = k;
    return std::atan(std::clamp(wheelbase * k, -1.0f, 1.0f));
  }
  // Beyond the pursuit range the plain bearing is used, which can reach pi either way for a target
  // behind; drive_apply_steering divides it by the maximum angle and clamps it.
  const float angle = std::atan2(vector3_dot(d, right), vector3_dot(d, forward));
  *curvature = wheelbase > 0.0f ? angle / wheelbase : 0.0f;
  return angle;
}

float drive_steer_rate_limit(float current, float wanted, float max_angle, float frame_time) {
  const float step = DRIVE_STEER_RATE * max_angle * std::max(frame_time, 0.0f);
  const float value = std::clamp(wanted, current - step, current + step);
  // A wheel still on the wrong side of centre jumps to zero instead of unwinding step by step.
  // From 0.5 towards -0.5 with step 0.1, the clamp gives 0.4, whose sign differs from the wanted
  // one, so 0 is returned and the next call goes on from there.
  return (value > 0.0f && wanted < 0.0f) || (value < 0.0f && wanted > 0.0f) ? 0.0f : value;
}

// Full throttle is allowed for DRIVE_BACKUP_END_MS after contact_timer was last set, which
// stuck_recovery does while a backup is recorded. Otherwise the limit is 0.7 up to speed 5 and
// rises to 1.0 at speed 10, for example 0.85 at 7.5.
float drive_throttle_limit(const ai_drive_record* r, float speed) {
  const bool backed_up =
      timestamp_valid(r->contact_timer) && timestamp_time_since(r->contact_timer) < DRIVE_BACKUP_END_MS;
  if (backed_up || r->mode == AI_DRIVE_MODE_ON) return 1.0f;
  return 0.7f + 0.3f * std::clamp((speed - 5.0f) / 5.0f, 0.0f, 1.0f);
}

// The pedal follows gain * (1 - (speed / target)^2), so it fades as the target is neared and turns
// negative above it. With target 10 the gain is 4: at speed 5 it gives 3, cut to limit, and at
// speed 10 it gives 0, raised to the idle value.
float drive_cruise_accelerator(float target, float speed, float limit, float mass) {
  if (target < 1.0f) return IDLE_ACCELERATOR;
  const float gain = std::max((target / 5.0f) * (target / 5.0f), 2.0f);
  const float vt = std::clamp(target, 1.0f, 100.0f);
  float a = gain * (1.0f - speed * speed / (vt * vt));
  if (a < 0.0f) return std::min(std::max(a, -limit), -IDLE_ACCELERATOR);
  // Light vehicles get a softer pedal once they pass about 59% of the target. For mass 2000,
  // target 10 and speed 8, 4 * 0.36 = 1.44 becomes 0.288.
  if (vt < 1.7f * speed && mass > 0.0f && mass < 5000.0f) a *= mass / 10000.0f;
  return std::min(std::max(a, IDLE_ACCELERATOR), limit);
}

bool drive_target_too_far_off(float angle, float max_steering_angle, bool reversing, bool tracked) {
  // The two car shares differ so that the choice does not flicker. With a maximum steering angle
  // of 0.5, reversing starts above about 1.37 rad and goes on until the angle is down to about
  // 1.24. Tracked vehicles use a far smaller share because they pivot instead.
  const float share = tracked ? 0.25f : (reversing ? 1.9f : 2.1f);
  return angle > 1.3f * share * max_steering_angle;
}

// True means a turn is under way and normal route targeting must be skipped, even when
// steer_target was left as it was.
bool drive_turn_target(ai_drive_record* r, const vehicle_drive_state& s) {
  if (!(r->manoeuvre_flags & AI_MANOEUVRE_TURNING)) return false;
  if ((r->manoeuvre_flags & AI_MANOEUVRE_TURN_FORWARD) && !(r->manoeuvre_flags & AI_MANOEUVRE_TURN_SLOWING) &&
      r->turn_curvature > 0.0f) {
    // The target is a point on the left-hand circle of the turn, at most a quarter circle or 6
    // along it. Curvature 0.2 gives radius 5 and theta 6 / 5 = 1.2, so the target lies about 4.7
    // ahead and 3.2 to the left.
    const float rho = 1.0f / r->turn_curvature;
    const float arc = std::min(rho * HALF_PI, TURN_ARC_MAX);
    const float theta = arc / rho;
    r->steer_target = s.position + s.orientation.forward * (rho * std::sin(theta)) -
                      s.orientation.right * (rho * (1.0f - std::cos(theta)));
  }
  return true;
}

// Returns true only when the look-ahead point lies on the route. A turn, an altitude hold, a
// missing segment and a route that ends too soon all give false, though steer_target may still
// have been set.
bool drive_compute_steer_target(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s) {
  if (drive_turn_target(r, s)) return false;
  const bool flyer = is_flyer(v);
  if (flyer && (r->manoeuvre_flags & AI_MANOEUVRE_HOLD_ALTITUDE)) {
    if (r->flyer_hold_height - s.position.y > FLYER_HOLD_CLOSE) {
      // The target is straight above the flyer, so it climbs on the spot; route following resumes
      // once it is within 2 of the hold height.
      r->steer_target = {s.position.x, r->flyer_hold_height, s.position.z};
      r->target_curvature = 0.0f;
      return false;
    }
    r->manoeuvre_flags &= static_cast<uint8_t>(~AI_MANOEUVRE_HOLD_ALTITUDE);
  }
  r->lookahead = drive_lookahead_distance(v->subtype, s.speed);
  int remaining = 0;
  drive_segment* current = drive_segments_current(&r->segments, &remaining);
  if (!current) {
    r->steer_target = s.position + s.orientation.forward * r->lookahead;
    return false;
  }
  // Cleared here and set again below if the route is too short, so the early returns above leave
  // the flag as the last full pass set it.
  r->manoeuvre_flags &= static_cast<uint8_t>(~AI_MANOEUVRE_ROUTE_END);
  if (flyer)
    r->flyer_height = r->flyer_cruise_height + r->flyer_obstacle_lift + r->flyer_attack_offset + r->flyer_terrain_lift;
  const drive_track& track = r->segments.position_track;
  int index = 0;
  float param = 0.0f, leftover = 0.0f;
  vector3 point;
  // The walk wants the distance already covered in the segment, while the track stores what is
  // left, hence the subtraction. The index that comes back counts from current, not from the start
  // of the list.
  const bool inside = drive_route_advance(remaining, current, track.param, current->length - track.distance,
                                          r->lookahead, &index, &param, &leftover, &point);
  if (!inside) {
    r->manoeuvre_flags |= AI_MANOEUVRE_ROUTE_END;
    // When the route is too short, drive_route_advance has put the point at the end of the last
    // segment. A car within 6 of that end keeps it; a flyer, or a car with more route left, aims
    // at the end of its current segment instead.
    if (flyer || route_left(current, remaining, track) > ROUTE_END_TARGET_DISTANCE) {
      index = 0;
      param = current->last_param;
      point = bezier_spline_evaluate(current->spline, param);
    }
  }
  const vector3 tangent = bezier_spline_tangent(current[index].spline, param);
  vector3 target = point + drive_lane_offset(r, tangent);
  // The height comes from the point before the lane offset, so the offset moves a flyer sideways
  // only.
  if (flyer) target.y = flyer_target_height(v, r, s, point);
  r->steer_target = target;
  if (flyer) flyer_climb_test(v, r, s, inside);
  r->target_curvature = inside ? drive_route_curvature(current[index].spline, param) : 0.0f;
  return inside;
}

void drive_apply_steering(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s, float frame_time) {
  if (!is_car(v)) return;
  automobile* car = automobile_from_handle(v->handle);
  if (!car) return;
  // The two legs use opposite full lock. Reversing with the wheel right and driving forward with
  // it left both swing the nose left, which matches the left-hand arc of drive_turn_target. With
  // neither leg flag set, the wheel is left alone.
  if (r->manoeuvre_flags & AI_MANOEUVRE_TURNING) {
    if (r->control_flags & AI_CONTROL_TURN_REVERSE)
      automobile_steer(v->handle, 1.0f);
    else if (r->manoeuvre_flags & AI_MANOEUVRE_TURN_FORWARD)
      automobile_steer(v->handle, -1.0f);
    return;
  }
  const float max_angle = s.max_steering_angle > 0.0f ? s.max_steering_angle : 1.0f;
  float curvature = 0.0f;
  const float angle = drive_steer_angle(r->steer_target - s.position, s.orientation.right, s.orientation.forward,
                                        r->wheelbase, &curvature);
  r->steer_curvature = curvature;
  float input = std::clamp(angle / max_angle, -1.0f, 1.0f);
  // In reverse the same wheel angle swings the nose the other way, so the input is mirrored before
  // the rate limit is applied.
  if (automobile_reverse_engaged(car)) input = -input;
  automobile_steer(v->handle, drive_steer_rate_limit(automobile_steering_position(car), input, max_angle, frame_time));
}

void drive_apply_pedals(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s, float target, float decel) {
  if (!is_car(v)) return;
  const object_handle h = v->handle;
  automobile_set_handbrake(h, false);
  // The pivot flag describes this call alone: it is dropped here and set again below only if the
  // tank branch is taken.
  r->control_flags &= static_cast<uint8_t>(~AI_CONTROL_PIVOT);
  const float limit = drive_throttle_limit(r, s.speed);
  const bool reversing = reverse_engaged(v);
  const vector3 to = vector3_normalized_safe(flat(r->steer_target - s.position));
  const float angle = std::acos(std::clamp(vector3_dot(s.orientation.forward, to), -1.0f, 1.0f));
  float accelerator = IDLE_ACCELERATOR, brake = 0.0f;
  // The order of these cases matters. A target far off to the side or behind comes before any
  // planned braking, and the cruise pedal is used only when nothing else applies.
  if (drive_target_too_far_off(angle, s.max_steering_angle, reversing, s.is_tank)) {
    if (!s.is_tank) {
      accelerator = -limit;
    } else {
      // A tank first brakes to a speed of 2 or less, then turns under throttle with full lock
      // towards the target's side. This steer call replaces an input set earlier.
      const bool slow = std::fabs(s.speed) <= PIVOT_SPEED;
      accelerator = slow ? limit : 0.0f;
      brake = slow ? 0.0f : 1.0f;
      automobile_steer(h, vector3_dot(to, s.orientation.right) >= 0.0f ? 1.0f : -1.0f);
      r->control_flags |= AI_CONTROL_PIVOT;
    }
  } else if (reversing) {
    // The target is back within reach but reverse is still engaged, so the car is braked fully
    // before it can go forward.
    brake = 1.0f;
  } else if (decel > 0.0f) {
    brake = r->brake_decel > 0.0f ? std::min(decel / r->brake_decel, 1.0f) : 1.0f;
  } else {
    accelerator = drive_cruise_accelerator(target, s.speed, limit, v->info ? v->info->mass : 0.0f);
  }
  automobile_set_throttle(h, accelerator);
  automobile_set_brake(h, brake);
  // Throttle and steering are read back after being set, so the record keeps what the vehicle
  // reports rather than what was asked for.
  r->last_accelerator = automobile_throttle_input(h);
  if (automobile* car = automobile_from_handle(h)) r->last_steering = automobile_steering_position(car);
  r->desired_speed = target;
  r->last_speed = s.speed;
}

namespace {

// A general mover (subtype 0) breaks in its next state step; other movers are not broken here.
bool mover_mark_broken(object* o) {
  if (o->type != OBJECT_TYPE_MOVER || o->subtype != 0) return false;
  static_cast<general_mover*>(o)->gm_flags |= GM_BREAK;
  return true;
}

}  // namespace

// The boost is allowed only near the requested road, measured in the ground plane. A missing road,
// a mover lane or a failed nearest-point search all refuse it.
bool drive_push_boost_holds(const vehicle* v) {
  const route_request& q = v->ai_drive.request;
  const object_path_road* road = path_road_from_handle(q.road);
  if (!road || (q.flags & ROUTE_ON_MOVER_LANE)) return false;
  vector3 nearest;
  if (path_road_find_nearest_param(road, v->position, &nearest, false) < 0.0f) return false;
  return vector3_distance_xz(nearest, v->position) <= DRIVE_PUSH_ROAD_BAND;
}

// Subtracts exactly the sum that stuck_recovery added, then zeroes it, so a second call changes
// nothing and the vehicle's own strength is kept.
void drive_push_boost_take_back(vehicle* v) {
  if (!v || v->ai_drive.push_boost <= 0.0f) return;
  vehicle_set_push_strength(v, vehicle_push_strength(v) - v->ai_drive.push_boost);
  v->ai_drive.push_boost = 0.0f;
}

void drive_push_boost_end(vehicle* v) {
  if (!v) return;
  ai_drive_record* r = &v->ai_drive;
  drive_push_boost_take_back(v);
  r->push_boost_timer = timestamp{};
  r->shove_count = 0;
  r->shove_timer = timestamp{};
}

// Levels 1 to 3 deal rising entries of the damage table, indexed by level - 1, which is why a
// level below 1 must return early. From level 4 on, movers are marked to break instead. The result
// counts the objects acted on.
int drive_shove_blockers(vehicle* v, int level) {
  if (!v || level < 1) return 0;
  vector3 box_min, box_max;
  v->get_local_bbox(&box_min, &box_max);
  // A slab from 0.25 below to 0.25 above the vehicle's lowest point, in its own frame.
  const vector3 lo{box_min.x, box_min.y - DRIVE_SHOVE_SLAB, box_min.z};
  const vector3 hi{box_max.x, box_min.y + DRIVE_SHOVE_SLAB, box_max.z};
  object_handle found[DRIVE_SHOVE_OBJECTS];
  int shoved = 0;
  const int movers =
      object_type_query_obb(OBJECT_TYPE_MOVER, lo, hi, v->position, v->orientation, found, DRIVE_SHOVE_OBJECTS);
  for (int i = 0; i < movers; ++i) {
    object* o = object_from_handle(found[i]);
    if (!o || o->is_dead() || o->is_being_destroyed()) continue;
    if (level >= 4) {
      if (!mover_mark_broken(o)) continue;
    } else {
      const float damage = DRIVE_SHOVE_DAMAGE[level - 1];
      // The position is copied first so that the hit point does not refer into an object that is
      // reacting to the hit.
      const vector3 at = o->position;
      o->take_hit(v->handle, damage, &at, nullptr, v->handle, 0, 0);
    }
    ++shoved;
  }
  const int debris =
      object_type_query_obb(DEBRIS_TYPE, lo, hi, v->position, v->orientation, found, DRIVE_SHOVE_OBJECTS);
  for (int i = 0; i < debris; ++i) {
    object_debris* d = debris_from_object(object_from_handle(found[i]));
    if (!d) continue;
    d->kept = 0;
    timestamp_set(d->short_timer, DRIVE_SHOVE_DEBRIS_MS);
    ++shoved;
  }
  return shoved;
}

namespace {

// One step per call: expire old timers, start a backup if stuck for long enough, run the boost and
// shove timers, then drive the backup. Returns true only while it controls the pedals itself.
bool stuck_recovery(vehicle* v) {
  if (!v || !is_car(v) || !v->is_streamed_in()) return false;
  ai_drive_record& r = v->ai_drive;
  if (timestamp_valid(r.contact_timer) && timestamp_time_since(r.contact_timer) > DRIVE_BACKUP_END_MS)
    r.contact_timer = timestamp{};
  const bool turning = r.manoeuvre_flags & AI_MANOEUVRE_TURNING;
  const int32_t stuck_ms = turning ? DRIVE_STUCK_TURNING_MS : DRIVE_STUCK_MS;
  // A new backup cannot start while backup_since is still set, which it stays until
  // DRIVE_BACKUP_END_MS has passed, even if the driving part ended sooner.
  if (!timestamp_valid(r.backup_since) && timestamp_valid(r.stuck_since) &&
      timestamp_time_since(r.stuck_since) > stuck_ms) {
    timestamp_set(r.backup_since, 0);
    r.contact_timer = timestamp{};
    r.stuck_position = v->position;
    // The direction is noted once, at the start: the backup itself changes the gear, so reading it
    // again later would flip the throttle.
    if (reverse_engaged(v))
      r.request_flags &= static_cast<uint8_t>(~AI_REQUEST_WAS_FORWARD);
    else
      r.request_flags |= AI_REQUEST_WAS_FORWARD;
    if (!timestamp_valid(r.stuck_aux_timer)) timestamp_set(r.stuck_aux_timer, 0);
    if (drive_push_boost_holds(v)) {
      // The vehicle pushes harder by one more step of boost.
      r.push_boost += 1.0f;
      vehicle_set_push_strength(v, vehicle_push_strength(v) + 1.0f);
      timestamp_set(r.push_boost_timer, turning ? DRIVE_PUSH_BOOST_TURNING_MS : DRIVE_PUSH_BOOST_MS);
      // A shove timer that is still running is kept, so repeated episodes continue the escalation
      // instead of starting again at the lowest level.
      if (!timestamp_valid(r.shove_timer) || timestamp_elapsed(r.shove_timer)) {
        timestamp_set(r.shove_timer, DRIVE_SHOVE_FIRST_MS);
        r.shove_count = 0;
      }
    }
  }
  if (timestamp_valid(r.push_boost_timer) && timestamp_elapsed(r.push_boost_timer)) {
    r.push_boost_timer = timestamp{};
    drive_push_boost_take_back(v);
  }
  if (timestamp_valid(r.shove_timer) && timestamp_elapsed(r.shove_timer)) {
    r.shove_count = std::min(r.shove_count + 1, DRIVE_SHOVE_LEVELS);
    timestamp_set(r.shove_timer, DRIVE_SHOVE_EVERY_MS);
    drive_shove_blockers(v, r.shove_count);
  }
  // Having moved away from where it got stuck, the vehicle starts any later shoving from the first
  // level. The push boost is not touched here and ends by its own timer.
  if (vector3_distance_squared(v->position, r.stuck_position) >
      DRIVE_STUCK_RESET_DISTANCE * DRIVE_STUCK_RESET_DISTANCE) {
    r.shove_count = 0;
    r.shove_timer = timestamp{};
  }
  vehicle_drive_state s;
  s.request = 0xffffffffu;
  if (!vehicle_get_drive_state(v->handle, &s)) return false;
  if (timestamp_valid(r.backup_since)) {
    // Refreshed on each call while the backup is recorded, so the full throttle of
    // drive_throttle_limit outlasts it.
    timestamp_set(r.contact_timer, 0);
    const int32_t since = timestamp_time_since(r.backup_since);
    if (since <= DRIVE_BACKUP_DRIVE_MS) {
      const float stopping = r.brake_decel > 0.0f ? s.speed * s.speed / (2.0f * r.brake_decel) : 0.0f;
      const float moved = vector3_distance_squared(v->position, r.stuck_position);
      const float most = DRIVE_BACKUP_DISTANCE * DRIVE_BACKUP_DISTANCE;
      // Backing up stops once the distance moved, or the distance needed to stop, reaches
      // DRIVE_BACKUP_DISTANCE. Both sides are squares, which saves a root for the distance moved.
      if (stopping * stopping < most && moved < most) {
        automobile_set_brake(v->handle, 0.0f);
        automobile_set_throttle(v->handle, (r.request_flags & AI_REQUEST_WAS_FORWARD) ? -1.0f : 1.0f);
        automobile_steer(v->handle, 0.0f);
        // Backing up cancels a turn in progress; otherwise drive_apply_steering would go on
        // holding full lock afterwards.
        r.manoeuvre_flags &= static_cast<uint8_t>(~AI_MANOEUVRE_TURNING);
        return true;
      }
    } else if (since > DRIVE_BACKUP_END_MS) {
      r.backup_since = timestamp{};
    }
  }
  const float accelerator = automobile_throttle_input(v->handle);
  // Stuck means slow although the throttle is at least 0.2. Idling, waiting and reversing have a
  // lower throttle input and restart the count.
  if (s.speed > STUCK_SPEED || accelerator < STUCK_ACCELERATOR) {
    r.stuck_since = timestamp{};
    r.stuck_aux_timer = timestamp{};
  } else if (!timestamp_valid(r.stuck_since)) {
    timestamp_set(r.stuck_since, 0);
  }
  return false;
}

}  // namespace

bool ai_drive_stuck_update(vehicle* v) {
  const bool backing_up = stuck_recovery(v);
  if (v && is_car(v) && v->is_streamed_in()) drive_blocked_update(v);
  return backing_up;
}

namespace {

// How far a point lies outside the road's band: its distance to the road minus the half-width.
float road_excess(const object_path_road* road, const vector3& point) {
  vector3 nearest;
  const float param = path_road_find_nearest_param(road, point, &nearest, false);
  // With no nearest point the result is 0, which drive_turn_leg_ends treats as inside the band, so
  // that end cannot finish a leg.
  if (param < 0.0f) return 0.0f;
  return vector3_distance(point, nearest) - path_road_get_value_at(road, param);
}

}  // namespace

void drive_turn_leg_update(vehicle* v) {
  if (!v) return;
  ai_drive_record& r = v->ai_drive;
  if (!(r.manoeuvre_flags & AI_MANOEUVRE_TURNING)) return;
  drive_segment* current = drive_segments_current(&r.segments, nullptr);
  if (!current) return;
  vehicle_drive_state s;
  s.request = 0xffffffffu;
  if (!vehicle_get_drive_state(v->handle, &s)) return;
  const float param = bezier_spline_closest_parameter(current->spline, s.position);
  const vector3 tangent = vector3_normalized_safe(bezier_spline_tangent(current->spline, param));
  if (vector3_dot(s.orientation.forward, tangent) > TURN_DONE_DOT) {
    r.manoeuvre_flags &= static_cast<uint8_t>(~AI_MANOEUVRE_TURNING);
    return;
  }
  const object_path_road* road =
      (r.request.flags & ROUTE_ROAD_FOLLOWING) ? path_road_from_handle(r.request.road) : nullptr;
  const bool reverse_leg = r.control_flags & AI_CONTROL_TURN_REVERSE;
  const bool forward_leg = r.manoeuvre_flags & AI_MANOEUVRE_TURN_FORWARD;
  // Exactly one leg flag must be set; with both or neither there is no leg to swap. Without a road
  // there is no edge to measure against, and the turn can then end only by heading.
  if (!road || reverse_leg == forward_leg) return;
  // The ends are taken along the vehicle's axis from its local box, so its length decides how soon
  // a leg reaches the edge.
  const float front = road_excess(road, s.position + s.orientation.forward * s.box_max.z);
  const float rear = road_excess(road, s.position + s.orientation.forward * s.box_min.z);
  if (!drive_turn_leg_ends(reverse_leg, front, rear)) return;
  if (reverse_leg) {
    r.control_flags &= static_cast<uint8_t>(~AI_CONTROL_TURN_REVERSE);
    r.manoeuvre_flags |= AI_MANOEUVRE_TURN_FORWARD;
  } else {
    r.manoeuvre_flags &= static_cast<uint8_t>(~AI_MANOEUVRE_TURN_FORWARD);
    r.control_flags |= AI_CONTROL_TURN_REVERSE;
  }
}

// A leg ends when the end leading the motion is outside the band and further out than the other.
// Reversing with rear 0.4 and front -1 ends the leg; with rear 0.4 and front 1.0 it goes on, since
// backing up brings the front in.
bool drive_turn_leg_ends(bool reverse_leg, float front_excess, float rear_excess) {
  // Both ends inside the band: the leg goes on, whichever end lies nearer the edge.
  if (reverse_leg) return rear_excess > 0.0f && (front_excess <= 0.0f || front_excess < rear_excess);
  return front_excess > 0.0f && (rear_excess <= 0.0f || front_excess > rear_excess);
}

// Acts only in AI_DRIVE_MODE_ON and leaves the steering as it is, so the car slows along its
// present curve.
void drive_apply_stop(vehicle* v) {
  if (!v || !is_car(v) || v->ai_drive.mode != AI_DRIVE_MODE_ON) return;
  automobile_set_throttle(v->handle, 0.0f);
  automobile_set_brake(v->handle, DRIVE_STOP_BRAKE);
}
