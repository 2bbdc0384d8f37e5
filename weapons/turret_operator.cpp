/*
 * Connects turrets to the human code: it fills the view a character reads before mounting,
 * refreshes the operator's pose record, picks the turret a player can mount, and passes input and
 * operator changes down to the turret. The functions that take an object convert it with
 * turret_from_object first, so callers need not know the turret type. The link between human and
 * turret is held on both sides, the human's status.turret and the turret's operator_handle, and
 * the pose is given out while the two agree.
 */
#include "weapons/turret_operator.h"

#include <cmath>

#include "characters/anim/anim_controller.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_services.h"
#include "weapons/turret.h"
#include "weapons/turret_aim.h"
#include "weapons/turret_fire.h"
#include "weapons/turret_table.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/world.h"

namespace {

// A missing row gives no flags. Only these three row flags are carried over, each to a bit with
// its own meaning on the human side.
uint8_t row_flags_for_humans(const turret_info* row) {
  uint8_t flags = 0;
  if (!row) return flags;
  if (row->flags & TURRET_FORCE_FINE_AIM) flags |= HUMAN_TURRET_ROW_ZOOM_PERSISTS;
  if (row->flags & TURRET_CENTER_ON_ENTRY) flags |= HUMAN_TURRET_ROW_ALIGN_CAMERA;
  if (row->flags & TURRET_AUTOMATED) flags |= HUMAN_TURRET_ROW_UNUSABLE;
  return flags;
}

// How long the operator's mounting move has played; a human without one has long settled.
float entry_seconds(const human* h) {
  const anim_controller* c = human_anim_controller(h);
  // Without a controller or a playing move the frame is -1 and the answer is 1.0 s; frame 15 gives
  // 15 / 30 = 0.5 s.
  const int frames = c ? anim_controller_get_frame(HUMAN_GROUP_TURRET_ENTRY, c) : -1;
  return frames < 0 ? 1.0f : static_cast<float>(frames) * TURRET_ENTRY_FRAME_SECONDS;
}

vector3 flat(const vector3& v) { return vector3_normalized_xz_safe(v); }

// Another living human stands on the turret's mounting point.
bool spot_taken(const vector3& spot, const human* by) {
  world& w = world_main();
  if (!w.objects) return false;
  const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; i < list.count; ++i) {
    object* obj = w.objects[list.items[i]];
    if (!obj || obj == by || obj->is_dead()) continue;
    // The height is dropped, so a human above or below the spot also counts when within 0.5 m
    // horizontally.
    vector3 d = obj->position - spot;
    d.y = 0.0f;
    if (vector3_length_squared(d) < TURRET_MOUNT_SPOT_TAKEN * TURRET_MOUNT_SPOT_TAKEN) return true;
  }
  return false;
}

}  // namespace

// False leaves the output untouched. True does not promise a weapon: without a primary weapon
// has_weapon is false and the animation group and muzzle fields keep the view's defaults.
bool turret_view_for_humans(object* obj, human_turret_view* out) {
  turret* t = turret_from_object(obj);
  if (!t || !out) return false;
  *out = human_turret_view{};
  out->operator_handle = t->operator_handle;
  out->on_vehicle = (t->flags & TURRET_F_ON_VEHICLE) != 0;
  if (object* vehicle = turret_get_vehicle(t)) out->vehicle = vehicle->handle;
  out->usable = turret_is_usable(t, true);
  out->has_rounds = turret_is_usable(t, false);
  out->row_flags = row_flags_for_humans(t->info);
  weapon* primary = weapon_from_handle(t->primary_weapon);
  out->has_weapon = primary != nullptr;
  if (!primary) return true;
  out->anim_group = primary->winfo ? primary->winfo->anim_group : -1;
  matrix33 muzzle;
  // When the muzzle transform can't be had, the weapon's own position and orientation stand in, so
  // the muzzle fields are filled whenever there is a weapon.
  if (!weapon_get_muzzle_transform(primary, &out->muzzle_position, &muzzle)) {
    out->muzzle_position = primary->position;
    muzzle = primary->orientation;
  }
  out->muzzle_forward = muzzle.forward;
  return true;
}

human_turret_pose* turret_operator_pose(const human* h) {
  turret* t = h ? turret_from_handle(h->status.turret) : nullptr;
  // A human can still name a turret that another has taken or that has let it go; the turret's own
  // operator handle must agree before its shared record is written.
  if (!t || t->operator_handle != h->handle) return nullptr;
  human_turret_pose& p = t->operator_pose;
  p.position = t->position;
  p.orientation = t->orientation;
  const weapon* primary = weapon_from_handle(t->primary_weapon);
  p.has_weapon = primary != nullptr;
  // Without a weapon the orientation from an earlier refresh remains, so has_weapon must be read
  // first.
  if (primary) p.weapon_orientation = primary->orientation;
  p.low_bound = t->yaw_min;
  p.high_bound = t->yaw_max;
  p.driver_operated = turret_is_driver_operated(t);
  p.mount_flags = 0;
  // The row's body-turning limits bound the operator's side steps; without them it steps freely.
  if (t->info && (t->info->flags & TURRET_NO_OPERATOR_ANIMATION)) p.mount_flags |= TURRET_MOUNT_NO_POSE;
  // One non-zero limit is enough to bound both sides: left 0.5 and right 0 give the range -0.5 to
  // 0, no step to the right. The absolute values make the row's sign irrelevant.
  if (t->info && (t->info->movement_limit_left != 0.0f || t->info->movement_limit_right != 0.0f)) {
    p.mount_flags |= TURRET_MOUNT_YAW_LIMITS;
    p.mount_low_limit = -std::fabs(t->info->movement_limit_left);
    p.mount_high_limit = std::fabs(t->info->movement_limit_right);
  }
  p.entry_seconds = entry_seconds(h);
  return &p;
}

object_handle turret_find_for_player(human* p) {
  if (!p) return OBJECT_HANDLE_NONE;
  object_handle near[TURRETS_NEAR_MAX];
  const int count = turrets_near_point(p->position, TURRET_MOUNT_SEARCH_RADIUS, near);
  object_handle best = OBJECT_HANDLE_NONE;
  // The squared reach is the starting best, so the same comparison rejects turrets too far away
  // and those farther than the best so far. At equal distance the later one wins.
  float best_d2 = TURRET_MOUNT_REACH * TURRET_MOUNT_REACH;
  const vector3 forward = flat(p->orientation.forward);
  for (int i = 0; i < count; ++i) {
    turret* t = turret_from_handle(near[i]);
    if (!t || !turret_can_be_used_by(t, p)) continue;
    if (std::fabs(t->position.y - p->position.y) > TURRET_MOUNT_HEIGHT) continue;
    vector3 spot;
    turret_get_operator_position(t, &spot);
    // Distance is measured to where the operator will stand, not to the turret, and on the ground
    // plane because the height has its own test above.
    vector3 to_spot = spot - p->position;
    to_spot.y = 0.0f;
    const float d2 = vector3_length_squared(to_spot);
    if (d2 > best_d2) continue;
    const vector3 to_turret = flat(t->position - p->position);
    if (vector3_dot(forward, to_turret) < TURRET_MOUNT_FACING) continue;
    const weapon* primary = weapon_from_handle(t->primary_weapon);
    const vector3 gun = flat(primary ? primary->orientation.forward : t->orientation.forward);
    if (vector3_dot(forward, gun) < TURRET_MOUNT_GUN_FACING) continue;
    // The walk over the humans runs only for a turret that passed the other tests.
    if (spot_taken(spot, p)) continue;
    best = t->handle;
    best_d2 = d2;
  }
  return best;
}

void turret_operator_input(object* obj, float yaw, float pitch) {
  if (turret* t = turret_from_object(obj)) turret_apply_player_input(t, yaw, pitch);
}

void turret_set_operator(object* obj, human* h) { turret_attach_operator(turret_from_object(obj), h); }
void turret_clear_operator(object* obj) { turret_detach_operator(turret_from_object(obj)); }

void turret_reset_weapons(object* obj) {
  turret* t = turret_from_object(obj);
  if (!t) return;
  // Either handle may be none; a weapon that can't be resolved is skipped.
  for (object_handle h : {t->primary_weapon, t->secondary_weapon})
    if (weapon* w = weapon_from_handle(h)) weapon_stop_effects(w);
}

// Clears the two held-trigger bits and keeps the turret's other state bits.
void turret_clear_operator_state(object* obj) {
  if (turret* t = turret_from_object(obj))
    t->state_flags &= static_cast<uint8_t>(~(TURRET_S_PRIMARY_HELD | TURRET_S_SECONDARY_HELD));
}
