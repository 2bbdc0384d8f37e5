/*
 * Moves a human from its equipped inventory entry to the next one, and manages the shields and
 * off-hand items that go with a weapon. Callers choose next_inventory_entry;
 * human_update_equipment then compares it with equipped_entry on each call and works through the
 * difference, usually as a stow action followed by a draw action. The two flags
 * HUMAN_F0_UNEQUIPPING and HUMAN_F0_EQUIPPING remember which half is running between calls. Every
 * real exchange goes through human_set_equipped_entry, which keeps the attachments, animation
 * group, locomotion input and replicated slot in step with the entry. Dropping a carried item also
 * rewrites the entry history, so that the previous weapon becomes the next one.
 */
#include "characters/human_equipment.h"

#include <cmath>
#include <cstring>

#include "app/match_state.h"
#include "base/math_scalar.h"
#include "base/message.h"
#include "base/random.h"
#include "characters/anim/anim_blend_tree.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_playback.h"
#include "characters/character_services.h"
#include "characters/character_table.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/human_weapons.h"
#include "characters/inventory.h"
#include "characters/player.h"
#include "characters/player_life.h"
#include "physics/body_actions.h"
#include "physics/collision_filter.h"
#include "physics/rigid_body.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "world/inventory_items.h"
#include "world/materials.h"
#include "world/object_attach.h"
#include "world/world.h"

namespace {

constexpr int MARKER_IMPACT_START = 9;  // "impact start" among the standard markers
constexpr uint32_t EQUIP_PLAY_FLAGS = 0x20;
constexpr uint32_t RECOIL_PLAY_FLAGS = 0x2000 | 0x10;  // played on the owner
constexpr int ACTION_STATE_INACTIVE = 13;
constexpr int ACTION_STATE_BLOCKED = 15;
constexpr int ACTION_STATE_COVER = 12;
constexpr int MOVE_MODE_TAKE_OFF = 4;
constexpr int MOVE_MODE_AIRBORNE = 5;
constexpr int HELD_ACTION_MODE_CARRY = 2;
constexpr uint32_t F2_RAGDOLL_LOCKED = 0x8000;
constexpr float FRAMES_PER_SECOND = 30.0f;
constexpr float GRAVITY = 9.8f;
constexpr float PLAYER_TREE_SPEED = 5.0f;  // the locomotion tree's input is the speed over 5 m/s
constexpr int SIGHT_RAIL_DRIVER = 2;
constexpr int SIGHT_SNIPER = 3;
constexpr int REPLICATED_BARE_HANDS = 7;

equipment_services& svc() { return equipment_services_get(); }
bool is_player(const human* h) { return h->subtype == OBJECT_SUBTYPE_PLAYER; }
object* weapon_of(const inventory_entry* e) { return e ? weapon_object_from_handle(e->held) : nullptr; }
weapon_row_view view_of_weapon(object* weapon) { return weapon_row_view_get(svc().weapon_row_of(weapon)); }
weapon_row_view view_of_entry(const inventory_entry* e) {
  return weapon_row_view_get(e && e->info ? svc().weapon_row_of_item(e->info) : nullptr);
}
bool non_inventory(const inventory_entry* e) { return (view_of_entry(e).flags & WEAPON_ROW_NON_INVENTORY) != 0; }

// A handle whose object is already gone is simply cleared, so this may be called on any stored
// handle, empty ones included.
void destroy_handle(object_handle* handle) {
  if (object* obj = object_from_handle(*handle)) object_destroy(obj, &world_main(), false);
  *handle = OBJECT_HANDLE_NONE;
}

bool group_plays(const anim_controller* c, int group) { return c && anim_controller_find_slot(group, c) >= 0; }

int impact_start_marker() { return anim_standard_marker(MARKER_IMPACT_START); }

// The animation group of the weapon's set (the default group without a weapon).
void use_weapon_anim_group(human* h, const weapon_row_view& view) {
  anim_controller* c = human_anim_controller(h);
  if (c) c->anim_group = view.anim_group > 0 ? view.anim_group : 0;
}

// The weapon leaves the hand: a player hangs it on its body, or without a place on the body for it
// keeps it in his hand out of sight (let go, it would hang in the air where his hand was); others
// let it go.
void release_old_weapon(human* h, object* weapon) {
  // The attach point is taken from previous_inventory_entry, not from the entry being released, so
  // a caller has to update the entry history before the exchange for the weapon to hang in its own
  // place.
  const inventory_entry* previous = h->previous_inventory_entry;
  if (is_player(h) && previous && previous->attach_point >= 0) {
    object_attach_to_tag(h, weapon, previous->attach_point, svc().item_find_tag(weapon, "weapon_handle"), false, true);
  } else if (is_player(h)) {
    human_release_trigger(h);
    svc().item_set_hidden(weapon, true);
  } else {
    human_release_trigger(h);
    svc().item_set_held(weapon, h, false);
    object_detach_child(weapon, h);
  }
  // The off-hand item and the shield belong to the weapon being released. Both are destroyed here,
  // and take_new_weapon makes them again if the next weapon calls for them.
  destroy_handle(&h->off_hand_item_handle);
  destroy_handle(&h->shield_handle);
}

// The off-hand item of the row, attached to the hand tag; false when it cannot be made.
bool attach_off_hand_item(human* h, const item_info* row, int tag) {
  object_handle made = svc().item_create(row, h->position, h->orientation);
  object* prop = object_from_handle(made);
  if (!prop) return false;
  h->off_hand_item_handle = made;
  object_attach_to_tag(h, prop, tag, -1, false, true);
  return true;
}

// The item that some weapons show in the other hand (the projectile about to be thrown).
void make_off_hand_item(human* h, object* weapon, const weapon_row_view& view) {
  if (!(view.flags & WEAPON_ROW_DRAW_PROJECTILE_IN_OPPOSITE_HAND)) return;
  // A remote charge appears in the other hand only while the service still allows one more to be
  // placed.
  if (view.weapon_class == WEAPON_ROW_CLASS_THROWN_CHARGE && !svc().remote_charge_can_place(h, 1)) return;
  // The projectile goes in the hand opposite the weapon: a weapon held in the left hand sits on
  // off_hand_tag, so its projectile takes main_hand_tag.
  const bool left = (view.flags & WEAPON_ROW_HELD_IN_LEFT_HAND) != 0;
  if (!attach_off_hand_item(h, view.projectile_item, left ? h->main_hand_tag : h->off_hand_tag)) {
    debug_printf("Unable to create offhand item for weapon %s - World.create_object() failed.\n",
                 view.name ? view.name : "");
    return;
  }
  svc().item_set_held(object_from_handle(h->off_hand_item_handle), h, svc().weapon_has_ammo(weapon));
}

void take_new_weapon(human* h, object* weapon, const weapon_row_view& view) {
  const bool left = (view.flags & WEAPON_ROW_HELD_IN_LEFT_HAND) != 0;
  object_attach_to_tag(h, weapon, left ? h->off_hand_tag : h->main_hand_tag,
                       svc().item_find_tag(weapon, "weapon_handle"), false, true);
  svc().item_set_held(weapon, h, true);
  svc().item_set_hidden(weapon, false);
  svc().weapon_prepare_sounds(weapon);
  make_off_hand_item(h, weapon, view);
  // A human with the riot shield flag gets a new shield with each weapon it takes. When creation
  // fails, the handle is destroyed, since human_create_riot_shield may already have stored a
  // shield that it could not attach.
  if (h->human_flags[0] & HUMAN_F0_RIOT_SHIELD) {
    if (const item_info* shield = character_services_get().item_info_find("riot_shield"))
      if (!human_create_riot_shield(h, shield, true)) destroy_handle(&h->shield_handle);
  }
  if (is_player(h) && view.name) {
    if (h->is_local_player && strcmp(view.name, "rail_driver") == 0)
      interface_services_get().hud_sight_set_mode(SIGHT_RAIL_DRIVER);
    if (h->is_local_player && strcmp(view.name, "sniper_rifle") == 0)
      interface_services_get().hud_sight_set_mode(SIGHT_SNIPER);
    if (interface_services_get().ovl_inventory_is_open()) interface_services_get().ovl_inventory_refresh();
  }
  if (is_player(h)) multiplayer_services_get().backpack_weapon_changed(h);
}

// A player's locomotion tree takes its speed at once when its weapon changes.
void refresh_locomotion_tree(human* h) {
  anim_controller* c = human_anim_controller(h);
  if (!is_player(h) || !c || !c->base_slot || !(c->base_slot->flags & ANIM_SLOT_BLEND_TREE)) return;
  // The tree input is a fraction of 5 m/s: a player moving at 2.5 m/s gives 0.5. Without this, a
  // tree that starts with the new weapon's animation set would have to catch up with a speed the
  // player already has.
  const float input = vector3_length(h->move_velocity) / PLAYER_TREE_SPEED;
  anim_controller_tree_set_input_now(ANIM_ID_BASE_SLOT, c, input);
  anim_controller_tree_set_input(ANIM_ID_BASE_SLOT, c, input);
}

bool turret_keeps_zoom(const human* h) { return human_movement_hooks_get().turret_keeps_zoom(h); }

// ---- the switch ----

// Nothing to switch: the equip bookkeeping of the frame after the exchange.
void finish_switch(human* h) {
  // The flag is still set on the first call after the exchange, so the zoom exit and the tool tips
  // below run once per completed draw, not on each idle frame.
  if (h->human_flags[0] & HUMAN_F0_EQUIPPING) {
    h->human_flags[0] &= ~HUMAN_F0_EQUIPPING;
    if (is_player(h)) {
      player* p = static_cast<player*>(h);
      if ((p->zoom_mode == 2 || p->zoom_mode == 3) && !turret_keeps_zoom(p)) player_leave_zoom(p);
      const char* name = h->equipped_entry && h->equipped_entry->info ? h->equipped_entry->info->name : nullptr;
      if (name && !multi_match_active() && !multi_party_mode_active()) {
        if (strcmp(name, "propane_tank") == 0 || strcmp(name, "hydrogen_tank") == 0)
          interface_services_get().character_tool_tip_show("Hydrogen_Tanks");
        else if (strcmp(name, "thermobaric_rockets") == 0)
          interface_services_get().character_tool_tip_show("Thermobaric_Rocket");
        else if (strcmp(name, "rpg_launcher") == 0 && svc().upgrade_rocket_count() > 1)
          interface_services_get().character_tool_tip_show("Multi_Rockets");
      }
    }
  }
  h->human_flags[0] &= ~HUMAN_F0_UNEQUIPPING;
}

// Whether a pending switch must wait for a later frame.
bool switch_waits(human* h, const anim_controller* c) {
  // A non-player character in the air waits, unless the switch was requested while airborne; that
  // request flag is cleared when the exchange point is reached.
  if (!is_player(h) && (h->move_mode == MOVE_MODE_TAKE_OFF || h->move_mode == MOVE_MODE_AIRBORNE) &&
      !(h->human_flags[1] & HUMAN_F1_SWITCH_REQUESTED_AIRBORNE))
    return true;
  if (h->movement_state == ACTION_STATE_INACTIVE || h->movement_state == ACTION_STATE_BLOCKED) return true;
  // A readied grenade holds back others until its action ends, while a player gives up the action
  // through human_end_reload and goes on to the remaining tests.
  if (group_plays(c, HUMAN_GROUP_GRENADE_READY)) {
    if (!is_player(h)) return true;
    human_end_reload(h);
  }
  return group_plays(c, HUMAN_GROUP_HELD_ACTION) || h->weapon_lock != 0;
}

// The cases that switch without animation. A human without an animation controller has no
// action to wait for and counts among them.
bool switch_without_animation(const human* h, const anim_controller* c) {
  return h->vehicle_handle != OBJECT_HANDLE_NONE || interface_services_get().cutscene_playing() ||
         (h->human_flags[0] & HUMAN_F0_SWITCH_AT_ONCE) || !c;
}

// The whole switch in one call. A rider and a cutscene switch here too: nothing plays the switch's
// animations for them, and a switch left pending would keep a non-player character out of its AI.
void switch_at_once(human* h, const inventory_entry* before, anim_controller* c) {
  constexpr uint32_t BOTH = HUMAN_F0_EQUIPPING | HUMAN_F0_UNEQUIPPING;
  if ((h->human_flags[0] & BOTH) || before != h->next_inventory_entry) h->human_flags[0] &= ~BOTH;
  // Remembered before the flag is cleared, because only an explicitly requested instant switch
  // goes on to reset the animation weights; riders and cutscenes stop after the exchange.
  const bool asked = (h->human_flags[0] & HUMAN_F0_SWITCH_AT_ONCE) != 0;
  h->human_flags[0] &= ~HUMAN_F0_SWITCH_AT_ONCE;
  human_set_equipped_entry(h, h->next_inventory_entry);
  if (!asked || !c) return;
  // Gives the base slot full weight and the other base layer slots none, so the old weapon's
  // stance does not blend out after a switch that should show at once.
  for (int i = 0; i < c->slot_count; ++i) {
    anim_slot& s = c->slots[i];
    if ((s.flags & ANIM_SLOT_IN_USE) && (s.flags & ANIM_SLOT_BASE_LAYER)) s.weight = &s == c->base_slot ? 1.0f : 0.0f;
  }
}

// The switch action passed "impact start" this frame. An action that ends without passing the
// marker (it has none, or one past its last frame) exchanges the weapons as it ends, so a switch
// never waits for a marker that cannot come (it would replay the action for ever).
bool exchange_point_passed(const anim_controller* c) {
  return anim_controller_marker_triggered(HUMAN_GROUP_EQUIP, c, impact_start_marker()) ||
         anim_controller_slot_ending(HUMAN_GROUP_EQUIP, c);
}

// A carried object glides into the hands until the equip animation reaches its marker.
void glide_carried_object(human* h, anim_controller* c) {
  object* item = weapon_of(h->next_inventory_entry);
  if (!item || !group_plays(c, HUMAN_GROUP_EQUIP)) return;
  float marker = anim_controller_marker_time(HUMAN_GROUP_EQUIP, c, 0, impact_start_marker());
  if (marker < 0.0f) return;
  // f is the number of frames left until the marker. With the marker at 0.5 s and the action at
  // frame 5, f is 0.5 * 30 - 5 = 10, so the item covers a tenth of its remaining way; with 1 frame
  // left it covers all of it. Its forward direction turns by the same share.
  float f = marker * FRAMES_PER_SECOND - static_cast<float>(anim_controller_get_frame(HUMAN_GROUP_EQUIP, c));
  if (f <= 0.0f) return;
  // The height part of the facing is dropped so that looking up or down does not move the target
  // point; a facing straight up or down leaves no horizontal part and is not normalised.
  vector3 ahead{h->orientation.forward.x, 0.0f, h->orientation.forward.z};
  const float length = vector3_length(ahead);
  if (length > 0.0f) ahead = ahead * (1.0f / length);
  const vector3 target = h->position + ahead * HUMAN_CARRY_GLIDE_OFFSET + vector3{0.0f, HUMAN_CARRY_GLIDE_OFFSET, 0.0f};
  const vector3 position = item->position + (target - item->position) * (1.0f / f);
  const vector3 forward = item->orientation.forward + (h->orientation.forward - item->orientation.forward) * (1.0f / f);
  matrix33 orientation;
  matrix33_from_direction(orientation, forward);
  item->set_transform(position, orientation, true);
}

// Plays the chosen switch action; an action the set cannot play exchanges the weapons at once.
void play_switch_action(human* h, anim_controller* c, int action, const weapon_row_view& view, bool carried) {
  use_weapon_anim_group(h, view);
  // When the action cannot play, no marker will come to finish this half of the switch. The flags
  // are cleared and the result applied directly: the next entry for a draw, empty hands for a
  // stow.
  if (anim_play_action(c, action, HUMAN_GROUP_EQUIP, EQUIP_PLAY_FLAGS, 1.0f, 1.0f) < 0) {
    h->human_flags[0] &= ~(HUMAN_F0_EQUIPPING | HUMAN_F0_UNEQUIPPING);
    human_set_equipped_entry(
        h, (action == HUMAN_ACTION_EQUIP || action == HUMAN_ACTION_MOVE_EQUIP) ? h->next_inventory_entry : nullptr);
    return;
  }
  if (carried) {
    h->held_action_group = HUMAN_GROUP_EQUIP;
    h->held_action_mode = HELD_ACTION_MODE_CARRY;
  }
  refresh_locomotion_tree(h);
}

// Starts one half of the switch. With something equipped it stows, and only a later call, finding
// the hands empty, draws the next entry. A weapon that cannot be holstered yet changes no flags,
// so the same question is asked again on the next call.
void start_switch_animation(human* h, anim_controller* c, bool free_player) {
  if (h->equipped_entry) {
    object* weapon = weapon_of(h->equipped_entry);
    if (!weapon || !svc().weapon_can_holster(weapon)) return;
    h->human_flags[0] = (h->human_flags[0] | HUMAN_F0_UNEQUIPPING) & ~HUMAN_F0_EQUIPPING;
    // A player without a carried object skips the stow animation: the weapon leaves the hand now,
    // and the draw starts on the next call.
    if (free_player) {
      human_set_equipped_entry(h, nullptr);
      return;
    }
    const bool carried = non_inventory(h->equipped_entry);
    // The moving variant is used when action_sub_state is not 0. Carried objects use the standing
    // action in either case.
    const int action = carried || h->action_sub_state == 0 ? HUMAN_ACTION_UNEQUIP : HUMAN_ACTION_MOVE_UNEQUIP;
    play_switch_action(h, c, action, view_of_weapon(weapon), carried);
    return;
  }
  object* weapon = weapon_of(h->next_inventory_entry);
  if (!weapon) return;
  const bool carried = non_inventory(h->next_inventory_entry);
  if (is_player(h)) svc().weapon_draw(weapon);
  const int action = carried ? HUMAN_ACTION_EQUIP : human_choose_equip_action(h);
  h->human_flags[0] = (h->human_flags[0] | HUMAN_F0_EQUIPPING) & ~HUMAN_F0_UNEQUIPPING;
  play_switch_action(h, c, action, view_of_weapon(weapon), carried);
}

// ---- shields and attached items ----

uint8_t steel_material() {
  static const uint8_t material = material_id_from_name("Steel-Normal");
  return material;
}

// cos(20°), less the rounding of a normalised direction, so that a point exactly 20° off the
// axis counts as faced.
float shield_facing_cosine() {
  static const float cosine = cosf(HUMAN_SHIELD_FACING_DEGREES * 3.14159265f / 180.0f) - 1e-6f;
  return cosine;
}

// The hand a shield is held in: the one opposite the weapon; -1 when the weapon needs both.
int shield_hand_tag(const human* h) {
  // Uses the weapon actually in use, so a turret's weapon decides the hand while the human is on a
  // turret. Without a weapon row there is no hand to choose, and the result is -1.
  object* weapon = human_get_weapon(h);
  const weapon_info* row = weapon ? svc().weapon_row_of(weapon) : nullptr;
  if (!row) return -1;
  const weapon_row_view view = weapon_row_view_get(row);
  if (view.flags & WEAPON_ROW_DRAW_PROJECTILE_IN_OPPOSITE_HAND) return -1;
  return (view.flags & WEAPON_ROW_HELD_IN_LEFT_HAND) ? h->main_hand_tag : h->off_hand_tag;
}

}  // namespace

object* human_get_weapon(const human* h) {
  if (!h) return nullptr;
  // A turret's weapon takes precedence, and the equipped entry's weapon is the fallback when the
  // turret yields none.
  if (h->status.turret != OBJECT_HANDLE_NONE)
    if (object* weapon = svc().turret_weapon(h->status.turret)) return weapon;
  return weapon_of(h->equipped_entry);
}

// The exchange itself, without animation. The old weapon is released before equipped_entry
// changes, and the new one is taken after. A null entry leaves the hands bare, sets the default
// animation group and, in a match, replicates slot 7. Passing the entry already equipped releases
// and takes the same weapon again, which rebuilds its attachments.
void human_set_equipped_entry(human* h, inventory_entry* entry) {
  if (!h) return;
  if (object* old_weapon = weapon_of(h->equipped_entry)) release_old_weapon(h, old_weapon);
  h->equipped_entry = entry;
  object* weapon = weapon_of(entry);
  const weapon_row_view view = weapon ? view_of_weapon(weapon) : weapon_row_view{};
  if (weapon) take_new_weapon(h, weapon, view);
  h->weapon_held = weapon != nullptr;
  use_weapon_anim_group(h, view);
  refresh_locomotion_tree(h);
  if (is_player(h) && multi_match_active() && !multi_party_mode_active())
    multiplayer_services_get().multi_weapon_slot_set(h, entry ? entry->slot : REPLICATED_BARE_HANDS);
}

// Meant to be called each frame. A typical non-player switch from A to B runs as follows: the stow
// action starts, its marker empties the hands, the draw action starts once the stow is ending, its
// marker equips B, and the next call finds both entries equal and clears the flags. If the next
// entry is null, the switch is finished as soon as the hands are empty.
void human_update_equipment(human* h) {
  if (!h) return;
  if (h->equipped_entry == h->next_inventory_entry) {
    finish_switch(h);
    return;
  }
  anim_controller* c = human_anim_controller(h);
  if (switch_waits(h, c)) return;
  const inventory_entry* before = h->equipped_entry;
  if (switch_without_animation(h, c)) {
    switch_at_once(h, before, c);
    return;
  }
  // Both are read before any exchange below, since human_set_equipped_entry changes the equipped
  // entry that free_player depends on.
  const bool marker = group_plays(c, HUMAN_GROUP_EQUIP) && exchange_point_passed(c);
  const bool free_player = is_player(h) && !human_holds_non_inventory_item(h);
  if (marker) {
    h->human_flags[1] &= ~HUMAN_F1_SWITCH_REQUESTED_AIRBORNE;
    if (h->human_flags[0] & HUMAN_F0_EQUIPPING) {
      human_set_equipped_entry(h, h->next_inventory_entry);
    } else if ((h->human_flags[0] & HUMAN_F0_UNEQUIPPING) && !free_player) {
      // A carried object is let go into the world instead of being stowed. The drop may choose a
      // new next entry, so the call ends here and the next one starts from the new state.
      if (human_holds_non_inventory_item(h)) {
        human_drop_equipped_item(h);
        return;
      }
      human_set_equipped_entry(h, nullptr);
    }
  } else if ((h->human_flags[0] & HUMAN_F0_EQUIPPING) && non_inventory(h->next_inventory_entry)) {
    glide_carried_object(h, c);
  }
  // The current action plays out before the other half starts. An action in its last moments no
  // longer blocks, so the draw can follow the stow without a gap.
  if (group_plays(c, HUMAN_GROUP_EQUIP) && !anim_controller_slot_ending(HUMAN_GROUP_EQUIP, c)) return;
  start_switch_animation(h, c, free_player);
}

bool human_create_riot_shield(human* h, const item_info* row, bool quiet) {
  const uint32_t flags = svc().item_row_flags(row);
  if (!h || !row || !(flags & (ITEM_ROW_SHIELD_HELD | ITEM_ROW_SHIELD_WORN)) || !h->anim ||
      h->shield_handle != OBJECT_HANDLE_NONE)
    return false;
  object_handle made = svc().item_create(row, h->position, h->orientation);
  object* shield = object_from_handle(made);
  if (!shield) {
    debug_printf("Unable to create riot shield item - World.create_object() failed.\n");
    return false;
  }
  // The handle is stored before the tags are looked up. A false result from here on therefore
  // leaves a created but unattached shield in shield_handle, which the caller has to destroy, as
  // take_new_weapon does.
  h->shield_handle = made;
  const int child_tag = svc().item_find_tag(shield, "weapon_handle");
  if (child_tag < 0) return false;
  // A worn shield hangs at the neck whatever the weapon, while a held one needs a free hand and
  // fails with a weapon that occupies both.
  const int tag = (flags & ITEM_ROW_SHIELD_WORN) ? h->find_tag("neck") : shield_hand_tag(h);
  if (tag < 0) return false;
  object_attach_to_tag(h, shield, tag, child_tag, false, true);
  svc().item_set_held(shield, h, true);
  (void)quiet;  // the moved mark is the world streamer's; a shield made here is never saved
  if (svc().item_wants_body(shield)) human_setup_attached_item(shield, h);
  return true;
}

// Gives an item on a human a physics body that follows its holder. True means the item was
// accepted, not that a body exists: if none could be made, the filter, acceleration and properties
// are skipped.
bool human_setup_attached_item(object* item, human* h) {
  if (!item || !h || !svc().item_wants_body(item)) return false;
  svc().item_add_flags(item, ITEM_FLAG_ATTACHED_BODY);
  const uint8_t material = steel_material();
  svc().item_set_held(item, h, true);
  if (!svc().item_create_physics_body(item) || item->body == BODY_NONE) return true;
  collision_filter_info filter = HUMAN_ATTACHED_ITEM_FILTER;
  physkit_body_swap_filter_info(&filter, item->body, true);
  // An upward acceleration of 9.8 cancels gravity, so the body does not sag away from the hand or
  // neck. human_drop_shield sets it back to zero so that a dropped shield falls.
  physkit_body_set_constant_acceleration(item->body, vector3{0.0f, GRAVITY, 0.0f});
  // The body gets its holder's handle as the object to ignore, so that shield and holder do not
  // push each other. Each property is removed before it is added so that a value left from an
  // earlier setup does not remain beside the new one.
  physkit_entity_remove_property(item->body, PHYSICS_PROPERTY_IGNORE_OBJECT);
  physkit_entity_add_property(item->body, PHYSICS_PROPERTY_IGNORE_OBJECT, h->handle);
  physkit_entity_remove_property(item->body, PHYSICS_PROPERTY_MATERIAL_B);
  physkit_entity_add_property(item->body, PHYSICS_PROPERTY_MATERIAL_B, material);
  return true;
}

void human_remove_worn_shield(human* h) {
  if (!h || (h->human_flags[0] & HUMAN_F0_RIOT_SHIELD)) return;
  object* shield = object_from_handle(h->shield_handle);
  if (shield && (svc().item_row_flags(svc().item_row_of(shield)) & ITEM_ROW_SHIELD_WORN))
    destroy_handle(&h->shield_handle);
}

bool human_has_shield(const human* h) { return h && object_from_handle(h->shield_handle) != nullptr; }

void human_drop_shield(human* h) {
  object* shield = h ? object_from_handle(h->shield_handle) : nullptr;
  if (!shield) return;
  // A worn shield is destroyed with the drop; only a held one is tossed into the world as an
  // object of its own.
  if (svc().item_row_flags(svc().item_row_of(shield)) & ITEM_ROW_SHIELD_WORN) {
    destroy_handle(&h->shield_handle);
    return;
  }
  // Clearing the handle first gives up the human's hold on the shield, so a later weapon change,
  // which destroys whatever shield_handle names, leaves the tossed shield alone.
  h->shield_handle = OBJECT_HANDLE_NONE;
  object_detach_from_parent(shield);
  svc().item_set_owner(shield, OBJECT_HANDLE_NONE);
  svc().item_set_held(shield, nullptr, false);
  if (shield->body == BODY_NONE) svc().item_create_physics_body(shield);
  if (shield->body == BODY_NONE) return;
  // A body that floated with its holder falls again.
  physkit_body_set_constant_acceleration(shield->body, vector3{0.0f, 0.0f, 0.0f});
  const vector3 direction =
      vector3_random_in_cone(shield->orientation.forward, std::cos(HUMAN_SHIELD_TOSS_DEGREES * PI / 180.0f), 1.0f);
  // The holder's own velocity is added to the toss, so a shield dropped while running keeps moving
  // along with the runner.
  vector3 carried;
  human_get_body_velocity(h, &carried);
  const float speed = random_float_range(HUMAN_SHIELD_TOSS_SPEED_MIN, HUMAN_SHIELD_TOSS_SPEED_MAX);
  physkit_body_set_linear_velocity(shield->body, direction * speed + carried);
}

bool human_shield_faces_point(const human* h, const vector3& point, bool need_flag) {
  if (!h || (need_flag && !(h->human_flags[0] & HUMAN_F0_RIOT_SHIELD))) return false;
  object* shield = object_from_handle(h->shield_handle);
  if (!shield) return false;
  const int r = h->ragdoll_state;
  // The shield protects in ragdoll states 0, 2 and 3, and in state 4 as long as the lock flag is
  // not set; in other states its facing is not even tested.
  if (!(r == 0 || r == 2 || r == 3 || (r == 4 && !(h->human_flags[2] & F2_RAGDOLL_LOCKED)))) return false;
  // The direction runs from the human's centre, not from the shield. A point exactly at the centre
  // has no direction and counts as not faced.
  vector3 d = point - human_centre(h);
  const float length = vector3_length(d);
  if (length <= 0.0f) return false;
  d = d * (1.0f / length);
  const bool worn = (svc().item_row_flags(svc().item_row_of(shield)) & ITEM_ROW_SHIELD_WORN) != 0;
  // A worn shield faces along its up axis and a held one along its forward axis. For an axis along
  // z, a point 1 aside and 3 ahead is about 18 degrees off and faced (0.949 against 0.940), while
  // 1 aside and 2 ahead is about 27 degrees off and not (0.894).
  vector3 axis = worn ? shield->orientation.up : shield->orientation.forward;
  const float axis_length = vector3_length(axis);
  if (axis_length <= 0.0f) return false;
  axis = axis * (1.0f / axis_length);
  return vector3_dot(d, axis) >= shield_facing_cosine();
}

void human_give_character_inventory(human* h) {
  if (!h) return;
  // The inventory is emptied even in multiplayer and for a human without character info; only the
  // handing out of the character's own weapons is skipped there.
  inventory_clear(h, false, false);
  if (multi_party_mode_active() || multi_match_active() || !h->info) return;
  for (int i = 0; i < h->info->inventory_count; ++i) {
    const character_inventory_entry& entry = h->info->inventory[i];
    const inventory_item_info* item = entry.item;
    // A player receives the golden hammer in place of the sledgehammer where the item table has
    // one; otherwise the ordinary one stays.
    if (is_player(h) && item && item->name && strcmp(item->name, "sledgehammer") == 0)
      if (const inventory_item_info* golden = inventory_item_info_from_name("golden_hammer")) item = golden;
    inventory_add_weapon(h, item, entry.count, -1, entry.slot, true, false, true);
  }
}

void human_melee_recoil(human* h) {
  // A weapon lock of 0 means no strike is under way, so there is nothing to recoil from.
  if (!h || h->weapon_lock == 0) return;
  anim_controller* c = human_anim_controller(h);
  // The strike's animation freezes where the blow rebounded.
  if (const anim_slot* strike = c ? anim_controller_get_slot(HUMAN_GROUP_MELEE_STRIKE, c) : nullptr)
    anim_player_set_speed(c->player, strike->play, 0.0f);
  h->human_flags[1] |= HUMAN_F1_MELEE_RECOIL;
  if (c) anim_play_action(c, HUMAN_ACTION_IMPACT_FROM_FRONT, HUMAN_GROUP_MELEE_STRIKE, RECOIL_PLAY_FLAGS, 1.0f, 1.0f);
}

void human_equip_selected(human_actor* h) {
  if (!h->equipped_entry) return;
  ++h->weapon_equips;
  if (human* character = human_of(h)) {
    // Hands over the entry that is already equipped, so that the exchange attaches the weapon to
    // the body. An actor that is not a full human has just its weapon_held mark set.
    human_set_equipped_entry(character, h->equipped_entry);
  } else {
    h->weapon_held = true;
  }
}

bool human_holds_non_inventory_item(const human* h) {
  const inventory_entry* e = h ? h->equipped_entry : nullptr;
  return h && (weapon_row_view_get(e && e->info ? svc().weapon_row_of_item(e->info) : nullptr).flags &
               WEAPON_ROW_NON_INVENTORY) != 0;
}

void human_drop_equipped_item(human* h) {
  inventory_entry* e = h ? h->equipped_entry : nullptr;
  if (!e) return;
  object* item = weapon_object_from_handle(e->held);
  // Decided before the hands are emptied. If another entry was already chosen as next, the history
  // stays as it is; otherwise it moves up one place: with P and then R as the previous entries, P
  // becomes next, R becomes previous and the last place is empty.
  const bool weapon_was_next = h->next_inventory_entry != nullptr && h->next_inventory_entry != e;
  human_set_equipped_entry(h, nullptr);
  if (item) {
    svc().item_set_owner(item, OBJECT_HANDLE_NONE);
    svc().item_set_held(item, nullptr, false);
    svc().item_create_physics_body(item);
  }
  e->held = OBJECT_HANDLE_NONE;  // the item stays in the world
  // The whole count is used up, since the object has left the inventory; an entry with a count of
  // 0 still uses 1.
  inventory_use_ammo(h, e, e->count > 0 ? e->count : 1);
  if (!weapon_was_next) {
    h->next_inventory_entry = h->previous_inventory_entry;
    h->previous_inventory_entry = h->previous_inventory_entry_2;
    h->previous_inventory_entry_2 = nullptr;
  }
}

bool human_create_off_hand_item(human* h, const item_info* row) {
  if (!h || !row || !svc().item_create) return false;
  // The earlier item is destroyed before the new one is made, so a failed creation leaves the off
  // hand empty.
  destroy_handle(&h->off_hand_item_handle);
  return attach_off_hand_item(h, row, h->off_hand_tag);
}

void human_remove_off_hand_item(human* h) {
  // A human with the riot shield flag keeps its off-hand item; the call then does nothing.
  if (!h || (h->human_flags[0] & HUMAN_F0_RIOT_SHIELD)) return;
  destroy_handle(&h->off_hand_item_handle);
}
