/*
 * Connects the player dispatch to weapons, turrets and cameras through small adapters that turn
 * objects and handles into the types those systems want. A single flag ties the control context to
 * the level: the level-end hook clears it along with the contexts, and the next control pass finds
 * it clear and requests the player context again.
 */
#include "game/dispatch_wiring.h"

#include "app/gameplay_tables.h"
#include "base/mouse.h"
#include "camera/camera_subject.h"
#include "camera/controls/control_presets.h"
#include "camera/player_controls.h"
#include "camera/player_dispatch_hooks.h"
#include "camera/player_movement.h"
#include "characters/equipment_services.h"
#include "characters/player.h"
#include "game/onlooker_wiring.h"
#include "weapons/charges.h"
#include "weapons/turret.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"

namespace {

// True from a level's first control pass until its end, so the player context is requested once
// and a later request for another context is not overwritten every frame.
bool g_in_play = false;

// Leaving the level takes the input away from the player controls.
bool leave_player_context(int) {
  g_in_play = false;
  // Clears the pending request as well as the current context, so nothing asked for in this level
  // carries over into the next.
  control_context_requested = control_context_current = CONTROL_CONTEXT_NONE;
  player_controls_suspended = 0;
  player_input_locked = false;
  return true;
}

// The dispatch's curved look values; with a mouse scheme the camera turns by the mouse's counts.
void camera_look(camera_look_input* out) {
  *out = camera_look_input{};
  const player_look_record& look = player_look_last();
  out->rotate_raw = out->rotate = look.rotate;
  // The raw and plain fields take the same curved value, so a camera reading either sees the same
  // input.
  out->elevate_raw = out->elevate = look.elevate;
  out->pitch_uses_mouse = control_camera_pitch_uses_mouse();
  out->mouse_sensitivity = control_mouse_sensitivity();
  // Without a mouse scheme the deltas keep the zeros set above and the mouse is not read here.
  if (out->pitch_uses_mouse) {
    int dx = 0, dy = 0, wheel = 0;
    mouse_get_deltas(&dx, &dy, &wheel);
    out->mouse_dx = static_cast<float>(dx);
    out->mouse_dy = static_cast<float>(dy);
  }
}

uint32_t projectile_flags(object* obj) {
  const weapon* w = weapon_from_object(obj);
  return w && w->winfo ? w->winfo->projectile_flags : 0;
}

bool detonate_remote_charges(player* p) { return p && player_detonate_remote_charges(p->handle); }

object* turret_secondary_weapon(object_handle handle) {
  turret* t = turret_from_handle(handle);
  return t ? turret_get_secondary_weapon(t) : nullptr;
}
bool turret_has_secondary(object* turret_object) {
  turret* t = turret_from_object(turret_object);
  return t && turret_get_secondary_weapon(t);
}

void refusal_sound(object* weapon_object) { weapon_play_no_ammo_sound(weapon_from_object(weapon_object)); }

}  // namespace

bool dispatch_wiring_install() {
  player_dispatch_hooks& hooks = player_dispatch_hooks_get();
  hooks.projectile_flags = projectile_flags;
  hooks.detonate_remote_charges = detonate_remote_charges;
  hooks.turret_has_secondary = turret_has_secondary;
  hooks.refusal_sound = refusal_sound;
  equipment_services_get().turret_secondary_weapon = turret_secondary_weapon;
  camera_subject_hooks_get().look_input = camera_look;
  return onlooker_wiring_install() &&
         gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_END, "player controls", leave_player_context);
}

void control_context_frame_pass(float frame_time) {
  if (!g_in_play) {
    g_in_play = true;
    control_context_requested = CONTROL_CONTEXT_PLAYER;
  }
  control_context_pass(frame_time);
}
