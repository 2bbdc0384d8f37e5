/*
 * Loads the item records of the inventory table, lends out entries from two fixed pools and
 * searches the ring of entries a character carries. Records and their texts sit in one static
 * table: the base load fills it, a package load appends behind it, and dropping the package cuts
 * both back to the remembered sizes. Entries move between a free ring and a character's ring by
 * relinking, without heap allocation. The pools must be built by inventory_items_install or
 * inventory_entry_pool_init first; until then an allocation returns null.
 */
#include "world/inventory_items.h"

#include <strings.h>

#include <cstring>
#include <memory>

#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "base/hash.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "services/interface_services.h"
#include "world/human_actor.h"
#include "world/object.h"
#include "world/table_fields.h"
#include "world/weapon_records.h"
#include "world/world.h"

namespace {

constexpr const char* TABLE_FILE = "items_inventory.xtbl";
constexpr const char* USE_SCRIPTS[] = {"none"};
constexpr uint8_t TYPE_ITEM = 1;
constexpr uint8_t SUBTYPE_WEAPON = 7;

// A copy of the text in the table's arena; null (noted) when it does not fit.
const char* keep(inventory_item_table& table, const char* text, const xml_node* node, table_problems& problems) {
  // The length counts the terminator. Comparing it with the room left, rather than adding it to
  // arena_used, cannot wrap around, because arena_used never passes the arena's size.
  size_t length = strlen(text) + 1;
  if (length > sizeof table.arena - table.arena_used) {
    msg_set("No room for the text \"%.40s\" (%zu bytes of item texts used)", text, table.arena_used);
    problems.note(node);
    return nullptr;
  }
  char* out = table.arena + table.arena_used;
  memcpy(out, text, length);
  // The returned pointer leads into this table's own arena, so a copied inventory_item_table would
  // still point at the texts of the one it was copied from.
  table.arena_used += length;
  return out;
}

void read_use_script(inventory_item_info& item, const xml_node* record, table_problems& problems) {
  const xml_node* field = xtbl_find(record, "Use_Script");
  if (!field) return;
  msg_clear();
  // A field that names another script is noted, yet the item still loads, without a script.
  if (xtbl_read_type(field, USE_SCRIPTS, 1) < 0) problems.note(field);
  item.use_script = nullptr;  // "none" is the only script
}

// False when the description does not fit.
bool read_description(inventory_item_table& table, inventory_item_info& item, const xml_node* record,
                      table_problems& problems) {
  const char* text = table_text(record, "Description");
  // An absent or empty description is no failure: the item keeps its null description and uses no
  // arena space.
  if (!text || !text[0]) return true;
  char buffer[INVENTORY_ITEM_TEXT_SIZE];
  str_ncopy(buffer, text, sizeof buffer);
  // The tags are replaced in the local buffer before the text is kept, because the replacement can
  // change its length and the arena copy is sized to fit exactly.
  interface_services_get().replace_input_tags(buffer, sizeof buffer);
  item.description = keep(table, buffer, xtbl_find(record, "Description"), problems);
  return item.description != nullptr;
}

// One record; false when its texts do not fit.
bool read_item(inventory_item_table& table, inventory_item_info& item, const xml_node* record,
               table_problems& problems) {
  char buffer[INVENTORY_ITEM_TEXT_SIZE] = {};
  table_name(buffer, sizeof buffer, record, "Name", problems);
  // Only a full arena ends the read here. A missing name has been noted by table_name, and
  // whatever the buffer then holds is still kept as the name.
  if (!(item.name = keep(table, buffer, record, problems))) return false;
  item.name_checksum = checksum_stri(item.name).value;
  // Empties the buffer so that the item's name cannot pass for its display name when that field is
  // missing.
  buffer[0] = 0;
  table_name(buffer, sizeof buffer, record, "Display_Name", problems);
  if (!(item.display_name = keep(table, buffer, record, problems))) return false;
  read_use_script(item, record, problems);
  table_optional_int(&item.cost, record, "Cost", problems);
  table_optional_int(&item.default_count, record, "Default_Count", problems);
  // Set before the optional read, so a record with Default_Count 3 and no Max_Inventory gets a
  // maximum of 3, not the structure's default of 1.
  item.max_inventory = item.default_count;
  table_optional_int(&item.max_inventory, record, "Max_Inventory", problems);
  return read_description(table, item, record, problems);
}

// The live table together with the pools. base_count and base_arena are read only while
// package_loaded is set, and entries_used counts the entries taken from both pools.
struct item_state {
  inventory_item_table table;
  int base_count = 0;
  size_t base_arena = 0;
  bool package_loaded = false;
  inventory_entry entries[INVENTORY_ENTRIES];
  inventory_entry* free_ring = nullptr;
  inventory_entry player_entries[INVENTORY_PLAYER_ENTRIES];
  inventory_entry* player_free_ring = nullptr;
  int entries_used = 0;
};

item_state& state() {
  static item_state instance;
  return instance;
}

bool items_check(const xml_node* parsed, const char* label) {
  // A scratch table keeps the check away from the live items. It goes on the heap because its text
  // arena alone takes 96 KB.
  auto table = std::make_unique<inventory_item_table>();
  table_problems problems{"inventory item table", label};
  // Texts that do not fit fail the check at once; otherwise the problems noted on the way decide
  // the result.
  if (!inventory_items_read(*table, parsed, problems)) return false;
  return problems.report();
}

bool tables_load_hook(int package) { return inventory_items_load(package); }
bool package_unload_hook(int) {
  inventory_items_drop_package();
  return true;
}

// The handle must resolve to an object that is not flagged invalid and has the item type with the
// weapon subtype. A stale handle or OBJECT_HANDLE_NONE in an entry thus counts as no weapon,
// provided it resolves to nothing.
bool is_valid_weapon(object_handle handle) {
  const object* obj = object_from_handle(handle);
  return obj && !obj->has_flag_b(OBJECT_B_NOT_VALID) && obj->type == TYPE_ITEM && obj->subtype == SUBTYPE_WEAPON;
}

// The info of the valid weapon the entry holds, or null.
const weapon_info_record* held_weapon(const inventory_entry* entry) {
  return is_valid_weapon(entry->held) ? weapon_info_of(entry->held) : nullptr;
}

// The first entry of the ring that passes the test, walking once round from the first entry.
template <typename Test>
inventory_entry* ring_find(const human_actor* h, Test test) {
  // A null character or an empty ring finds nothing. The loop tests the first entry before it
  // compares with the head, so a ring of one is searched too; a null link also ends the walk.
  if (!h || !h->inventory) return nullptr;
  inventory_entry* entry = h->inventory;
  do {
    if (test(entry)) return entry;
    entry = entry->next;
  } while (entry && entry != h->inventory);
  return nullptr;
}

}  // namespace

bool inventory_items_read(inventory_item_table& table, const xml_node* parsed, table_problems& problems) {
  for (const xml_node* record = xml_find_child(parsed, "Inventory_Item"); record;
       record = xml_find_next(parsed, record, "Inventory_Item")) {
    // Tested before the slot is touched, so items[64] is never written. The result is still true,
    // since the records read so far stay usable.
    if (table.count == INVENTORY_ITEMS_MAX) {
      msg_set("More than %d inventory items; the rest are not read.", INVENTORY_ITEMS_MAX);
      problems.note(record);
      return true;
    }
    inventory_item_info& item = table.items[table.count];
    // The slot may hold an item of a package dropped earlier; the reset keeps its old cost or
    // description from showing through where the new record leaves a field out.
    item = inventory_item_info();
    item.id = static_cast<uint8_t>(table.count);
    if (!read_item(table, item, record, problems)) return false;
    // Counted only after the whole record was read, so a record whose texts did not fit stays
    // outside the searched range.
    ++table.count;
  }
  return true;
}

const inventory_item_info* inventory_item_table_find(const inventory_item_table& table, const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < table.count; ++i)
    if (strcasecmp(table.items[i].name, name) == 0) return &table.items[i];
  return nullptr;
}

// The base load starts from an empty table. A package load first drops the previous package, so
// the remembered sizes cover the base items alone and two packages never stack.
bool inventory_items_load(int package) {
  item_state& s = state();
  if (package < 0) {
    inventory_items_clear();
  } else {
    inventory_items_drop_package();
    s.base_count = s.table.count;
    s.base_arena = s.table.arena_used;
  }
  bool failed = false;
  xml_node* parsed = gameplay_table_open(TABLE_FILE, package, false, &failed);
  // No table is a success unless the open itself failed. package_loaded is already false here, so
  // a later drop changes nothing.
  if (!parsed) return !failed;
  // Set before the records are read, so that a package whose read stops halfway can still be
  // dropped completely.
  s.package_loaded = package >= 0;
  table_problems problems{"inventory item table", TABLE_FILE};
  bool ok = inventory_items_read(s.table, parsed, problems);
  xtbl_close(parsed);
  return ok;
}

// With 40 base items and 5 from the package, the count goes from 45 back to 40 and the arena to
// its size before the package. Nothing is erased, but the next load overwrites those slots and
// texts, so pointers to package items must not be kept past this call.
void inventory_items_drop_package() {
  item_state& s = state();
  if (!s.package_loaded) return;
  s.table.count = s.base_count;
  s.table.arena_used = s.base_arena;
  s.package_loaded = false;
}

const inventory_item_table& inventory_items() { return state().table; }

void inventory_items_clear() {
  item_state& s = state();
  s.table.count = 0;
  s.table.arena_used = 0;
  s.package_loaded = false;
}

const inventory_item_info* inventory_item_info_from_name(const char* name) {
  return inventory_item_table_find(state().table, name);
}

// Compares stored checksums only; when two names share one, the earlier record wins.
const inventory_item_info* inventory_item_info_from_checksum(uint32_t checksum) {
  const inventory_item_table& t = state().table;
  for (int i = 0; i < t.count; ++i)
    if (t.items[i].name_checksum == checksum) return &t.items[i];
  return nullptr;
}

bool inventory_items_install() {
  // The static makes the hooks register once and remembers the outcome for later calls. If the
  // first hook is refused, the second is not tried.
  static const bool installed = gameplay_hook_add(GAMEPLAY_HOOK_TABLES_LOAD, "inventory items", tables_load_hook) &&
                                gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_UNLOAD, "inventory items", package_unload_hook);
  // Runs on every call and puts all entries back into the free rings, so no character may still
  // hold an entry at that moment.
  inventory_entry_pool_init();
  return installed;
}

namespace {

void init_ring(inventory_entry* entries, int count, inventory_entry** free_ring) {
  *free_ring = nullptr;
  for (int i = 0; i < count; ++i) {
    inventory_entry& entry = entries[i];
    entry = inventory_entry();
    // Must follow the reset of the entry, which leaves the inner links null; an empty inner ring
    // has to point to itself.
    for (inventory_ring_link& ring : entry.rings) ring.next = ring.previous = &ring;
    inventory_ring_append(free_ring, &entry);
  }
}

// Unlinks the head of the free ring and moves the ring on, or empties it when that entry was the
// last. Null means the pool is used up, and the used count then stays as it was.
inventory_entry* take_from(inventory_entry** free_ring) {
  inventory_entry* entry = *free_ring;
  if (!entry) return nullptr;
  if (entry->next == entry) {
    *free_ring = nullptr;
  } else {
    entry->previous->next = entry->next;
    entry->next->previous = entry->previous;
    *free_ring = entry->next;
  }
  // The links are null after this, not self-linked, so the entry has to go through
  // inventory_ring_append before inventory_ring_remove may be called on it.
  entry->next = entry->previous = nullptr;
  ++state().entries_used;
  return entry;
}

bool within(const inventory_entry* entry, const inventory_entry* entries, int count) {
  return entry >= entries && entry < entries + count;
}

}  // namespace

void inventory_entry_pool_init() {
  item_state& s = state();
  init_ring(s.entries, INVENTORY_ENTRIES, &s.free_ring);
  init_ring(s.player_entries, INVENTORY_PLAYER_ENTRIES, &s.player_free_ring);
  s.entries_used = 0;
}

inventory_entry* inventory_entry_alloc() { return take_from(&state().free_ring); }

inventory_entry* inventory_entry_alloc_for_player() {
  inventory_entry* entry = take_from(&state().player_free_ring);
  // Once the held-back entries are gone, the player competes for the shared pool like everyone
  // else, and null is possible when both are empty.
  return entry ? entry : inventory_entry_alloc();
}

// The array an entry lies in decides which ring it returns to, so held-back entries never drift
// into the shared pool. Null and foreign pointers are ignored. The entry must already be out of
// its character's ring and may be freed once only, because appending overwrites its links.
void inventory_entry_free(inventory_entry* entry) {
  item_state& s = state();
  inventory_entry** ring = nullptr;
  if (within(entry, s.entries, INVENTORY_ENTRIES)) ring = &s.free_ring;
  if (within(entry, s.player_entries, INVENTORY_PLAYER_ENTRIES)) ring = &s.player_free_ring;
  if (!entry || !ring) return;
  --s.entries_used;
  inventory_ring_append(ring, entry);
  // Only these two fields are cleared; key, count, slot and attach point keep their last values
  // until they are set again.
  entry->info = nullptr;
  entry->held = OBJECT_HANDLE_NONE;
}

int inventory_entries_used() { return state().entries_used; }

void inventory_ring_append(inventory_entry** first, inventory_entry* entry) {
  if (!*first) {
    *first = entry->next = entry->previous = entry;
    return;
  }
  // The ring is circular, so the place before the head is the tail: appending C to A, B gives A,
  // B, C and back to A. The old tail is reached through head->previous, which is therefore
  // overwritten last.
  inventory_entry* head = *first;
  entry->next = head;
  entry->previous = head->previous;
  head->previous->next = entry;
  head->previous = entry;
}

void inventory_ring_remove(inventory_entry** first, inventory_entry* entry) {
  if (!first || !*first || !entry) return;
  if (entry->next == entry) {
    // A self-linked entry that is not the head is already out of the ring, so removing the same
    // entry twice leaves the ring alone.
    if (*first == entry) *first = nullptr;
  } else {
    entry->previous->next = entry->next;
    entry->next->previous = entry->previous;
    if (*first == entry) *first = entry->next;
  }
  entry->next = entry->previous = entry;
}

inventory_entry* human_inventory_find_object(const human_actor* h, object_handle held) {
  // Entries without an object hold this same value, so without the test a search for none would
  // return the first of them.
  if (held == OBJECT_HANDLE_NONE) return nullptr;
  return ring_find(h, [held](const inventory_entry* e) { return e->held == held; });
}

inventory_entry* human_inventory_find_weapon_class(const human_actor* h, int32_t weapon_class) {
  return ring_find(h, [weapon_class](const inventory_entry* e) {
    const weapon_info_record* info = held_weapon(e);
    return info && info->weapon_class == weapon_class;
  });
}

inventory_entry* human_inventory_find_weapon_info(const human_actor* h, int32_t weapon_info_index) {
  if (weapon_info_index < 0) return nullptr;
  return ring_find(h, [weapon_info_index](const inventory_entry* e) {
    // Looks the row up straight from the held handle, without the valid-weapon test that the
    // class, firearm and melee searches make.
    const weapon_info_record* info = weapon_info_of(e->held);
    return info && info->index == weapon_info_index;
  });
}

inventory_entry* human_inventory_find_firearm(const human_actor* h) {
  return ring_find(h, [](const inventory_entry* e) {
    const weapon_info_record* info = held_weapon(e);
    // Every ammo type other than thrown and melee counts as a firearm.
    return info && info->ammo_type != AMMO_THROWN && info->ammo_type != AMMO_MELEE;
  });
}

inventory_entry* human_inventory_find_melee(const human_actor* h) {
  return ring_find(h, [](const inventory_entry* e) {
    const weapon_info_record* info = held_weapon(e);
    return info && info->ammo_type == AMMO_MELEE;
  });
}

// Ring order decides only within a kind: a firearm at the end still beats a melee weapon at the
// head. A thrown weapon can come back only through the fallback, as the first entry, and that
// entry need not hold a weapon at all.
inventory_entry* human_inventory_find_best_weapon(const human_actor* h, bool fallback_first) {
  if (inventory_entry* firearm = human_inventory_find_firearm(h)) return firearm;
  if (inventory_entry* melee = human_inventory_find_melee(h)) return melee;
  return fallback_first && h ? h->inventory : nullptr;
}

inventory_entry* human_inventory_find_item(const human_actor* h, uint32_t key) {
  return ring_find(h, [key](const inventory_entry* e) { return e->key == key; });
}

bool inventory_items_check_register() { return table_check_register(TABLE_FILE, items_check); }
