/*
 * Turns a chain of bones a little further each run towards one target direction, and two end
 * joints towards a second one. A run converts both targets to yaw and pitch, measures the animated
 * pose, sums from the leaves up how far the branches can still turn, splits the wanted angles from
 * the root down, lets the joints chase their parts, and hands the rotations to the player as
 * modifiers. These passes work on the joint records in the controller and need this order, because
 * later ones read what earlier ones stored. Angles, velocities and previous targets carry over to
 * the next run.
 */
#include "characters/anim/anim_look.h"

#include <algorithm>
#include <cmath>

#include "base/frame_timer.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_pose.h"

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 2.0f * PI;
// Converts the controller's speed to radians per second: speed 1 gives about 9.42, one and a half
// turns a second.
constexpr float SPEED_SCALE = 3.0f * PI;  // 9.424778
constexpr float END_JOINT_SPEED = 8.0f;
constexpr float NEAR_TARGET = 0.05f;
// This rate and the next are in radians per second and are multiplied by dt where used; at dt =
// 1/60 they come to about 0.047 and 0.0005 per run.
constexpr float PITCH_STILL_RATE = 2.8274333f;
constexpr float YAW_MOVING_RATE = 0.03141593f;

// A parent has a lower index than its children, which measure relies on. Joints 7 and 8 name joint
// 4 as their parent but stand in no child list, so walks from joint 0 do not reach them and the
// run treats them separately. The default joint mask 0x3F switches on joints 0 to 6; 7 and 8
// answer to 0x40.
const anim_look_joint_info JOINTS[ANIM_LOOK_JOINTS] = {
    {-1, {1, -1, -1}, 0.610855f, -0.401419f, 0.34906f, -0.34906f, 0.02f, 0x3F, 0x3F},
    {0, {2, -1, -1}, 0.436325f, -0.401419f, 0.34906f, -0.34906f, 0.025f, 0x3F, 0x3F},
    {1, {3, 5, 6}, 0.69812f, -0.471231f, 0.34906f, -0.34906f, 0.03f, 0x3F, 0x3F},
    {2, {4, -1, -1}, 0.087265f, -0.436325f, 0.34906f, -0.34906f, 0.03f, 0x81, 0x81},
    {3, {-1, -1, -1}, 0.436325f, -0.959915f, 1.134445f, -1.134445f, 0.895f, 0x81, 0x81},
    {2, {-1, -1, -1}, 0.69812f, -1.22171f, 1.57077f, -1.04718f, 0.6f, 0x02, 0x08},
    {2, {-1, -1, -1}, 0.69812f, -1.22171f, 1.04718f, -1.57077f, 0.6f, 0x04, 0x10},
    {4, {-1, -1, -1}, 0.34906f, -0.139624f, 0.436325f, -0.436325f, 1.0f, 0x40, 0x40},
    {4, {-1, -1, -1}, 0.34906f, -0.139624f, 0.436325f, -0.436325f, 1.0f, 0x40, 0x40},
};

// Maps an angle to -PI up to but not including PI. fmod keeps the sign of its first argument, so a
// negative remainder is lifted by one turn: 3.5 becomes about -2.78.
float wrap_angle(float a) {
  a = std::fmod(a + PI, TWO_PI);
  if (a < 0.0f) a += TWO_PI;
  return a - PI;
}

void direction_angles(const vector3& d, float* yaw, float* pitch) {
  // Dividing by the length allows targets of any length. The clamp below keeps rounding from
  // pushing the ratio past 1, where asin would give NaN.
  const float len = vector3_length(d);
  if (len <= 0.0f) {
    *yaw = *pitch = 0.0f;
    return;
  }
  *pitch = -std::asin(std::clamp(d.y / len, -1.0f, 1.0f));
  *yaw = std::atan2(d.x, d.z);
}

// Yaw and pitch have separate masks because joints 5 and 6 can have one switched on without the
// other.
bool yaw_on(int j, uint32_t mask) { return (JOINTS[j].yaw_mask & mask) != 0; }
bool pitch_on(int j, uint32_t mask) { return (JOINTS[j].pitch_mask & mask) != 0; }

// What one run passes down its recursion. bone_count is 0 when the model or the player is missing,
// so bone_ok then refuses every index and the model is not read.
struct run_context {
  anim_look_controller* c;
  const matrix43* model;
  const anim_player_record* player;
  int bone_count;
  float dt;
};

bool bone_ok(const run_context& x, int bone) { return bone >= 0 && bone < x.bone_count; }

bool evaluated(const run_context& x, int bone) {
  return bone_ok(x, bone) && x.player && x.player->bone_states &&
         (x.player->bone_states[bone].flags & ANIM_BONE_EVALUATED);
}

// ---- measure ----

void measure(run_context& x, bool reset) {
  anim_look_controller& c = *x.c;
  c.base_heading_change = 0.0f;
  if (bone_ok(x, 1)) {
    const float h = matrix33_get_heading(x.model[1].orientation);
    // A stored heading of 0 stands for "none yet", so the first measurement after a start reports
    // no change.
    if (!reset && c.last_base_heading != 0.0f) c.base_heading_change = h - c.last_base_heading;
    c.last_base_heading = h;
  }
  const float s = c.range_scale;
  const float sp = (c.flags & ANIM_LOOK_WIDE_PITCH) ? 2.0f * s : s;
  for (int j = 0; j < ANIM_LOOK_JOINTS; ++j) {
    anim_look_joint& joint = c.joints[j];
    if (!bone_ok(x, joint.bone)) continue;
    float yaw = 0.0f;
    float pitch = 0.0f;
    if (evaluated(x, joint.bone)) {
      const int parent_joint = JOINTS[j].parent;
      // The parent's bone gives the frame in which the bone's forward row is read, so a turn of
      // the parent is not counted again in the child. Without a valid frame bone the direction
      // stays in model space.
      const int frame_bone = j == 0 ? joint.second_bone : (parent_joint >= 0 ? c.joints[parent_joint].bone : -1);
      vector3 d = x.model[joint.bone].orientation.forward;
      if (bone_ok(x, frame_bone)) d = vector3_unrotated(d, x.model[frame_bone].orientation);
      direction_angles(d, &yaw, &pitch);
      // Taking off the turn the controller itself applied leaves the angle of the animation;
      // otherwise the look would react to its own output.
      yaw = wrap_angle(yaw - joint.yaw);
      pitch -= joint.pitch;
    }
    const int parent = JOINTS[j].parent;
    // The parent has been measured earlier in this loop, so its absolute angle is already this
    // run's. The end joints start from 0 and stay relative to their parent.
    const float base_yaw = parent >= 0 && j < 7 ? c.joints[parent].measured_yaw : 0.0f;
    const float base_pitch = parent >= 0 && j < 7 ? c.joints[parent].measured_pitch : 0.0f;
    const float abs_yaw = base_yaw + yaw;
    const float abs_pitch = base_pitch + pitch;
    // After a reset the stored angles may be old, and their difference would look like a sudden
    // turn of the body.
    joint.yaw_change = reset ? 0.0f : abs_yaw - joint.measured_yaw;
    joint.pitch_change = reset ? 0.0f : abs_pitch - joint.measured_pitch;
    joint.measured_yaw = abs_yaw;
    joint.measured_pitch = abs_pitch;
    // Room is what the limit leaves beyond the animated angle: with a limit of 0.6 and a pose at
    // 0.2, 0.4 is left. Upper rooms are at least 0 and lower ones at most 0, so 0 lies inside
    // every range and the clamps to these rooms get their bounds in order.
    joint.yaw_room_above = std::clamp(JOINTS[j].yaw_max * s - yaw, 0.0f, PI);
    joint.yaw_room_below = std::clamp(JOINTS[j].yaw_min * s - yaw, -PI, 0.0f);
    joint.pitch_room_above = std::max(0.0f, JOINTS[j].pitch_max * sp - pitch);
    joint.pitch_room_below = std::min(0.0f, JOINTS[j].pitch_min * sp - pitch);
  }
}

// ---- reach and share ----

bool enabled(const run_context& x, int j, uint32_t mask) {
  return bone_ok(x, x.c->joints[j].bone) && (yaw_on(j, mask) || pitch_on(j, mask));
}

// Narrows the yaw room as pitch uses up its own. With a pitch room of 0.4, a target of 0.2 gives
// 0.5 * 1.5 = 0.75, and a target of 0.3 gives 0.375, raised to 0.5. The target pitch is the one
// from the previous run, since distribute comes after reach.
float yaw_factor(const anim_look_joint& joint, int j) {
  if (j > 6) return 1.0f;
  float room = 0.0f;
  if (joint.target_pitch < 0.0f && joint.pitch_room_below < -0.1f) {
    room = joint.pitch_room_below;
  } else if (joint.target_pitch > 0.0f && joint.pitch_room_above > 0.1f) {
    room = joint.pitch_room_above;
  } else {
    return 1.0f;
  }
  return std::clamp((room - joint.target_pitch) / room * 1.5f, 0.5f, 1.0f);
}

// Fills range for the joint and its enabled descendants, children first. Siblings receive the same
// remaining angle, so the weakest of them sets what the branch can reach, and the joint then adds
// its own room. With all of joints 0 to 6 on, the shares add up to 0.925 at joint 3, min(0.925,
// 0.6, 0.6) + 0.03 = 0.63 at joint 2, and 0.675 at joint 0.
void reach(run_context& x, int j, uint32_t mask) {
  anim_look_joint& joint = x.c->joints[j];
  float r[5] = {TWO_PI, -TWO_PI, TWO_PI, -TWO_PI, 1.0f};
  bool any_child = false;
  for (int child : JOINTS[j].children) {
    if (child < 0 || !enabled(x, child, mask)) continue;
    reach(x, child, mask);
    const float* cr = x.c->joints[child].range;
    r[0] = std::min(r[0], cr[0]);
    // Lower bounds are negative, so the maximum is the one nearest to zero.
    r[1] = std::max(r[1], cr[1]);
    r[2] = std::min(r[2], cr[2]);
    r[3] = std::max(r[3], cr[3]);
    r[4] = std::min(r[4], cr[4]);
    any_child = true;
  }
  // A leaf drops the wide starting values, which serve only as neutral elements for the minimum
  // and maximum.
  if (!any_child) std::fill(r, r + 5, 0.0f);
  if (pitch_on(j, mask)) {
    r[2] += joint.pitch_room_above;
    r[3] += joint.pitch_room_below;
  } else {
    r[2] = r[3] = 0.0f;
  }
  if (yaw_on(j, mask)) {
    const float f = yaw_factor(joint, j);
    r[0] += f * joint.yaw_room_above;
    r[1] += f * joint.yaw_room_below;
    r[4] += JOINTS[j].share;
  } else {
    r[0] = r[1] = 0.0f;
  }
  std::copy(r, r + 5, joint.range);
}

// ---- distribution ----

// The share and reach of the joint's enabled children: share, upper and lower yaw, upper and lower
// pitch (all 0 without one).
struct subtree {
  float share = 0.0f;
  float yaw_hi = 0.0f, yaw_lo = 0.0f, pitch_hi = 0.0f, pitch_lo = 0.0f;
};

// Reads the ranges that reach stored, so reach must have run with the same mask.
subtree children_of(const run_context& x, int j, uint32_t mask) {
  subtree s;
  bool any = false;
  for (int child : JOINTS[j].children) {
    if (child < 0 || !enabled(x, child, mask)) continue;
    const float* r = x.c->joints[child].range;
    // The first child replaces the zeros; a minimum taken against them would hide any positive
    // reach.
    s.share = any ? std::min(s.share, r[4]) : r[4];
    s.yaw_hi = any ? std::min(s.yaw_hi, r[0]) : r[0];
    s.yaw_lo = any ? std::max(s.yaw_lo, r[1]) : r[1];
    s.pitch_hi = any ? std::min(s.pitch_hi, r[2]) : r[2];
    s.pitch_lo = any ? std::max(s.pitch_lo, r[3]) : r[3];
    any = true;
  }
  return s;
}

// The part of `value` that the joint takes: its share of it, at least what the children cannot
// reach, within its own room.
float take_part(float value, float own, float sub_share, float sub_lo, float sub_hi, float below, float above) {
  // A joint of share 0.02 above children of share 0.655 first takes 0.02 / 0.675, about 3%. For a
  // value of 1.0 with children that reach 0.9, the next clamp lifts this to 0.1 so that nothing
  // reachable is lost. A leaf has zeros for its children and takes the whole value, as far as its
  // room goes.
  const float total = own + sub_share;
  float part = total > 0.0f ? value * own / total : value;
  part = std::clamp(part, std::min(value - sub_hi, value - sub_lo), std::max(value - sub_hi, value - sub_lo));
  return std::clamp(part, below, above);
}

// Writes the target angles from the root down and returns the yaw that found no place. A
// switched-off joint gets target 0, so it swings back, and passes the full angles on to its
// children. Pitch beyond the reach is dropped without being reported.
float distribute(run_context& x, int j, float yaw, float pitch, uint32_t mask) {
  anim_look_joint& joint = x.c->joints[j];
  const bool on = enabled(x, j, mask);
  float residual = 0.0f;
  if (!on) {
    joint.target_yaw = joint.target_pitch = 0.0f;
  } else {
    const subtree sub = children_of(x, j, mask);
    if (pitch_on(j, mask)) {
      pitch = std::clamp(pitch, joint.range[3], joint.range[2]);
      joint.target_pitch = take_part(pitch, JOINTS[j].share, sub.share, sub.pitch_lo, sub.pitch_hi,
                                     joint.pitch_room_below, joint.pitch_room_above);
      pitch -= joint.target_pitch;
    } else {
      joint.target_pitch = 0.0f;
    }
    if (yaw_on(j, mask)) {
      const float clamped = std::clamp(yaw, joint.range[1], joint.range[0]);
      // The part beyond the whole branch's reach is set aside here; the children see just what
      // they can still take.
      residual = yaw - clamped;
      joint.target_yaw = take_part(clamped, JOINTS[j].share, sub.share, sub.yaw_lo, sub.yaw_hi, joint.yaw_room_below,
                                   joint.yaw_room_above);
      yaw = clamped - joint.target_yaw;
    } else {
      joint.target_yaw = 0.0f;
    }
  }
  bool first = true;
  bool any_child = false;
  for (int child : JOINTS[j].children) {
    if (child < 0) continue;
    const float left = distribute(x, child, yaw, pitch, mask);
    // Siblings are given the same angle, so adding every child's remainder would count it more
    // than once; the first child speaks for the branch.
    if (first) residual += left;
    first = false;
    any_child = true;
  }
  if (!any_child && on) residual += yaw;
  return residual;
}

// ---- joint update ----

float step_towards(float x, float target, float step, float* velocity, bool* snapped) {
  // Moves by a fixed step and lands exactly on the target once it is within one step, which avoids
  // jitter around it. The velocity is cut to a quarter on landing so that the spring does not
  // carry on past.
  const float e = target - x;
  *snapped = std::fabs(e) <= step;
  if (*snapped) {
    *velocity *= 0.25f;
    return target;
  }
  return x + (e > 0.0f ? step : -step);
}

// Takes a turn c of the body out of the value, but just when that brings the value closer to its
// target. From 0.2 towards 0.5, c = -0.1 gives 0.3, c = -0.4 stops at 0.5, and c = 0.1 changes
// nothing.
void compensate(float* value, float* velocity, float target, float c) {
  const float error = target - *value;
  if (std::fabs(error) < ANIM_LOOK_AHEAD_EPSILON || c * error >= 0.0f) return;
  if (std::fabs(c) <= std::fabs(error)) {
    *value -= c;
  } else {
    *value = target;
    *velocity *= 0.25f;
  }
}

void update_yaw(run_context& x, anim_look_joint& joint, float ys, float v) {
  const anim_look_controller& c = *x.c;
  const float dt = x.dt;
  const uint32_t flags = c.flags;
  bool snapped = false;
  // The fixed rate is one full turn a second and takes precedence over snapping. Yaw snaps when
  // both flags are set, whereas pitch also snaps with ANIM_LOOK_SNAP alone.
  if (flags & ANIM_LOOK_FIXED_RATE_YAW) {
    joint.yaw = step_towards(joint.yaw, joint.target_yaw, TWO_PI * dt, &joint.yaw_velocity, &snapped);
  } else if ((flags & ANIM_LOOK_WIDE_PITCH) && (flags & ANIM_LOOK_SNAP)) {
    joint.yaw = joint.target_yaw;
    joint.yaw_velocity = 0.0f;
  } else {
    joint.yaw = anim_look_approach_dt(joint.yaw, joint.target_yaw, ys, &joint.yaw_velocity,
                                      (flags & ANIM_LOOK_REFERENCE_FRAME) != 0, dt);
    // The rooms move with the animation, so the current angle can fall outside them even without
    // overshoot. The target was clamped to the same rooms and stays reachable.
    joint.yaw = std::clamp(joint.yaw, joint.yaw_room_below, joint.yaw_room_above);
    joint.yaw_velocity = std::clamp(joint.yaw_velocity, -ys * dt, ys * dt);
  }
  // The spring returns early only when both the distance and the velocity are zero, so leftover
  // velocity would push a settled joint off its target.
  if (joint.yaw == joint.target_yaw) joint.yaw_velocity = 0.0f;
  joint.yaw_velocity = std::clamp(joint.yaw_velocity, -v, v);
}

void update_pitch(run_context& x, anim_look_joint& joint, int j, float ps, float v) {
  const anim_look_controller& c = *x.c;
  const uint32_t flags = c.flags;
  float change = joint.pitch_change;
  // Joints with a larger share make up for more of the motion: the factor is 1.22 for joint 0 and
  // 2.095 for joint 4.
  if (flags & ANIM_LOOK_BODY_TURN) change *= JOINTS[j].share + 1.2f;
  compensate(&joint.pitch, &joint.pitch_velocity, joint.target_pitch, change);
  if ((flags & ANIM_LOOK_WIDE_PITCH) && (flags & ANIM_LOOK_SNAP)) {
    joint.pitch = joint.target_pitch;
    joint.pitch_velocity = 0.0f;
  } else {
    joint.pitch = anim_look_approach_dt(joint.pitch, joint.target_pitch, ps, &joint.pitch_velocity,
                                        (flags & ANIM_LOOK_REFERENCE_FRAME) != 0, x.dt);
    joint.pitch_velocity = std::clamp(joint.pitch_velocity, -ps * x.dt, ps * x.dt);
  }
  if (flags & ANIM_LOOK_SNAP) joint.pitch = joint.target_pitch;
  joint.pitch_velocity = std::clamp(joint.pitch_velocity, -v, v);
}

struct outputs {
  float yaw = 0.0f;
  float pitch = 0.0f;
};

// Compares by size but keeps the sign.
float larger(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

// Updates the branch below first, then the joint, and returns the summed angles along the branch
// that bends most. The run uses that sum to tell whether the chain has come back to rest.
outputs update_joint(run_context& x, int j, float speed) {
  anim_look_controller& c = *x.c;
  anim_look_joint& joint = c.joints[j];
  outputs out;
  outputs below;
  for (int child : JOINTS[j].children) {
    if (child < 0) continue;
    const outputs o = update_joint(x, child, speed);
    below.yaw = larger(below.yaw, o.yaw);
    below.pitch = larger(below.pitch, o.pitch);
  }
  if (!bone_ok(x, joint.bone)) return below;
  const float dt = x.dt;
  const float v = speed * SPEED_SCALE;
  float ys = v;
  float ps = (c.flags & ANIM_LOOK_REFERENCE_FRAME) ? v : v / 3.0f;
  // Joints 3 and 4 move at twice the speed of the others in the chain. The end joints below use a
  // fixed rate, though v still bounds their velocity.
  if (j == 3 || j == 4) {
    ys *= 2.0f;
    ps *= 2.0f;
  }
  if (j >= 7) ys = ps = END_JOINT_SPEED;
  const float yaw_moved = std::fabs(joint.target_yaw - joint.previous_target_yaw);
  const float pitch_moved = std::fabs(joint.target_pitch - joint.previous_target_pitch);
  // A target that moves at PI radians a second or faster marks the joint as jumped, and the mark
  // stays until the yaw equals the target. While it is set, the slowing near the target is left
  // out, so a large change is finished at full speed.
  if (joint.target_yaw == joint.yaw) {
    joint.flags &= ~ANIM_LOOK_JOINT_JUMPED;
  } else if (yaw_moved >= PI * dt) {
    joint.flags |= ANIM_LOOK_JOINT_JUMPED;
  } else if (std::fabs(joint.yaw - joint.target_yaw) < NEAR_TARGET && !(joint.flags & ANIM_LOOK_JOINT_JUMPED)) {
    ys *= 0.75f;
  }
  // Pitch is eased when its own target is nearly still while the yaw target moves, so a sideways
  // sweep does not shake the pitch.
  if (pitch_moved < PITCH_STILL_RATE * dt && yaw_moved > YAW_MOVING_RATE * dt &&
      std::fabs(joint.target_pitch - joint.pitch) < NEAR_TARGET && !(joint.flags & ANIM_LOOK_JOINT_JUMPED))
    ps *= 0.75f;
  float turn = c.reference_heading_change + c.turn_input;
  if (c.flags & ANIM_LOOK_BODY_TURN) turn += 1.1f * joint.yaw_change + c.base_heading_change;
  // The body's turn is taken out before the spring runs, which leaves the spring just the
  // remaining error.
  compensate(&joint.yaw, &joint.yaw_velocity, joint.target_yaw, turn);
  if (c.flags & ANIM_LOOK_BODY_TURN) {
    bool snapped = false;
    // An extra linear step of 2 radians a second, on top of the spring in update_yaw.
    joint.yaw = step_towards(joint.yaw, joint.target_yaw, 2.0f * dt, &joint.yaw_velocity, &snapped);
  }
  update_yaw(x, joint, ys, v);
  update_pitch(x, joint, j, ps, v);
  // The next run compares its new targets with these to see how fast they move, so they are stored
  // after the tests above.
  joint.previous_target_yaw = joint.target_yaw;
  joint.previous_target_pitch = joint.target_pitch;
  out.yaw = joint.yaw + below.yaw;
  out.pitch = joint.pitch + below.pitch;
  return out;
}

// ---- apply ----

void apply_joint(const run_context& x, int j) {
  const anim_look_joint& joint = x.c->joints[j];
  if (!bone_ok(x, joint.bone)) return;
  matrix33 pitch;
  matrix33 yaw;
  matrix33_rotation_x(pitch, joint.pitch);
  matrix33_rotation_y(yaw, joint.yaw);
  matrix43 m;
  matrix33_multiply(m.orientation, pitch, yaw);
  anim_player_set_modifier(x.c->player, ANIM_MODIFIER_ROTATE_AFTER, joint.bone, j, m, nullptr, 1.0f);
}

void apply_tree(const run_context& x, int j) {
  apply_joint(x, j);
  for (int child : JOINTS[j].children) {
    if (child >= 0) apply_tree(x, child);
  }
}

void target_angles(const anim_look_controller& c, const run_context& x, const vector3& target, float* yaw,
                   float* pitch) {
  vector3 t = target;
  // With this flag the target is given relative to the reference bone and is turned into model
  // space here.
  if ((c.flags & ANIM_LOOK_REFERENCE_FRAME) && x.model && bone_ok(x, c.reference_bone))
    t = vector3_rotated(t, x.model[c.reference_bone].orientation);
  direction_angles(t, yaw, pitch);
}

void reference_heading(anim_look_controller& c, const run_context& x) {
  // Without a usable bone, which includes a run without a model, the history is dropped, so a bone
  // set later starts with a change of 0.
  if (!bone_ok(x, c.reference_bone)) {
    c.reference_heading_change = 0.0f;
    c.last_reference_heading = 0.0f;
    return;
  }
  if (!x.model || !evaluated(x, c.reference_bone)) return;
  const float h = matrix33_get_heading(x.model[c.reference_bone].orientation);
  c.reference_heading_change = c.last_reference_heading != 0.0f ? h - c.last_reference_heading : 0.0f;
  c.last_reference_heading = h;
}

}  // namespace

const anim_look_joint_info& anim_look_joint_table(int joint) {
  return JOINTS[std::clamp(joint, 0, ANIM_LOOK_JOINTS - 1)];
}

void anim_look_controller_run(anim_look_controller* c, const matrix43* model) {
  anim_look_controller_run_dt(c, model, frame_time_step());
}

void anim_look_controller_run_dt(anim_look_controller* c, const matrix43* model, float dt) {
  // Returning here leaves pending reset and snap flags set for the next run that does work.
  if (!c || (c->flags & ANIM_LOOK_DISABLED) || dt <= 0.0f) return;
  run_context x{c, model, anim_player_resolve(c->player), 0, dt};
  x.bone_count = model && x.player ? anim_player_get_bone_count(c->player) : 0;
  reference_heading(*c, x);
  float yaw1 = 0.0f;
  float pitch1 = 0.0f;
  float yaw2 = 0.0f;
  float pitch2 = 0.0f;
  target_angles(*c, x, c->target, &yaw1, &pitch1);
  target_angles(*c, x, c->second_target, &yaw2, &pitch2);
  if (c->flags & ANIM_LOOK_ZERO_PITCH1) pitch1 = 0.0f;
  if (c->flags & ANIM_LOOK_ZERO_YAW1) yaw1 = 0.0f;
  if (c->flags & ANIM_LOOK_ZERO_PITCH2) pitch2 = 0.0f;
  if (c->flags & ANIM_LOOK_ZERO_YAW2) yaw2 = 0.0f;
  // Tested before the offsets are added. Once the chain has settled and the target is still ahead,
  // the run stops early and sets no modifiers; the reset flag it leaves makes the waking run
  // ignore the old measurements.
  if (std::fabs(yaw1) < ANIM_LOOK_AHEAD_EPSILON && std::fabs(pitch1) < ANIM_LOOK_AHEAD_EPSILON) {
    c->flags |= ANIM_LOOK_TARGET_AHEAD;
    if (c->flags & ANIM_LOOK_AT_REST) {
      c->flags |= ANIM_LOOK_RESET;
      return;
    }
  } else {
    c->flags &= ~(ANIM_LOOK_AT_REST | ANIM_LOOK_TARGET_AHEAD);
  }
  // atan2 can return PI or -PI for a target straight behind; wrapping makes both -PI, so the chain
  // does not flip sides.
  yaw1 = wrap_angle(yaw1);
  if (c->flags & ANIM_LOOK_REFERENCE_FRAME) {
    yaw1 += c->yaw_offset;
    pitch1 += c->pitch_offset;
  }
  if (x.bone_count > 0) {
    const bool reset = (c->flags & ANIM_LOOK_RESET) != 0;
    measure(x, reset);
    if (enabled(x, 0, c->joint_mask)) reach(x, 0, c->joint_mask);
    c->residual_yaw = distribute(x, 0, yaw1, pitch1, c->joint_mask);
    float chain_yaw = 0.0f;
    float chain_pitch = 0.0f;
    // The end joints turn on top of the chain, so its current angles are taken off the second
    // target. They date from the previous run, as update_joint has not been called yet.
    for (int j = 0; j <= 4; ++j) {
      chain_yaw += c->joints[j].yaw;
      chain_pitch += c->joints[j].pitch;
    }
    for (int j : {8, 7}) {
      if (enabled(x, j, ANIM_LOOK_END_MASK)) reach(x, j, ANIM_LOOK_END_MASK);
      distribute(x, j, yaw2 - chain_yaw, pitch2 - chain_pitch, ANIM_LOOK_END_MASK);
    }
    const outputs chain = update_joint(x, 0, c->speed);
    update_joint(x, 8, c->second_speed);
    update_joint(x, 7, c->second_speed);
    // Rest needs the chain back at zero as well as the target ahead, so the swing back is
    // completed first.
    if ((c->flags & ANIM_LOOK_TARGET_AHEAD) && std::fabs(chain.yaw) < ANIM_LOOK_AHEAD_EPSILON &&
        std::fabs(chain.pitch) < ANIM_LOOK_AHEAD_EPSILON)
      c->flags |= ANIM_LOOK_AT_REST;
    apply_joint(x, 8);
    apply_joint(x, 7);
    apply_tree(x, 0);
  }
  // Both flags are requests for a single run.
  c->flags &= ~(ANIM_LOOK_SNAP | ANIM_LOOK_RESET);
}

float anim_look_approach(float current, float target, float max_speed, float* velocity, bool approach_mode) {
  return anim_look_approach_dt(current, target, max_speed, velocity, approach_mode, frame_time_step());
}

float anim_look_approach_dt(float current, float target, float max_speed, float* velocity, bool approach_mode,
                            float dt) {
  float v = velocity ? *velocity : 0.0f;
  const float c = max_speed;
  if ((current == target && v == 0.0f) || dt <= 0.0f || c <= 0.0f) return current;
  if (approach_mode) {
    // The linear mode moves at 15% of max_speed: with dt 0.02 and max_speed 10, at most 0.03 per
    // call.
    const float step = dt * c * 0.15f;
    const float next = current + std::clamp(target - current, -step, step);
    if (velocity) *velocity = (next - current) / dt * 0.2f;
    return next;
  }
  // max_speed also serves as the acceleration here, so |v / c| is the time needed to brake to a
  // stop. Callers limit the velocity afterwards.
  const float m = std::max(dt, std::fabs(v / c));
  const float e = target - current;
  float a = 0.0f;
  if (m < 1.5f * dt) {
    // Almost at rest: choose the acceleration that would land on the target in one step, within
    // twice the limit.
    a = std::clamp((e / dt - v) / dt, -2.0f * c, 2.0f * c);
  } else {
    const float d = v > 0.0f ? -c : c;
    // u is the distance covered while braking. With v = 2 and c = 4, m is 0.5 and u = -0.5 + 1 =
    // 0.5. If the target lies within 1.5 times that distance, braking starts, corrected by the
    // difference; otherwise the joint accelerates towards the target.
    const float u = m * (m * d / 2.0f) + m * v;
    const float ratio = u != 0.0f ? e / u : 0.0f;
    if (ratio > 0.0f && ratio < 1.5f) {
      a = std::clamp(d + (e - u) / (m * dt), -1.25f * c, 1.25f * c);
    } else {
      a = e < 0.0f ? -c : c;
    }
  }
  const float s = dt * (v + dt * a);
  // Corrects a step that would miss. A q between 0 and 1 means overshoot, so the acceleration
  // shrinks. Below 0 the step leads away from the target: close by, the push is cut to a tenth;
  // further off, it grows 1.5 to 3 times, for example twice at q = -4.
  if (std::fabs(s) > 0.01f) {
    const float q = e / s;
    if (q >= 0.0f && q < 1.0f) {
      a *= q;
    } else if (q > -0.5f && q < 0.0f) {
      a *= 0.1f;
    } else if (q < -0.5f) {
      a *= std::clamp(std::fabs(q) / 2.0f, 1.5f, 3.0f);
    }
  }
  v += dt * a;
  if (velocity) *velocity = v;
  return current + v * dt;
}
