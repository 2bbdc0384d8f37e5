/*
 * Decides which weapon or item a character carries, holds and falls back to, and turns the
 * inventory into saved records and back. The entries form a ring hanging off the character, and
 * the equipped, next and two previous pointers refer into it, so code that removes an entry also
 * sets what comes to hand afterwards. A pickup makes room, adds the entry, then selects it;
 * player_select_pending_weapon fills an empty hand from the next pointer, then the previous one.
 * Saving runs capture then write, loading runs read then apply, and the snapshot kept inside the
 * player uses the same record format in a fixed-size buffer.
 */
#include "characters/player_inventory.h"

#include <cstring>

#include "app/match_state.h"
#include "base/cfile.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/timestamp.h"
#include "characters/character_table.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_equipment.h"
#include "characters/human_weapons.h"
#include "characters/inventory.h"
#include "characters/player.h"
#include "characters/player_cover.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "world/object.h"
#include "world/world.h"

namespace {

int32_t no_rounds(const weapon_info*) { return 0; }
bool never(const weapon_info*) { return false; }
void no_refill(object*) {}
bool not_claimed(object*, player*) { return false; }

// With these defaults no object is claimed, nothing is refilled, and the least round count is 0,
// so player_inventory_apply leaves the saved rounds as they are.
constexpr player_inventory_hooks HOOK_DEFAULTS{no_rounds,   never,       no_refill,
                                               not_claimed, not_claimed, inventory_item_info_from_name};
player_inventory_hooks g_hooks = HOOK_DEFAULTS;

// Set when player_pick_up_weapon takes something that is not a weapon. player_item_taken hands out
// a reference, so whoever reads it can clear it too.
bool g_item_taken = false;

equipment_services& svc() { return equipment_services_get(); }

// A null entry, or one without an item, is looked up as a null row, so player_replace_hammer can
// ask before it knows whether the slot is filled.
weapon_row_view row_view_of(const inventory_entry* e) {
  return weapon_row_view_get(e && e->info ? svc().weapon_row_of_item(e->info) : nullptr);
}

const weapon_info* row_of(const inventory_item_info* item) { return item ? svc().weapon_row_of_item(item) : nullptr; }

bool in_match() { return multi_match_active() || multi_party_mode_active(); }

// The entries of the ring in order (at most the pool's size).
int ring_entries(const human* h, inventory_entry** out) {
  int n = 0;
  inventory_entry* e = h ? h->inventory : nullptr;
  // The bound keeps the writes inside the callers' arrays of INVENTORY_ENTRIES and ends the walk
  // even if the links never lead back to the head.
  for (int i = 0; e && i < INVENTORY_ENTRIES; ++i) {
    out[n++] = e;
    e = e->next;
    // The ring is circular: a single entry links to itself, so the walk stops here with n at 1.
    if (e == h->inventory) break;
  }
  return n;
}

// The first match in ring order wins. Entries without an item do not occupy a slot, and a null
// character has no entries, so the answer is then null.
inventory_entry* entry_in_slot(const human* h, int slot) {
  inventory_entry* entries[INVENTORY_ENTRIES];
  const int n = ring_entries(h, entries);
  for (int i = 0; i < n; ++i)
    if (entries[i]->info && entries[i]->slot == slot) return entries[i];
  return nullptr;
}

inventory_entry* sledgehammer_of(const human* h) {
  return inventory_find_by_weapon_class(h, PLAYER_WEAPON_CLASS_MELEE_SLEDGEHAMMER);
}

// Membership is tested by pointer against the ring, so a remembered entry that has since been
// unlinked is rejected.
bool entry_valid(const human* h, const inventory_entry* e) {
  if (!e || !e->info) return false;
  inventory_entry* entries[INVENTORY_ENTRIES];
  const int n = ring_entries(h, entries);
  for (int i = 0; i < n; ++i)
    if (entries[i] == e) return true;
  return false;
}

// Room for a picked-up weapon: a carried non-inventory item goes, or the slot's record r does
// and the next weapon becomes the previous one (r equipped) or the equipped one.
void make_room(player* p, inventory_entry* r) {
  if (human_holds_non_inventory_item(p)) {
    human_drop_equipped_item(p);
    return;
  }
  if (!r) return;
  // Compared before the removal, because the equipped pointer cannot be relied on to still name r
  // afterwards.
  const bool was_equipped = r == p->equipped_entry;
  inventory_remove_entry(p, r, false, false);
  // player_select_pending_weapon tries this pointer first once the hand is empty. Losing a
  // holstered weapon therefore brings back the one that was in hand.
  p->next_inventory_entry = was_equipped ? p->previous_inventory_entry : p->equipped_entry;
}

// A non-weapon item: the carried item or the slot's weapon goes into the world first.
void drop_for_item(player* p, inventory_entry* r) {
  if (human_holds_non_inventory_item(p)) {
    human_drop_equipped_item(p);
    return;
  }
  if (!r) return;
  // The weapon in hand and a holstered one leave through different calls. In the first case the
  // previous weapon is next, in the second the equipped one returns after the item.
  if (r == p->equipped_entry) {
    human_drop_weapon(p);
    p->next_inventory_entry = p->previous_inventory_entry;
  } else {
    human_drop_inventory_weapon(p, r);
    p->next_inventory_entry = p->equipped_entry;
  }
}

// A null entry is normal here: an item that handled its own pickup leaves nothing to select.
void select_unless_equipped(player* p, inventory_entry* e) {
  if (e && e != p->equipped_entry) player_select_weapon(p, e);
}

// Reads the fields in the order player_inventory_write puts them: slot, 16-bit name length, name
// bytes, ammunition, rounds. Each failure sets a message and returns false through the comma
// operator.
bool read_record(cfile* file, player_saved_record* r, bool known_names) {
  r->slot = cf_read_int(file);
  const uint16_t length = cf_read_u16(file);
  if (cf_get_error(file) != 0) return msg_set("saved inventory: a record is cut short"), false;
  // A length equal to the buffer size is refused as well, since the terminator written at
  // name[length] needs the last byte.
  if (length >= PLAYER_INVENTORY_NAME_SIZE)
    return msg_set("saved inventory: an item name of %u characters (at most %d)", length,
                   PLAYER_INVENTORY_NAME_SIZE - 1),
           false;
  if (cf_read(r->name, length, file) != length) return msg_set("saved inventory: an item name is cut short"), false;
  r->name[length] = '\0';
  // A zero byte inside the name is refused, because string functions would stop at it: four bytes
  // "ab", zero, "c" would pass for the item "ab".
  if (std::memchr(r->name, '\0', length) || (known_names && !g_hooks.item_by_name(r->name)))
    return msg_set("saved inventory: unknown item \"%s\"", r->name), false;
  // Slot -1 is accepted, as are 0 to INVENTORY_PLAYER_SLOTS - 1.
  if (r->slot < -1 || r->slot >= INVENTORY_PLAYER_SLOTS)
    return msg_set("saved inventory: \"%s\" in slot %d", r->name, r->slot), false;
  r->ammunition = cf_read_int(file);
  r->rounds = cf_read_int(file);
  if (cf_get_error(file) != 0) return msg_set("saved inventory: \"%s\" is cut short", r->name), false;
  if (r->ammunition < 0 || r->rounds < 0)
    return msg_set("saved inventory: \"%s\" holds a negative count", r->name), false;
  return true;
}

// Steps 2 and 3 of the load: the default primary selected, the secondary the previous weapon.
void select_defaults(player* p) {
  const character_info* info = p->info;
  inventory_entry* primary = info && info->equip_item ? inventory_find_by_info(p, info->equip_item) : nullptr;
  if (!primary) primary = p->previous_inventory_entry;
  if (primary) {
    // The primary is taken out of the previous chain before it is selected, so that switching back
    // does not lead to the weapon already in hand.
    if (p->previous_inventory_entry == primary) p->previous_inventory_entry = p->previous_inventory_entry_2;
    if (p->previous_inventory_entry_2 == primary) p->previous_inventory_entry_2 = nullptr;
    select_unless_equipped(p, primary);
  }
  inventory_entry* secondary =
      info && info->last_equip_item ? inventory_find_by_info(p, info->last_equip_item) : nullptr;
  // A secondary that is already the pending weapon is not recorded as the previous one too.
  if (secondary && secondary != p->next_inventory_entry) p->previous_inventory_entry = secondary;
}

}  // namespace

HOOK_TABLE_DEFINE(player_inventory_hooks, g_hooks, HOOK_DEFAULTS);

player_inventory_hooks& player_inventory_hooks_get() { return g_hooks; }
void player_inventory_hooks_reset() { g_hooks = HOOK_DEFAULTS; }
bool& player_item_taken() { return g_item_taken; }

// ---- the rules ----

bool player_select_weapon(player* p, inventory_entry* entry) {
  // Returns false only for a null player or the locked state. A null entry is a valid request to
  // put the weapon away and returns true.
  if (!p || p->movement_state == PLAYER_ACTION_STATE_LOCKED) return false;
  if (in_match()) {
    inventory_entry* equipped = p->equipped_entry;
    object* weapon = equipped ? weapon_object_from_handle(equipped->held) : nullptr;
    // MINIMAL: the multiplayer networking subsystem: the match code; a client uses up the empty
    // record as the host does.
    if (weapon && !svc().weapon_has_ammo(weapon)) inventory_use_ammo(p, equipped, equipped->count);
  }
  if (multi_match_active()) p->multi_slot_in_use = entry ? entry->slot : PLAYER_MULTI_SLOT_NONE;
  if (!entry) {
    human_put_away_weapon(p);
    return true;
  }
  // In a vehicle nothing is equipped; the choice is only remembered as the previous weapon. With A
  // and B as the two previous ones, choosing C leaves C and A, and B is forgotten.
  // player_select_pending_weapon can equip C later if no next entry is set.
  if (p->vehicle_handle == OBJECT_HANDLE_NONE) {
    human_select_inventory_entry(p, entry);
  } else {
    p->previous_inventory_entry_2 = p->previous_inventory_entry;
    p->previous_inventory_entry = entry;
  }
  // A weapon whose row forbids cover ends the cover state at once, after the selection has been
  // made.
  if (p->movement_state == HUMAN_ACTION_STATE_COVER && (row_view_of(entry).flags & WEAPON_ROW_DISABLE_PLAYER_COVER))
    human_end_cover(p, 0);
  return true;
}

bool inventory_has_free_slot(const human* h) {
  for (int slot = 0; slot < INVENTORY_PLAYER_SLOTS; ++slot)
    if (!entry_in_slot(h, slot)) return true;
  return false;
}

bool inventory_entry_is_swappable(const inventory_entry* entry) {
  if (!entry || !entry->info) return false;
  // MINIMAL: the multiplayer lobby subsystem: the match's classes; in a match only the sledgehammer
  // stays fixed.
  if (in_match()) return row_view_of(entry).weapon_class != PLAYER_WEAPON_CLASS_MELEE_SLEDGEHAMMER;
  // Outside a match the last player slot is fixed whatever it holds; every other slot value, -1
  // included, can be swapped.
  return entry->slot != INVENTORY_PLAYER_SLOTS - 1;
}

// The weapon in hand is offered before the previous one. Null means that nothing may be replaced,
// which is also the answer while a non-inventory item is carried.
inventory_entry* inventory_find_replaced_entry(human* h) {
  if (!h || human_holds_non_inventory_item(h)) return nullptr;
  if (inventory_entry_is_swappable(h->equipped_entry)) return h->equipped_entry;
  if (inventory_entry_is_swappable(h->previous_inventory_entry)) return h->previous_inventory_entry;
  return nullptr;
}

// A previous entry still in the ring is left alone. Otherwise the replacements are tried in order:
// the second previous entry, which moves up and empties its place, the sledgehammer, then any
// weapon in the ring.
void human_fix_previous_weapon(human* h) {
  if (!h || entry_valid(h, h->previous_inventory_entry)) return;
  if (entry_valid(h, h->previous_inventory_entry_2)) {
    h->previous_inventory_entry = h->previous_inventory_entry_2;
    h->previous_inventory_entry_2 = nullptr;
    return;
  }
  if (inventory_entry* hammer = sledgehammer_of(h)) {
    h->previous_inventory_entry = hammer;
    return;
  }
  inventory_entry* entries[INVENTORY_ENTRIES];
  const int n = ring_entries(h, entries);
  // Walking backwards picks the weapon that comes last in ring order; items without a weapon row
  // are passed over.
  for (int i = n - 1; i >= 0; --i)
    if (entries[i]->info && row_of(entries[i]->info)) {
      h->previous_inventory_entry = entries[i];
      return;
    }
}

bool player_can_pick_up(human* h, object* item) {
  if (!h || !item || human_holds_non_inventory_item(h)) return false;
  const weapon_info* row = svc().weapon_row_of(item);
  if (row) {
    const weapon_row_view view = weapon_row_view_get(row);
    // A weapon that never enters the inventory needs no slot, so the slot and duplicate tests are
    // skipped and only cover prevents the pickup.
    if (view.flags & WEAPON_ROW_NON_INVENTORY) return h->movement_state != HUMAN_ACTION_STATE_COVER;
    // A second copy of a carried weapon is refused, compared by item name.
    if (view.inventory_item && inventory_find_by_name(view.inventory_item->name, h)) return false;
  } else if (!svc().item_row_of(item)) {
    return false;
  }
  return inventory_has_free_slot(h) || inventory_find_replaced_entry(h) != nullptr;
}

bool player_pick_up_weapon(player* p, int slot, object_handle item) {
  object* obj = p ? object_from_handle(item) : nullptr;
  // The claim is asked before anything is dropped, so a claimed object leaves the inventory
  // untouched.
  if (!obj || g_hooks.item_claims(obj, p)) return false;
  inventory_entry* r = entry_in_slot(p, slot);
  inventory_entry* taken = nullptr;
  if (svc().weapon_row_of(obj)) {
    // A weapon displaces something only when every slot is full, while the non-weapon branch below
    // clears the hand or the given slot each time.
    if (!inventory_has_free_slot(p)) make_room(p, r);
    taken = inventory_pickup_item(obj, p);
    if (!taken) return false;
  } else {
    drop_for_item(p, r);
    // When the item does its own pickup, taken stays null and no weapon is selected, but the
    // pickup still counts as a success and starts the timer.
    if (!g_hooks.item_own_pick_up(obj, p)) {
      taken = inventory_pickup_item(obj, p);
      if (!taken) return false;
    }
    g_item_taken = true;
  }
  select_unless_equipped(p, taken);
  timestamp_set(p->pick_up_timer, PLAYER_PICK_UP_MS);
  return true;
}

// Acts only on an empty hand. A character that is not a player has no holstered flag to check and
// goes straight to the choice.
void player_select_pending_weapon(human* h) {
  if (!h || h->equipped_entry) return;
  const player* p = player_from_handle(h->handle);
  if (p && (p->player_flags & PLAYER_F_WEAPONS_HOLSTERED)) return;  // the weapons stay put away
  inventory_entry* entry = h->next_inventory_entry ? h->next_inventory_entry : h->previous_inventory_entry;
  if (entry) human_select_inventory_entry(h, entry);
}

void player_select_melee(player* p) {
  inventory_entry* hammer = sledgehammer_of(p);
  if (!hammer || hammer == p->equipped_entry) return;
  player_select_weapon(p, hammer);
  if (p->is_local_player) interface_services_get().weapon_changed();
}

// Succeeds without any change when the slot already holds this item. The name must resolve to an
// item with a weapon row, or nothing is touched.
bool player_replace_hammer(player* p, const char* hammer) {
  const inventory_item_info* item = p && hammer ? g_hooks.item_by_name(hammer) : nullptr;
  if (!item || !row_of(item)) {
    msg_set("no hammer \"%s\" to put in the melee slot", hammer ? hammer : "");
    return false;
  }
  inventory_entry* old = entry_in_slot(p, PLAYER_MELEE_SLOT);
  if (old && old->info == item) return true;
  const weapon_row_view old_view = row_view_of(old);
  const bool old_melee = old && old_view.ammo_type == WEAPON_ROW_AMMO_MELEE;
  // Another kind of weapon in the slot is no hammer to replace: the new one cannot take the slot.
  if (old && !old_melee) {
    msg_set("the melee slot holds no melee weapon");
    return false;
  }
  // Both this and old_item are read before the removal, as the old entry must not be used after
  // it. The new hammer is selected only if a sledgehammer was in hand.
  const bool held = old && old == p->equipped_entry && old_view.weapon_class == PLAYER_WEAPON_CLASS_MELEE_SLEDGEHAMMER;
  const inventory_item_info* old_item = old ? old->info : nullptr;
  // The old entry has to go first because the new one is added to the same slot.
  if (old) inventory_remove_entry(p, old, true, false);
  inventory_entry* added = inventory_add_weapon(p, item, 1, 0, PLAYER_MELEE_SLOT, false, false, false);
  if (!added) {
    // The old hammer goes back rather than leave the player without one.
    if (old_item) inventory_add_weapon(p, old_item, 1, 0, PLAYER_MELEE_SLOT, false, false, false);
    return false;
  }
  if (held) player_select_weapon(p, added);
  return true;
}

bool player_auto_switch_weapon(player*) { return false; }

void player_refill_weapons() {
  player* p = player_from_handle(local_player_handle());
  if (!p || in_match()) return;
  inventory_entry* entries[INVENTORY_ENTRIES];
  const int n = ring_entries(p, entries);
  for (int i = 0; i < n; ++i) {
    const weapon_info* row = row_of(entries[i]->info);
    const weapon_row_view view = weapon_row_view_get(row);
    object* weapon = weapon_object_from_handle(entries[i]->held);
    // Entries without a weapon object have nothing to fill; repair tools, melee weapons and those
    // the hook keeps out of the cabinet are skipped.
    if (!weapon || view.weapon_class == PLAYER_WEAPON_CLASS_REPAIR || view.ammo_type == WEAPON_ROW_AMMO_MELEE ||
        g_hooks.never_in_cabinet(row))
      continue;
    g_hooks.refill(weapon);
  }
}

// ---- the saved inventory ----

void player_inventory_capture(const human* h, player_saved_inventory* out) {
  out->count = 0;
  inventory_entry* entries[INVENTORY_ENTRIES];
  const int n = ring_entries(h, entries);
  for (int i = 0; i < n && out->count < PLAYER_INVENTORY_RECORDS_MAX; ++i) {
    const inventory_entry* e = entries[i];
    // An entry whose name would not fit with its terminator is left out whole, which keeps the
    // strcpy below in bounds and the record readable by read_record.
    if (!e->info || !e->info->name || std::strlen(e->info->name) >= PLAYER_INVENTORY_NAME_SIZE) continue;
    player_saved_record& r = out->records[out->count++];
    // The callers reuse static storage, so the values of an earlier capture are wiped first.
    r = player_saved_record{};
    r.slot = e->slot;
    std::strcpy(r.name, e->info->name);
    r.ammunition = e->count;
    object* weapon = weapon_object_from_handle(e->held);
    const weapon_rounds rounds = weapon ? svc().weapon_get_rounds(weapon) : weapon_rounds{};
    // Only the total is saved, not how it was split: 8 loaded and 24 in reserve become 32.
    r.rounds = rounds.loaded + rounds.reserve;
  }
}

// The first failed write stops the rest. The field order must stay in step with read_record.
bool player_inventory_write(const player_saved_inventory& inventory, cfile* file) {
  bool ok = cf_write_int(inventory.count, file);
  for (int i = 0; ok && i < inventory.count; ++i) {
    const player_saved_record& r = inventory.records[i];
    ok = cf_write_int(r.slot, file) && cf_write_string16(r.name, file) && cf_write_int(r.ammunition, file) &&
         cf_write_int(r.rounds, file);
  }
  return ok;
}

bool player_inventory_read(cfile* file, player_saved_inventory* out, bool known_names) {
  if (!file || !out) return false;
  // The count stays 0 until every record has been read, so a failed read leaves an empty list even
  // though some records were already overwritten.
  out->count = 0;
  const int32_t count = cf_read_int(file);
  if (cf_get_error(file) != 0) return msg_set("saved inventory: no record count"), false;
  // The count is checked against the bytes left before the loop, so a damaged one is refused
  // early. The product is taken in 64 bits so that a large count cannot overflow.
  const int64_t left = static_cast<int64_t>(cf_get_size(file)) - cf_tell(file);
  if (count < 0 || count > PLAYER_INVENTORY_RECORDS_MAX ||
      static_cast<int64_t>(count) * PLAYER_INVENTORY_RECORD_MIN_BYTES > left)
    return msg_set("saved inventory: %d records (%lld bytes left)", count, static_cast<long long>(left)), false;
  for (int32_t i = 0; i < count; ++i) {
    if (!read_record(file, &out->records[i], known_names)) return false;
  }
  out->count = count;
  return true;
}

bool player_inventory_apply(player* p, const player_saved_inventory& inventory, bool keep_rounds) {
  if (!p) return false;
  inventory_clear(p, false, false);
  // These pointers refer to entries the clear has just given up, so they are reset before new ones
  // are added.
  p->previous_inventory_entry = p->previous_inventory_entry_2 = p->next_inventory_entry = nullptr;
  for (int i = 0; i < inventory.count; ++i) {
    const player_saved_record& r = inventory.records[i];
    int32_t rounds = r.rounds;
    const inventory_item_info* item = g_hooks.item_by_name(r.name);
    const weapon_info* row = row_of(item);
    // Without keep_rounds a weapon is raised to its default but never lowered: with a default of
    // 30, a saved 10 becomes 30 and a saved 45 stays 45.
    if (!keep_rounds && row && !g_hooks.never_in_cabinet(row)) {
      const int32_t least = g_hooks.default_rounds(row);
      if (rounds < least) rounds = least;
    }
    inventory_add_weapon(p, item, r.ammunition, rounds, r.slot, false, true, false);
  }
  // Runs after the loop because it looks the default weapons up among the restored entries.
  select_defaults(p);
  return true;
}

bool player_inventory_save(player* p, cfile* file) {
  if (!file) return false;
  // While a living player's own inventory is set aside for an activity, the snapshot is saved in
  // place of what is carried now.
  if (p && p->hit_points > 0.0f && activity_services_get().inventory_aside())
    return player_inventory_copy_snapshot(p, file);
  static player_saved_inventory inventory;  // main thread only
  // Without a player a valid, empty list is still written, so the reader finds a count of 0.
  inventory.count = 0;
  if (p) player_inventory_capture(p, &inventory);
  return player_inventory_write(inventory, file);
}

bool player_inventory_copy_snapshot(player* p, cfile* file) {
  return p && player_inventory_copy_snapshot_bytes(p->inventory_snapshot, file);
}

// The snapshot is parsed and written again rather than copied as bytes, so the output holds just
// its records without the unused tail, and a snapshot that cannot be read writes nothing.
bool player_inventory_copy_snapshot_bytes(const uint8_t* snapshot_bytes, cfile* file) {
  if (!snapshot_bytes || !file) return false;
  cfile* snapshot = cf_open_memory(const_cast<uint8_t*>(snapshot_bytes), PLAYER_INVENTORY_SNAPSHOT_SIZE, "rb");
  if (!snapshot) return false;
  static player_saved_inventory inventory;  // main thread only
  const bool read = player_inventory_read(snapshot, &inventory);
  // Closed before the result is tested, so that both outcomes release it.
  cf_close(snapshot);
  if (!read) return false;
  return player_inventory_write(inventory, file);
}

bool player_inventory_load(player* p, cfile* file, bool keep_rounds) {
  static player_saved_inventory inventory;  // main thread only
  // A list that cannot be read leaves the player with an empty inventory, not the one carried
  // before the load.
  if (!player_inventory_read(file, &inventory)) {
    if (p) inventory_clear(p, false, false);
    return false;
  }
  return player_inventory_apply(p, inventory, keep_rounds);
}

bool player_inventory_take_snapshot(player* p) {
  if (!p) return false;
  static player_saved_inventory inventory;  // main thread only
  player_inventory_capture(p, &inventory);
  // Written to a local buffer first, so a failure leaves the player's earlier snapshot intact. The
  // zero fill gives the bytes after the last record a fixed value.
  uint8_t buffer[PLAYER_INVENTORY_SNAPSHOT_SIZE] = {};
  cfile* file = cf_open_memory(buffer, sizeof buffer, "wb");
  if (!file) return false;
  const bool written = player_inventory_write(inventory, file);
  cf_close(file);
  if (!written)
    return msg_set("inventory snapshot: %d records do not fit in %d bytes", inventory.count,
                   PLAYER_INVENTORY_SNAPSHOT_SIZE),
           false;
  std::memcpy(p->inventory_snapshot, buffer, sizeof buffer);
  return true;
}
