/*
 * Turns a flyer's commands into motion of its chassis body inside the physics step. The control
 * action calls flyer_physics_step, which caches mass, centre of mass and thrust frame, runs the
 * flight model while the engine runs and then adds the lift impulse. The model picks a target,
 * then works out translation, facing, thrust axis and tilt in that order, since each stage reads
 * results of the one before. The stages share state through the flyer's fields, and the engine's
 * target rpm and last accelerations are stored there at the end. Distances, yaw and tilt are
 * driven by the same one-dimensional rule, flyer_approach_accel.
 */
#include "vehicles/flyer/flight_model.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/geometry.h"
#include "base/message.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "vehicles/flyer/flyer.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle_tweaks.h"

namespace {

constexpr float FULL_TURN = 6.2831853f;
constexpr float G_SQUARED = FLYER_GRAVITY * FLYER_GRAVITY;
constexpr float NEAR_OFFSET = 0.005f;
constexpr float NEAR_RATE = 0.001f;
constexpr float NEAR_TURN = 0.0001f;
// Rates between the limit and 5 percent above it are left to coast, so that the controller does
// not flip between speeding up and braking right at the limit.
constexpr float TOO_FAST = 1.05f;
constexpr float TOO_FAST_BRAKE = 0.8f;
constexpr float AT_TARGET = 0.004f;
// Stands in for the distance when the flyer need not stop at its target: with so much way left the
// approach rule sees no reason to brake.
constexpr float FAR_AWAY = 1000000.0f;
constexpr float TILT_DISTANCE = 0.1f;
constexpr float MOVE_REACH = 100.0f;
// Compared with a squared length: the flyer counts as stopped below a speed of 0.1.
constexpr float STOPPED_SPEED_SQ = 0.01f;
constexpr float TILT_ALIGNED = 0.003f;
constexpr float FACE_TARGET_WEIGHT = 0.9f;
constexpr float IDLE_YAW_DAMPING = 0.5f;
constexpr float MAX_HEIGHT_ACCEL = 100000.0f;

// Zero counts as positive, so the result is never 0.
float sign_of(float x) { return x < 0.0f ? -1.0f : 1.0f; }
float clamp_zero_one(float x) { return std::fmin(std::fmax(x, 0.0f), 1.0f); }
// Rounding can take the dot product of two unit vectors just past 1, where acos would give NaN.
float clamp_unit(float x) { return std::fmin(std::fmax(x, -1.0f), 1.0f); }
// A change over the step as a rate; without a step length any change is reachable at once.
float per_step(float amount, float dt) { return dt > 0.0f ? amount / dt : FLT_MAX; }
// Unlike the scalar form, this one gives no change at all without a step length.
vector3 per_step(const vector3& amount, float dt) { return dt > 0.0f ? amount * (1.0f / dt) : vector3{}; }
// sqrt of a difference that rounding may take below 0.
float sqrt_floor(float x) { return x > 0.0f ? std::sqrt(x) : 0.0f; }
// Normalised, or zero for a vector too short to have a direction.
vector3 unit_or_zero(const vector3& v) {
  const float length = vector3_length(v);
  return length > 1e-7f ? v * (1.0f / length) : vector3{};
}
vector3 flat_unit(const vector3& v) { return unit_or_zero(vector3{v.x, 0.0f, v.z}); }

// The time to cover d from rest and stop, under the limits.
float travel_time(float d, float vmax, float amax) {
  if (d <= 0.0f) return 0.0f;
  if (!(amax > 0.0f)) return FLT_MAX;
  // Speeding up over half the way and braking over the other half peaks at sqrt(d * amax). If that
  // stays within vmax there is no cruise: d = 4, amax = 1, vmax = 2 peaks at 2 and takes 4.
  if (std::sqrt(d * amax) <= vmax) return 2.0f * std::sqrt(d / amax);
  // With a cruise at vmax, the two ramps cost vmax / amax more than covering d at full speed: d =
  // 4, amax = 1, vmax = 1 takes 4 + 1 = 5.
  return vmax > 0.0f ? d / vmax + vmax / amax : FLT_MAX;
}

// Re-orthonormalises the thrust frame about its up row and carries it into the world.
void thrust_frame_to_world(flyer* f, const matrix33& rotation) {
  // Only the up row of the frame survives; right and forward are rebuilt from it, so a turn about
  // the up axis is lost here.
  matrix33& t = f->thrust_frame;
  vector3 u = unit_or_zero(t.up);
  if (vector3_is_zero(u)) u = {0.0f, 1.0f, 0.0f};
  // (0, 1, 0) x u has no length while u is vertical: any horizontal forward is then at right
  // angles to it, and straight ahead keeps an upright frame the identity.
  vector3 forward = unit_or_zero(vector3{u.z, 0.0f, -u.x});
  if (vector3_is_zero(forward)) forward = {0.0f, 0.0f, 1.0f};
  t.up = u;
  t.forward = forward;
  t.right = vector3_cross(u, forward);
  matrix33_multiply(f->thrust_orientation, t, rotation);
}

// Limits for one step, worked out anew from the vehicle's table row. up and h_max are not scaled
// by urgency; the others are.
struct flight_limits {
  float up = 0.0f;          // A_up
  float h_max = 0.0f;       // horizontal acceleration at full urgency while holding height
  float h = 0.0f;           // the same at the flyer's urgency
  float yaw_rate = 0.0f;    // Wy
  float yaw_accel = 0.0f;   // Ay
  float tilt_rate = 0.0f;   // Wt
  float tilt_accel = 0.0f;  // At
};

flight_limits limits_of(const vehicle_info* row, float urgency) {
  flight_limits l;
  l.up = row->flyermaxupthrust * FLYER_GRAVITY;
  // Full thrust is up + gravity. Holding height uses gravity's share vertically, and Pythagoras
  // leaves the rest for the horizontal: with flyermaxupthrust 1 the thrust is 2 g and h_max is
  // sqrt(4 - 1) = 1.73 g. At urgency 0.5 the line for h gives sqrt(2.25 - 1) = 1.12 g.
  l.h_max = sqrt_floor((l.up + FLYER_GRAVITY) * (l.up + FLYER_GRAVITY) - G_SQUARED);
  const float held = urgency * l.up + FLYER_GRAVITY;
  l.h = sqrt_floor(held * held - G_SQUARED);
  l.yaw_rate = row->flyermaxturnangvel * FULL_TURN * urgency;
  l.yaw_accel = row->flyermaxturnangaccl * FULL_TURN * urgency;
  l.tilt_rate = row->flyermaxtiltangvel * FULL_TURN * urgency;
  l.tilt_accel = row->flyermaxtiltangaccl * FULL_TURN * urgency;
  return l;
}

// Step 2: the stop request and the move command's far point.
vector3 target_of(flyer* f, const vector3& v) {
  vector3 target = f->goto_target + f->hover_offset;
  if (f->stop_requested) {
    if (vector3_length_squared(v) >= STOPPED_SPEED_SQ) {
      // While still moving, the stop becomes an arriving goto at the present centre of mass,
      // renewed every step.
      flyer_set_goto(f, f->centre_of_mass, true);
      // flyer_set_goto clears the request, so it is raised again; otherwise the next step would no
      // longer move the goto point along or end the stop.
      f->stop_requested = 1;
      target = f->goto_target + f->hover_offset;
    } else {
      // Slow enough: all commands end together, and the flight model then leaves the linear
      // velocity alone.
      f->move_direction = vector3{};
      f->move_active = f->goto_active = f->arrive = f->stop_requested = 0;
    }
  }
  // The point is set again from the current position every step, so a move never arrives. A zero
  // move_direction puts the target on the flyer itself, which makes translation brake it to a
  // halt.
  if (f->move_active) target = f->centre_of_mass + f->move_direction * MOVE_REACH;
  return target;
}

// Step 3: the commanded acceleration toward the target.
vector3 translation(const flyer* f, const vector3& v, const vector3& target, float h, float dt) {
  const float s = vector3_length(v);
  const vector3 v_unit = unit_or_zero(v);
  const vector3 d = target - f->centre_of_mass;
  const float distance = vector3_length(d);
  // This near, the direction to the target means little, so the velocity is cancelled instead of
  // being steered.
  if (distance < AT_TARGET) return s > h * dt ? v_unit * -h : -v;
  const vector3 n = d * (1.0f / distance);
  const float vn = vector3_dot(v, n);
  const vector3 vp = v - n * vn;
  const float vp_length = vector3_length(vp);
  if (vector3_dot(d, v) > 0.0f) {
    // Sideways drift is removed before any push toward the target, as the whole budget h goes into
    // it while it is too large for one step.
    if (vp_length > h * dt) return vp * (-h / vp_length);
    const float a = sqrt_floor(h * h - vp_length * vp_length);
    // Only an arriving goto sees the true distance and so slows down in time; otherwise the flyer
    // passes its target at up to max_speed.
    const float x = f->arrive ? distance : FAR_AWAY;
    return n * flyer_approach_accel(x, vn, f->max_speed, a, dt) - vp;
  }
  // Moving away from the target: the whole velocity is braked first. A flyer at rest also gets
  // past the test above, falls through this one and sets off toward the target at h.
  if (s > h * dt) return v_unit * -h;
  return n * sqrt_floor(h * h - vp_length * vp_length) - vp;
}

// The thrust axis leaning into the horizontal acceleration.
vector3 desired_axis(const vehicle_info* row, const matrix33& rotation, const vector3& a) {
  const vector3 h = flat_unit(rotation.forward);
  const vector3 k = unit_or_zero(vector3_cross(vector3{0.0f, 1.0f, 0.0f}, h));
  const vector3 ah{a.x, 0.0f, a.z};
  // Gravity is the upright part and the wanted acceleration the lean. With a tilt scalar of 1, a
  // forward acceleration equal to gravity leans the axis 45 degrees. Pitch and bank have separate
  // scalars, hence the split along h and k. With the nose straight up or down both are zero and
  // the axis stays vertical.
  const vector3 axis = vector3{0.0f, FLYER_GRAVITY, 0.0f} + h * (row->flyerthrusttiltscalar * vector3_dot(ah, h)) +
                       k * (row->flyerbanktiltscalar * vector3_dot(ah, k));
  const vector3 unit = unit_or_zero(axis);
  return vector3_is_zero(unit) ? vector3{0.0f, 1.0f, 0.0f} : unit;
}

struct attitude {
  float yaw_accel = 0.0f;
  float pitch = 0.0f;
  float roll = 0.0f;
};

// Steps 4 and 5: the wanted facing, the quicker way round to it, pitch and roll.
attitude facing_step(flyer* f, const vehicle_info* row, const flight_limits& l, const matrix33& rotation,
                     const vector3& v, const vector3& w, const vector3& target, float dt) {
  attitude out;
  if (!f->facing_active) {
    const vector3 look{v.x, v.y * row->flyerdefaultlookatyscalar, v.z};
    // Too slow for the velocity to name a heading: the turning is only damped, and pitch and roll
    // stay 0.
    if (vector3_length_squared(look) <= g_vehicle_tweaks.flyer_min_lookat_vel_sq) {
      out.yaw_accel = -IDLE_YAW_DAMPING * w.y;
      return out;
    }
    f->facing = unit_or_zero(look);
    // With a target, the look direction is a blend of where the flyer moves and where it should
    // go. This writes the flyer's own facing field, although no facing was commanded.
    if (f->goto_active || f->move_active) f->facing += unit_or_zero(target - f->centre_of_mass) * FACE_TARGET_WEIGHT;
  }
  const vector3 hf = flat_unit(rotation.forward);
  const vector3 hd = flat_unit(f->facing);
  // A facing straight up or down names no heading: nothing to turn to.
  const float theta = vector3_is_zero(hd) || vector3_is_zero(hf) ? 0.0f : std::acos(clamp_unit(vector3_dot(hf, hd)));
  // Positive angles turn toward the right row, the same sense as a positive w.y, so the two can be
  // handed to the approach rule together.
  const bool left = vector3_dot(rotation.right, hd) < 0.0f;
  const float theta1 = left ? -theta : theta;
  const float theta2 = left ? FULL_TURN - theta : -(FULL_TURN - theta);
  const float t1 = flyer_turn_time(theta1, w.y, l.yaw_rate, l.yaw_accel);
  const float t2 = flyer_turn_time(theta2, w.y, l.yaw_rate, l.yaw_accel);
  // The long way round wins only when the present turn makes it quicker. With the heading 170
  // degrees to the right the choices are 170 and -190, and a flyer already spinning fast to the
  // left may settle sooner through -190. A tie takes the short way.
  const float chosen = t2 < t1 ? theta2 : theta1;
  out.yaw_accel = flyer_approach_accel(chosen, w.y, l.yaw_rate, l.yaw_accel, dt);
  const float max_pitch = row->flyermaxthrustoffsetx;
  // The asin gives the climb angle of the facing in radians, so the table's limit is taken as
  // radians too.
  out.pitch = std::fmin(std::fmax(std::asin(clamp_unit(f->facing.y)), -max_pitch), max_pitch);
  if (f->facing_active) {
    const float max_roll = row->flyermaxthrustoffsetz;
    // Banks into the turn in proportion to the yaw rate, and only under a commanded facing.
    out.roll = std::fmin(std::fmax(2.0f * w.y * row->flyerspinbankscalar, -max_roll), max_roll);
  }
  return out;
}

// Step 7: the angular acceleration that steers the thrust axis u toward the desired one.
vector3 tilt_step(const vector3& u, const vector3& desired, const vector3& w, const flight_limits& l, float dt) {
  // The largest change of tilt rate that one step allows; the tests below compare rates with it.
  const float delta = l.tilt_accel * dt;
  // Yaw is left out here because facing_step steers it.
  const vector3 wh{w.x, 0.0f, w.z};
  const float wh_length = vector3_length(wh);
  const vector3 wh_unit = unit_or_zero(wh);
  const vector3 c = vector3_cross(u, desired);
  const float c_length = vector3_length(c);
  // The length of c is the sine of the angle between the axes, so about 0.17 degrees counts as
  // aligned and only the remaining tilt rate is braked.
  if (c_length < TILT_ALIGNED) return wh_length > delta ? wh_unit * -l.tilt_accel : -per_step(wh, dt);
  // The tilt axis: where the segment from (u + desired) to c crosses the horizontal plane.
  vector3 e;
  plane ground;
  plane_from_normal_point(ground, vector3{0.0f, 1.0f, 0.0f}, vector3{});
  const vector3 start = u + desired;
  if (!segment_plane_intersection(e, start, c - start, ground) || vector3_is_zero(unit_or_zero(e))) e = c;
  e = unit_or_zero(e);
  const float we = vector3_dot(e, wh);
  const vector3 wp = wh - e * we;
  const float wp_length = vector3_length(wp);
  if (we > 0.0f) {
    // Rotation across the tilt axis is removed first, with the whole budget, as long as one step
    // cannot cancel it.
    if (wp_length > delta) return unit_or_zero(wp) * -l.tilt_accel;
    const vector3 u_flat = unit_or_zero(u - e * vector3_dot(u, e));
    const vector3 d_flat = unit_or_zero(desired - e * vector3_dot(desired, e));
    // Both axes are flattened along e first, so that phi is the angle still to be turned about e
    // alone.
    const float phi = std::acos(clamp_unit(vector3_dot(u_flat, d_flat)));
    // What the cancelling of wp leaves of the budget: with delta 0.5 and wp 0.3 long, a rate
    // change of 0.4 remains for the turn about e.
    const float limit = per_step(sqrt_floor(delta * delta - wp_length * wp_length), dt);
    return -per_step(wp, dt) + e * flyer_approach_accel(phi, we, l.tilt_rate, limit, dt);
  }
  // Turning away from the wanted axis may use twice the tilt limit. An axis at rest (we = 0) comes
  // this way as well, so a tilt also starts at up to the double rate.
  if (wh_length > 2.0f * delta) return wh_unit * (-2.0f * l.tilt_accel);
  // A rate change over the step, as an acceleration (the turn away is reversed within the step).
  return -per_step(wp, dt) + e * per_step(sqrt_floor(4.0f * delta * delta - wp_length * wp_length), dt);
}

// Step 10: the engine pitch the sound follows.
float engine_pitch(const vehicle_info* row, const flight_limits& l, const vector3& a, const vector3& tilt, float yaw,
                   const vector3& shortfall) {
  float fv = 0.0f, fh = 0.0f;
  if (l.h_max > 0.0f) {
    // Shifted by h_max so that level flight sits in the middle of the range: a hovering flyer gets
    // fv = 0.5, which alone gives 800 + 1100 = 1900 before the final clamp.
    const float raised = std::fmin(std::fmax(a.y + l.h_max, 0.0f), MAX_HEIGHT_ACCEL);
    fv = clamp_zero_one(raised / (2.0f * l.h_max));
    fh = clamp_zero_one(vector3_length(vector3{a.x, 0.0f, a.z}) / l.h_max);
  }
  // These limits are taken without urgency, so a flyer of low urgency, whose turns are gentler,
  // also sounds calmer.
  const float tilt_limit = FULL_TURN * row->flyermaxtiltangaccl;
  const float turn_limit = FULL_TURN * row->flyermaxturnangaccl;
  const float ft = tilt_limit > 0.0f ? clamp_zero_one(vector3_length(tilt) / tilt_limit) : 0.0f;
  const float fy = turn_limit > 0.0f ? clamp_zero_one(yaw / turn_limit) : 0.0f;
  const float ff = clamp_zero_one(vector3_length(shortfall) / FLYER_GRAVITY);
  const float r = 800.0f + 2200.0f * fv + 1540.0f * fh + 1100.0f * ft + 1100.0f * fy + 3520.0f * ff;
  return std::fmin(std::fmax(r, FLYER_IDLE_RPM), FLYER_MAX_RPM);
}

}  // namespace

float flyer_approach_accel(float x, float v, float vmax, float amax, float dt) {
  // Written as a negated test so that a NaN limit gives 0 too.
  if (!(amax > 0.0f)) return 0.0f;
  const float ax = std::fabs(x), av = std::fabs(v);
  // Close enough to the goal: only the leftover rate is braked, by no more than it takes to reach
  // zero in this step.
  if (ax < NEAR_OFFSET) return av >= NEAR_RATE ? -sign_of(v) * std::fmin(amax, per_step(av, dt)) : 0.0f;
  if (av < NEAR_RATE) return sign_of(x) * std::fmin(amax, per_step(ax, dt));
  if (x * v < 0.0f) {
    const float r = std::sqrt(amax * ax);
    if (dt > 0.0f && av < amax * dt && r < (amax * dt - av) / dt) return -sign_of(v) * (av + r) / dt;
    return -sign_of(v) * amax;
  }
  if (av > TOO_FAST * vmax) return -sign_of(v) * TOO_FAST_BRAKE * amax;
  // The way needed to stop from rate v. With amax 2 and v 4 it is 16 / 4 = 4: an offset up to 4
  // brakes, from 4 to 8 coasts, and from 8 on speeds up until vmax is reached. The coasting band
  // keeps the rule from swinging between the two.
  const float stopping = av * av / (2.0f * amax);
  if (ax <= stopping) return -sign_of(v) * std::fmin(amax, per_step(av, dt));
  if (ax >= 2.0f * stopping) return av >= vmax - NEAR_RATE ? 0.0f : sign_of(v) * amax;
  return 0.0f;
}

float flyer_turn_time(float x, float v, float vmax, float amax) {
  const float ax = std::fabs(x), av = std::fabs(v);
  const bool x_near = ax < NEAR_TURN, v_near = av < NEAR_TURN;
  if (x_near && v_near) return 0.0f;
  if (v_near) return travel_time(ax, vmax, amax);
  if (!(amax > 0.0f)) return FLT_MAX;
  const float ts = av / amax;
  // The way covered while braking from v to rest. The cases below use it to reduce a moving start
  // to one from rest, which travel_time can handle.
  const float s = av * ts * 0.5f;
  if (x_near) return ts + travel_time(s, vmax, amax);
  // Moving the wrong way: stop first, then cover the offset and the way lost in stopping. With x =
  // 3, v = -2, amax = 2 and a high vmax that is 1 + 2.83 = 3.83.
  if (x * v < 0.0f) return ts + travel_time(ax + s, vmax, amax);
  // Too fast to stop in time: brake past the goal and come back over the overshoot.
  if (s > ax) return ts + travel_time(s - ax, vmax, amax);
  // Already on the way: counted as if started from rest a distance s earlier, less the time that
  // would have taken. With x = 3, v = 2, amax = 2 that is 2.83 - 1 = 1.83.
  return travel_time(ax + s, vmax, amax) - ts;
}

// ---- the action ----

void flyer_control_action::apply(kit_world*, float step_length) {
  // A dead flyer's action may still be in the world when its removal was refused, so it has to do
  // nothing here.
  if (owner_ && !owner_->is_dead()) flyer_physics_step(owner_, step_length);
}

// The copy acts for the same flyer but is not entered in its control_action.
kit_action* flyer_control_action::clone(kit_object_id body) const { return new flyer_control_action(body, owner_); }

void flyer_control_action::body_removed(kit_world*) {
  // A clone can get this call too, and it must not clear the pointer to the flyer's real action.
  // The object is gone after the delete, so nothing may follow it.
  if (owner_ && owner_->control_action == this) owner_->control_action = nullptr;
  delete this;
}

bool flyer_control_action_add(flyer* f) {
  if (!f || f->body == BODY_NONE) {
    msg_set("flyer: no chassis body for the control action\n");
    return false;
  }
  flyer_control_action_remove(f);
  auto* action = new flyer_control_action(f->body, f);
  kit_world* world = physics_world_get();
  if (!world || !kit_world_add_action(world, action)) {
    // The action still belongs to this function when the world refuses it.
    delete action;
    msg_set("flyer: the physics world refused the control action\n");
    return false;
  }
  f->control_action = action;
  return true;
}

void flyer_control_action_remove(flyer* f) {
  if (!f || !f->control_action) return;
  kit_world* world = physics_world_get();
  if (world && !kit_world_remove_action(world, f->control_action)) {
    // Refused inside the step: the action stays and does nothing for a dead flyer.
    return;
  }
  delete f->control_action;
  f->control_action = nullptr;
}

// ---- the step ----

void flyer_cache_body(flyer* f) {
  if (!f || f->body == BODY_NONE) return;
  physkit_body_activate(f->body);
  matrix33 inertia;
  physkit_body_get_mass_properties(f->body, &f->local_centre_of_mass, &f->mass, &inertia);
  vector3 position;
  matrix33 rotation;
  // Without a transform the centre of mass and the world thrust frame keep their last values,
  // though the mass is already fresh.
  if (!physkit_body_get_transform(f->body, &position, &rotation)) return;
  f->centre_of_mass = vector3_to_world(f->local_centre_of_mass, position, rotation);
  thrust_frame_to_world(f, rotation);
}

void flyer_physics_step(flyer* f, float dt) {
  if (!f || f->body == BODY_NONE) return;
  // Has to come first: the model and the lift impulse both use the mass, and the target is
  // measured from the cached centre of mass.
  flyer_cache_body(f);
  if (f->veh_flags & VEH_F_ENGINE_RUNNING) flyer_flight_model(f, dt);
  // Runs with the engine off as well, when shut_down_engine has left lift_factor at 0. At 1 the
  // impulse adds FLYER_GRAVITY * dt of upward speed, at 0.5 half of it.
  physkit_body_apply_linear_impulse(f->body, vector3{0.0f, f->lift_factor * f->mass * FLYER_GRAVITY * dt, 0.0f});
}

void flyer_flight_model(flyer* f, float dt) {
  if (!f || !f->info || f->body == BODY_NONE) return;
  if (dt < 0.0f) dt = f->frame_time;
  const vehicle_info* row = f->info;
  const flight_limits l = limits_of(row, f->urgency);
  vector3 position;
  matrix33 rotation;
  if (!physkit_body_get_transform(f->body, &position, &rotation)) return;
  const vector3 v = physkit_body_get_linear_velocity(f->body);
  const vector3 w = physkit_body_get_angular_velocity(f->body);
  // May end the goto or move command, so it has to run before the flags are tested below.
  const vector3 target = target_of(f, v);
  // 3. Translation.
  vector3 a;
  f->desired_thrust_axis = {0.0f, 1.0f, 0.0f};
  if (f->goto_active || f->move_active) {
    a = translation(f, v, target, l.h, dt);
    physkit_body_set_linear_velocity(f->body, v + a * dt);
    // Within this distance the axis stays upright, so that small corrections at the target do not
    // rock the flyer.
    if (vector3_distance(target, f->centre_of_mass) > TILT_DISTANCE)
      f->desired_thrust_axis = desired_axis(row, rotation, a);
  }
  // 4 to 6. Facing, then the thrust frame turned by the roll and the pitch.
  const attitude turn = facing_step(f, row, l, rotation, v, w, target, dt);
  // Built from identity every step, so roll and pitch are absolute offsets from the chassis and do
  // not add up.
  matrix33_identity(f->thrust_frame);
  matrix33_rotate_about_forward(f->thrust_frame, turn.roll);
  matrix33_rotate_about_right(f->thrust_frame, turn.pitch);
  thrust_frame_to_world(f, rotation);
  const vector3 u = f->thrust_orientation.up;
  // 7 and 8. Tilt.
  const vector3 tilt = tilt_step(u, f->desired_thrust_axis, w, l, dt);
  // The tilt acts on x and z only and the yaw on y only, so the two controllers never write the
  // same component.
  physkit_body_set_angular_velocity(f->body, vector3{w.x + tilt.x * dt, w.y + turn.yaw_accel * dt, w.z + tilt.z * dt});
  // 9. What the thrust cannot give is taken back (a flyer upside down gets none).
  vector3 shortfall;
  const vector3 gravity{0.0f, FLYER_GRAVITY, 0.0f};
  if (u.y < 0.0f) {
    shortfall = -a - gravity;
  } else {
    // The velocity has already gained a * dt, and full lift cancels gravity. Adding thrust - a -
    // gravity therefore leaves what real thrust and gravity would give. With flyermaxupthrust 1, a
    // lean of 70 degrees gives 2 g x 0.34 = 0.68 g upward, less than gravity, so the flyer sinks;
    // at 50 degrees, 1.29 g, nothing is taken back.
    const vector3 thrust = u * (l.up + FLYER_GRAVITY);
    if (thrust.y < FLYER_GRAVITY) shortfall = thrust - a - gravity;
  }
  if (!vector3_is_zero(shortfall)) physkit_body_apply_linear_impulse(f->body, shortfall * (f->mass * dt));
  // 10.
  f->engine_rpm_target = engine_pitch(row, l, a, tilt, turn.yaw_accel, shortfall);
  f->last_acceleration = a;
  f->last_yaw_acceleration = turn.yaw_accel;
  f->last_tilt_acceleration = tilt;
}
