#pragma once
// Root motion, alignment and two-person animations of an `anim_controller`. Once a frame the
// owner's root-motion pass turns the slots' blends into the owner's velocity and orientation (the
// physics then moves it): translation alignments that land the animation's root on a target,
// heading blends, partner blends, an up-axis blend, the alignment slot of a scripted placement
// (action group 1024) and the link between the controllers of two characters playing one
// two-person animation. Ordinary blends advance by the play's own step (frame time x its speed),
// so a paused play pauses them; the alignment slot and the two-person step advance by the frame
// time. Main thread only.

#include <cstdint>

#include "base/matrix.h"

struct anim_controller;

// The bits of an owner's animation flags word that mark it as moved by animation this frame.
constexpr uint32_t ANIM_OWNER_MOVED_BY_ANIM = 0x4000000 | 0x8000000;

// Slot flags of this pass.
constexpr uint32_t ANIM_SLOT_ALIGN_TRANSLATION = 0x800;
constexpr uint32_t ANIM_SLOT_ALIGN_FINISHED = 0x1000;
constexpr uint32_t ANIM_SLOT_HEADING_BLEND = 0x2000;
constexpr uint32_t ANIM_SLOT_PARTNER_HEADING = 0x4000;
constexpr uint32_t ANIM_SLOT_KEEP_VERTICAL = 0x20000;

// Headings closer than this are set at once.
constexpr float ANIM_HEADING_SNAP = 0.01f;
// The translation blend of an animation without length.
constexpr float ANIM_ALIGN_MIN_BLEND = 0.05f;
// The vertical speed the two-person band may ask for, m/s either way.
constexpr float ANIM_LINK_VERTICAL_SPEED_MAX = 10.0f;

// What the pass reaches of an animated owner (a human, a vehicle, a test): its placement, its
// animation-driven velocity and its animation flags word (may be null). The owner keeps the record
// alive while a controller points at it.
struct anim_motion_owner {
  vector3* position = nullptr;
  matrix33* orientation = nullptr;
  vector3* velocity = nullptr;
  uint32_t* anim_flags = nullptr;
};

// A scripted placement, built by the caller every frame. Every call replaces the end position and
// end orientation by their forms relative to the reference.
struct anim_alignment {
  vector3 reference_position;
  matrix33 reference_orientation;
  float start_time = 0.0f;  // seconds; negative: the animation's whole duration
  vector3 end_position;
  matrix33 end_orientation;
  float end_time = 0.0f;  // seconds; negative: counted back from the animation's end
  uint8_t start = 0;      // the first call of the placement
};

// The pass of one frame: the up-axis blend, then every slot in use in slot order (two-person
// step, alignment slot, ordinary blends). `velocity` is the owner's animation-driven velocity,
// which the blends may replace.
void anim_controller_root_motion(anim_controller* c, const vector3& position, matrix33& orientation, vector3& velocity);

// Starts a translation alignment of the slot so that the animation's root ends at the target.
// -1 when no slot matches or it has no row.
int anim_controller_align_position(int id, anim_controller* c, const vector3& reference_position,
                                   const matrix33& reference_orientation, float x, float y, float z, float duration);
// Starts a heading blend of the slot towards the target's heading (set at once when within 0.01).
int anim_controller_blend_heading(int id, anim_controller* c, matrix33& orientation, const matrix33& target,
                                  float duration);
// Heading, up-axis and position alignment towards a partner's placement.
int anim_controller_blend_heading_to_partner(int id, anim_controller* c, const matrix33& target_orientation,
                                             matrix33& orientation, const vector3& target_position,
                                             const vector3& position, float duration);
// Straightens or tilts the owner's up axis towards `up` over the time; at once when there is no
// time, the owner's orientation is not finite or the up axis is already there.
void anim_controller_blend_up(anim_controller* c, anim_motion_owner* owner, const vector3& up, float duration);

// Makes the action-group 1024 slot the alignment slot of a scripted placement (start flag set),
// refreshes it (start flag clear) or ends it (null record).
void anim_controller_set_alignment(anim_controller* c, anim_alignment* record);
// The per-frame pass of an alignment slot, in place of the root-motion pass.
void anim_controller_align_step(anim_controller* c, const vector3& position, matrix33& orientation, vector3& velocity);

// Links two characters' controllers for a two-person animation (the leader's slot for leader_id,
// the partner's for partner_id). Without either slot only the owners are stored.
void anim_controller_link_partners(anim_controller* leader, anim_motion_owner* leader_owner, anim_controller* partner,
                                   anim_motion_owner* partner_owner, int leader_id, int partner_id,
                                   const vector3& partner_offset, float partner_value);
// Dissolves the controller's link on both sides.
void anim_controller_unlink_partners(anim_controller* c);
