/*
 * Decides which control context runs and what the local player may do in it.
 * control_context_switch applies a pending request and then calls the current context's update.
 * For context 1 that is player_controls_update, which fills the permission masks from the control
 * mode and movement state, runs the action groups, releases triggers that did not fire, and feeds
 * movement and look. The masks and requests stay on the player until player_controls_frame_end
 * clears them. The dispatch state, context numbers and control switches are globals, which
 * player_dispatch_reset restores together.
 */
#include "camera/player_controls.h"

#include "app/gameflow.h"
#include "base/gamepad.h"
#include "camera/camera_context.h"
#include "camera/controls/control_actions.h"
#include "camera/onlooker.h"
#include "camera/player_actions.h"
#include "camera/player_dispatch_hooks.h"
#include "camera/player_movement.h"
#include "camera/vehicle_services.h"
#include "characters/equipment_services.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_equipment.h"
#include "characters/human_movement.h"
#include "characters/human_pending_steps.h"
#include "characters/human_weapons.h"
#include "characters/player.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "world/inventory_items.h"
#include "world/weapon_records.h"

int32_t control_context_requested = 0;
int32_t control_context_current = 0;
uint8_t player_controls_suspended = 0;
bool player_input_locked = false;

namespace {

constexpr int ACTION_WEAPON_BUSY = 368;

// Fills the unused callbacks, so that a row's functions can be called without a null check.
void no_step() {}

// Indexed by context number, with the callbacks in the order enter, exit, update. Context 0 does
// nothing, 1 is normal play and 2 is the onlooker.
const control_context_row CONTEXTS[CONTROL_CONTEXT_COUNT] = {
    {no_step, no_step, no_step},
    {no_step, no_step, player_controls_update},
    {onlooker_context_enter, onlooker_context_exit, onlooker_context_update},
};

player_dispatch_state g_state;

bool multiplayer() { return game_is_multiplayer(); }

// The weapon row flags of an inventory entry's weapon (0 without one).
uint32_t entry_weapon_flags(const inventory_entry* entry) {
  if (!entry) return 0;
  const equipment_services& s = equipment_services_get();
  weapon_row_view view;
  return s.weapon_row_view_of(s.weapon_row_of_item(entry->info), &view) ? view.flags : 0;
}

// The held weapon's row flags (0 without one).
uint32_t held_weapon_flags(const player* p) {
  object* weapon = human_get_weapon(p);
  if (!weapon) return 0;
  const equipment_services& s = equipment_services_get();
  weapon_row_view view;
  return s.weapon_row_view_of(s.weapon_row_of(weapon), &view) ? view.flags : 0;
}

const inventory_entry* wanted_entry(const player* p) {
  // During a switch the weapon being drawn decides, not the one being put away.
  return p->next_inventory_entry ? p->next_inventory_entry : p->equipped_entry;
}

bool not_ragdolled(const player* p) { return p->ragdoll_state == 0 || p->ragdoll_state == 4; }

// ---- mask fillers ----

void weapon_bits(player* p, player_control_masks& m) {
  // While this action plays, the held weapon grants nothing beyond the inventory: no fire, melee
  // or zoom bit is added.
  if (human_action_is_playing(p, ACTION_WEAPON_BUSY)) {
    m.general_mask |= GENERAL_INVENTORY;
    return;
  }
  human_weapon_view v;
  m.general_mask |= GENERAL_INVENTORY;
  if (!human_weapon_view_of(p, &v)) {
    m.foot_mask |= FOOT_BARE_HANDS;
    return;
  }
  const bool may_place = player_dispatch_hooks_get().may_place_charge(p);
  // The mine class is tested before the ammunition type, so a mine does not reach the thrown
  // branch. Its primary action is granted outside multiplayer in any case, but in multiplayer only
  // where a charge may be placed.
  if (v.weapon_class == DISPATCH_WEAPON_CLASS_THROWN_MINE) {
    m.foot_mask |= FOOT_WEAPON_MELEE;
    if (!multiplayer() || may_place) m.foot_mask |= FOOT_PRIMARY_MELEE;
  } else if (v.ammo_type == AMMO_THROWN) {
    if (!may_place)
      m.foot_mask |=
          FOOT_WEAPON_MELEE | ((held_weapon_flags(p) & DISPATCH_WEAPON_NON_INVENTORY) ? FOOT_PRIMARY_MELEE : 0);
    else
      m.foot_mask |= FOOT_WEAPON_MELEE | FOOT_ZOOM | FOOT_PRIMARY_MELEE;
  } else if (human_ammo_is_ranged(v.ammo_type)) {
    m.foot_mask |= FOOT_FIRE | FOOT_WEAPON_MELEE | FOOT_ZOOM;
  } else if (v.ammo_type == AMMO_MELEE) {
    m.foot_mask |= FOOT_BARE_HANDS;
  }
}

void backpack_lock(const player* p, player_control_masks& m) {
  // Replaces the whole set instead of removing bits, so the fillers call it last; bits added
  // afterwards would get past the lock.
  if (multiplayer_services_get().backpack_locks_controls(p)) m = {0x41, 0x12, 0, 0, 0};
}

void masks_standing(player* p, player_control_masks& m) {
  const bool mp = multiplayer();
  // The values are, in order, the group, general, foot, vehicle and extra masks; the other fills
  // in braces use the same order.
  m = {3, mp ? 0xd0u : 0xc0u, 0x100, 0, mp ? 6u : 0u};
  // A sprint gets a fixed foot mask and does not ask weapon_bits, so the held weapon adds only
  // bare hands, and only if it is a melee weapon.
  if (p->action_sub_state == HUMAN_SUB_SPRINT) {
    m.general_mask |= 0xf;
    m.foot_mask = 0xa2 | (human_has_melee_weapon(p) ? FOOT_BARE_HANDS : 0);
    m.extra_mask |= 0x7ff88;
  } else if (not_ragdolled(p)) {
    m.general_mask |= GENERAL_INVENTORY;
    // During a weapon switch weapon_bits is skipped, so the weapon being changed grants no actions
    // of its own.
    if (!player_switching_weapons(p)) {
      m.general_mask |= 0xe;
      m.foot_mask = mp ? 0x160 : 0x1e0;
      weapon_bits(p, m);
      m.extra_mask |= 0x7fff8;
    } else {
      m.foot_mask = (entry_weapon_flags(p->equipped_entry) & DISPATCH_WEAPON_NON_INVENTORY) ? 0x100 : 0x140;
    }
  }
  // Done after the branches above, since they assign the foot mask outright and would bring the
  // crouch bit back.
  if (entry_weapon_flags(wanted_entry(p)) & DISPATCH_WEAPON_NON_INVENTORY) m.foot_mask &= ~FOOT_CROUCH;
  backpack_lock(p, m);
}

// States 1 and 2 (jump start and airborne).
void masks_in_air(player* p, player_control_masks& m, bool always_weapon_bits) {
  const bool mp = multiplayer();
  m = {3, mp ? 0xd2u : 0xc2u, mp ? 0x60u : 0xe0u, 0, mp ? 0x126u : 0x120u};
  // A sprinting jump start gets melee only. State 2 passes true for always_weapon_bits, so once
  // airborne the weapon's bits count even after a sprint.
  if (!always_weapon_bits && p->action_sub_state == HUMAN_SUB_SPRINT) {
    m.foot_mask |= FOOT_WEAPON_MELEE | (human_has_melee_weapon(p) ? FOOT_BARE_HANDS : 0);
  } else {
    weapon_bits(p, m);
  }
  // weapon_bits may just have granted zoom; it is taken away again because there is no zooming in
  // the air.
  m.foot_mask &= ~FOOT_ZOOM;
  m.general_mask |= GENERAL_INVENTORY;
  object* weapon = human_get_weapon(p);
  const bool placeable =
      weapon && (player_dispatch_hooks_get().projectile_flags(weapon) & DISPATCH_PROJECTILE_PLACEABLE) != 0;
  if ((entry_weapon_flags(wanted_entry(p)) & DISPATCH_WEAPON_NON_INVENTORY) || placeable)
    m.foot_mask &= ~FOOT_PRIMARY_MELEE;
  backpack_lock(p, m);
}

void masks_vehicle(player* p, player_control_masks& m) {
  m = {GROUP_GENERAL, 0x82 | 0xc, 0, 0, 0x80};
  dispatch_vehicle_view seat;
  const bool seated = camera_vehicle_services_get().vehicle_view(p, &seat);
  if (seated && seat.driver) {
    // The request lasts for one fill: the flag is cleared as it is read, and for that frame the
    // driver does not get the vehicle group. The next fill gives normal driving masks again.
    if (p->player_flags & PLAYER_CONTROL_VEHICLE_REQUEST) {
      m.vehicle_mask = 16;
      p->player_flags &= ~PLAYER_CONTROL_VEHICLE_REQUEST;
    } else {
      m.group_mask |= GROUP_VEHICLE;
      m.vehicle_mask = seat.kind == DISPATCH_VEHICLE_AUTOMOBILE ? 127 : 17;
      if (seat.kind == DISPATCH_VEHICLE_WALKER) m.vehicle_mask |= VEHICLE_WALKER_MELEE;
    }
  } else if (seated) {
    // A passenger acts through the foot group. That is why the weapon bits below go to the foot
    // mask for passengers and to the vehicle mask for the driver.
    m.group_mask |= GROUP_FOOT;
  }
  human_weapon_view v;
  const bool weapon = human_weapon_view_of(p, &v);
  if (seated && weapon && !player_switching_weapons(p)) {
    if (human_ammo_is_ranged(v.ammo_type)) {
      if (seat.driver)
        m.vehicle_mask |= VEHICLE_WEAPONS;
      else
        m.foot_mask |= FOOT_FIRE;
    } else if (v.ammo_type == AMMO_THROWN) {
      if (seat.driver)
        m.vehicle_mask |= VEHICLE_THROWN;
      else
        m.foot_mask |= FOOT_PRIMARY_MELEE;
    }
  }
  if (seated && seat.seat_turret) {
    m.foot_mask |= FOOT_ZOOM;
    if (seat.turret_gunner_weapon) m.foot_mask |= FOOT_WEAPON_MELEE;
  }
  if (!(held_weapon_flags(p) & DISPATCH_WEAPON_FLAG_2)) m.general_mask |= GENERAL_INVENTORY;
  if (multiplayer()) m.general_mask |= GENERAL_MULTIPLAYER;
}

void masks_of_state(player* p, player_control_masks& m) {
  const bool mp = multiplayer();
  switch (p->movement_state) {
    case 0:
    case 12: masks_standing(p, m); break;
    case 1: masks_in_air(p, m, false); break;
    case 2: masks_in_air(p, m, true); break;
    case 3: {
      m = {3, mp ? 0xd2u : 0xc2u, FOOT_FIRE, 0, mp ? 0x16u : 0x10u};
      object* turret = human_get_operated_turret(p);
      // A turret that forces fine aim gets no zoom bit, so the player cannot switch that aim off.
      if (!turret || !player_dispatch_hooks_get().turret_forces_fine_aim(turret)) m.foot_mask |= FOOT_ZOOM;
      break;
    }
    case 4: m = {1, mp ? 0x32u : 0x22u, 0, 0, 0}; break;
    case 5: m = {3, mp ? 0xd2u : 0xc2u, FOOT_JUMP, 0, mp ? 0x106u : 0x100u}; break;
    case 6: m = {1, 0x82, 0, 0, 0}; break;
    case 7:
    case 10:
      m = {1, mp ? 0x92u : 0x82u, 0, 0, 0x80};
      backpack_lock(p, m);
      break;
    case 8:
    case 9: masks_vehicle(p, m); break;
    case 13:
    case 15: m = {0, mp ? 0x90u : 0x80u, 0, 0, 0}; break;
    case 16: m = {1, GENERAL_SATELLITE, 0, 0, 0}; break;
    default: m = {}; break;  // 11, 14 and anything unknown
  }
}

}  // namespace

const control_context_row& control_context_row_get(int context) {
  // A number outside the table gives row 0, whose callbacks do nothing.
  return CONTEXTS[context >= 0 && context < CONTROL_CONTEXT_COUNT ? context : 0];
}

void control_context_switch() {
  // A request for a context that does not exist is dropped.
  const bool known = control_context_requested > 0 && control_context_requested < CONTROL_CONTEXT_COUNT;
  if (known && control_context_requested != control_context_current) {
    // The exit runs while the old context is still current, and the number changes before the
    // enter, so each callback sees its own context.
    control_context_row_get(control_context_current).exit();
    control_context_current = control_context_requested;
    control_context_row_get(control_context_current).enter();
  }
  // Cleared after the switch, so a request made inside an enter or exit callback is dropped, while
  // one made by the update below waits for the next pass.
  control_context_requested = 0;
  player_look_clear();
  // A modal screen, or options that allow no vibration, keep the pad still.
  if (interface_services_get().modal_screen_count() > 0 || !gamepad_vibration_enabled())
    gamepad_set_vibration(0, 0.0f, 0.0f);
  control_context_row_get(control_context_current).update();
}

void control_context_pass(float) { control_context_switch(); }

player_dispatch_state& player_dispatch_get() { return g_state; }

void player_dispatch_reset() {
  g_state = player_dispatch_state{};
  control_context_requested = control_context_current = 0;
  player_controls_suspended = 0;
  player_input_locked = false;
  player_movement_reset();
  onlooker_reset();
}

bool player_switching_weapons(const player* p) {
  if (p->human_flags[0] & (HUMAN_F0_EQUIPPING | HUMAN_F0_UNEQUIPPING)) return true;
  // A pending entry equal to the equipped one is no switch, so choosing the weapon already in hand
  // takes no actions away.
  return p->next_inventory_entry && p->next_inventory_entry != p->equipped_entry;
}

bool player_look_blocked(const player* p) {
  // In multiplayer the look is blocked in each match state but 2, even when `p` is null.
  if (multiplayer() && multiplayer_services_get().match_state() != 2) return true;
  return p && (p->human_flags[0] & HUMAN_F0_CONTROLS_LOCKED);
}

bool player_move_blocked(const player* p) {
  const int party = game_party_mode_index();
  // Movement is blocked wherever the look is, and also with a party mode index other than -1 and
  // 7.
  return (party != -1 && party != 7) || player_look_blocked(p);
}

void player_controls_fill_masks(player* p, int mode) {
  player_control_masks& m = p->control_masks;
  // Emptied first, because an unknown mode fills in nothing and must not keep the previous frame's
  // permissions.
  m = player_control_masks{};
  p->control_requests[0] = p->control_requests[1] = p->control_requests[2] = 0;
  const bool mp = multiplayer();
  switch (mode) {
    case 0:
    case 2:
    case 3: masks_of_state(p, m); break;
    case 4:
    case 7: m = {4, mp ? 0x10u : 0u, 0, 0x21, 0}; break;
    case 5: m = {5, mp ? 0x12u : 2u, 0, 0x7f, 0x80}; break;
    case 6: {
      masks_standing(p, m);
      // Mode 6 keeps the foot bits of the standing fill and cuts down only the general and extra
      // masks.
      m.general_mask &= ~0xdu;
      m.extra_mask = 0x80;
      if (mp) m.general_mask |= GENERAL_MULTIPLAYER;
      break;
    }
    case 8: m = {4, mp ? 0x10u : 0u, 0, 0x7f, 0}; break;
    case 9: {
      m = {3, mp ? 0x13u : 3u, 0, 0, 0x20};
      human_weapon_view v;
      // Mode 9 grants no foot action by itself: a ranged weapon may fire, a thrown one gets its
      // primary action, and during a weapon switch neither applies.
      if (!player_switching_weapons(p) && human_weapon_view_of(p, &v)) {
        if (human_ammo_is_ranged(v.ammo_type)) m.foot_mask = FOOT_FIRE;
        if (v.ammo_type == AMMO_THROWN) m.foot_mask = FOOT_PRIMARY_MELEE;
      }
      break;
    }
    default: break;  // mode 1 and anything unknown: no filler, every mask 0
  }
}

namespace {

// Which control modes run the state's movement input and the camera input.
constexpr bool MODE_MOVES[UI_CONTROL_MODES] = {true, false, true, true, false, true, true, false, true, true};
// Modes 4 and 7 look without moving, mode 2 moves without looking, and mode 1 does neither.
constexpr bool MODE_LOOKS[UI_CONTROL_MODES] = {true, false, false, true, true, true, true, true, true, true};

bool known_mode(int mode) { return mode >= 0 && mode < UI_CONTROL_MODES; }

void movement_and_look(int mode, bool move, bool look) {
  // Without permission to move, the movement input still runs in its other form, whereas the look
  // is simply left out.
  if (move && known_mode(mode) && MODE_MOVES[mode])
    player_state_move_input();
  else
    player_move_input(true);
  if (look && known_mode(mode) && MODE_LOOKS[mode]) player_camera_input();
}

}  // namespace

void player_controls_frame_end() {
  // Cleared before the player is looked up, so the flags do not stay set when there is no player.
  g_state.move = g_state.look = g_state.fired0 = g_state.fired1 = g_state.ended = false;
  player* p = local_player_get();
  if (!p) return;
  p->control_masks = player_control_masks{};
  p->control_requests[0] = p->control_requests[1] = p->control_requests[2] = 0;
}

void player_controls_update() {
  // With a modal screen up or the multi-camera locked, nothing below happens: no masks are filled,
  // no trigger is released, and neither movement nor look is fed.
  if (interface_services_get().modal_screen_count() > 0 || multiplayer_services_get().multi_camera_locked()) return;
  player* p = local_player_get();
  const int mode = interface_services_get().ui_control_mode();
  player_dispatch_state& s = g_state;
  s.ended = false;
  // While suspended, or without a player, only the look goes on. This path returns before the
  // masks are filled.
  if (!p || player_controls_suspended) {
    s.move = false;
    movement_and_look(mode, false, true);
    return;
  }
  // The input lock grants nothing (no mask bit, no request), lets held triggers go and stops the
  // character; the look runs on.
  const bool locked = player_input_locked;
  if (locked) {
    p->control_masks = player_control_masks{};
    p->control_requests[0] = p->control_requests[1] = p->control_requests[2] = 0;
  } else {
    player_controls_fill_masks(p, mode);
  }
  s.move = !p->is_dead() && !locked;
  s.look = !multiplayer_services_get().backpack_locks_look(p);
  s.fired0 = s.fired1 = false;
  // Must come before the action groups, so that presses meant for the HUD do not also reach the
  // player's actions.
  if (multiplayer_services_get().hud_modal_active()) control_state_consume_all(0);
  const bool blocked = interface_services_get().cinematic_playing() ||
                       (p->player_flags & (PLAYER_CONTROL_BLOCK_A | PLAYER_CONTROL_BLOCK_B));
  // A cinematic or block flag stops movement and look and also keeps the action groups from
  // running, so the fired flags stay false and held triggers are released below.
  if (blocked) s.move = s.look = false;
  if (!blocked && !locked && !(p->human_flags[0] & HUMAN_F0_CONTROLS_LOCKED)) {
    player_action_groups(p);
    // An ended update leaves triggers, movement and look alone for this frame, for instance after
    // a context press that mounted or dropped something.
    if (s.ended) return;
  }
  // Has to follow the action groups, which set the fired flags. A trigger held last frame but not
  // fired in this one is let go here.
  if (!s.fired0) player_fire_release(p, 0);
  if (!s.fired1) player_fire_release(p, 1);
  movement_and_look(mode, s.move, s.look);
}
