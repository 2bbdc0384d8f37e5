/*
 * Keeps a human's carried items as a ring of pooled entries, each tying an item row to a weapon
 * object through a handle. An item comes in by row, by name or by pick-up, and one whose row is
 * already held turns into ammunition for the held weapon. Four pointers of the human (equipped,
 * next, previous and second previous) name entries of the same ring, so they are moved off an
 * entry before it goes back to the pool. Selecting or putting away an entry records the wish in
 * the next pointer and shifts the history, while removals change the equipped entry at once. In a
 * match the host reports slot changes for players, and most removals are refused on a client.
 */
#include "characters/inventory.h"
#include "characters/human_instance.h"

#include <strings.h>

#include "app/match_state.h"
#include "base/message.h"
#include "characters/anim/anim_controller.h"
#include "characters/character_services.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_equipment.h"
#include "characters/human_weapons.h"
#include "characters/player.h"
#include "characters/player_life.h"
#include "physics/body_actions.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "world/inventory_items.h"
#include "world/object_attach.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr int RUBBERBAND_AMMO = 2;
constexpr int OVERLAY_AUTOMATIC = 1;
constexpr int STOP_BLEND_FRAMES = 3;

equipment_services& svc() { return equipment_services_get(); }
bool is_player(const human* h) { return h->subtype == OBJECT_SUBTYPE_PLAYER; }

// The local player takes from its held-back entries first: a crowd never takes its weapons away.
inventory_entry* entry_alloc(const human* h) {
  return h->is_local_player ? inventory_entry_alloc_for_player() : inventory_entry_alloc();
}
// Outside a match neither this nor is_host holds, so single player passes the client guards and
// sends no slot notices.
bool is_client() { return multi_match_active() && !multi_is_host(); }
bool is_host() { return multi_match_active() && multi_is_host(); }
// Party mode counts as outside a match here, which leaves out the handicap factor; is_client and
// is_host do not make that exception.
bool in_match() { return multi_match_active() && !multi_party_mode_active(); }

const weapon_info* row_of(const inventory_entry* e) {
  return e && e->info ? svc().weapon_row_of_item(e->info) : nullptr;
}
weapon_row_view view_of(const inventory_entry* e) { return weapon_row_view_get(row_of(e)); }
bool non_inventory(const inventory_entry* e) { return (view_of(e).flags & WEAPON_ROW_NON_INVENTORY) != 0; }
// The handle is resolved anew on each call and gives null once the object is gone, so callers test
// the result even for an entry that had a weapon.
object* weapon_of(const inventory_entry* e) { return e ? weapon_object_from_handle(e->held) : nullptr; }
bool stale(const inventory_entry* e) { return e && !e->info; }
// Whether the entry names a weapon handle that no longer resolves to a weapon object.
bool vanished(const inventory_entry* e) {
  // An entry with no handle at all does not count; the handle must be set and fail to resolve.
  return e && e->held != OBJECT_HANDLE_NONE && !weapon_object_from_handle(e->held);
}

// A stale equipped entry (its record went back to the pool): the ring's head is equipped.
void repair_stale_equipped(human* h) {
  if (!stale(h->equipped_entry)) return;
  // Next moves together with equipped so that the repair leaves no switch pending. With an empty
  // ring both become null.
  h->next_inventory_entry = h->inventory;
  human_set_equipped_entry(h, h->inventory);
}

// Returns the first entry the test accepts; a test that returns false throughout visits the whole
// ring. The step limit ends the walk even if the links do not lead back to the head. The next link
// is read after the test has run, so a test must not unlink or free its entry.
template <typename test_fn>
inventory_entry* ring_find(const human* h, test_fn test) {
  if (!h || !h->inventory) return nullptr;
  inventory_entry* e = h->inventory;
  for (int i = 0; i < INVENTORY_ENTRIES; ++i, e = e->next) {
    if (test(e)) return e;
    if (e->next == h->inventory) break;
  }
  return nullptr;
}

// The entries of the ring in order, at most the pool's size.
int ring_entries(const human* h, inventory_entry** out) {
  // The array must have room for INVENTORY_ENTRIES pointers. Callers that remove entries walk this
  // copy, because removal changes the links ring_find follows.
  int n = 0;
  ring_find(h, [&](inventory_entry* e) {
    out[n++] = e;
    return false;
  });
  return n;
}

// The ammunition factor of a pick-up or an added row: a player's backpack, then the match's
// handicap.
float ammo_factor(const human* h) {
  // The factors multiply: a backpack of 1.5 with a handicap of 0.5 gives 0.75. A non-player
  // outside a match keeps 1.
  float factor = 1.0f;
  if (is_player(h)) factor = multiplayer_services_get().backpack_ammo_factor(h);
  if (in_match()) factor *= multiplayer_services_get().multi_rubberband_factor(RUBBERBAND_AMMO, 0);
  return factor;
}

// A player's weapon travels with the player: its zone never saves it.
void keep_out_of_zone_state(const human* h, object* weapon) {
  if (weapon && is_player(h)) weapon->flags_a |= OBJECT_A_NOT_IN_ZONE_STATE;
}

// The scripts hear of a new weapon by its row's index, of ammunition by a pointer to the row.
void raise_weapon_acquired(const weapon_row_view& view) {
  script_services_get().raise_event(SCRIPT_EVENT_WEAPON_ACQUIRED, static_cast<uint32_t>(view.index),
                                    OBJECT_HANDLE_NONE);
}
void raise_ammo_acquired(const weapon_info* row) {
  script_event_record record = script_event_of(SCRIPT_EVENT_AMMO_ACQUIRED);
  record.pointer = row;
  script_services_get().raise_record(&record);
}

// Hangs the weapon on the human's rig point named by the row's Attachment_prop.
void attach_at_prop(human* h, inventory_entry* e, object* weapon, const weapon_row_view& view) {
  // Without a prop name, or when the rig lacks that tag, the weapon is neither attached nor marked
  // as held, and the entry keeps the attach point of -1 its caller gave it.
  if (!weapon || !view.attachment_prop || !view.attachment_prop[0]) return;
  int point = h->find_tag(view.attachment_prop);
  if (point < 0) return;
  e->attach_point = point;
  object_attach_to_tag(h, weapon, point, svc().item_find_tag(weapon, "weapon_handle"), false, true);
  svc().item_set_held(weapon, h, true);
}

// Rounds for a new weapon: the magazine first, the rest to the reserve.
void load_rounds(object* weapon, int32_t ammo) {
  // With a magazine of 30, 100 rounds become 30 loaded and 70 in reserve; 20 rounds become 20
  // loaded and an empty reserve. Both values are overwritten, not added to.
  int32_t magazine = svc().weapon_magazine_size(weapon);
  if (ammo > magazine) {
    svc().weapon_set_clip_ammo(weapon, magazine);
    svc().weapon_set_reserve_ammo(weapon, ammo - magazine);
  } else {
    svc().weapon_set_clip_ammo(weapon, ammo);
    svc().weapon_set_reserve_ammo(weapon, 0);
  }
}

// Adds ammunition to the entry the human holds already (a melee weapon takes none).
void add_to_held(human* h, inventory_entry* held, int32_t count, int32_t ammo) {
  object* weapon = weapon_of(held);
  // The live object's own row is preferred; the entry's item row stands in when the handle does
  // not resolve.
  const weapon_info* row = weapon ? svc().weapon_row_of(weapon) : row_of(held);
  weapon_row_view view = weapon_row_view_get(row);
  if (view.ammo_type == WEAPON_ROW_AMMO_MELEE) return;
  // Without an explicit amount the gift is measured by what the held weapon has now: a count of 2
  // with 10 loaded and 50 in reserve gives 120 rounds, and an empty weapon gives 0.
  if (ammo <= 0) {
    weapon_rounds rounds = weapon ? svc().weapon_get_rounds(weapon) : weapon_rounds{};
    ammo = count * (rounds.loaded + rounds.reserve);
  }
  float factor = ammo_factor(h);
  raise_ammo_acquired(row);
  if (!weapon) return;
  // The scaled amount is cut toward zero: 5 rounds at a factor of 0.5 add 2.
  svc().weapon_add_ammo(weapon, static_cast<int32_t>(static_cast<float>(ammo) * factor));
  keep_out_of_zone_state(h, weapon);
  if (is_player(h) && is_host()) multiplayer_services_get().multi_inventory_slot_ammo_changed(h, held->slot);
}

bool slot_used(const human* h, int32_t slot) {
  return ring_find(h, [slot](const inventory_entry* e) { return e->slot == slot; }) != nullptr;
}

// What the local player is told of a new entry: the script event, the stale repair, the overlay
// and the quick-switch target of a second entry.
void tell_local_player(human* h, inventory_entry* e, const weapon_row_view& view, bool raise_event, bool open_overlay) {
  if (!h->is_local_player) return;
  if (raise_event) raise_weapon_acquired(view);
  repair_stale_equipped(h);
  if (open_overlay) interface_services_get().ovl_inventory_open(OVERLAY_AUTOMATIC, 1.0f);
  // The count includes the new entry, so this must run after inventory_link_entry. It replaces
  // whatever quick-switch target was set before.
  if (human_get_weapon(h) && inventory_count(h) == 2) h->previous_inventory_entry = e;
}

// Takes the entry out of every selection pointer after it stopped being equipped.
void repair_pointers_to(human* h, const inventory_entry* e) {
  // Next falls back to the equipped entry, so the caller has to move equipped off this entry
  // first; otherwise next would go on naming an entry about to be freed.
  if (h->next_inventory_entry == e) h->next_inventory_entry = h->equipped_entry;
  if (h->previous_inventory_entry == e) {
    // The history closes up: with A as previous and B behind it, removing A leaves B as previous
    // and nothing behind it.
    h->previous_inventory_entry = h->previous_inventory_entry_2;
    h->previous_inventory_entry_2 = nullptr;
  }
  if (h->previous_inventory_entry_2 == e) h->previous_inventory_entry_2 = nullptr;
}

// Drops the handle without destroying the weapon and wipes the slot. Whoever needs the weapon
// object or the slot number has to use them before this call.
void return_to_pool(inventory_entry* e) {
  e->held = OBJECT_HANDLE_NONE;
  e->slot = e->attach_point = -1;
  inventory_entry_free(e);
}

}  // namespace

// The entry's item row and handle must be filled in beforehand: the handle decides which weapon
// gets its owner, and inventory_count skips entries without a row.
void inventory_link_entry(human* h, inventory_entry* entry) {
  if (!h || !entry) return;
  inventory_ring_append(&h->inventory, entry);
  if (object* weapon = weapon_of(entry)) svc().item_set_owner(weapon, h->handle);
  if (!is_player(h)) return;
  int n = inventory_count(h);
  // Counted after the append, so a player's second entry becomes the quick-switch target and a
  // third one the target behind it, as long as those places are vacant.
  if (n == 2 && !h->previous_inventory_entry) h->previous_inventory_entry = entry;
  if (n >= 3 && !h->previous_inventory_entry_2) h->previous_inventory_entry_2 = entry;
}

// Returns the entry that now stands for the item, which is the existing one when the row is held
// already, or null with a message set when nothing could be added.
inventory_entry* inventory_add_weapon(human* h, const inventory_item_info* item, int32_t count, int32_t ammo,
                                      int32_t slot, bool raise_event, bool zero_count, bool open_overlay) {
  if (!h || !item) {
    msg_set("No human or inventory item to add");
    return nullptr;
  }
  const weapon_info* row = svc().weapon_row_of_item(item);
  if (!row) {
    msg_set("Inventory item \"%s\" names no weapon", item->name ? item->name : "");
    return nullptr;
  }
  // A count below 1 means the row's default, unless the caller asks for a true zero.
  if (count < 1) count = zero_count ? 0 : item->default_count;
  // This keeps one entry per item row in the ring for additions made here; a second weapon of the
  // same row is never created, its rounds go to the first.
  if (inventory_entry* held = inventory_find_by_info(h, item)) {
    add_to_held(h, held, count, ammo);
    return held;
  }
  const weapon_row_view view = weapon_row_view_get(row);
  if (slot < 0) slot = inventory_first_free_slot(h);
  // The first free slot can itself be -1 when all are taken. Only players with a regular weapon
  // are stopped by that; non-players, clients and non-inventory weapons go on, with a slot of -1
  // if none was free.
  if (is_player(h) && !(view.flags & WEAPON_ROW_NON_INVENTORY) && !is_client() && (slot < 0 || slot_used(h, slot))) {
    msg_set("No free weapon slot for \"%s\"", item->name ? item->name : "");
    return nullptr;
  }
  inventory_entry* e = entry_alloc(h);
  if (!e) {
    msg_set("The inventory pool is full");
    return nullptr;
  }
  e->count = count;
  e->info = item;
  e->key = item->name_checksum;
  e->slot = slot;
  e->attach_point = -1;
  e->held = svc().weapon_create(row, h->position, h->orientation);
  object* weapon = weapon_object_from_handle(e->held);
  // The entry is not in the ring yet and no pointer names it, so handing it back to the pool is
  // enough to undo the addition.
  if (!weapon) {
    return_to_pool(e);
    msg_set("Unable to create the weapon of \"%s\"", item->name ? item->name : "");
    return nullptr;
  }
  attach_at_prop(h, e, weapon, view);
  // A new weapon is scaled by the backpack alone; the match handicap applies to rounds added to a
  // weapon already held.
  if (is_player(h))
    ammo = static_cast<int32_t>(static_cast<float>(ammo) * multiplayer_services_get().backpack_ammo_factor(h));
  // An amount still negative here leaves the rounds the weapon was created with, whereas 0 empties
  // both magazine and reserve.
  if (ammo >= 0) load_rounds(weapon, ammo);
  keep_out_of_zone_state(h, weapon);
  if (is_player(h) && is_host()) multiplayer_services_get().multi_inventory_slot_added(h, e->slot);
  inventory_link_entry(h, e);
  tell_local_player(h, e, view, raise_event, open_overlay);
  return e;
}

inventory_entry* inventory_add_weapon_by_name(const char* name, human* h, int32_t count, int32_t ammo, int32_t slot,
                                              bool raise_event, bool zero_count) {
  const inventory_item_info* item = name ? inventory_item_info_from_name(name) : nullptr;
  if (!item) {
    msg_set("Unknown inventory item \"%s\"", name ? name : "");
    return nullptr;
  }
  return inventory_add_weapon(h, item, count, ammo, slot, raise_event, zero_count, true);
}

// Ends in one of three ways: a fresh weapon made from the item's row, rounds moved into a weapon
// already held, or the object itself placed in the ring. The returned entry may therefore hold a
// different object than the one passed in.
inventory_entry* inventory_pickup_item(object* item, human* h) {
  if (!item || !h) return nullptr;
  const weapon_info* picked_row = svc().weapon_row_of(item);
  // A weapon dropped a moment ago is not picked up again until its block has run out.
  if (picked_row && !human_weapon_services_get().pickup_allowed(item)) return nullptr;
  // An item that is no weapon is matched to an inventory row by name. The count of 0 becomes the
  // row's default count, and if the row is held already the ammo of -1 makes add_to_held work out
  // the rounds from the held weapon.
  if (!picked_row) {
    const item_info* row = svc().item_row_of(item);
    character_item_view item_view;
    if (!row || !character_services_get().item_info_view(row, &item_view)) return nullptr;
    const inventory_item_info* info = inventory_item_info_from_name(item_view.name);
    return info ? inventory_add_weapon(h, info, 0, -1, -1, true, false, true) : nullptr;
  }
  const weapon_row_view view = weapon_row_view_get(picked_row);
  const inventory_item_info* info = view.inventory_item;
  if (!info) return nullptr;
  const bool respawns = svc().item_respawns(item);
  if (inventory_entry* held = inventory_find_by_info(h, info)) {
    object* weapon = weapon_of(held);
    // Nothing is transferred when the item is the very weapon the entry holds, or when the entry
    // has no live weapon to fill.
    if (weapon == item || !weapon) return held;
    float factor = ammo_factor(h);
    if (is_player(h)) raise_ammo_acquired(picked_row);
    weapon_rounds offered = svc().weapon_get_rounds(item);
    int32_t taken = static_cast<int32_t>(static_cast<float>(offered.loaded + offered.reserve) * factor);
    svc().weapon_add_ammo(weapon, taken);
    // The item loses rounds in its own unscaled count, reserve first. With 3 loaded and 2 in
    // reserve at a factor of 0.5, taken is 2 and give_up is 4: the reserve gives 2, the magazine
    // gives 2, and 1 round stays loaded. A respawning item keeps all its rounds, and a client
    // leaves them unchanged.
    if (!is_client() && !respawns && taken > 0 && factor > 0.0f) {
      int32_t give_up = static_cast<int32_t>(static_cast<float>(taken) / factor);
      int32_t from_reserve = give_up < offered.reserve ? give_up : offered.reserve;
      int32_t from_loaded = give_up - from_reserve < offered.loaded ? give_up - from_reserve : offered.loaded;
      svc().weapon_set_reserve_ammo(item, offered.reserve - from_reserve);
      svc().weapon_set_clip_ammo(item, offered.loaded - from_loaded);
    }
    if (held == h->equipped_entry && (view.flags & WEAPON_ROW_DRAW_PROJECTILE_IN_OPPOSITE_HAND))
      if (object* prop = object_from_handle(h->off_hand_item_handle)) svc().item_set_held(prop, h, true);
    if (is_player(h) && is_host()) multiplayer_services_get().multi_inventory_slot_ammo_changed(h, held->slot);
    return held;
  }
  // A respawning pick-up stays where it is: a fresh weapon of its row is added instead.
  if (respawns) return inventory_add_weapon(h, info, 1, -1, -1, true, false, true);
  int32_t slot = inventory_first_free_slot(h);
  // Refused before an entry is taken from the pool, so there is nothing to undo.
  if (is_player(h) && !is_client() && !(view.flags & WEAPON_ROW_NON_INVENTORY) && slot < 0) return nullptr;
  inventory_entry* e = entry_alloc(h);
  if (!e) {
    msg_set("The inventory pool is full");
    return nullptr;
  }
  e->count = 1;
  e->info = info;
  e->key = info->name_checksum;
  // The world object itself goes into the entry, so it keeps its handle and the rounds it was
  // lying there with.
  e->held = item->handle;
  e->slot = slot;
  e->attach_point = -1;
  // Only the weapon taken into the inventory leaves the zone's state: a pick-up that gives its
  // rounds (or respawns) stays in the world and in its zone.
  keep_out_of_zone_state(h, item);
  inventory_link_entry(h, e);
  attach_at_prop(h, e, item, view);
  if (is_player(h)) {
    // Loaded and reserve rounds are scaled apart and each cut toward zero: 5 and 5 at a factor of
    // 1.5 become 7 and 7.
    float factor = multiplayer_services_get().backpack_ammo_factor(h);
    weapon_rounds rounds = svc().weapon_get_rounds(item);
    svc().weapon_set_clip_ammo(item, static_cast<int32_t>(static_cast<float>(rounds.loaded) * factor));
    svc().weapon_set_reserve_ammo(item, static_cast<int32_t>(static_cast<float>(rounds.reserve) * factor));
    if (is_host()) multiplayer_services_get().multi_inventory_slot_added(h, e->slot);
  }
  tell_local_player(h, e, view, true, !(view.flags & WEAPON_ROW_NON_INVENTORY));
  return e;
}

// True means the entry was used up and is back in the pool, so the caller must not touch it
// afterwards. False covers both rounds left over and a refused call, such as one on a client.
bool inventory_use_ammo(human* h, inventory_entry* entry, int32_t amount) {
  if (!h || !entry || is_client()) return false;
  entry->count -= amount;
  if (entry->count >= 1) return false;
  if (h->equipped_entry == entry) {
    // With no switch pending, the previous entry is equipped and the history moves up by one. If
    // another entry was already chosen as next, that one is equipped at once and the history
    // stays.
    if (h->next_inventory_entry == entry) {
      h->next_inventory_entry = h->previous_inventory_entry;
      h->previous_inventory_entry = h->previous_inventory_entry_2;
      h->previous_inventory_entry_2 = nullptr;
      human_set_equipped_entry(h, h->next_inventory_entry);
    } else {
      human_set_equipped_entry(h, h->next_inventory_entry);
    }
  }
  repair_pointers_to(h, entry);
  inventory_ring_remove(&h->inventory, entry);
  // Unlike inventory_remove_entry, this does not destroy the weapon object. The handle has to be
  // read here, before return_to_pool clears it.
  object* weapon = weapon_of(entry);
  if (weapon && non_inventory(entry)) {
    // Released into the world: a downward constant acceleration replaces the attached item's
    // gravity cancel, so the object falls at about twice gravity.
    if (weapon->body != BODY_NONE) physkit_body_set_constant_acceleration(weapon->body, vector3{0.0f, -9.8f, 0.0f});
    svc().item_set_fade(weapon, 1.0f);
  }
  if (is_player(h) && is_host()) multiplayer_services_get().multi_inventory_slot_removed(h, entry->slot);
  return_to_pool(entry);
  return true;
}

// With keep_selection set, removing the equipped entry leaves the human with nothing equipped
// instead of passing on to the previous entry. An entry without an item row is ignored.
void inventory_remove_entry(human* h, inventory_entry* entry, bool allow_on_client, bool keep_selection) {
  if (!h || !entry || !entry->info) return;
  if (is_client() && !allow_on_client) return;
  if (is_player(h) && is_host()) multiplayer_services_get().multi_inventory_slot_removed(h, entry->slot);
  // Cleared first, since the shift below copies this pointer into previous and would otherwise
  // bring the removed entry back into the history.
  if (h->previous_inventory_entry_2 == entry) h->previous_inventory_entry_2 = nullptr;
  if (h->equipped_entry == entry) {
    if (!keep_selection && h->previous_inventory_entry != entry) {
      h->next_inventory_entry = h->previous_inventory_entry;
      h->previous_inventory_entry = h->previous_inventory_entry_2;
      human_set_equipped_entry(h, h->next_inventory_entry);
    } else {
      human_set_equipped_entry(h, nullptr);
      h->next_inventory_entry = h->previous_inventory_entry = nullptr;
    }
    h->previous_inventory_entry_2 = nullptr;
  }
  // For an entry that was not equipped, this is where next and previous let go of it.
  repair_pointers_to(h, entry);
  inventory_ring_remove(&h->inventory, entry);
  // The object is destroyed while the entry still has its handle; after return_to_pool it could
  // not be found from here.
  if (object* weapon = weapon_of(entry)) object_destroy(weapon, &world_main(), false);
  return_to_pool(entry);
  // Validation may equip the previous entry, so it is left out when the selection is to stay as it
  // is.
  if (!keep_selection) inventory_validate_entries(h);
}

void inventory_clear(human* h, bool allow_on_client, bool keep_grenades) {
  if (!h) return;
  inventory_entry* entries[INVENTORY_ENTRIES];
  // The entries are copied out first because each removal frees one. Removing the equipped entry
  // can equip the previous one in passing, until the loop reaches that one too.
  int n = ring_entries(h, entries);
  for (int i = 0; i < n; ++i) {
    if (keep_grenades && view_of(entries[i]).weapon_class == WEAPON_ROW_CLASS_THROWN_GRENADE) continue;
    inventory_remove_entry(h, entries[i], allow_on_client, false);
  }
}

void inventory_remove_weapons(human* h) {
  if (!h) return;
  inventory_entry* entries[INVENTORY_ENTRIES];
  int n = ring_entries(h, entries);
  for (int i = 0; i < n; ++i) {
    // Entries without a live weapon stay, as does whatever a player has in slot 3. On a client the
    // removal below is refused, so nothing changes there.
    if (!weapon_of(entries[i]) || (is_player(h) && entries[i]->slot == 3)) continue;
    inventory_remove_entry(h, entries[i], false, false);
  }
}

// Entries without an item row are left out, so the result can be smaller than the number of links
// in the ring.
int inventory_count(const human* h) {
  int n = 0;
  ring_find(h, [&n](const inventory_entry* e) {
    n += e->info != nullptr;
    return false;
  });
  return n;
}

void inventory_validate_entries(human* h) {
  if (!h) return;
  // The order matters: the second previous pointer is checked first so that the step below cannot
  // promote a vanished entry, and previous is settled before equipped falls back on it.
  if (vanished(h->previous_inventory_entry_2)) h->previous_inventory_entry_2 = nullptr;
  if (vanished(h->previous_inventory_entry)) {
    h->previous_inventory_entry = h->previous_inventory_entry_2;
    h->previous_inventory_entry_2 = nullptr;
  }
  if (vanished(h->next_inventory_entry)) h->next_inventory_entry = nullptr;
  if (vanished(h->equipped_entry)) human_set_equipped_entry(h, h->previous_inventory_entry);
  // The dead handles are cleared last because the checks above recognise a vanished entry by them.
  // The entry stays in the ring, without a weapon.
  ring_find(h, [](inventory_entry* e) {
    if (vanished(e)) e->held = OBJECT_HANDLE_NONE;
    return false;
  });
}

inventory_entry* inventory_find_by_info(const human* h, const inventory_item_info* item) {
  if (!item) return nullptr;
  return ring_find(h, [item](const inventory_entry* e) { return e->info == item; });
}

inventory_entry* inventory_find_by_name(const char* name, const human* h) {
  if (!name) return nullptr;
  return ring_find(
      h, [name](const inventory_entry* e) { return e->info && e->info->name && strcasecmp(e->info->name, name) == 0; });
}

inventory_entry* inventory_find_by_weapon_class(const human* h, int32_t weapon_class) {
  return ring_find(h, [weapon_class](const inventory_entry* e) { return view_of(e).weapon_class == weapon_class; });
}

// Gives the lowest free number, so a gap is filled first: with 0 and 2 in use the answer is 1. It
// is -1 when every player slot is taken.
int inventory_first_free_slot(const human* h) {
  for (int slot = 0; slot < INVENTORY_PLAYER_SLOTS; ++slot)
    if (!slot_used(h, slot)) return slot;
  return -1;
}

bool human_has_usable_weapon(const human* h) {
  if (!h) return false;
  // A projectile the human still owns counts as a usable weapon, even with no rounds left in the
  // ring.
  if (svc().projectile_count_owned(h) > 0) return true;
  return ring_find(h, [](const inventory_entry* e) {
           object* weapon = weapon_of(e);
           if (!weapon) return false;
           weapon_row_view view = weapon_row_view_get(svc().weapon_row_of(weapon));
           if (view.flags & WEAPON_ROW_NON_INVENTORY) return false;
           weapon_rounds rounds = svc().weapon_get_rounds(weapon);
           // A melee weapon needs no rounds; any other needs at least one, loaded or in reserve.
           return rounds.loaded + rounds.reserve > 0 || view.ammo_type == WEAPON_ROW_AMMO_MELEE;
         }) != nullptr;
}

namespace {

// A player in fine aim or scope (a turret that keeps its zoom aside) comes out of zoom.
void leave_zoom_for_switch(human* h) {
  if (!is_player(h)) return;
  player* p = static_cast<player*>(h);
  if (p->zoom_mode == 0 || p->zoom_mode == 1) return;
  // Stored before player_leave_zoom runs, so it holds the mode the player is leaving.
  p->previous_zoom_mode = p->zoom_mode;
  player_leave_zoom(p);
}

}  // namespace

// Records a wish: the entry becomes next and the history shifts, but the equipped pointer is not
// moved to it here. Choosing the entry that is already next does nothing.
void human_select_inventory_entry(human* h, inventory_entry* entry) {
  if (!h || !entry) return;
  repair_stale_equipped(h);
  // Read before validation below, which can replace the equipped entry if its weapon has vanished.
  const bool carried = h->equipped_entry && non_inventory(h->equipped_entry);
  if (entry == h->next_inventory_entry) return;
  leave_zoom_for_switch(h);
  anim_controller* c = human_anim_controller(h);
  // With nothing equipped, an equip action still playing belongs to a choice now being replaced,
  // so it is blended out.
  if (!h->equipped_entry && c && anim_controller_find_slot(HUMAN_GROUP_EQUIP, c) >= 0)
    anim_stop_action(HUMAN_GROUP_EQUIP, c, STOP_BLEND_FRAMES);
  inventory_validate_entries(h);
  if (h->equipped_entry) {
    if (carried) {
      // The player's hold logic lets every carried object be dropped.
      h->previous_inventory_entry = h->previous_inventory_entry_2;
    } else {
      weapon_stop_use(h, weapon_of(h->equipped_entry));
      // With A equipped and B as previous, choosing C leaves A as previous, B behind it and C as
      // next.
      h->previous_inventory_entry_2 = h->previous_inventory_entry;
      h->previous_inventory_entry = h->equipped_entry;
    }
  } else if (h->next_inventory_entry) {
    // A switch that was chosen but not yet equipped enters the history as if it had been in use.
    h->previous_inventory_entry_2 = h->previous_inventory_entry;
    h->previous_inventory_entry = h->next_inventory_entry;
  } else {
    // This is the state after a weapon was put away. With A as previous and B behind it, taking A
    // out again makes B the previous entry, so A does not become its own quick-switch target.
    h->previous_inventory_entry = h->previous_inventory_entry_2;
    h->previous_inventory_entry_2 = nullptr;
  }
  h->next_inventory_entry = entry;
  // Checked again because the chosen entry's own weapon may have vanished, in which case next goes
  // back to null.
  inventory_validate_entries(h);
}

// The equipped pointer stays as it is; a null next beside it is the request to put the weapon
// away. The entry becomes previous, so a quick switch can bring it back.
void human_put_away_weapon(human* h) {
  if (!h || !h->equipped_entry) return;
  if (object* weapon = weapon_of(h->equipped_entry)) weapon_stop_use(h, weapon);
  h->previous_inventory_entry_2 = h->previous_inventory_entry;
  h->previous_inventory_entry = h->equipped_entry;
  h->next_inventory_entry = nullptr;
  h->busy_timer = timestamp{};
}

void human_request_holster(human* h) {
  if (!h) return;
  human_put_away_weapon(h);
  // Needed when nothing is equipped: human_put_away_weapon then returns early and would leave a
  // chosen entry pending.
  h->next_inventory_entry = nullptr;
  h->status.timers[HUMAN_STATUS_ALERT_TIMER] = timestamp{};
}

bool human_detach_all(human* h) {
  if (!h) return false;
  human_release_instance(h);
  // Told to act on a client as well and to spare no grenades, so the entries go regardless of the
  // role in a match.
  inventory_clear(h, true, false);
  // Set directly and after the clearing, because removing entries one by one can equip another in
  // between.
  h->equipped_entry = nullptr;
  h->weapon_held = false;
  return true;
}
