// The walker's feet: plant test, weights, ground rays, foot tilt and two-bone leg IK.
#include "vehicles/walker/walker_legs.h"

#include <algorithm>
#include <cmath>

#include "base/curves.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_pose.h"
#include "physics/casts.h"
#include "physics/rigid_body.h"
#include "vehicles/walker/walker.h"

namespace {

constexpr float HALF_PI = 1.5707964f;
// Animation times come in ticks; dividing by this gives seconds, so 2400 ticks are 0.5 s.
constexpr float TICKS_PER_SECOND = 4800.0f;
constexpr collision_filter_info FOOT_RAY_FILTER = 0x10002;
constexpr float KNEE_NUDGE_OUT = 0.2f;
constexpr float KNEE_NUDGE_IN = 0.1f;
constexpr float PARALLEL = 0.00001f;
constexpr float FALL_SPEED = -2.0f;
constexpr int DESCENDANTS_MAX = 64;

// The step is cut at the target, so the value settles there without swinging around it: 0.3 toward
// 0.35 with a step of 0.1 gives 0.35.
float move_toward(float value, float target, float step) {
  return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

// Answers -1 both for an unknown marker name and for an animation without the marker, so callers
// need just one test for a negative time.
float marker_seconds(int anim, const char* name) {
  const int marker = anim_marker_name_find(name);
  const int32_t ticks = marker >= 0 ? anim_marker_time(marker, anim, 0) : -1;
  return ticks < 0 ? -1.0f : static_cast<float>(ticks) / TICKS_PER_SECOND;
}

// The start belongs to the interval and the end does not. An end before the start means the
// interval runs over the end of the cycle: from 0.9 to 0.3, the times 1.0 and 0.1 are inside and
// 0.5 is outside.
bool in_interval(float t, float start, float end) {
  return end < start ? t >= start || t < end : t >= start && t < end;
}

// The two base-state records, the larger blend weight first (the one blended out on a tie).
int base_records(const anim_controller* c, const anim_slot** out) {
  const anim_slot* current = c->base_slot && (c->base_slot->flags & ANIM_SLOT_IN_USE) ? c->base_slot : nullptr;
  const anim_slot* old =
      c->secondary_slot && (c->secondary_slot->flags & ANIM_SLOT_IN_USE) ? c->secondary_slot : nullptr;
  int n = 0;
  if (current && old && current->weight > old->weight) {
    out[n++] = current;
    out[n++] = old;
  } else {
    if (old) out[n++] = old;
    if (current) out[n++] = current;
  }
  return n;
}

// The markers and time of the first record whose animation supplies them; `release` when a heavy
// record's animation has no "left-foot" marker.
bool read_markers(const walker* w, walker_foot_markers* m, float* t, bool* release) {
  // False leaves the outputs unfilled; walker_foot_planted then keeps its default, a planted foot.
  const anim_controller* c = walker_controller(w);
  if (!c) return false;
  const anim_slot* records[2];
  const int count = base_records(c, records);
  for (int i = 0; i < count; ++i) {
    const int anim = anim_player_get_anim(c->player, records[i]->play);
    if (anim < 0 || anim_player_get_current_time(c->player, records[i]->play) < 0) continue;
    const float left_down = marker_seconds(anim, "left-foot");
    if (left_down < 0.0f) {
      // The flag stays set when the next record does supply markers, so that record's times are
      // then judged by the release rule.
      if (records[i]->weight > 0.5f) *release = true;
      continue;
    }
    // Only the left down marker is required. The other three may stay at -1 in the result.
    m->left_down = left_down;
    m->right_down = marker_seconds(anim, "right-foot");
    m->left_up = marker_seconds(anim, "left-foot release");
    m->right_up = marker_seconds(anim, "right-foot release");
    m->length = anim_get_duration(anim);
    *t = static_cast<float>(anim_player_get_current_time(c->player, records[i]->play)) / TICKS_PER_SECOND;
    return true;
  }
  return false;
}

void set_rotation_modifier(int player, int kind, int bone, int slot, const matrix33& m, const matrix33* second,
                           float weight) {
  // The zero translation makes this a pure turn of the bone.
  anim_player_set_modifier(player, kind, bone, slot, matrix43{m, vector3{}}, second, weight);
}

// The model-space orientation of the bone's parent; the identity for the root.
matrix33 parent_orientation(int player, int bone) {
  matrix33 o;
  const int parent = anim_player_get_bone_parent(player, bone);
  if (parent < 0 || !anim_player_get_bone_transform(player, parent, nullptr, &o)) return matrix33{};
  return o;
}

// A model-space orientation seen from its parent's frame (model = local x parent).
matrix33 local_of(const matrix33& model, const matrix33& parent) {
  // A rotation's transpose is its inverse, so multiplying the model orientation by it takes the
  // parent's part off again.
  matrix33 inverse, out;
  matrix33_transpose_to(inverse, parent);
  matrix33_multiply(out, model, inverse);
  return out;
}

}  // namespace

// Example with a length of 1.2 s: a left down at 0.1 is led to -0.2 and wraps to 1.0; with a left
// release at 0.6 the left foot is planted from 1.0 over the cycle's end until 0.6. An index other
// than 0 is taken as the right foot.
bool walker_foot_in_plant_window(const walker_foot_markers& m, float t, int leg_index, bool release_rule) {
  if (m.left_down < 0.0f && m.right_down < 0.0f) return true;
  auto lead = [&m](float down) {
    const float early = down - WALKER_MARKER_LEAD;
    return early < 0.0f ? early + m.length : early;
  };
  const float left_down = lead(m.left_down), right_down = lead(m.right_down);
  if (release_rule)
    return leg_index == 0 ? in_interval(t, m.right_up, m.left_up) : in_interval(t, m.left_up, m.right_up);
  return leg_index == 0 ? in_interval(t, left_down, m.left_up) : in_interval(t, right_down, m.right_up);
}

bool walker_foot_planted(walker* w, int leg_index) {
  if ((w->walker_flags & WALKER_MOUNTING) || w->parent_handle != OBJECT_HANDLE_NONE) return false;
  bool planted = true;
  // While the stand action plays both feet are planted and no markers are read.
  if (!walker_action_plays(w, WALKER_ANIM_STAND)) {
    walker_foot_markers m;
    float t = 0.0f;
    bool release = false;
    if (read_markers(w, &m, &t, &release)) planted = walker_foot_in_plant_window(m, t, leg_index, release);
  }
  // Falling faster than the limit or thrusting overrides the markers. The vertical speed was
  // stored by the locomotion step before physics, and the thrust flag is still up here because the
  // post-physics step clears it last.
  if (planted && (w->vertical_speed < FALL_SPEED || (w->walker_flags & WALKER_THRUSTING))) planted = false;
  return planted;
}

// The weight changes by 2 / e per second, e being the height the foot has to make up, so the foot
// shifts at about 2 m/s whatever the gap. With e = 0.5 and dt = 0.05 the weight moves by 0.2. A
// gap of zero is handled apart to avoid dividing by it.
bool walker_foot_update(walker* w, walker_leg* leg, float dt) {
  const bool planted = walker_foot_planted(w, leg->leg_index);
  if (!planted) {
    const float e = std::fabs(w->height_offset + leg->drop);
    leg->ik_weight = std::clamp(leg->ik_weight - (e == 0.0f ? 2.0f : 2.0f / e) * dt, 0.0f, 1.0f);
    // Fully faded out: the leg's state is reset so the next plant starts fresh, and false tells
    // the caller to skip the IK.
    if (leg->ik_weight <= 0.0f) {
      leg->drop = 0.0f;
      leg->placed = 0;
      leg->foot_pitch = leg->foot_roll = 0.0f;
      return false;
    }
  }
  // A foot that is fading out still follows the ground until its weight is gone. This must come
  // before the weight rises below, which needs the fresh drop.
  walker_foot_ground(w, leg, dt);
  if (planted) {
    const float e = std::fabs(w->height_offset + leg->drop);
    leg->ik_weight = e == 0.0f ? 1.0f : std::clamp(leg->ik_weight + (2.0f / e) * dt, 0.0f, 1.0f);
  }
  return true;
}

// Each angle is measured in its own plane, roll in x-y and pitch in y-z. For the normal (0.6, 0.8,
// 0), asin(0.8) is 0.927, so roll is -0.644 and is clamped to -0.628; pitch stays 0 as the normal
// has no z.
void walker_foot_tilt_angles(const vector3& n, float* pitch, float* roll) {
  *roll = 0.0f;
  *pitch = 0.0f;
  const vector3 across = vector3_normalized(vector3{n.x, n.y, 0.0f});
  if (across.x != 0.0f)
    *roll = (HALF_PI - std::asin(std::clamp(across.y, -1.0f, 1.0f))) * (across.x > 0.0f ? -1.0f : 1.0f);
  const vector3 along = vector3_normalized(vector3{0.0f, n.y, n.z});
  if (along.z != 0.0f)
    *pitch = (HALF_PI - std::asin(std::clamp(along.y, -1.0f, 1.0f))) * (along.z < 0.0f ? -1.0f : 1.0f);
  *roll = std::clamp(*roll, -WALKER_FOOT_TILT_LIMIT, WALKER_FOOT_TILT_LIMIT);
  *pitch = std::clamp(*pitch, -WALKER_FOOT_TILT_LIMIT, WALKER_FOOT_TILT_LIMIT);
}

vector3 walker_foot_ground(walker* w, walker_leg* leg, float dt) {
  vector3 p;
  if (!anim_player_get_bone_transform(w->rig_id, leg->foot_bone, &p, nullptr)) return leg->placed_position;
  const vector3 start = vector3_to_world(p, w->position, w->orientation);
  // The ray goes down to the walker's origin level and up to 1 m below it, less the further the
  // foot is ahead or behind: a foot at height 0.3 and 0.4 ahead gets 0.3 + 0.8 = 1.1. From 2 m on
  // nothing is added.
  const float length = p.y + std::max(0.0f, 1.0f - 0.5f * std::fabs(p.z));
  physics_ray_request ray;
  ray.from = start;
  ray.to = start - vector3{0.0f, length, 0.0f};
  ray.filter_info = w->foot_body != BODY_NONE ? physkit_body_get_filter_info(w->foot_body) : FOOT_RAY_FILTER;
  // The walker's own bodies are no ground for its feet.
  ray.filter_data = w;
  ray.filter_callback = [](object* obj, void* self) { return obj != self; };
  static thread_local physics_hit_list hits;
  const bool hit = physics_ray_cast(&ray, &hits) && hits.count() > 0;
  // Without a hit the ray's end counts as the ground, which bounds how far a foot over a hole
  // reaches down.
  const vector3 ground = hit ? hits[0].position : ray.to;
  // Positive when the ground lies below the walker's origin, negative when it lies above.
  leg->drop = w->position.y - ground.y;
  // The foot keeps its animated height above the ground found, and the body's own offset is taken
  // out. With ground 0.3 below, an animated height of 0.2 and an offset of -0.3, y is -0.3 + 0.2 +
  // 0.3 = 0.2: once the body has sunk, the leg needs no correction.
  const vector3 offset = ground - w->position + vector3{0.0f, p.y - w->height_offset, 0.0f};
  leg->placed_position = vector3_unrotated(offset, w->orientation);
  if (hit && w->walker_kind != WALKER_KIND_MINI) {
    float pitch = 0.0f, roll = 0.0f;
    walker_foot_tilt_angles(vector3_unrotated(hits[0].normal, w->orientation), &pitch, &roll);
    leg->foot_pitch = move_toward(leg->foot_pitch, pitch, 2.0f * dt);
    leg->foot_roll = move_toward(leg->foot_roll, roll, 2.0f * dt);
  }
  // A leg without weight starts its tilt from level. The tilt is also scaled by the weight, so it
  // fades together with the IK.
  if (leg->ik_weight <= 0.0f) leg->foot_pitch = leg->foot_roll = 0.0f;
  const matrix33 tilt = matrix33_make_euler(leg->foot_pitch * leg->ik_weight, leg->foot_roll * leg->ik_weight, 0.0f);
  set_rotation_modifier(w->rig_id, ANIM_MODIFIER_ROTATE_BEFORE, WALKER_FOOT_TILT_BONES[leg->leg_index & 1],
                        leg->leg_index, tilt, nullptr, 1.0f);
  return leg->placed_position;
}

int walker_leg_solve(const vector3& hip, const vector3& knee, const vector3& foot, const vector3& target,
                     vector3* out_knee, vector3* out_foot) {
  vector3 t = target;
  int attempt = 1;
  for (;; ++attempt) {
    // Every attempt starts from the animated joints; only the target differs.
    two_bone_ik_solve(hip, knee, foot, t, 0.0f, *out_knee, *out_foot);
    if (attempt >= WALKER_IK_ATTEMPTS) break;
    // The cosine between thigh and calf directions: 1 is a straight leg, and the limit of 0.96 is
    // a bend of about 16 degrees.
    const float bend = vector3_dot(vector3_normalized(*out_knee - hip), vector3_normalized(*out_foot - *out_knee));
    if (bend < WALKER_STRAIGHT_COSINE) break;
    // Nearly straight: the target comes further toward the animated foot.
    const float pull = 0.1f * static_cast<float>(attempt);
    // The pulls add up: 0.9, 0.72, 0.504 and then 0.302 of the original distance to the animated
    // foot remain. The fifth solve is kept however straight it is.
    t = t * (1.0f - pull) + foot * pull;
  }
  return attempt;
}

matrix33 walker_turn_onto(const matrix33& orientation, const vector3& a, const vector3& b) {
  const vector3 cross = vector3_cross(a, b);
  const float sine = vector3_length(cross);
  if (sine < PARALLEL) return orientation;
  matrix33 turn;
  // The cross product's length is the sine of the angle. Rounding can lift it just above 1, where
  // asin has no answer, hence the min.
  matrix33_from_axis_angle(turn, cross * (1.0f / sine), std::asin(std::min(1.0f, sine)));
  matrix33 out;
  matrix33_multiply(out, orientation, turn);
  return out;
}

void walker_leg_ik(walker* w, walker_leg* leg, const vector3& target) {
  const int player = w->rig_id;
  vector3 hip, knee, foot;
  matrix33 thigh, calf;
  // The joints are read before any override is cleared below. If one can't be read the leg's
  // overrides stay as they are.
  if (!anim_player_get_bone_transform(player, leg->thigh_bone, &hip, &thigh) ||
      !anim_player_get_bone_transform(player, leg->calf_bone, &knee, &calf) ||
      !anim_player_get_bone_transform(player, leg->foot_bone, &foot, nullptr))
    return;
  // Bigger walkers bend their knees outward a little, so a straight leg still knows its side.
  if (!w->is_mini) knee.x += knee.x > 0.0f ? KNEE_NUDGE_OUT : KNEE_NUDGE_IN;
  int chain[DESCENDANTS_MAX];
  int count = 0;
  // The foot's tilt, set by the ground placement just before, stays: it is not the leg's turn.
  const int tilt_bone = WALKER_FOOT_TILT_BONES[leg->leg_index & 1];
  if (anim_player_get_bone_descendants(player, leg->thigh_bone, true, &count, chain))
    for (int i = 0; i < count && i < DESCENDANTS_MAX; ++i)
      if (chain[i] != tilt_bone) anim_player_clear_modifier(player, chain[i]);
  vector3 knee2, foot2;
  walker_leg_solve(hip, knee, foot, target, &knee2, &foot2);
  // The thigh turns its knee direction onto the solved one.
  const matrix33 thigh2 = walker_turn_onto(thigh, vector3_normalized(knee - hip), vector3_normalized(knee2 - hip));
  // The calf keeps its place relative to the thigh, then turns its foot direction onto the solved one.
  matrix33 thigh_inverse, relative, carried;
  // Calf times inverse thigh is the calf as the thigh sees it; times the new thigh it is the calf
  // carried along by the thigh's turn.
  matrix33_transpose_to(thigh_inverse, thigh);
  matrix33_multiply(relative, calf, thigh_inverse);
  matrix33_multiply(carried, relative, thigh2);
  const vector3 calf_direction = vector3_rotated(vector3_unrotated(vector3_normalized(foot - knee), calf), carried);
  const matrix33 calf2 = walker_turn_onto(carried, calf_direction, vector3_normalized(foot2 - knee2));
  if (leg->ik_weight <= 0.0f) return;
  // The overrides work on the bones' local rotations (relative to their parents), the solve in model
  // space: both are carried into their parents' frames, the calf's parent as the turned thigh moves it.
  const matrix33 thigh_parent = parent_orientation(player, leg->thigh_bone);
  // The calf's parent need not be the thigh itself, so it is carried through the same turn. If it
  // is the thigh, the two products come out as exactly thigh2.
  matrix33 calf_parent = parent_orientation(player, leg->calf_bone);
  matrix33_multiply(calf_parent, calf_parent, thigh_inverse);
  matrix33_multiply(calf_parent, calf_parent, thigh2);
  const matrix33 thigh_local = local_of(thigh, thigh_parent), thigh2_local = local_of(thigh2, thigh_parent);
  const matrix33 carried_local = local_of(carried, calf_parent);
  set_rotation_modifier(player, ANIM_MODIFIER_BLEND, leg->thigh_bone, WALKER_THIGH_SLOT + 2 * leg->leg_index,
                        thigh2_local, &thigh_local, leg->ik_weight);
  set_rotation_modifier(player, ANIM_MODIFIER_TURN, leg->calf_bone, WALKER_CALF_SLOT + 2 * leg->leg_index,
                        local_of(calf2, calf_parent), &carried_local, leg->ik_weight);
}

void walker_body_height_step(walker* w, float dt) {
  // The body sinks by the mean drop of both feet: drops of 0.2 and 0.4 ask for -0.3. The drops are
  // those of the last post-physics step, since this runs before physics from the locomotion step.
  const float wanted = -0.5f * (w->legs[0].drop + w->legs[1].drop);
  w->height_offset = move_toward(w->height_offset, wanted, 2.0f * dt);
}
