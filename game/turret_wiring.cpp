/*
 * Connects the turret code to the characters, the player's controls and the camera by filling
 * their function slots. Most adapters here turn an object or handle into a turret, answer from its
 * state or its table row, and fall back to a neutral answer when there is no turret.
 * turret_wiring_install stores the pointers; the adapters then run whenever those layers call
 * their slots. Camera changes go through the shared camera record, and the turret camera's view is
 * rebuilt from the local player's turret on each request.
 */
#include "game/turret_wiring.h"

#include "base/matrix.h"
#include "camera/camera_context.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "camera/player_dispatch_hooks.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_movement.h"
#include "characters/human_services.h"
#include "characters/player.h"
#include "characters/player_aim.h"
#include "characters/player_interaction.h"
#include "characters/player_life.h"
#include "effects/object_effect.h"
#include "weapons/turret.h"
#include "weapons/turret_aim.h"
#include "weapons/turret_fire.h"
#include "weapons/turret_operator.h"
#include "weapons/turret_table.h"
#include "weapons/weapon.h"
#include "world/world.h"

namespace {

// Accepts a null turret or one without a row and answers false, so callers can pass a lookup's
// result straight in.
bool row_has(const turret* t, uint32_t flag) { return t && t->info && (t->info->flags & flag) != 0; }

// The camera's heading for a direction, as the camera derives it from its own orientation.
float heading_of(const vector3& forward) {
  // The direction goes through a matrix and back to Euler angles, which keeps the result in
  // matrix33_to_euler's own convention; pitch and bank are thrown away.
  matrix33 m;
  matrix33_from_forward(m, vector3_normalized_xz_safe(forward));
  float pitch = 0.0f, bank = 0.0f, heading = 0.0f;
  matrix33_to_euler(m, pitch, bank, heading);
  return heading;
}
// Without a primary weapon the turret's own forward stands in. The turret itself must not be null,
// which camera_leave checks first.
float gun_heading(turret* t) {
  const object* gun = turret_get_primary_weapon(t);
  return heading_of(gun ? gun->orientation.forward : t->orientation.forward);
}
// Entering aligns the heading with the turret's body, while leaving uses the gun's direction. The
// heading is written after camera_turret_enter, so the aligned value is the one that stands.
void camera_enter(object* obj, bool align) {
  turret* t = turret_from_object(obj);
  camera_turret_enter(row_has(t, TURRET_FORCE_FINE_AIM));
  if (t && align) camera_record().heading = heading_of(t->orientation.forward);
}
// A free-standing turret leaves the camera heading where its gun points; otherwise the heading
// stays as camera_turret_leave left it.
void camera_leave(object* obj, bool free_standing) {
  turret* t = turret_from_object(obj);
  camera_turret_leave(true);
  if (t && free_standing) camera_record().heading = gun_heading(t);
}

// ---- the player's side ----
object_handle turret_near(player* p) { return turret_find_for_player(p); }
// With execute false this changes nothing and only reports; with execute true it mounts or
// dismounts.
bool turret_mount(player* p, object_handle target, bool execute) {
  if (!p) return false;
  // MINIMAL: the multiplayer networking subsystem: a client's mount and dismount requests; no match
  // runs, so they are never recorded.
  // missing: the weapon classes' held-while-mounted flag.
  if (human_get_operated_turret(p)) {
    // Being on a turret already takes priority: the player gets off and the target is not looked
    // at.
    if (execute) human_dismount_turret(p);
    return true;
  }
  object* obj = object_from_handle(target);
  if (!obj || obj->type != OBJECT_TYPE_TURRET || !turret_can_be_used_by(obj, p)) return true;
  // When the mount is carried out, its own result is the answer, so a refused mount comes back as
  // false.
  return !execute || human_mount_turret(p, obj, true, false);
}
bool forces_fine_aim(object* obj) { return row_has(turret_from_object(obj), TURRET_FORCE_FINE_AIM); }
object_handle operator_of(const object* obj) {
  // The type is tested before the cast, because the cast itself checks nothing; null and other
  // objects give OBJECT_HANDLE_NONE.
  const turret* t = obj && obj->type == OBJECT_TYPE_TURRET ? static_cast<const turret*>(obj) : nullptr;
  return t ? t->operator_handle : OBJECT_HANDLE_NONE;
}
// Zoom is kept on the same row flag that forces fine aim.
bool keeps_zoom(const human* h) {
  return row_has(turret_from_object(human_get_operated_turret(h)), TURRET_FORCE_FINE_AIM);
}
void rearm_reuse_timer(object* obj, int32_t ms) { turret_rearm_reuse_timer(turret_from_object(obj), ms); }

object* turret_weapon(object_handle handle) { return turret_get_primary_weapon(turret_from_handle(handle)); }

// The turret camera follows the local player's gun.
bool turret_view(camera_turret_view* out) {
  player* p = local_player_get();
  turret* t = turret_from_object(p ? human_get_operated_turret(p) : nullptr);
  weapon* gun = t ? weapon_from_handle(t->primary_weapon) : nullptr;
  // No local player, no operated turret or no live primary weapon all end here, before anything is
  // written to the view.
  if (!gun || !out) return false;
  out->turret_position = t->position;
  out->turret_up = t->orientation.up;
  matrix33 muzzle;
  // When the weapon gives no muzzle transform, its own position and orientation replace both
  // values, so the forward direction read below is set either way.
  if (!weapon_get_muzzle_transform(gun, &out->muzzle_position, &muzzle)) {
    out->muzzle_position = gun->position;
    muzzle = gun->orientation;
  }
  out->weapon_forward = muzzle.forward;
  out->aim_point = human_aim_point(p);
  const bool fine = p->zoom_mode == PLAYER_ZOOM_FINE;
  // Fine zoom and the normal view each have their own offset in the turret's row.
  out->offset = fine ? t->info->fine_aim_offset : t->info->camera_offset;
  out->on_vehicle = (t->flags & TURRET_F_ON_VEHICLE) != 0;
  out->extra_smooth = row_has(t, TURRET_EXTRA_SMOOTH_CAMERA);
  return true;
}

// Each table is held by reference, so the assignments change the shared table itself. Slots not
// named here keep their values.
void install_operator_hooks() {
  human_turret_hooks& h = human_turret_hooks_get();
  h.view = turret_view_for_humans;
  h.set_operator = turret_set_operator;
  h.clear_operator = turret_clear_operator;
  h.reset_weapons = turret_reset_weapons;
  h.clear_operator_state = turret_clear_operator_state;
  h.camera_enter = camera_enter;
  h.camera_leave = camera_leave;
  h.rearm_reuse_timer = rearm_reuse_timer;
  human_services_hooks_get().operated_turret = turret_operator_pose;
  player_interaction_hooks& interaction = player_interaction_hooks_get();
  interaction.turret_near = turret_near;
  interaction.turret_mount = turret_mount;
  player_dispatch_hooks& dispatch = player_dispatch_hooks_get();
  dispatch.turret_apply_player_input = turret_operator_input;
  dispatch.turret_forces_fine_aim = forces_fine_aim;
  player_aim_hooks_get().turret_operator = operator_of;
  human_movement_hooks_get().turret_keeps_zoom = keeps_zoom;
  equipment_services_get().turret_weapon = turret_weapon;
  camera_context_hooks_get().turret_view = turret_view;
}

// An alternate-fire effect plays once at the vehicle's tag, attached to it.
void effect_on_tag(int effect, object* vehicle, int tag) {
  if (vehicle) effect_create_on_object_by_index(vehicle->handle, effect, tag, false, OBJECT_HANDLE_NONE, 1.0f);
}

}  // namespace

// A repeated call stores the same pointers again, and the result is true every time.
bool turret_wiring_install() {
  install_operator_hooks();
  turret_services_table& s = turret_services_get();
  s.weapons_streamed_in = turret_install_weapon_hooks;
  s.turning_sound_release = turret_release_turning_sound;
  s.effect_on_tag = effect_on_tag;
  return true;
}
