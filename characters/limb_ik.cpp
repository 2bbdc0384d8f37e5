#include "characters/limb_ik.h"

#include <algorithm>
#include <cmath>

#include "base/curves.h"
#include "base/frame_timer.h"
#include "base/matrix.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_pose.h"
#include "characters/anim/anim_trigger_tables.h"
#include "characters/anim_player.h"
#include "characters/human.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_instance.h"
#include "characters/human_movement.h"
#include "characters/human_weapons.h"
#include "world/inventory_items.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr float TURN_AXIS_MIN = 1e-05f;
constexpr int TURRET_RIGHT_HAND_TAG = 5, TURRET_OTHER_HAND_TAG = 4;
// missing: the weapon rows' grip tag; the weapon's tag of this name is its grip.
constexpr const char* WEAPON_GRIP_TAG = "grip";

const anim_controller* controller_of(const human* h) { return h ? h->human_actor::anim.controller : nullptr; }

int player_of(const human* h) { return h && h->anim ? h->anim->handle : -1; }

bool slot_in_use(const anim_slot& s) { return (s.flags & ANIM_SLOT_IN_USE) != 0; }

bool group_playing(const human* h, int group) {
  const anim_controller* c = controller_of(h);
  for (int i = 0; c && i < c->slot_count && slot_in_use(c->slots[i]); ++i)
    if (c->slots[i].action_group == group) return true;
  return false;
}

// The world point in the human's frame.
vector3 to_human(const human* h, const vector3& world) {
  return vector3_unrotated(world - h->position, h->orientation);
}

// A tag's world position (the tag transforms of weapons and turrets write the orientation too).
vector3 tag_position(object* obj, int tag) {
  vector3 at;
  matrix33 turn;
  obj->get_tag_transform(tag, &at, &turn, nullptr, nullptr);
  return at;
}

// The rotation that turns direction a onto b (identity for parallel or degenerate ones).
matrix33 turn_onto(const vector3& a, const vector3& b) {
  matrix33 r;
  const float la = vector3_length(a), lb = vector3_length(b);
  if (la <= 0.0f || lb <= 0.0f) return r;
  const vector3 na = a * (1.0f / la), nb = b * (1.0f / lb);
  vector3 axis = vector3_cross(na, nb);
  const float across = vector3_length(axis);
  if (across < TURN_AXIS_MIN) return r;
  axis = axis * (1.0f / across);
  const float angle = std::acos(std::clamp(vector3_dot(na, nb), -1.0f, 1.0f));
  matrix33_from_axis_angle(r, axis, angle);
  // Either sense of the turn may be the builder's: keep the one that lands on b.
  matrix33 other;
  matrix33_from_axis_angle(other, axis, -angle);
  if (vector3_dot(vector3_rotated(na, other), nb) > vector3_dot(vector3_rotated(na, r), nb)) r = other;
  return r;
}

matrix33 transposed(const matrix33& m) {
  matrix33 t;
  matrix33_transpose_to(t, m);
  return t;
}

matrix33 product(const matrix33& a, const matrix33& b) {
  matrix33 out;
  matrix33_multiply(out, a, b);
  return out;
}

// The model orientation of a bone's parent (the identity for a root).
matrix33 parent_orientation(human* h, int bone) {
  const int parent = anim_player_bone_parent(h->anim, bone);
  vector3 at;
  matrix33 orientation;
  if (parent < 0 || !h->get_tag_local_transform(parent, &at, &orientation)) return matrix33{};
  return orientation;
}

// Step 1 of the update: the IK entry's weight blend.
void blend_weight(human_limb* limb, const anim_ik_entry* entry) {
  if (!entry) return;
  limb->ik_blend_rate = LIMB_IK_DEFAULT_BLEND_RATE;
  if (entry->blend_rate == 0.0f) {
    limb->ik_blend_rate = 0.0f;
    limb->ik_weight = entry->enable ? 1.0f : 0.0f;
  } else {
    limb->ik_blend_rate = entry->enable ? entry->blend_rate : -entry->blend_rate;
  }
  limb->ik_weight = std::clamp(limb->ik_weight + limb->ik_blend_rate * frame_time_step(), 0.0f, 1.0f);
}

// Solving a mode: its target into the work point; without an entry the grip is held fully.
bool solve_mode(int mode, human_limb* limb, human* h, bool driven) {
  if (!driven) limb->ik_weight = 1.0f;
  return human_limb_ik_target(mode, limb, h, &limb->work_point);
}

// Step 3: the grips that the weapon in the hands and the turret ask for; -1 when no rule reaches
// the record, else whether it is solved.
int weapon_rules(human_limb* limb, human* h, bool driven) {
  const bool hand = limb->location == LIMB_LEFT_HAND || limb->location == LIMB_RIGHT_HAND;
  object* turret = hand ? human_get_operated_turret(h) : nullptr;
  // missing: the weapon objects' drawn-in-the-hands flag; a held equipped weapon counts.
  if (!h->weapon_held || !h->equipped_entry) return -1;
  const bool off_hand = h->off_hand_item_handle != OBJECT_HANDLE_NONE || h->shield_handle != OBJECT_HANDLE_NONE;
  if (off_hand && (h->human_flags[0] & HUMAN_F0_RIOT_SHIELD)) {
    limb->ik_weight = 0.0f;
    return -1;
  }
  if (limb->location == LIMB_LEFT_HAND && human_weapon_has_aim_tags(h) && h->find_tag("R-hand") >= 0 &&
      h->find_tag("L-hand") >= 0)
    return solve_mode(LIMB_IK_MODE_WEAPON_GRIP, limb, h, driven);
  if (limb->location == LIMB_RIGHT_HAND && human_has_melee_weapon(h) && h->subtype == OBJECT_SUBTYPE_PLAYER)
    return solve_mode(LIMB_IK_MODE_MELEE_GRIP, limb, h, driven);
  // missing: the turrets' driver-operated test, their models' readiness and the render flag that
  // holds the grip back; none is driver operated, every model is ready and nothing holds the grip
  // back.
  if (turret) {
    if (h->vehicle_handle == OBJECT_HANDLE_NONE && h->movement_state != HUMAN_ACTION_TURRET) return 0;
    return solve_mode(LIMB_IK_MODE_TURRET_GRIP, limb, h, driven);
  }
  return -1;
}

// A weapon's grip in the human's frame.
bool weapon_grip(human* h, vector3* out) {
  object* weapon = h->equipped_entry ? object_from_handle(h->equipped_entry->held) : nullptr;
  const int tag = weapon ? weapon->find_tag(WEAPON_GRIP_TAG) : -1;
  if (tag < 0) return false;
  *out = to_human(h, tag_position(weapon, tag));
  return true;
}

}  // namespace

void limb_ik_points(const vector3& upper, const vector3& lower, const vector3& end, const vector3& target,
                    vector3* new_lower, vector3* new_end) {
  two_bone_ik_solve(upper, lower, end, target, 0.0f, *new_lower, *new_end);
}

human_limb* human_limbs_of(const human* h) {
  human_instance* r = human_instance_of(h);
  return r ? r->limbs : nullptr;
}

const anim_ik_entry* human_ik_find_passed_entry(const human_limb* limb, const human* h, int row, int play) {
  const anim_action_info* info = row >= 0 ? anim_action_row(row) : nullptr;
  const int player = player_of(h);
  if (!limb || !info || !info->ik_entries || player < 0) return nullptr;
  const int played = anim_player_get_frames_played(player, play);
  const bool done = anim_player_is_anim_done(player, play);
  const anim_ik_entry* found = nullptr;
  for (int i = 0; i < info->ik_count; ++i) {
    const anim_ik_entry& e = info->ik_entries[i];
    if (e.location == limb->location && (done || e.frame <= played)) found = &e;
  }
  return found;
}

const anim_ik_entry* human_ik_find_entry(const human_limb* limb, const human* h) {
  const anim_controller* c = controller_of(h);
  if (!limb || !c) return nullptr;
  for (int i = 0; i < c->slot_count && slot_in_use(c->slots[i]); ++i) {
    const anim_slot& s = c->slots[i];
    if (s.flags & (ANIM_SLOT_FORCE_FADE_IN | ANIM_SLOT_FADING_OUT)) continue;
    if (s.anim < 0 || s.anim >= ANIM_ROW_INDEX_LIMIT) continue;
    if (const anim_ik_entry* e = human_ik_find_passed_entry(limb, h, s.anim, s.play)) return e;
  }
  const int dominant = anim_controller_dominant_anim(ANIM_ID_BASE_SLOT, c);
  const anim_action_info* info = dominant >= 0 ? anim_action_row(dominant) : nullptr;
  for (int i = 0; info && info->ik_entries && i < info->ik_count; ++i)
    if (info->ik_entries[i].location == limb->location) return &info->ik_entries[i];
  return nullptr;
}

bool human_limb_ik_update(human_limb* limb, human* h) {
  if (!limb || !h) return false;
  const anim_ik_entry* entry = human_ik_find_entry(limb, h);
  blend_weight(limb, entry);
  if (h->ragdoll_state == 1) return false;
  const int rules = weapon_rules(limb, h, entry != nullptr);
  if (rules >= 0) return rules == 1;
  if (limb->ik_target_object != OBJECT_HANDLE_NONE) {
    limb->ik_weight = 1.0f;
    return human_limb_ik_target(LIMB_IK_MODE_OBJECT_POINT, limb, h, &limb->work_point);
  }
  return false;
}

bool human_limb_ik_target(int mode, human_limb* limb, human* h, vector3* out) {
  if (!limb || !h || !out) return false;
  switch (mode) {
    case LIMB_IK_MODE_WEAPON_GRIP: return weapon_grip(h, out);
    case LIMB_IK_MODE_MELEE_GRIP:
      // missing: the move of the attached objects to their parents first; their last placement is
      // used.
      return weapon_grip(h, out);
    case LIMB_IK_MODE_TURRET_GRIP: {
      object* turret = human_get_operated_turret(h);
      if (!turret || group_playing(h, TURRET_BLOCKING_GROUP)) return false;
      const int tag = limb->location == LIMB_RIGHT_HAND ? TURRET_RIGHT_HAND_TAG : TURRET_OTHER_HAND_TAG;
      *out = to_human(h, tag_position(turret, tag));
      return true;
    }
    case LIMB_IK_MODE_OBJECT_POINT: {
      object* obj = object_from_handle(limb->ik_target_object);
      if (!obj) return false;
      if (obj == h) {
        *out = limb->ik_target_point;
        return true;
      }
      if (!vector3_is_finite(obj->position) || !matrix33_is_finite(obj->orientation)) return false;
      *out = to_human(h, vector3_to_world(limb->ik_target_point, obj->position, obj->orientation));
      return true;
    }
    default: return false;
  }
}

void human_limb_ik_solve(human_limb* limb, human* h, const vector3& target) {
  if (!limb || !h || !h->anim) return;
  vector3 upper, lower, end;
  matrix33 upper_turn, lower_turn, end_turn;
  if (!h->get_tag_local_transform(limb->upper_bone, &upper, &upper_turn) ||
      !h->get_tag_local_transform(limb->lower_bone, &lower, &lower_turn) ||
      !h->get_tag_local_transform(limb->end_bone, &end, &end_turn))
    return;
  vector3 new_lower, new_end;
  limb_ik_points(upper, lower, end, target, &new_lower, &new_end);
  // The upper bone turns its chain onto the new lower joint; the lower bone then turns onto the
  // new end. Both are handed over in their own parents' frames.
  const matrix33 turn_upper = turn_onto(lower - upper, new_lower - upper);
  const matrix33 turn_lower = turn_onto(end - lower, new_end - new_lower);
  const matrix33 upper_parent = parent_orientation(h, limb->upper_bone);
  const matrix33 old_upper_local = product(upper_turn, transposed(upper_parent));
  const matrix33 new_upper_local = product(product(upper_turn, turn_upper), transposed(upper_parent));
  // The lower bone's parent follows the upper bone's turn.
  const matrix33 lower_parent = parent_orientation(h, limb->lower_bone);
  const matrix33 lower_delta =
      product(product(product(lower_parent, turn_lower), transposed(turn_upper)), transposed(lower_parent));
  if (limb->ik_weight <= 0.0f) return;
  const int player = h->anim->handle;
  const int upper_slot = LIMB_IK_FIRST_SLOT + 2 * limb->location;
  // A right foot asks for slots 15 and 16, past the player's last slot 14: the player ignores them.
  anim_player_set_modifier(player, LIMB_IK_UPPER_KIND, limb->upper_bone, upper_slot, matrix43{new_upper_local, {}},
                           &old_upper_local, limb->ik_weight);
  const matrix33 identity;
  anim_player_set_modifier(player, LIMB_IK_LOWER_KIND, limb->lower_bone, upper_slot + 1, matrix43{lower_delta, {}},
                           &identity, limb->ik_weight);
}

int human_limbs_ik_apply(human* h) {
  human_limb* limbs = human_limbs_of(h);
  if (!limbs || !h->anim || !anim_player_has_rig(h->anim) || h->anim_lod != 0) return 0;
  int solved = 0;
  for (int i = 0; i < HUMAN_LIMBS; ++i) {
    if (!human_limb_ik_update(&limbs[i], h)) continue;
    human_limb_ik_solve(&limbs[i], h, limbs[i].work_point);
    ++solved;
  }
  return solved;
}
