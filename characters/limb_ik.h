#pragma once
// Limb IK: four limb records per human (left hand, right hand, left foot, right foot), each a
// two-bone chain whose end can be pulled onto a target the animation does not know: the support
// hand onto a weapon's grip, a melee weapon's handle, a turret's handles, or a point on an object.
// Animations switch the records on and off through their rows' IK entries; the weapon and turret
// rules switch the grips on by themselves. The attachment pass solves every active record after
// the pose and hands the two joint corrections to the animation player as bone modifiers.

#include <cstdint>

#include "base/vector.h"
#include "characters/human_limb_state.h"
#include "world/object_handle.h"

class human;
struct anim_ik_entry;

constexpr int LIMB_LEFT_HAND = 0, LIMB_RIGHT_HAND = 1, LIMB_LEFT_FOOT = 2, LIMB_RIGHT_FOOT = 3;
constexpr int LIMB_IK_MODE_WEAPON_GRIP = 1, LIMB_IK_MODE_TURRET_GRIP = 2, LIMB_IK_MODE_MELEE_GRIP = 3,
              LIMB_IK_MODE_OBJECT_POINT = 5;
constexpr float LIMB_IK_DEFAULT_BLEND_RATE = 2.0f;
// The modifier slots of a limb: 9 + 2 x location for the upper bone, one above for the lower.
constexpr int LIMB_IK_FIRST_SLOT = 9;
constexpr int LIMB_IK_UPPER_KIND = 5;  // blend to the new local orientation
constexpr int LIMB_IK_LOWER_KIND = 3;  // turn by the difference
constexpr int LIMB_IK_DESCENDANTS_MAX = 100;
constexpr int ANIM_ROW_INDEX_LIMIT = 4096;
constexpr int TURRET_BLOCKING_GROUP = 1001;

// The four records of a human with a character instance, null otherwise.
human_limb* human_limbs_of(const human* h);

// The IK entry that drives the record now, or null.
const anim_ik_entry* human_ik_find_entry(const human_limb* limb, const human* h);
// The same for one playing animation (its action-table row and its play handle).
const anim_ik_entry* human_ik_find_passed_entry(const human_limb* limb, const human* h, int row, int play);
// Blends the weight and decides whether the record is solved this frame (its target in
// `work_point`).
bool human_limb_ik_update(human_limb* limb, human* h);
// The target of a mode in the human's frame; false for mode 4 and unknown modes.
bool human_limb_ik_target(int mode, human_limb* limb, human* h, vector3* out);
// The two-bone solve toward the target (the human's frame) and the two bone modifiers.
void human_limb_ik_solve(human_limb* limb, human* h, const vector3& target);
// The attachment pass of one posed human: every active record solved.
int human_limbs_ik_apply(human* h);

// Points of the two-bone solve: from the upper, lower and end joints toward the target, the new
// lower and end joints (straight when out of reach).
void limb_ik_points(const vector3& upper, const vector3& lower, const vector3& end, const vector3& target,
                    vector3* new_lower, vector3* new_end);
