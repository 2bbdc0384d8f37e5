/*
 * Runs two timed uses of the world, restocking at an ammo box and occupying an action node, plus
 * the alpha of the worn backpack. An interaction call starts a use by setting the player's
 * movement state, and the matching update function then carries it forward and ends it. Both uses
 * put the weapons away first, and the holstered flag in player_flags records that. Ammo amounts
 * pass from the hook table through resupply_amount to the equipment services. The hooks must be
 * installed before a restock, since the default ones answer zero and nothing is refilled.
 */
#include "characters/player_resupply.h"

#include <algorithm>
#include <cmath>

#include "app/difficulty.h"
#include "app/gameflow.h"
#include "base/hook_table.h"
#include "characters/action_node_claims.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_equipment.h"
#include "characters/human_movement.h"
#include "characters/human_services.h"
#include "characters/inventory.h"
#include "characters/level_object_services.h"
#include "characters/player.h"
#include "characters/player_cover.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "world/district_control.h"
#include "world/interaction_objects.h"
#include "world/inventory_items.h"
#include "world/level_objects/action_node.h"
#include "world/world.h"

namespace {

constexpr uint8_t OBJECT_TYPE_ITEM = 1;
constexpr int DIFFICULTY_AMMO_BOX_RESTOCK = 11;
constexpr int RESTOCK_LISTED_MAX = 3;
constexpr float APPROACH_REACH = 1.0f;
constexpr float APPROACH_HEIGHT = 0.1f;
constexpr int PATH_STATE_WALK = 6;
constexpr uint32_t HUMAN_F2_NODE_BITS = 0x8 | 0x10;
// Upper bound on the walk round the circular inventory, so a ring that never closes on its first
// entry cannot hang the restock.
constexpr int INVENTORY_RING_MAX = 64;
// The approach point in the box's frame: in front of it.
constexpr float APPROACH_FORWARD = 0.8f;

int32_t no_count(const inventory_entry*) { return 0; }

// A zero from row_restock makes player_resupply_restock pass over the entry, so with these
// defaults a restock changes no weapon.
const player_resupply_hooks DEFAULT_HOOKS = {no_count, no_count, no_count};
player_resupply_hooks g_hooks = DEFAULT_HOOKS;

object* weapon_of(const inventory_entry* e) { return e ? object_from_handle(e->held) : nullptr; }

// Null when the handle leads to no object or to one of another type; set_held accepts that null
// and does nothing.
object* off_hand_item(const player* p) {
  object* item = object_from_handle(p->off_hand_item_handle);
  return item && item->type == OBJECT_TYPE_ITEM ? item : nullptr;
}

void set_held(player* p, object* item, bool held) {
  if (item) equipment_services_get().item_set_held(item, p, held);
}

// A box at (10, 0, 5) with forward (0, 0, 1) gives (10, 0, 5.8).
vector3 approach_point(const object* box) { return box->position + box->orientation.forward * APPROACH_FORWARD; }

bool busy(const player* p) { return (p->human_flags[1] & HUMAN_F1_ON_LADDER) != 0; }

// Resets the player's own state fields only; claims on nodes are given up in
// player_release_action_node.
void end_node_state(player* p) {
  p->human_flags[2] &= ~HUMAN_F2_NODE_BITS;
  p->desired_speed = -1.0f;
  p->movement_state = HUMAN_ACTION_ON_FOOT;
  p->current_action_node = -1;
}

void back_to_previous_weapon(player* p) {
  human_select_inventory_entry(p, p->previous_inventory_entry);
  p->desired_speed = -1.0f;
  p->movement_state = HUMAN_ACTION_ON_FOOT;
}

}  // namespace

HOOK_TABLE_DEFINE(player_resupply_hooks, g_hooks, DEFAULT_HOOKS);

player_resupply_hooks& player_resupply_hooks_get() { return g_hooks; }
void player_resupply_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

// The flag makes a second call harmless. The equipped entry stays set, because
// player_unholster_weapons reads it to know which weapon to take in hand again.
void player_holster_weapons(player* p) {
  if (!p || (p->player_flags & PLAYER_F_WEAPONS_HOLSTERED)) return;
  set_held(p, weapon_of(p->equipped_entry), false);
  set_held(p, off_hand_item(p), false);
  p->player_flags |= PLAYER_F_WEAPONS_HOLSTERED;
}

void player_unholster_weapons(player* p) {
  if (!p || !(p->player_flags & PLAYER_F_WEAPONS_HOLSTERED)) return;
  set_held(p, weapon_of(p->equipped_entry), true);
  set_held(p, off_hand_item(p), true);
  // With nothing equipped there is no weapon to bring back, so the first inventory entry is
  // selected instead.
  if (!p->equipped_entry && p->inventory) human_select_inventory_entry(p, p->inventory);
  p->player_flags &= ~PLAYER_F_WEAPONS_HOLSTERED;
}

void player_end_resupply(player* p) {
  if (!p) return;
  p->desired_speed = -1.0f;
  p->resupply_target = OBJECT_HANDLE_NONE;
  p->movement_state = HUMAN_ACTION_ON_FOOT;
  // Does nothing unless the holstered flag is still set, so whoever clears that flag earlier also
  // decides that no weapon is taken up here.
  player_unholster_weapons(p);
}

bool player_use_ammo_box(player* p, bool execute) {
  object* box = p ? object_from_handle(p->interaction.target) : nullptr;
  if (!box || box->type != OBJECT_TYPE_ITEM || busy(p)) return false;
  if (p->movement_state == 9 || p->movement_state == HUMAN_ACTION_JUMP_START ||
      p->movement_state == HUMAN_ACTION_AIRBORNE)
    return false;
  // With execute false the call only answers whether the box can be used, and the player is left
  // untouched.
  if (!execute) return true;
  // MINIMAL: the HUD subsystem: the close of the inventory overlay; there is none to close.
  p->resupply_target = box->handle;
  const vector3 at = approach_point(box);
  // One unit or more away on the ground, or over 0.1 in height, the player first walks to the
  // point and the restock does not start in this call. If no path move can be started, it begins
  // from where he stands.
  if (vector3_distance_xz(at, p->position) >= APPROACH_REACH || std::fabs(at.y - p->position.y) > APPROACH_HEIGHT) {
    timestamp_set(p->move_lock_timer, RESUPPLY_APPROACH_MS);
    if (human_start_path_move(p, at, PATH_STATE_WALK, 1, 0, 0)) return true;
  }
  // missing: the weapon loadout in the metrics record; it is not recorded.
  player_start_resupply(p, box);
  player_metrics_event_7(p, METRICS_RESUPPLY_AMMO_BOX);
  return true;
}

// The state check keeps a repeated call from restarting the action while a restock is running.
void player_start_resupply(player* p, object* box) {
  if (!p || !box || p->movement_state == PLAYER_ACTION_RESUPPLY) return;
  // missing: the animation controller's alignment and the box's own controller; the player plays
  // the restock action and turns to face the box.
  human_anim_play_action(p, "ammo box restock", HUMAN_GROUP_HELD_ACTION);
  p->heading_request.action_group = HUMAN_GROUP_HELD_ACTION;
  // The player stands on the side the box's forward points to, so facing the box means looking
  // against that direction.
  p->heading_request.direction = -box->orientation.forward;
  p->heading_request.kind = 2;
  p->desired_speed = -1.0f;
  p->status.timers[HUMAN_STATUS_ALERT_TIMER] = timestamp{};
  p->movement_state = PLAYER_ACTION_RESUPPLY;
  p->action_sub_state = 0;
  // player_holster_weapons returns early when the flag is set; clearing it first makes sure the
  // weapons really are put away.
  p->player_flags &= ~PLAYER_F_WEAPONS_HOLSTERED;
  player_holster_weapons(p);
  // The box is used up.
  if (interaction_object* entry = interaction_object_of(box->handle)) entry->flags &= ~ITEM_FLAG_USABLE;
}

float resupply_morale_factor(float morale_fraction) {
  const float f = std::clamp((morale_fraction - RESUPPLY_MORALE_LOW) / RESUPPLY_MORALE_SPAN, 0.0f, 1.0f);
  return 0.6f * f + 0.4f;
}

// Difficulty 0.5, factor 1, maximum 200, restock 60 and row maximum 120 give 50 rounds; with room
// for 30 only 30 are given. A result below one is raised to one, but a full weapon (room 0) still
// gets 0. The early return also keeps the division away from a zero row maximum.
int32_t resupply_amount(float difficulty, float factor, int32_t max_rounds, int32_t row_restock, int32_t row_max_rounds,
                        int32_t room) {
  if (row_restock == 0 || row_max_rounds <= 0) return 0;
  const float raw = difficulty * factor * static_cast<float>(max_rounds) * static_cast<float>(row_restock) /
                    static_cast<float>(row_max_rounds);
  const int32_t amount = std::max(1, static_cast<int32_t>(raw));
  return std::min(amount, room);
}

int player_resupply_restock(player* p) {
  if (!p || !p->inventory) return 0;
  const float factor = resupply_morale_factor(morale_get_fraction());
  const float difficulty = difficulty_value(DIFFICULTY_AMMO_BOX_RESTOCK);
  const inventory_entry* listed[RESTOCK_LISTED_MAX];
  int32_t amounts[RESTOCK_LISTED_MAX];
  int count = 0, restocked = 0;
  inventory_entry* e = p->inventory;
  for (int i = 0; i < INVENTORY_RING_MAX && e; ++i, e = e->next) {
    const int32_t restock = e->info ? g_hooks.row_restock(e) : 0;
    object* weapon = weapon_of(e);
    if (restock != 0 && weapon) {
      // Raised before the amount is known, so a weapon that is already full triggers it too.
      script_services_get().script_event_5(e);
      const int32_t max_rounds = g_hooks.max_rounds(e);
      // Loaded and reserve rounds both count against the maximum: 200 less 30 loaded and 120 in
      // reserve leaves room for 50. More rounds than the maximum count as no room.
      const weapon_rounds rounds = equipment_services_get().weapon_get_rounds(weapon);
      // missing: a thrown weapon's rounds out in the world; they are not counted.
      const int32_t room = std::max(0, max_rounds - rounds.loaded - rounds.reserve);
      const int32_t amount = resupply_amount(difficulty, factor, max_rounds, restock, g_hooks.row_max_rounds(e), room);
      if (amount > 0) {
        equipment_services_get().weapon_add_ammo(weapon, amount);
        ++restocked;
        // The display takes the first three restocked weapons; later ones still get their rounds
        // and are counted in the result.
        if (count < RESTOCK_LISTED_MAX) {
          listed[count] = e;
          amounts[count++] = amount;
        }
      }
    }
    // The last entry links back to the first, so the walk stops before visiting it twice.
    if (e->next == p->inventory) break;
  }
  if (count > 0) interface_services_get().restock_shown(listed, amounts, count);
  return restocked;
}

void player_resupply_update(player* p) {
  if (!p || p->movement_state != PLAYER_ACTION_RESUPPLY) return;
  // The target is cleared once the rounds are given, so the update after that one arrives here and
  // ends the state.
  if (p->resupply_target == OBJECT_HANDLE_NONE) {
    player_end_resupply(p);
    return;
  }
  object* box = object_from_handle(p->resupply_target);
  if (!box || box->type != OBJECT_TYPE_ITEM) {
    player_release_action_node(p, nullptr);
    player_end_resupply(p);
    return;
  }
  // missing: the restock action's trigger marker; the weapons are restocked on the first update of
  // the state, and the state ends with it. They are restocked even when the character's set has no
  // restock action to play, so a used-up box always gave its rounds.
  if (!game_is_multiplayer()) player_resupply_restock(p);
  // Clearing the target is what keeps the restock to a single time while the state lasts.
  p->resupply_target = OBJECT_HANDLE_NONE;
  if (!human_anim_action_is(p, "ammo box restock") && human_anim_controller(p)) {
    player_release_action_node(p, nullptr);
    player_end_resupply(p);
  }
}

// With a node as target, it must be unoccupied, usable and open to the player. With no node there,
// a player still in the node state is taken out of it, whatever execute says.
bool player_use_action_node(player* p, bool execute) {
  if (!p || p->movement_state == HUMAN_ACTION_JUMP_START || p->movement_state == HUMAN_ACTION_AIRBORNE) return false;
  action_node* node = action_node_of(p->interaction.target);
  if (node) {
    const bool free = action_node_get_user(node) == OBJECT_HANDLE_NONE && action_node_usable(node);
    if (!free || !action_node_allows_player(node)) return false;
    if (!execute) return true;
    human_end_cover(p, 0);
    const object_handle chain[1] = {node->handle};
    if (!human_claim_action_node(p, chain, 1)) return false;
    p->status.timers[HUMAN_STATUS_ALERT_TIMER] = timestamp{};
    player_holster_weapons(p);
    p->desired_speed = -1.0f;
    p->movement_state = PLAYER_ACTION_NODE;
    return true;
  }
  if (p->movement_state == PLAYER_ACTION_NODE) end_node_state(p);
  return false;
}

void player_action_node_update(player* p) {
  if (!p) return;
  if (p->player_flags2 & PLAYER_F2_DROP_PENDING) {
    // missing: the report of the drop action 905 as playing; a pending drop ends at once.
    back_to_previous_weapon(p);
    p->player_flags2 &= ~PLAYER_F2_DROP_PENDING;
  }
  action_node* node = human_first_action_node(p);
  if (p->action_node_count == 0) return;
  if (!node) {
    player_release_action_node(p, nullptr);
    return;
  }
  // The first update after the claim only asks whether the use may start and returns; the hold
  // flag is looked at from the next update on.
  if (!(p->player_flags & PLAYER_F_NODE_IN_USE)) {
    if (character_level_object_services_get().node_use_can_start(p, node))
      p->player_flags |= PLAYER_F_NODE_IN_USE;
    else
      player_release_action_node(p, nullptr);
    return;
  }
  // A holding node keeps the player until something else releases it; any other is released here.
  const bool holds = (node->node_flags & ACTION_NODE_HOLD) != 0;
  if (holds) return;
  // missing: the node's finishing (its work and chain); a node whose use time is over is released
  // with itself as argument.
  player_release_action_node(p, node);
}

// Claims are released from the last index down, so removing one does not shift those still to
// come. The movement state is tested after that, so a release during a restock leaves the restock
// state and weapon selection alone.
void player_release_action_node(player* p, object* node) {
  if (!p) return;
  // missing: the node props; the player carries none to give back.
  for (int i = p->action_node_count - 1; i >= 0; --i) human_release_action_node(p, p->action_node_list[i]);
  human_reset_action_nodes(p);
  p->player_flags &= ~PLAYER_F_NODE_IN_USE;
  p->human_flags[2] &= ~0x8u;
  // missing: the nodes' definition flag bit 13 (the weapon locker); every release that finds the
  // player in state 15 ends it.
  if (p->movement_state == PLAYER_ACTION_NODE) back_to_previous_weapon(p);
  (void)node;
  p->player_flags &= ~PLAYER_F_WEAPONS_HOLSTERED;
}

// With base 1 and a quarter of the time left, showing answers 0.75 and hiding 0.25. If both bits
// are set, showing wins.
float player_backpack_fade_update(player* p, float base) {
  if (!p) return base;
  if (!p->backpack) {
    p->player_flags2 &= ~(PLAYER_F2_BACKPACK_HIDING | PLAYER_F2_BACKPACK_SHOWING);
    return base;
  }
  const bool showing = (p->player_flags2 & PLAYER_F2_BACKPACK_SHOWING) != 0;
  if (!showing && !(p->player_flags2 & PLAYER_F2_BACKPACK_HIDING)) return base;
  timestamp_percent& timer = p->backpack_fade_timer;
  if (timestamp_valid(timer.time) && !timestamp_elapsed(timer.time)) {
    const float left = timestamp_percent_left(timer);
    return showing ? base * (1.0f - left) : base * left;
  }
  // Run out: the fade ends once the base alpha is whole again.
  if (base < 1.0f) return showing ? base : 0.0f;
  timer = timestamp_percent{};
  // The hiding bit stays set after its fade, so later calls go on answering 0 and the backpack
  // stays invisible until it is shown or removed.
  if (showing) p->player_flags2 &= ~(PLAYER_F2_BACKPACK_HIDING | PLAYER_F2_BACKPACK_SHOWING);
  return showing ? 1.0f : 0.0f;
}
