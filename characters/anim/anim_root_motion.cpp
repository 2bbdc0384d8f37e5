/*
 * Steers the owner of an animation controller so that its playing animations end at a wanted place
 * and heading. The setup functions store a reference frame, a correction and blend times in the
 * controller and mark the slot; anim_controller_root_motion and anim_controller_align_step then
 * spend them frame by frame through the velocity and orientation passed in. The two steps exclude
 * each other through ANIM_CTRL_ALIGN_SLOT, except that the up-axis blend runs only in the first.
 * The blend fields belong to the controller, not the slot, so a new setup replaces the one before,
 * and alignment records reuse the same fields with other meanings.
 */
#include "characters/anim/anim_root_motion.h"

#include <algorithm>
#include <cmath>

#include "base/frame_timer.h"
#include "base/math_scalar.h"
#include "characters/anim/anim_blend_tree.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_image.h"
#include "characters/anim/anim_keys.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_pose.h"

namespace {

// Elapsed times within this of their blend's length count as having reached it.
constexpr float TIME_TOLERANCE = 1e-5f;
// Compared with each component of the up axes; at or below it on all three the axis is set at once
// instead of blended.
constexpr float UP_DIFFERENCE_MIN = 0.001f;
// A squared length, so it stands for a root translation shorter than 0.1.
constexpr float STILL_TRANSLATION_SQUARED = 0.01f;

bool in_use(const anim_slot& s) { return (s.flags & ANIM_SLOT_IN_USE) != 0; }

// The slot of id with an action-table row, or null.
anim_slot* row_slot(int id, anim_controller* c) {
  anim_slot* s = anim_controller_get_slot(id, c);
  return s && s->anim >= 0 && anim_action_info_get(s->anim) ? s : nullptr;
}

// The library animation of a slot that plays one (not a blend tree), else -1.
int lib_anim_of(const anim_slot& s) {
  if (s.flags & ANIM_SLOT_BLEND_TREE) return -1;
  const anim_action_info* row = s.anim >= 0 ? anim_action_info_get(s.anim) : nullptr;
  return row ? row->anim_index : -1;
}

// The animation's total turn: the negated heading of its whole root rotation (0 without one).
float total_turn(const anim_slot& s) {
  const anim_image* image = anim_get_image(lib_anim_of(s));
  return image ? anim_root_total_turn(image->root_rotation_total) : 0.0f;
}

float slot_length(const anim_slot& s) {
  if (s.flags & ANIM_SLOT_BLEND_TREE) return anim_blend_tree_length(s);
  return anim_get_duration(lib_anim_of(s));
}

vector3 slot_root_translation(const anim_slot& s) {
  if (s.flags & ANIM_SLOT_BLEND_TREE) return anim_blend_tree_root_translation(s);
  const anim_image* image = anim_get_image(lib_anim_of(s));
  return image ? image->root_translation_total : vector3{};
}

// right = up x forward, forward = right x up, each normalised.
void rebuild_around_up(matrix33& m, const vector3& up) {
  // The new up is kept exactly and forward gives way. Right has to come from the old forward, and
  // forward from the new right, so the heading survives as nearly as the new up allows.
  m.up = vector3_normalized_safe(up);
  m.right = vector3_normalized_safe(vector3_cross(m.up, m.forward));
  m.forward = vector3_normalized_safe(vector3_cross(m.right, m.up));
}

// Brings a heading difference into the turn starting at -PI, so blends take the short way round:
// 350 degrees becomes -10.
float wrapped(float angle) { return angle_wrap(angle, -PI); }

// The part of a blend of `length` that a step taken at `elapsed` covers (0..1).
float blend_share(float step, float elapsed, float length) {
  // A blend without length is spent whole in one step.
  if (length <= 0.0f) return 1.0f;
  // The last step is cut to what remains, so the shares of a blend add up to 1. With length 0.5,
  // elapsed 0.4 and step 0.2 the share is 0.1 / 0.5 = 0.2. Past the end, or with a negative step,
  // it is 0.
  return std::clamp(std::min(step, length - elapsed) / length, 0.0f, 1.0f);
}

void up_axis_step(anim_controller* c, float dt) {
  if (!(c->flags & ANIM_CTRL_UP_BLEND)) return;
  anim_motion_owner* owner = c->owner;
  if (!owner || !owner->orientation) {
    c->flags &= ~ANIM_CTRL_UP_BLEND;
    return;
  }
  matrix33& o = *owner->orientation;
  float left = c->up_blend_time - c->up_blend_elapsed;
  // Less than a frame is left: set the target exactly and end the blend, which also keeps the
  // division below away from zero.
  if (left < dt) {
    rebuild_around_up(o, c->up_target);
    c->flags &= ~ANIM_CTRL_UP_BLEND;
    return;
  }
  vector3 up = o.up;
  // The turn starts from the current up, not the one the blend began with, so the share is taken
  // of the time left. With 0.3 left and a dt of 0.1 the shares are 1/3, 1/2 and 1, an even turn.
  vector3_rotate_toward(up, o.up, c->up_target, std::clamp(dt / left, 0.0f, 1.0f));
  rebuild_around_up(o, up);
  c->up_blend_elapsed += dt;
}

// The translation alignment and the partner heading of an ordinary slot: the root steps and the
// correction gathered, the owner's velocity set to reach them this frame.
void translation_step(anim_controller* c, anim_slot& s, float step, float dt, const vector3& position,
                      vector3& velocity) {
  // Only the correction stops when the alignment is finished; the root steps below go on being
  // followed in the reference frame.
  if ((s.flags & ANIM_SLOT_ALIGN_TRANSLATION) && !(s.flags & ANIM_SLOT_ALIGN_FINISHED) &&
      c->translation_blend_time > 0.0f) {
    float share = blend_share(step, c->translation_elapsed, c->translation_blend_time);
    c->accumulated_translation += c->translation_correction * share;
  }
  // last_root_step is read, not sampled, so it must hold this frame's root step before this runs.
  // One total stays in the animation's frame, the other is turned into the reference frame.
  c->local_accumulated_translation += c->last_root_step;
  c->accumulated_translation += vector3_rotated(c->last_root_step, c->reference_orientation);
  // Aims at the absolute target rather than adding this frame's step, so drift from earlier frames
  // is made up too. A target 0.1 ahead with a dt of 0.02 gives a speed of 5.
  velocity = (c->reference_position + c->accumulated_translation - position) * (1.0f / dt);
  c->flags |= ANIM_CTRL_ROOT_REPLACED;
}

void ordinary_step(anim_controller* c, anim_slot& s, float dt, const vector3& position, matrix33& orientation,
                   vector3& velocity) {
  float speed = anim_player_get_speed(c->player, s.play);
  // A paused animation leaves velocity and orientation as they came in and its blend timers
  // standing.
  if (speed == 0.0f) return;
  // The blend timers run in animation time, so at double speed a blend ends in half the real time.
  // The velocity still divides by the real dt.
  float step = dt * speed;
  // Taken before translation_step overwrites the whole velocity, so that a slot with
  // ANIM_SLOT_KEEP_VERTICAL can get its incoming vertical speed back.
  const float vertical = velocity.y;
  if (s.flags & ANIM_SLOT_ALIGN_TRANSLATION) {
    translation_step(c, s, step, dt, position, velocity);
    // Tested after the step, so the final share of the correction has been paid before the slot is
    // marked finished.
    if (!(s.flags & ANIM_SLOT_ALIGN_FINISHED)) {
      c->translation_elapsed += step;
      if (c->translation_elapsed >= c->translation_blend_time - TIME_TOLERANCE) s.flags |= ANIM_SLOT_ALIGN_FINISHED;
    }
  }
  if (s.flags & ANIM_SLOT_PARTNER_HEADING) {
    // A heading-only slot still has to follow its root motion in the reference frame. The test
    // keeps the root step from being added twice when the translation alignment has already run.
    if (!(s.flags & ANIM_SLOT_ALIGN_TRANSLATION)) translation_step(c, s, step, dt, position, velocity);
    matrix33_rotate_about_up(orientation,
                             c->partner_heading_angle * blend_share(step, c->heading_elapsed, c->partner_heading_time));
    c->heading_elapsed += step;
    // The flag is cleared at the start of each frame, so a blend has to raise it again for as long
    // as it runs.
    if (c->heading_elapsed < c->partner_heading_time - TIME_TOLERANCE)
      c->flags |= ANIM_CTRL_ALIGN_RUNNING;
    else
      s.flags &= ~ANIM_SLOT_PARTNER_HEADING;
  }
  if ((s.flags & (ANIM_SLOT_ALIGN_TRANSLATION | ANIM_SLOT_PARTNER_HEADING)) && (s.flags & ANIM_SLOT_KEEP_VERTICAL))
    velocity.y = vertical;
  if (s.flags & ANIM_SLOT_HEADING_BLEND) {
    // Both heading blends share heading_elapsed. While the partner blend is still marked it has
    // already advanced the timer, so the step is taken off here and not added again below.
    const float elapsed = c->heading_elapsed - ((s.flags & ANIM_SLOT_PARTNER_HEADING) ? step : 0.0f);
    matrix33_rotate_about_up(orientation, c->heading_blend_angle * blend_share(step, elapsed, c->heading_blend_time));
    if (!(s.flags & ANIM_SLOT_PARTNER_HEADING)) c->heading_elapsed += step;
    if (c->heading_elapsed < c->heading_blend_time - TIME_TOLERANCE)
      c->flags |= ANIM_CTRL_ALIGN_RUNNING;
    else
      s.flags &= ~ANIM_SLOT_HEADING_BLEND;
  }
}

float clamp_speed(float v) { return std::clamp(v, -ANIM_LINK_VERTICAL_SPEED_MAX, ANIM_LINK_VERTICAL_SPEED_MAX); }

// Steps 1 to 7 of the two-person step, run by the leader for the pair.
void leader_step(anim_controller* c, const anim_slot& s, float dt, const vector3& position, matrix33& orientation,
                 vector3& velocity) {
  anim_controller* pc = c->partner;
  anim_motion_owner* po = pc->owner;
  // The leader writes the partner's velocity and orientation directly, so the pair is left alone
  // unless all of these can be reached.
  if (!po || !po->position || !po->orientation || !po->velocity) return;
  if (s.flags & ANIM_SLOT_PARTNER_HEADING) {
    c->accumulated_translation += vector3_rotated(c->last_root_step, c->reference_orientation);
    vector3 target = c->reference_position + c->accumulated_translation;
    // Adds what the current velocity would leave uncovered after dt; the sum is exactly (target -
    // position) / dt.
    velocity += (target - (position + velocity * dt)) * (1.0f / dt);
    c->translation_elapsed += dt;
  } else {
    // The pair turns so that the partner lies along the offset, at most one full turn a second.
    float o = float_atan2_safe(c->partner_offset.x, c->partner_offset.z);
    vector3 to_partner = vector3_unrotated(*po->position - position, c->reference_orientation);
    float p = float_atan2_safe(to_partner.x, to_partner.z);
    // Limits the turn of a frame: with a dt of 0.02 it is at most 0.126 radians, about 7 degrees.
    float delta = std::clamp(wrapped(o - p), -PI2 * dt, PI2 * dt);
    matrix33_rotate_about_up(orientation, delta);
    matrix33_rotate_about_up(*po->orientation, delta);
    matrix33_rotate_about_up(c->reference_orientation, -delta);
    matrix33_rotate_about_up(pc->reference_orientation, -delta);
  }
  // Where the partner should stand, seen from the leader. Height is dropped from the error because
  // the band at the end deals with it.
  vector3 wanted = position + vector3_rotated(c->partner_offset, c->reference_orientation);
  vector3 error = wanted - *po->position;
  error.y = 0.0f;
  // Measured once, in the first step after linking; the closing below is scaled by this starting
  // distance.
  if (c->flags & ANIM_CTRL_LINK_MADE) c->first_linked_distance = vector3_length(error);
  // Also guards the division by the error's length below.
  if (!vector3_is_zero(error)) {
    float share = 0.5f;
    const float total = c->partner_heading_time;
    const float elapsed = c->heading_elapsed;
    if (elapsed < total) {
      // The error left after this frame shrinks with the blend time that remains.
      share = 0.75f;
      float length = vector3_length(error);
      // Example: first distance 1.0, total 0.5, elapsed 0.2 and dt 0.1 allow an error of 1.0 x 0.2
      // / 0.5 = 0.4 after this frame. From a length of 0.6 that leaves 0.2 to close, 0.15 by the
      // partner and 0.05 by the leader.
      float wanted_length = std::max(0.0f, length - c->first_linked_distance * (total - dt - elapsed) / total);
      error *= wanted_length / length;
    }
    *po->velocity += error * (share / dt);
    velocity -= error * ((1.0f - share) / dt);
    c->reference_position -= error;
  }
  // The offset follows both root motions (the partner's step from its frame into the leader's).
  c->partner_offset -= c->last_root_step;
  c->partner_offset +=
      vector3_unrotated(vector3_rotated(pc->last_root_step, pc->reference_orientation), c->reference_orientation);
  c->flags &= ~ANIM_CTRL_LINK_MADE;
  // The height difference may lie within partner_value of the offset's height. partner_value must
  // not be negative, since std::clamp needs lo <= hi.
  const float lo = c->partner_offset.y - c->partner_value;
  const float hi = c->partner_offset.y + c->partner_value;
  const float dy = po->position->y - position.y;
  const float band = std::clamp(dy, lo, hi);
  // The lower of the two is raised to the edge of the band. With offset height 0, partner_value
  // 0.2, dt 0.1 and the partner 0.5 below, it rises at 0.3 / 0.1 = 3 before the speed limit.
  // Inside the band the leader's vertical speed becomes 0.
  if (band > dy) {
    po->velocity->y = clamp_speed((band - dy) / dt);
    pc->flags |= ANIM_CTRL_ROOT_REPLACED;
  } else {
    velocity.y = clamp_speed((dy - band) / dt);
    c->flags |= ANIM_CTRL_ROOT_REPLACED;
  }
}

// Steps 8 and 9, run by each controller of the pair for its own linked slot.
void linked_heading_step(anim_controller* c, anim_slot& s, float dt, matrix33& orientation) {
  // Remembered because the flag may be cleared just below, while the heading blend still has to
  // know that the shared timer has moved on.
  const bool partner_heading = (s.flags & ANIM_SLOT_PARTNER_HEADING) != 0;
  if (partner_heading) {
    matrix33_rotate_about_up(orientation,
                             c->partner_heading_angle * blend_share(dt, c->heading_elapsed, c->partner_heading_time));
    c->heading_elapsed += dt;
    if (c->heading_elapsed >= c->partner_heading_time - TIME_TOLERANCE) s.flags &= ~ANIM_SLOT_PARTNER_HEADING;
  }
  if (!(s.flags & ANIM_SLOT_HEADING_BLEND)) return;
  const float elapsed = c->heading_elapsed - (partner_heading ? dt : 0.0f);
  const float turn = c->heading_blend_angle * blend_share(dt, elapsed, c->heading_blend_time);
  matrix33_rotate_about_up(orientation, turn);
  anim_controller* pc = c->partner;
  // Only the leader's blend carries the partner and both reference frames along, which keeps the
  // partner offset valid; the other controller's blend turns just its own orientation.
  if ((c->flags & ANIM_CTRL_LINK_LEADER) && pc) {
    // The pair turns as one.
    matrix33_rotate_about_up(c->reference_orientation, turn);
    matrix33_rotate_about_up(pc->reference_orientation, turn);
    if (pc->owner && pc->owner->orientation) matrix33_rotate_about_up(*pc->owner->orientation, turn);
  }
  if (!partner_heading) c->heading_elapsed += dt;
  if (c->heading_elapsed >= c->heading_blend_time - TIME_TOLERANCE) s.flags &= ~ANIM_SLOT_HEADING_BLEND;
}

void two_person_step(anim_controller* c, anim_slot& s, float dt, const vector3& position, matrix33& orientation,
                     vector3& velocity) {
  // A linked slot whose controller has no partner is not moved at all.
  if (!c->partner) return;
  if (c->flags & ANIM_CTRL_LINK_LEADER) leader_step(c, s, dt, position, orientation, velocity);
  linked_heading_step(c, s, dt, orientation);
}

void mark_moved(anim_controller* c) {
  if (c->owner && c->owner->anim_flags) *c->owner->anim_flags |= ANIM_OWNER_MOVED_BY_ANIM;
}

// The owner's placement, or the reference when the controller has no owner.
void owner_placement(const anim_controller* c, const anim_alignment& record, vector3* p, matrix33* o) {
  // Position and orientation fall back separately, so an owner may supply only one of them.
  const anim_motion_owner* owner = c->owner;
  *p = owner && owner->position ? *owner->position : record.reference_position;
  *o = owner && owner->orientation ? *owner->orientation : record.reference_orientation;
}

void alignment_start(anim_controller* c, anim_slot& s, const anim_alignment& record) {
  const float duration = slot_length(s);
  // For alignment records this field is the end of the lead-in from the owner's placement; a
  // negative start_time stretches it over the whole animation.
  c->partner_heading_time = record.start_time < 0.0f ? duration : record.start_time;
  // Here the start of the lead-out towards the end placement. A negative end_time counts back from
  // the end: duration 2.0 with -0.5 gives 1.5.
  c->heading_blend_time = record.end_time < 0.0f ? duration + record.end_time : record.end_time;
  c->accumulated_turn = 0.0f;
  c->accumulated_translation = vector3{};
  c->heading_elapsed = 0.0f;
  anim_controller_blend_up(c, c->owner, record.reference_orientation.up, c->partner_heading_time);
  // Holds the animation's own root translation here, which anim_controller_set_alignment subtracts
  // from the wanted end position.
  c->translation_correction = slot_root_translation(s);
}

void alignment_step_slot(anim_controller* c, anim_slot& s, float dt, const vector3& position, matrix33& orientation,
                         vector3& velocity) {
  vector3 delta, delta_sync, delta_raw;
  if (!anim_player_get_root_motion(&delta, &delta_sync, &delta_raw, c->player)) delta = vector3{};
  c->last_root_step = delta;
  mark_moved(c);
  const float t = anim_player_get_time_played(c->player, s.play);
  // Taken from the playback time instead of being summed, so the weights below follow changes of
  // speed.
  c->heading_elapsed = t;
  const float d = slot_length(s);
  const float start = c->partner_heading_time;
  const float end = c->heading_blend_time;
  // a fades the starting placement out and b fades the end correction in. With start 0.5, end 1.5
  // and d 2.0, time 0.25 gives a = 0.5 and b = 0; time 1.75 gives a = 0 and b = 0.5.
  const float a = start > 0.0f ? std::clamp(1.0f - t / start, 0.0f, 1.0f) : 0.0f;
  // With no time left after end, b jumps from 0 to 1 there, which also avoids dividing by zero.
  const float b = d > end ? std::clamp((t - end) / (d - end), 0.0f, 1.0f) : (t >= end ? 1.0f : 0.0f);
  c->accumulated_translation += delta;
  // local_accumulated_translation is the negated starting placement, so at time 0 this gives the
  // owner's own position. At the end it is the whole root translation plus partner_offset, which
  // is the wanted end position.
  vector3 local = c->accumulated_translation - c->local_accumulated_translation * a + c->partner_offset * b;
  vector3 target = vector3_to_world(local, c->reference_position, c->reference_orientation);
  velocity = (target - position) * (1.0f / dt);
  c->accumulated_turn += anim_player_get_root_turn(c->player, 0);
  matrix33 wanted = c->reference_orientation;
  // The same scheme for the heading: the animation's turn so far, the starting difference fading
  // out and the end correction fading in.
  matrix33_rotate_about_up(wanted, c->accumulated_turn - a * c->partner_heading_angle + b * c->heading_blend_angle);
  float difference = wrapped(matrix33_get_heading(wanted) - matrix33_get_heading(orientation));
  // Differences within the snap angle are left alone, so the orientation is not rewritten for tiny
  // errors.
  if (std::fabs(difference) > ANIM_HEADING_SNAP) matrix33_rotate_about_up(orientation, difference);
}

// The heading of `m` relative to the reference frame `reference`.
matrix33 relative_to(const matrix33& m, const matrix33& reference) {
  matrix33 out;
  // With row vectors this applies m and then takes the reference out again; the reference relative
  // to itself is the identity.
  matrix33_multiply(out, m, matrix33_inverted(reference));
  return out;
}

}  // namespace

void anim_controller_root_motion(anim_controller* c, const vector3& position, matrix33& orientation,
                                 vector3& velocity) {
  if (!c) return;
  c->flags &= ~ANIM_CTRL_ALIGN_RUNNING;
  const float dt = frame_time_step();
  // The steps divide by dt, so a frame without time changes nothing beyond the flag cleared above.
  if (dt <= 0.0f) return;
  up_axis_step(c, dt);
  // The up-axis blend has run by now, so it also advances while an alignment record is in control
  // and the slots are left to anim_controller_align_step.
  if ((c->flags & ANIM_CTRL_ALIGN_SLOT) || c->player < 0 || c->slot_count == 0) return;
  // Stops at the first free slot, so slots in use must be packed at the front.
  for (int i = 0; i < c->slot_count && in_use(c->slots[i]); ++i) {
    anim_slot& s = c->slots[i];
    if (s.flags & ANIM_SLOT_LINKED) {
      two_person_step(c, s, dt, position, orientation, velocity);
    } else if (s.flags & ANIM_SLOT_ALIGNMENT) {
      // Hands the controller over to anim_controller_align_step; from the next frame the test
      // above returns before any slot is touched.
      c->flags |= ANIM_CTRL_ALIGN_SLOT;
      return;
    } else {
      ordinary_step(c, s, dt, position, orientation, velocity);
    }
  }
}

int anim_controller_align_position(int id, anim_controller* c, const vector3& reference_position,
                                   const matrix33& reference_orientation, float x, float y, float z, float duration) {
  anim_slot* s = row_slot(id, c);
  if (!s) return -1;
  c->reference_position = reference_position;
  c->reference_orientation = reference_orientation;
  c->accumulated_translation = c->local_accumulated_translation = vector3{};
  s->flags |= ANIM_SLOT_ALIGN_TRANSLATION;
  s->flags &= ~(ANIM_SLOT_ALIGN_FINISHED | ANIM_SLOT_KEEP_VERTICAL);
  c->translation_elapsed = 0.0f;
  c->flags &= ~ANIM_CTRL_ALIGN_NO_POSITION;
  // Without a positive duration the correction is spread over the whole animation. The minimum
  // keeps the blend time above zero, since translation_step ignores the correction otherwise.
  float blend = duration > 0.0f ? duration : slot_length(*s);
  c->translation_blend_time = blend > 0.0f ? blend : ANIM_ALIGN_MIN_BLEND;
  // Where the animation would end by itself. If it travels 3 forward from the reference and the
  // target is 3.5 forward, the correction is 0.5.
  vector3 lands = reference_position + vector3_rotated(slot_root_translation(*s), reference_orientation);
  c->translation_correction = vector3{x, y, z} - lands;
  return 0;
}

int anim_controller_blend_heading(int id, anim_controller* c, matrix33& orientation, const matrix33& target,
                                  float duration) {
  anim_slot* s = row_slot(id, c);
  if (!s) return -1;
  // Zero is a valid duration here and turns in a single step; only a negative one means the
  // animation's length.
  c->heading_blend_time = duration >= 0.0f ? duration : slot_length(*s);
  c->heading_elapsed = 0.0f;
  // While a heading blend to the partner is set, this one starts from the heading that blend ends
  // at. It must therefore be set up after anim_controller_blend_heading_to_partner.
  const matrix33& from = (s->flags & ANIM_SLOT_PARTNER_HEADING) ? c->reference_orientation : orientation;
  // The animation's own turn is counted in, so only the rest is blended: heading 0, a turn of 90
  // degrees and a target of 120 leave 30.
  c->heading_blend_angle = wrapped(matrix33_get_heading(target) - (matrix33_get_heading(from) + total_turn(*s)));
  if (std::fabs(c->heading_blend_angle) > ANIM_HEADING_SNAP) {
    c->flags |= ANIM_CTRL_ALIGN_RUNNING;
    s->flags |= ANIM_SLOT_HEADING_BLEND;
  } else {
    orientation = target;
    s->flags &= ~ANIM_SLOT_HEADING_BLEND;
  }
  return 0;
}

int anim_controller_blend_heading_to_partner(int id, anim_controller* c, const matrix33& target_orientation,
                                             matrix33& orientation, const vector3& target_position,
                                             const vector3& position, float duration) {
  anim_slot* s = row_slot(id, c);
  if (!s) return -1;
  c->partner_heading_time = duration >= 0.0f ? duration : slot_length(*s);
  c->heading_elapsed = 0.0f;
  if (c->owner) anim_controller_blend_up(c, c->owner, target_orientation.up, c->partner_heading_time);
  c->partner_heading_angle = wrapped(matrix33_get_heading(target_orientation) - matrix33_get_heading(orientation));
  if (std::fabs(c->partner_heading_angle) > ANIM_HEADING_SNAP) {
    c->flags |= ANIM_CTRL_ALIGN_RUNNING;
    s->flags |= ANIM_SLOT_PARTNER_HEADING;
  } else {
    orientation = target_orientation;
    s->flags &= ~ANIM_SLOT_PARTNER_HEADING;
  }
  // The root motion is played from where the owner stands, but along the target's orientation.
  c->reference_position = position;
  c->accumulated_translation = c->local_accumulated_translation = vector3{};
  c->reference_orientation = target_orientation;
  if (target_position.x != position.x || target_position.y != position.y || target_position.z != position.z) {
    s->flags |= ANIM_SLOT_ALIGN_TRANSLATION;
    s->flags &= ~(ANIM_SLOT_ALIGN_FINISHED | ANIM_SLOT_KEEP_VERTICAL);
    // The root translation is not subtracted, unlike in anim_controller_align_position, so the
    // animation's travel comes on top of target_position.
    c->translation_correction = target_position - position;
    c->translation_elapsed = 0.0f;
    c->flags &= ~ANIM_CTRL_ALIGN_NO_POSITION;
    c->translation_blend_time = duration;
  } else {
    c->translation_correction = vector3{};
    // With no distance to close, the owner's vertical speed is left to whatever else drives it.
    s->flags |= ANIM_SLOT_KEEP_VERTICAL;
    c->flags |= ANIM_CTRL_ALIGN_NO_POSITION;
  }
  return 0;
}

void anim_controller_blend_up(anim_controller* c, anim_motion_owner* owner, const vector3& up, float duration) {
  if (!c) return;
  matrix33* o = owner ? owner->orientation : nullptr;
  const bool finite = o && matrix33_is_finite(*o);
  const bool differs =
      finite && (std::fabs(o->up.x - up.x) > UP_DIFFERENCE_MIN || std::fabs(o->up.y - up.y) > UP_DIFFERENCE_MIN ||
                 std::fabs(o->up.z - up.z) > UP_DIFFERENCE_MIN);
  // The owner is stored because up_axis_step reaches the orientation through it in later frames. A
  // call during a blend starts again from the current up with the full duration.
  if (differs && duration > 0.0f) {
    c->owner = owner;
    c->up_target = vector3_normalized_safe(up);
    c->up_blend_time = duration;
    c->up_blend_elapsed = 0.0f;
    c->flags |= ANIM_CTRL_UP_BLEND;
    return;
  }
  // Too small a difference or no duration: set the axis now. A matrix with non-finite values is
  // left untouched, and any running blend ends either way.
  if (finite) rebuild_around_up(*o, up);
  c->flags &= ~ANIM_CTRL_UP_BLEND;
}

void anim_controller_set_alignment(anim_controller* c, anim_alignment* record) {
  anim_slot* s = row_slot(ANIM_GROUP_SCRIPTED, c);
  if (!s) return;
  if (!record) {
    s->flags &= ~ANIM_SLOT_ALIGNMENT;
    c->flags &= ~ANIM_CTRL_ALIGN_SLOT;
    return;
  }
  s->flags |= ANIM_SLOT_ALIGNMENT;
  c->flags |= ANIM_CTRL_ALIGN_SLOT;
  c->flags &= ~ANIM_CTRL_ALIGN_NO_POSITION;
  vector3 p;
  matrix33 o;
  // Copied before alignment_start, whose up blend may rewrite the owner's orientation at once; the
  // starting difference is measured from the placement before that.
  owner_placement(c, *record, &p, &o);
  // Has to come first, since it sets the translation_correction used below. Without start the
  // values of the earlier start stay in use.
  if (record->start) alignment_start(c, *s, *record);
  c->reference_position = record->reference_position;
  c->reference_orientation = record->reference_orientation;
  // The record's end placement is converted in place, so the caller must fill it in world space
  // again before each call.
  vector3_to_local(record->end_position, c->reference_position, c->reference_orientation);
  vector3_to_local(p, c->reference_position, c->reference_orientation);
  record->end_orientation = relative_to(record->end_orientation, c->reference_orientation);
  o = relative_to(o, c->reference_orientation);
  // What the root motion leaves to cover: an end 5 ahead with an animation that travels 4 gives 1.
  c->partner_offset = record->end_position - c->translation_correction;
  c->heading_blend_angle = wrapped(matrix33_get_heading(record->end_orientation) - total_turn(*s));
  // An update without start moves only the target; the totals, times and starting placement carry
  // on.
  if (!record->start) return;
  // Stored negated, because the step subtracts it with weight a.
  c->local_accumulated_translation = p * -1.0f;
  c->partner_heading_angle = wrapped(-matrix33_get_heading(o));
  if (vector3_length_squared(c->translation_correction) < STILL_TRANSLATION_SQUARED &&
      std::fabs(c->heading_blend_angle) < ANIM_HEADING_SNAP)
    c->heading_blend_time = 0.0f;
}

void anim_controller_align_step(anim_controller* c, const vector3& position, matrix33& orientation, vector3& velocity) {
  if (!c) return;
  c->flags &= ~ANIM_CTRL_ALIGN_RUNNING;
  const float dt = frame_time_step();
  if (c->player < 0 || dt <= 0.0f) return;
  for (int i = 0; i < c->slot_count; ++i) {
    anim_slot& s = c->slots[i];
    // A linked slot ends the loop as a free one does; linked pairs are moved only by
    // anim_controller_root_motion.
    if (!in_use(s) || (s.flags & ANIM_SLOT_LINKED)) break;
    if (s.flags & ANIM_SLOT_ALIGNMENT) alignment_step_slot(c, s, dt, position, orientation, velocity);
  }
}

void anim_controller_link_partners(anim_controller* leader, anim_motion_owner* leader_owner, anim_controller* partner,
                                   anim_motion_owner* partner_owner, int leader_id, int partner_id,
                                   const vector3& partner_offset, float partner_value) {
  if (!leader || !partner || leader == partner) return;
  leader->owner = leader_owner;
  partner->owner = partner_owner;
  anim_slot* ls = anim_controller_get_slot(leader_id, leader);
  anim_slot* ps = anim_controller_get_slot(partner_id, partner);
  if (!ls || !ps) return;
  // A former partner is released first, or it would keep pointing at this controller. Unlinking
  // also drops the heading flags of linked slots, so it must precede the tests below.
  if (leader->partner && leader->partner != partner) anim_controller_unlink_partners(leader);
  if (partner->partner && partner->partner != leader) anim_controller_unlink_partners(partner);
  // A heading blend to the partner has already set the reference orientation, which must not be
  // overwritten.
  if (!(ls->flags & ANIM_SLOT_PARTNER_HEADING) && leader_owner && leader_owner->orientation)
    leader->reference_orientation = *leader_owner->orientation;
  if (!(ps->flags & ANIM_SLOT_PARTNER_HEADING) && partner_owner && partner_owner->orientation)
    partner->reference_orientation = *partner_owner->orientation;
  // Exactly one of the two leads, so the pair is moved once a frame. The second flag makes the
  // leader measure the starting distance in its next step.
  leader->flags |= ANIM_CTRL_LINK_LEADER | ANIM_CTRL_LINK_MADE;
  leader->flags &= ~ANIM_CTRL_ALIGN_NO_POSITION;
  partner->flags &= ~(ANIM_CTRL_LINK_LEADER | ANIM_CTRL_ALIGN_NO_POSITION);
  leader->partner = partner;
  partner->partner = leader;
  // The offset and its height tolerance are kept on the leader alone, where leader_step reads
  // them.
  leader->partner_value = partner_value;
  leader->partner_offset = partner_offset;
  ls->flags |= ANIM_SLOT_LINKED;
  ps->flags |= ANIM_SLOT_LINKED;
  leader->accumulated_turn = 0.0f;
}

void anim_controller_unlink_partners(anim_controller* c) {
  if (!c || !c->partner) return;
  anim_controller* pair[2] = {c, c->partner};
  constexpr uint32_t DROPPED = ANIM_SLOT_LINKED | ANIM_SLOT_PARTNER_HEADING | ANIM_SLOT_ALIGN_FINISHED |
                               ANIM_SLOT_ALIGN_TRANSLATION | ANIM_SLOT_HEADING_BLEND;
  for (anim_controller* k : pair) {
    k->flags &= ~ANIM_CTRL_LINK_LEADER;
    for (int i = 0; i < k->slot_count && in_use(k->slots[i]); ++i)
      if (k->slots[i].flags & ANIM_SLOT_LINKED) k->slots[i].flags &= ~DROPPED;
  }
  // The partner's pointer goes first, as it can only be reached through c->partner.
  c->partner->partner = nullptr;
  c->partner = nullptr;
}
