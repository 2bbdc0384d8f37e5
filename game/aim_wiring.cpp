/*
 * Connects the player's aim, life, inventory and hold code to the camera, the weapons, the
 * upgrades and the controls through tables of function pointers. The installer at the end fills
 * the tables; the small adapters above it turn each question into a call on the subsystem that can
 * answer it. Look state crosses as a copy, read by one adapter and written back by another, so the
 * two must pair the same fields. The adapters keep no state and look up the camera record, the
 * weapon row or the local player at each call.
 */
#include "game/aim_wiring.h"

#include "app/gameflow.h"
#include "app/upgrades.h"
#include "camera/camera_controller.h"
#include "camera/camera_shake.h"
#include "camera/camera_subject.h"
#include "camera/camera_views.h"
#include "camera/controls/control_actions.h"
#include "characters/human.h"
#include "characters/human_weapons.h"
#include "characters/player.h"
#include "characters/player_aim.h"
#include "characters/player_hold.h"
#include "characters/player_inventory.h"
#include "characters/player_life.h"
#include "render/scene/player_view.h"
#include "weapons/shot_record.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"

namespace {

bool main_camera(player_aim_camera* out) {
  const camera_controller& c = camera_record();
  out->position = c.position;
  out->orientation = c.orientation;
  out->far_distance = c.far_clip;
  out->mode = c.mode;
  return true;
}

void look_get(player_aim_look* out) {
  const camera_controller& c = camera_record();
  // The scales travel as speeds. The inputs pair x with yaw and y with pitch, while the camera's
  // heading serves as the yaw.
  out->speed_pitch = c.on_foot.look_scale_pitch;
  out->speed_yaw = c.on_foot.look_scale_yaw;
  out->yaw = c.heading;
  out->pitch = c.pitch;
  out->input_x = c.on_foot.look_input_yaw;
  out->input_y = c.on_foot.look_input_pitch;
}

void look_set(const player_aim_look& look) {
  camera_controller& c = camera_record();
  // Four of the six fields look_get fills go back. The two inputs are read-only here: a change the
  // aim code makes to input_x or input_y is lost.
  c.on_foot.look_scale_pitch = look.speed_pitch;
  c.on_foot.look_scale_yaw = look.speed_yaw;
  c.heading = look.yaw;
  c.pitch = look.pitch;
}

// The weapon code's ray without a shot: nothing is damaged or told.
bool aim_trace(human* shooter, const vector3& start, const vector3& end, player_aim_hit* out) {
  shot_record record;
  weapon_shot_record_init(start, end, &record, human_get_weapon_info(shooter));
  // When this returns false, out is left untouched, so a caller may read the target and the point
  // only after true.
  if (!weapon_fire(shooter, &record, false, 0.0f)) return false;
  out->target = record.hit_object;
  out->point = record.hit_point;
  return true;
}

bool locks_on(const human* h) {
  const weapon_info* info = human_get_weapon_info(h);
  return info && (info->projectile_flags & WEAPON_PROJECTILE_ROCKET_FLIGHT) != 0;
}

float weapon_assist(const human* h) {
  const weapon_info* info = human_get_weapon_info(h);
  // Without a weapon row the factor is 1.0, not 0.
  return info ? info->aim_assist : 1.0f;
}

bool lock_on_owned(const player*) { return upgrade_lock_on_enabled(); }

void shake_by_name(const char* name, float intensity) { camera_shake_start_by_name(name, intensity); }
void camera_zoom(int mode, int) { camera_view_for_zoom(mode, false); }
// missing: camera mode 6 on the camera's stack while the player dies; only the view changes.
void camera_death() { camera_view_apply_named("normal"); }
bool local_scoped() { return player_is_zoomed_scope(player_from_handle(local_player_handle())); }

// Rounds in one magazine times the number of magazines: a row with 30 and 4 gives 120, and a null
// row gives 0. The size is widened first so that the product is formed in 32 bits.
int32_t default_rounds(const weapon_info* row) { return row ? int32_t(row->magazine_size) * row->magazines : 0; }
bool never_in_cabinet(const weapon_info* row) { return row && (row->flags & WEAPON_NEVER_IN_CABINET) != 0; }
// An object that is not a weapon is passed over without an error.
void refill(object* obj) {
  if (weapon* w = weapon_from_object(obj)) weapon_fill_rounds(w);
}
bool hold_pressed() { return control_action_was_pressed(0, control_button_action::hold_object); }
bool attack_pressed() { return control_action_was_pressed(0, control_button_action::primary_attack); }
float attack_value() { return control_action_get_button_value(0, control_button_action::primary_attack); }

bool super_jetpack_cheat() { return cheat_is_on(CHEAT_SUPER_JETPACK); }

}  // namespace

bool aim_wiring_install() {
  player_aim_hooks& aim = player_aim_hooks_get();
  aim.camera = main_camera;
  aim.look_get = look_get;
  aim.look_set = look_set;
  aim.trace = aim_trace;
  aim.weapon_locks_on = locks_on;
  aim.weapon_aim_assist = weapon_assist;
  aim.lock_on_enabled = lock_on_owned;
  // This slot runs the other way: the camera calls into the player's aim code.
  camera_subject_hooks_get().aim_assist = player_apply_aim_assist;
  player_life_hooks& life = player_life_hooks_get();
  life.camera_shake = shake_by_name;
  life.camera_zoom = camera_zoom;
  life.scope_view = zoom_view_set;
  life.camera_death = camera_death;
  life.camera_reset = camera_reset_to_player;
  life.super_jetpack_cheat = super_jetpack_cheat;
  player_view_install(local_scoped);
  player_inventory_hooks& inventory = player_inventory_hooks_get();
  inventory.default_rounds = default_rounds;
  inventory.never_in_cabinet = never_in_cabinet;
  inventory.refill = refill;
  player_hold_hooks& hold = player_hold_hooks_get();
  hold.hold_pressed = hold_pressed;
  hold.attack_pressed = attack_pressed;
  hold.attack_value = attack_value;
  return true;
}
