/*
 * Turns button and axis values into the local player's actions for one update.
 * player_action_groups runs the general group first and, unless that ended the update, either the
 * foot or the vehicle group, with foot winning when both bits are set. The groups read the
 * permission masks on the player and share the dispatch state: timers, the fired flags and the
 * ended flag. Shots pass through player_fire, and a fired flag left false makes the caller release
 * that trigger. Automobile pedals are computed by vehicle_pedals, which only reads its input and
 * the tweaks, and are then handed to the vehicle services.
 */
#include "camera/player_actions.h"

#include <cmath>

#include "app/gameflow.h"
#include "app/tweak.h"
#include "app/upgrades.h"
#include "base/vector.h"
#include "camera/camera_follow.h"
#include "camera/camera_satellite.h"
#include "camera/camera_subject.h"
#include "camera/camera_views.h"
#include "camera/controls/control_actions.h"
#include "camera/controls/control_presets.h"
#include "camera/player_controls.h"
#include "camera/player_dispatch_hooks.h"
#include "camera/player_movement.h"
#include "camera/vehicle_services.h"
#include "characters/anim/anim_controller.h"
#include "characters/equipment_services.h"
#include "characters/human_anim.h"
#include "characters/human_cover.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_equipment.h"
#include "characters/human_movement.h"
#include "characters/human_pending_steps.h"
#include "characters/human_services.h"
#include "characters/human_weapons.h"
#include "characters/melee.h"
#include "characters/player.h"
#include "characters/player_aim.h"
#include "characters/player_interaction.h"
#include "characters/player_life.h"
#include "characters/player_steering.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "world/weapon_records.h"

namespace {

using ba = control_button_action;

constexpr int INVENTORY_BUTTON_FORM = 0;
constexpr int INVENTORY_SCROLL_FORM = 52;
constexpr int32_t SHOT_TIMER_MS = 1000;
constexpr uint32_t VEHICLE_ABORT = 0x40000000;
constexpr int ACTION_RELOAD_RUNNING = 989;
// The detonate gesture: its action, group and play flags, and the animation group it plays from
// (the remote charge's detonator in hand).
constexpr int ACTION_DETONATE = 409;
constexpr int DETONATE_GROUP = 988;
constexpr uint32_t DETONATE_PLAY_FLAGS = 0x2010;
constexpr int ANIM_GROUP_REMOTE_CHARGE = 10;

control_vehicle_tweaks g_tweaks;
const tweak_variable TWEAKS[] = {tweak_of("Control_vehicle_analog_min", &g_tweaks.analog_min),
                                 tweak_of("Control_handbrake_min_speed_sq", &g_tweaks.handbrake_min_speed_sq),
                                 tweak_of("Control_vehicle_face_button_max", &g_tweaks.face_button_max)};

// missing: the control options' hold-to-crouch switch; crouch toggles.
constexpr bool HOLD_TO_CROUCH = false;

player_dispatch_state& st() { return player_dispatch_get(); }
const player_dispatch_hooks& hooks() { return player_dispatch_hooks_get(); }

bool pressed(ba a) { return control_action_was_pressed(0, a); }
bool held(ba a) { return control_action_is_down(0, a); }
bool take(ba a) { return control_action_take_press(0, a); }

// Movement states 8 and 9 are the two whose permission masks are filled from the vehicle seat.
bool in_seat(const player* p) { return p->movement_state == 8 || p->movement_state == 9; }
bool in_cover(const player* p) { return p->movement_state == HUMAN_ACTION_COVER; }
// A timer that was never set counts as elapsed, so a lock-out that was not started blocks nothing.
bool elapsed(const timestamp& t) { return !timestamp_valid(t) || timestamp_elapsed(t); }

uint32_t held_weapon_flags(const player* p) {
  object* weapon = human_get_weapon(p);
  const equipment_services& s = equipment_services_get();
  weapon_row_view view;
  // No weapon or no row gives 0, which makes the callers' flag tests fail without a separate
  // check.
  return weapon && s.weapon_row_view_of(s.weapon_row_of(weapon), &view) ? view.flags : 0;
}

// ---- general ----

void weapon_menu(player* p) {
  const float wheel = control_action_get_value(0, control_axis_action::axis_13);
  // Repeats of the direction buttons count only while the weapon menu does not use the pad.
  const bool repeat = !control_weapon_menu_uses_pad() &&
                      (control_action_repeat(0, ba::wm_down) || control_action_repeat(0, ba::wm_up) ||
                       control_action_repeat(0, ba::wm_left) || control_action_repeat(0, ba::wm_right));
  (void)p;
  // The button wins over wheel and repeat, so one update opens at most one form. The wheel must
  // pass 0.3 either way: -0.4 opens the scroll form, 0.3 does not.
  if (pressed(ba::weapon_menu))
    interface_services_get().inventory_open(INVENTORY_BUTTON_FORM);
  else if (std::fabs(wheel) > 0.3f || repeat)
    interface_services_get().inventory_open(INVENTORY_SCROLL_FORM);
}

// Items 3 to 5; false when the update ends here.
bool context_and_seats(player* p) {
  player_dispatch_state& s = st();
  const ba action = control_context_action();
  // The first frame of a press goes to context_action_pressed, later frames to
  // context_action_held. A handled press ends the whole update, so neither the foot nor the
  // vehicle group runs after it; a handled hold only stops movement for the frame. Both consume
  // the button so that later readers do not act on it again.
  if (pressed(action)) {
    if (context_action_pressed(p)) {
      control_action_consume(0, action);
      s.ended = true;
      return false;
    }
  } else if (held(action)) {
    if (context_action_held(p)) {
      s.move = false;
      control_action_consume(0, action);
    }
  } else {
    // Letting the button go clears the latch, which allows the next press or hold to interact
    // again.
    s.context_handled = 0;
    s.context_hold_timer = timestamp{};
  }
  dispatch_vehicle_view seat;
  const bool seated = camera_vehicle_services_get().vehicle_view(p, &seat) && seat.vehicle;
  // In states 6 and 7 a stick pushed past half way, in either direction, makes the player leave
  // again, as does the seat's own abort flag.
  if (seated && (p->movement_state == 6 || p->movement_state == 7) && seat.seat_ok) {
    const float move = control_action_get_value(0, control_axis_action::move);
    const float strafe = control_action_get_value(0, control_axis_action::strafe);
    if (std::fabs(move) > 0.5f || std::fabs(strafe) > 0.5f || seat.abort) camera_vehicle_services_get().leave(p);
  }
  if (seated && !seat.rail && pressed(ba::veh_change_seat)) camera_vehicle_services_get().change_seat(p);
  return true;
}

void backpack_and_charges(player* p) {
  const uint32_t general = p->control_masks.general_mask;
  if ((general & GENERAL_BACKPACK) && pressed(ba::use_backpack)) multiplayer_services_get().backpack_activate(p);
  // The detonation stands last in the test, so it is tried only with permission and a fresh press,
  // and the flag and gesture follow only when it reports success.
  if ((general & GENERAL_DETONATE) && pressed(ba::of_detonate) && hooks().detonate_remote_charges(p)) {
    p->player_flags |= PLAYER_CONTROL_DETONATED;
    // The gesture only on foot with the detonator in hand and nothing carried.
    anim_controller* c = human_anim_controller(p);
    const bool on_foot = (p->control_masks.group_mask & GROUP_FOOT) != 0;
    if (c && c->anim_group == ANIM_GROUP_REMOTE_CHARGE && on_foot && p->held_object == OBJECT_HANDLE_NONE)
      anim_play_action(c, ACTION_DETONATE, DETONATE_GROUP, DETONATE_PLAY_FLAGS, 1.0f, 1.0f);
  }
}

void satellite(player* p) {
  if (!(p->control_masks.general_mask & GENERAL_SATELLITE)) return;
  if (pressed(ba::sat_fire)) satellite_camera_fire();
  if (held(ba::sat_hold)) satellite_camera_set_hold();
  if (take(ba::sat_return)) satellite_camera_toggle_return();
}

// ---- on foot ----

void zoom_in(player* p) {
  // The scope is tested before fine aim, so a weapon with both flags gets mode 3. With neither
  // flag the zoom stays as it is.
  if (p->player_flags & PLAYER_CONTROL_NO_ZOOM) return;
  const uint32_t flags = held_weapon_flags(p);
  if (flags & DISPATCH_WEAPON_CAN_SCOPE)
    player_set_zoom_mode(p, 3, false);
  else if (flags & DISPATCH_WEAPON_CAN_FINE_AIM)
    player_set_zoom_mode(p, 2, false);
}

void zoom_out(player* p, bool release_in_cover) {
  // Leaves the zoom alone when a turret forces fine aim, or when the button was let go in cover
  // while zoom_lock is set. Otherwise the old mode is saved before it is cleared. The view and the
  // item fade change only for the local player, and the fade only when leaving mode 3.
  if (p->zoom_mode == 0) return;
  object* turret = human_get_operated_turret(p);
  if (turret && hooks().turret_forces_fine_aim(turret)) return;
  if (release_in_cover && st().zoom_lock) return;
  const int was = p->zoom_mode;
  p->previous_zoom_mode = was;
  p->zoom_mode = 0;
  if (!p->is_local_player) return;
  if (was == 3) camera_subject_hooks_get().held_item_fade(1.0f);
  camera_view_apply_named("normal");
}

void zoom(player* p) {
  const bool cover = in_cover(p);
  // In cover only while stepping out to look past it.
  if (!(p->control_masks.foot_mask & FOOT_ZOOM) || (cover && !human_stepping_out_of_cover(p))) return;
  const ba action = in_seat(p) ? ba::veh_zoom : ba::zoom;
  // A hold binding follows the button's level each frame, while a toggle consumes one press per
  // change. PLAYER_CONTROL_NO_ZOOM stops zooming in either way, but it stops zooming out only for
  // the toggle; a released hold button still ends the zoom.
  if (zoom_is_hold()) {
    if (held(action)) {
      if (p->zoom_mode == 0) zoom_in(p);
    } else if (p->zoom_mode != 0) {
      zoom_out(p, cover);
    }
  } else if (take(action)) {
    if (p->zoom_mode != 0) {
      if (!(p->player_flags & PLAYER_CONTROL_NO_ZOOM)) zoom_out(p, false);
    } else {
      zoom_in(p);
    }
  }
}

void jump_and_thrust(player* p) {
  if (!(p->control_masks.foot_mask & FOOT_JUMP)) return;
  const int party = game_party_mode_index();
  // Jump and thrust go on only with party mode index -1 or 7; other indexes stop here.
  if (party != -1 && party != 7) return;
  bool thrust = false;
  const bool owns_jump_pack = game_is_plain_single_player() && party == -1 && upgrade_jetpack_enabled();
  // Thrust needs either a multiplayer backpack that allows it or the upgrade in plain single
  // player. The jump button then thrusts while held. The backpack button does so too, but on the
  // ground only in multiplayer or party modes, and not during a sprint.
  if (multiplayer_services_get().backpack_allows_thrust(p) || owns_jump_pack) {
    thrust = held(ba::jump);
    const bool in_air = p->move_mode == HUMAN_MODE_TAKE_OFF || p->move_mode == HUMAN_MODE_AIRBORNE;
    if ((in_air || game_is_multiplayer() || game_is_party_mode()) && held(ba::use_backpack) &&
        !(p->player_flags & PLAYER_CONTROL_SPRINT)) {
      thrust = true;
      if (p->move_mode == HUMAN_MODE_TAKE_OFF) p->player_flags |= PLAYER_CONTROL_THRUST;
    }
  }
  // Called with 0 as well, and ahead of the jump test's early return, so the jetpack hears that
  // thrust has stopped even when no jump is pressed.
  player_update_jetpack(p, thrust ? 1 : 0);
  // While thrusting, a fresh press of the backpack button counts as a jump, which lets that button
  // alone start one.
  const bool jump = take(ba::jump) || (thrust && pressed(ba::use_backpack));
  if (!jump) return;
  // A jump pressed again in the air arms the jetpack; the ground disarms it.
  if (p->move_mode == HUMAN_MODE_TAKE_OFF || p->move_mode == HUMAN_MODE_AIRBORNE) p->jetpack_flags |= JETPACK_ARMED;
  const timestamp& window = st().jump_window_timer;
  // Here an unset timer permits the jump and an elapsed one refuses it, unlike the elapsed()
  // helper, which treats the two alike. Thrust ignores the window.
  if (timestamp_valid(window) && timestamp_elapsed(window) && !thrust) return;
  // In cover the press only leaves the cover; a jump takes another press.
  if (in_cover(p)) {
    human_leave_cover(p);
  } else {
    // crouch() runs later in the same update and would crouch the player again if the toggle were
    // still set.
    p->player_flags &= ~PLAYER_CONTROL_CROUCH_TOGGLE;
    human_start_jump(p, false, false);
  }
}

void crouch(player* p) {
  const bool allowed = (p->control_masks.foot_mask & FOOT_CROUCH) != 0;
  const bool blocked = player_move_blocked(p);
  if (!allowed) {
    // The toggle flag is not touched here, so a player who had crouch switched on goes down again
    // once the permission returns.
    if (p->crouch_state == 1) human_try_uncrouch(p);
  } else if (HOLD_TO_CROUCH) {
    if (held(ba::crouch) && p->crouch_state == 0 && !blocked) human_crouch(p);
    if (!held(ba::crouch) && p->crouch_state == 1) human_try_uncrouch(p);
  } else {
    if (pressed(ba::crouch) && !blocked) p->player_flags ^= PLAYER_CONTROL_CROUCH_TOGGLE;
    // The flag is the wish and crouch_state the present posture. They are compared each frame
    // rather than on the press, so an attempt to stand up that did not succeed is repeated until
    // the state changes.
    const bool on = (p->player_flags & PLAYER_CONTROL_CROUCH_TOGGLE) != 0;
    if (on && p->crouch_state == 0) human_crouch(p);
    if (!on && p->crouch_state == 1) human_try_uncrouch(p);
  }
  if (p->crouch_state == 1 && p->move_mode == HUMAN_MODE_TAKE_OFF) human_try_uncrouch(p);
}

void sprint(player* p) {
  if (!(p->control_masks.foot_mask & FOOT_SPRINT)) return;
  const bool was = (p->player_flags & PLAYER_CONTROL_SPRINT) != 0;
  // The flag has to be earned again each frame. Its old value is read first, because it tells a
  // running sprint from a new one, and each return below leaves the player not sprinting.
  p->player_flags &= ~PLAYER_CONTROL_SPRINT;
  const int state = p->movement_state;
  if (!held(ba::sprint) || !elapsed(st().action_timer)) return;
  // States 1 and 2, jump start and airborne, let a running sprint go on but do not let one begin.
  if (!(was || (state != 1 && state != 2))) return;
  if (game_is_multiplayer() || game_is_party_mode() || human_action_is_playing(p, ACTION_RELOAD_RUNNING)) return;
  p->player_flags |= PLAYER_CONTROL_SPRINT;
  if (!was) {
    timestamp_set(st().sprint_start, 0);
    // A sprint starts with a dash: the steering's maximum leans towards the dash speed meanwhile.
    timestamp_set(p->dash_timer, PLAYER_DASH_MS);
  }
  // reload_and_fire comes right after this and would treat a pending shot as a trigger pull.
  p->weapons.shot_pending = false;
  if (in_cover(p)) human_leave_cover(p);
}

void reload_and_fire(player* p) {
  player_dispatch_state& s = st();
  const uint32_t foot = p->control_masks.foot_mask;
  object* weapon = human_get_weapon(p);
  if ((foot & FOOT_FIRE) && pressed(ba::reload) && weapon && weapon_needs_reload(weapon))
    human_reload_weapon(weapon, p, true);
  human_weapon_view v;
  // `v` is filled only when this is true, so each later use of it is guarded by has_view.
  const bool has_view = weapon && human_weapon_view_of(p, &v);
  if ((foot & FOOT_FIRE) && has_view && elapsed(s.fire_delay_timer)) {
    const ba trigger = in_seat(p) ? ba::veh_firearm : ba::primary_attack;
    // Holding the trigger repeats the shot except for single-shot weapons, which need a fresh
    // press. A pending shot counts as a pull for either kind.
    const bool fire =
        (v.trigger_type != HUMAN_TRIGGER_SINGLE && held(trigger)) || pressed(trigger) || p->weapons.shot_pending;
    if (fire) {
      const bool mid_air =
          v.ammo_type == AMMO_PROJECTILE && (hooks().projectile_flags(weapon) & DISPATCH_PROJECTILE_MID_AIR_DETONATION);
      // When detonate_mid_air reports success the pull is used up and no new shot is fired.
      if (!(mid_air && hooks().detonate_mid_air(p, weapon))) {
        // A refused press is dropped, not kept for later: a shot held back by the lock-out must not
        // go off when it ends.
        p->weapons.shot_pending = false;
        if (player_fire(p, 0)) {
          timestamp_set(s.shot_timer, SHOT_TIMER_MS);
          // Set only for an accepted shot. After a refusal it stays false and
          // player_controls_update releases the trigger in the same update.
          s.fired0 = true;
        }
      }
    }
  }
  // The primary button doubles as melee when the mask grants it. Without that bit, a thrown weapon
  // whose magazine and reserve add up to 0, and whose ammunition is not unlimited, plays the
  // refusal sound.
  if (pressed(ba::primary_attack) && elapsed(s.fire_delay_timer)) {
    if (foot & FOOT_PRIMARY_MELEE) {
      human_try_melee_attack(weapon, 0);
    } else if (has_view && v.ammo_type == AMMO_THROWN && v.magazine_rounds + v.reserve_rounds <= 0 &&
               !v.unlimited_ammo) {
      hooks().refusal_sound(weapon);
    }
  }
  object* turret = human_get_operated_turret(p);
  // A buffered secondary shot counts like a press. The buffer is cleared before firing, so a
  // refused shot is not tried again from it.
  if (turret && (foot & FOOT_WEAPON_MELEE) && hooks().turret_has_secondary(turret) &&
      (held(ba::veh_tank_fire_sec) || pressed(ba::veh_tank_fire_sec) || s.buffered_secondary)) {
    s.buffered_secondary = false;
    if (player_fire(p, 1)) {
      timestamp_set(s.shot_timer, SHOT_TIMER_MS);
      s.fired1 = true;
    }
  }
  // player_action_groups clears this flag before the foot group runs, so it reflects the current
  // frame even when this function is not reached.
  if (in_seat(p)) {
    if (held(ba::veh_brake))
      p->player_flags |= PLAYER_CONTROL_BRAKE_HELD;
    else
      p->player_flags &= ~PLAYER_CONTROL_BRAKE_HELD;
  }
}

}  // namespace

control_vehicle_tweaks& control_vehicle_tweaks_get() { return g_tweaks; }

bool zoom_is_hold() {
  control_binding codes[2];
  if (control_action_get_buttons(0, ba::zoom, codes) < 1) return false;
  // Only the first binding decides. If it is not a pad button, or is a pair, zoom toggles even
  // when the second binding is pad button 5.
  const control_binding first = codes[0];
  if (!control_binding_is_pad(first) || control_binding_is_pair(first)) return false;
  const int index = control_binding_index(first);
  return index >= 4 && index <= 7;
}

bool weapon_needs_reload(object* weapon) {
  human_weapon_view v;
  const human_weapon_services& s = human_weapon_services_get();
  if (!weapon || !s.view(weapon, &v)) return false;
  // With a magazine of 30: 30 rounds need no reload; 12 rounds need one if the reserve holds 5,
  // but not if it holds 0, unless ammunition is unlimited.
  if (v.reloading || v.magazine_rounds >= v.magazine_size) return false;
  if (v.weapon_class == DISPATCH_WEAPON_CLASS_REPAIR || v.ammo_type == AMMO_MELEE) return false;
  return v.reserve_rounds > 0 || v.unlimited_ammo;
}

bool player_fire(player* p, int which) {
  // Every press goes through the fire button's handler, which refuses it during the fire lock-out
  // (a held object just dropped or thrown), in cover when the cover holds the shot back, or while
  // the weapon charges or an action forbids firing.
  if (!p || !player_fire_input(true, which == 1)) return false;
  // Remembers that a secondary press was accepted, so player_fire_release sends exactly one
  // release for it.
  if (which == 1) st().secondary_held = true;
  return true;
}

void player_fire_release(player* p, int which) {
  // May be called on each frame without a shot: the primary trigger is released only while
  // fire_control_held is set, the secondary only while secondary_held is. The latter is cleared
  // first, so the next call does nothing.
  if (p && which == 0 && p->weapons.fire_control_held) human_release_trigger(p);
  if (p && which == 1 && st().secondary_held) {
    st().secondary_held = false;
    human_fire_turret_secondary(p, false);
  }
}

bool context_action_pressed(player* p) {
  player_dispatch_state& s = st();
  // What the player faces comes first. A negative result means that nothing was handled and the
  // fallbacks below get their turn. Zero sets the latch but returns false, so the update goes on,
  // and a positive result ends it. The fallbacks on foot are tried in order: dismount a turret,
  // drop a held object, use the equipped item.
  const int result = player_interaction_execute(p);
  if (result >= 0) {
    s.context_handled = 1;
    return result != 0;
  }
  dispatch_vehicle_view seat;
  const bool seated = camera_vehicle_services_get().vehicle_view(p, &seat) && seat.vehicle;
  if (!seated) {
    if (human_get_operated_turret(p)) {
      s.context_handled = 1;
      human_dismount_turret(p);
      return true;
    }
    if (p->held_object != OBJECT_HANDLE_NONE && p->movement_state == 0) {
      s.context_handled = 1;
      player_drop_held_object(p);
      return true;
    }
    if ((p->control_masks.extra_mask & EXTRA_USE_ITEM) && hooks().use_equipped_item(p)) {
      s.context_handled = 1;
      return true;
    }
    // context_handled stays clear, so context_action_held can still find an interaction while the
    // button remains down.
    return false;
  }
  // Latched for both kinds of seat, so keeping the button down after leaving does not start an
  // interaction at once.
  s.context_handled = 1;
  if (!seat.rail) {
    camera_vehicle_services_get().leave(p);
    return true;
  }
  // On a rail seat the player is asked before leaving, and in multiplayer the controls are
  // suspended as the box opens.
  if (game_is_multiplayer()) player_controls_suspended = 1;
  interface_services_get().confirm_box("MENU_WARNING", "MENU_RS_CANCEL_MESSAGE", "MENU_CANCEL", "MENU_ACCEPT",
                                       [](int result) {
                                         // The answer comes later, so the player is looked up
                                         // again instead of keeping `p`, which may no longer be
                                         // valid by then. Only answer 0 leaves the seat.
                                         player* local = local_player_get();
                                         if (result == 0 && local) camera_vehicle_services_get().leave(local);
                                       });
  return true;
}

bool context_action_held(player* p) {
  player_dispatch_state& s = st();
  // One press yields at most one handled interaction. A negative result below does not set the
  // latch, so a player who holds the button while walking up to something triggers it on the frame
  // it comes within reach.
  if (s.context_handled) return false;
  const int result = player_interaction_execute(p);
  if (result < 0) return false;
  s.context_handled = 1;
  return result != 0;
}

void player_general_group(player* p) {
  const uint32_t general = p->control_masks.general_mask;
  // The weapon menu does not open from a seat or a turret, whatever the mask says.
  const bool on_foot_free = !in_seat(p) && !human_get_operated_turret(p);
  if (on_foot_free && (general & GENERAL_INVENTORY)) weapon_menu(p);
  // The context action runs on foot too: it picks up, uses and mounts what the player faces.
  if ((general & GENERAL_CONTEXT) && !context_and_seats(p)) return;
  backpack_and_charges(p);
  satellite(p);
}

void player_foot_group(player* p) {
  const uint32_t foot = p->control_masks.foot_mask;
  if (foot & FOOT_BARE_HANDS) {
    if (pressed(ba::primary_attack))
      human_start_attack(p, 0);
    else if (pressed(ba::melee_attack))
      human_start_attack(p, 2);
  }
  // take() uses up the melee press even in cover, where no attack starts. Zoom is handled only on
  // frames without such a press, so an attack and a zoom change do not start together.
  if (!in_seat(p) && (foot & FOOT_WEAPON_MELEE) && take(ba::melee_attack)) {
    if (!in_cover(p)) human_start_attack(p, 3);
  } else {
    zoom(p);
  }
  jump_and_thrust(p);
  if ((foot & FOOT_JUMP) && pressed(ba::cover) && elapsed(st().action_timer))
    p->player_flags |= PLAYER_CONTROL_COVER_REQUEST;
  crouch(p);
  sprint(p);
  reload_and_fire(p);
}

vehicle_pedal_output vehicle_pedals(const vehicle_pedal_input& in) {
  vehicle_pedal_output out;
  const float min = control_vehicle_tweaks_get().analog_min;
  // A pedal counts only with its permission and from analog_min up: at the default 0.05 a value of
  // 0.04 is ignored.
  const bool a = in.accelerate_allowed && in.accelerate >= min;
  const bool b = in.brake_allowed && in.brake >= min;
  // A stopped car that is not reversing has its throttle released, whatever the pedals say. Tanks
  // go on, because they drive from the stick.
  if (!in.reversing && in.stopped && !in.tank) {
    out.release = true;
    return out;
  }
  float t = 0.0f;
  if (a && b) {
    if (in.tank) {
      t = in.stick_throttle;
    } else {
      out.brake_set = true;
      // With both pedals down, the one that opposes the motion brakes, but never with less than
      // the vehicle's own brake. Rolling backwards at -3 with accelerate 0.8, brake 0.3 and own
      // brake 0.5 gives 0.8; rolling forwards gives 0.5. The throttle stays at zero.
      out.brake = std::fmax(in.forward_velocity < 0.0f ? in.accelerate : in.brake, in.own_brake);
    }
  } else if (in.tank) {
    t = in.stick_throttle;
  } else if (a) {
    t = in.accelerate;
  } else if (b) {
    // The brake pedal alone is a negative throttle, not a brake value: 0.6 leaves this function as
    // -0.36.
    t = -in.brake;
  } else if (in.accelerate_allowed && in.brake_allowed) {
    // The stick drives a car only when neither pedal is in use and both are permitted.
    t = in.stick_throttle;
  }
  // A stopped car that is not reversing has returned already, so this concerns tanks and reversing
  // cars. The default 25 is a squared speed, so the throttle is dropped below a speed of 5.
  if (in.stopped && in.speed_squared < control_vehicle_tweaks_get().handbrake_min_speed_sq) t = 0.0f;
  // Squaring softens small inputs and the factor keeps the direction: 0.5 becomes 0.25 and -0.5
  // becomes -0.25.
  out.throttle = (t > 0.0f ? 1.0f : -1.0f) * t * t;
  return out;
}

void player_vehicle_group(player* p) {
  player_dispatch_state& s = st();
  // There is no thrust in a vehicle, so a jetpack still running from before is told to stop.
  player_update_jetpack(p, 0);
  if (pressed(ba::veh_camera)) follow_next_vehicle_camera();
  dispatch_vehicle_view seat;
  if (!camera_vehicle_services_get().vehicle_view(p, &seat) || !seat.vehicle) {
    // Without a vehicle the update ends here, and player_controls_update then skips trigger
    // release, movement and look.
    s.ended = true;
    return;
  }
  const camera_vehicle_services& ops = camera_vehicle_services_get();
  const uint32_t mask = p->control_masks.vehicle_mask;
  // Walkers share the tank fire buttons, but not the tank pedals: the `tank` test further down
  // leaves them out.
  const bool tank_like = seat.special_type == 3 || seat.special_type == 4 || seat.kind == DISPATCH_VEHICLE_WALKER;
  const bool allowed = vehicle_controls_allowed();
  if (allowed && (mask & VEHICLE_WEAPONS)) {
    if (held(tank_like ? ba::veh_tank_fire_pri : ba::veh_firearm)) {
      if (seat.seat_turret) player_fire(p, 0);
      // Follows the button rather than the result of the shot, so the trigger is not released
      // while the button is down, even when the shot was refused.
      s.fired0 = true;
    }
    if (tank_like && held(ba::veh_tank_fire_sec) && seat.turret_secondary) {
      player_fire(p, 1);
      s.fired1 = true;
    }
  }
  if (allowed && (mask & VEHICLE_WALKER_MELEE)) {
    const ba moves[5] = {ba::veh_mech_melee1, ba::veh_mech_melee2, ba::veh_mech_melee3, ba::veh_mech_melee4,
                         ba::veh_mech_charge};
    // The loop index is the move number the service receives, so the order of the array matters:
    // the charge is move 4.
    for (int i = 0; i < 5; ++i)
      if (held(moves[i])) ops.walker_move(seat.vehicle, i);
  }
  if (mask & VEHICLE_STEER) {
    // The two calls take their arguments in opposite order: steer gets steering first, walk gets
    // drive first.
    if (seat.kind == DISPATCH_VEHICLE_AUTOMOBILE) ops.steer(seat.vehicle, stick_steer, stick_drive);
    if (seat.kind == DISPATCH_VEHICLE_WALKER) ops.walk(seat.vehicle, stick_drive, stick_steer);
  }
  if (seat.kind != DISPATCH_VEHICLE_AUTOMOBILE) return;
  const bool tank = seat.special_type == 3 || seat.special_type == 4;
  if (!tank && (mask & VEHICLE_HANDBRAKE) && held(ba::veh_handbrake)) {
    ops.set_handbrake(seat.vehicle, true);
    p->control_requests[0] |= CONTROL_REQUEST_HANDBRAKE;
  } else {
    // Sent on each frame without the button, and for tanks too, so a handbrake does not stay on
    // after the button or the permission is gone.
    ops.set_handbrake(seat.vehicle, false);
  }
  vehicle_pedal_input in;
  in.tank = tank;
  in.accelerate = control_action_get_button_value(0, ba::veh_accelerate);
  in.brake = control_action_get_button_value(0, ba::veh_brake);
  in.accelerate_allowed = (mask & VEHICLE_ACCELERATE) != 0;
  in.brake_allowed = (mask & VEHICLE_BRAKE) != 0;
  in.stick_throttle = stick_throttle;
  in.reversing = seat.reversing;
  in.stopped = seat.stopped;
  in.own_brake = seat.own_brake;
  in.forward_velocity = vector3_dot(seat.orientation.forward, seat.velocity);
  in.speed_squared = vector3_length_squared(seat.velocity);
  const vehicle_pedal_output out = vehicle_pedals(in);
  // A release replaces both the throttle and the brake command for this frame.
  if (out.release) {
    ops.release_throttle(seat.vehicle);
    return;
  }
  ops.set_throttle(seat.vehicle, out.throttle);
  // Sent only when both pedals were down; otherwise the vehicle's brake is left as it is.
  if (out.brake_set) ops.set_brake(seat.vehicle, out.brake);
}

void player_action_groups(player* p) {
  player_dispatch_state& s = st();
  const uint32_t group = p->control_masks.group_mask;
  if (group & GROUP_GENERAL) {
    player_general_group(p);
    if (s.ended) return;
  }
  // Cleared for both groups, so the flag does not outlive the frame in which a seated player held
  // the brake.
  p->player_flags &= ~PLAYER_CONTROL_BRAKE_HELD;
  if (group & GROUP_FOOT)
    player_foot_group(p);
  else if (group & GROUP_VEHICLE)
    player_vehicle_group(p);
}

void player_actions_tweaks_register() { tweaks_register(TWEAKS); }
