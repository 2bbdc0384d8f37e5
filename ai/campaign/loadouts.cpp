/*
 * Turns the squad loadout table into a fixed array of records and equips characters from it by
 * index. A load picks the package's table or the base one, reads elements one at a time into a
 * local record and appends a record only when nothing in it was refused. Lookups by name compare
 * checksums, so the array keeps no text. Item lookups and inventory changes go through a
 * replaceable pair of functions, and the table check swaps the lookup to do without real items.
 * Reading, loading, clearing and checking all empty the one shared array, so an index taken
 * earlier must be looked up again.
 */
#include "ai/campaign/loadouts.h"

#include <strings.h>

#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/profile_zone.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "characters/inventory.h"
#include "world/inventory_items.h"

namespace {

loadout g_loadouts[LOADOUTS_MAX];
int g_count = 0;

const inventory_item_info* table_item_find(const char* name) { return inventory_item_info_from_name(name); }
bool inventory_add(human* h, const inventory_item_info* item, int32_t count) {
  return inventory_add_weapon(h, item, count, -1, -1, false, false, false) != nullptr;
}
constexpr loadout_sources DEFAULT_SOURCES{table_item_find, inventory_add};
loadout_sources g_sources = DEFAULT_SOURCES;

// The grenade kinds and their items.
constexpr struct {
  const char* kind;
  const char* item;
} GRENADE_KINDS[] = {{"normal", "grenade"}, {"singularity", "singularity_bomb"}, {"vururedo", "vururedo_shockade"}};

// Returns false in every case, so a reader can note the node and fail in one statement. An
// ordinary load passes no problem list and only the message remains.
bool refuse(table_problems* problems, const xml_node* node) {
  if (problems) problems->note(node);
  return false;
}

bool read_grenades(loadout* l, const char* name, const xml_node* grenades, table_problems* problems) {
  const char* kind = xtbl_get_text(grenades, "grenade_type");
  const xml_node* count = xtbl_find(grenades, "grenade_count");
  if (!kind || !count) {
    msg_set("The loadout \"%s\" names grenades without \"grenade_type\" and \"grenade_count\"", name);
    return refuse(problems, grenades);
  }
  int32_t n = 0;
  if (!xtbl_parse_int(xml_get_text(count, ""), &n)) {
    msg_set("The loadout \"%s\" has a grenade count that is not a number", name);
    return refuse(problems, count);
  }
  // A negative count would reach the inventory as a count of grenades to take away.
  if (n < 0) {
    msg_set("The loadout \"%s\" has a negative grenade count %d", name, n);
    return refuse(problems, count);
  }
  l->grenade_count = n;
  // The kind matches in any case. One outside the list leaves the grenades null, and the loadout
  // is kept with its weapon alone.
  for (const auto& g : GRENADE_KINDS)
    if (strcasecmp(kind, g.kind) == 0) l->grenades = g_sources.item_find(g.item);
  return true;
}

bool read_element(loadout* l, const xml_node* e, table_problems* problems) {
  *l = loadout{};
  const char* name = xtbl_get_text(e, "Name");
  if (!name || !name[0]) {
    msg_set("A loadout without \"Name\" is skipped");
    return refuse(problems, e);
  }
  l->name_checksum = name_crc(name, 0);
  // Only loadouts already kept are searched, so a name whose earlier element was refused is still
  // free for a later one.
  if (loadout_index(name) >= 0) {
    msg_set("The loadout \"%s\" is named twice: the first is kept", name);
    return refuse(problems, e);
  }
  const char* weapon = xtbl_get_text(e, "weapon_type");
  if (!weapon || !(l->weapon = g_sources.item_find(weapon))) {
    msg_set("The loadout \"%s\" names no known \"weapon_type\"", name);
    return refuse(problems, e);
  }
  const xml_node* grenades = xtbl_find(e, "grenades");
  return !grenades || read_grenades(l, name, grenades, problems);
}

}  // namespace

loadout_sources& loadout_sources_get() { return g_sources; }
void loadout_sources_reset() { g_sources = DEFAULT_SOURCES; }

int loadout_table_read(const xml_node* table, table_problems* problems) {
  g_count = 0;
  for (const xml_node* e = table ? xml_find_child(table, "squad_loadout") : nullptr; e;
       e = xml_find_next(table, e, "squad_loadout")) {
    loadout l;
    if (!read_element(&l, e, problems)) continue;
    // Tested after the element has passed, so refused elements use up no slot. The 21st good one
    // is noted and ends the reading; elements after it are not looked at.
    if (g_count == LOADOUTS_MAX) {
      msg_set("The loadout table holds %d loadouts: the others are dropped", LOADOUTS_MAX);
      refuse(problems, e);
      break;
    }
    g_loadouts[g_count++] = l;
  }
  return g_count;
}

bool loadout_table_load(int package) {
  const profile_zone zone("loadout_table_load");
  g_count = 0;
  bool failed = false;
  xml_node* table = package >= 0 ? gameplay_table_open(LOADOUT_TABLE, package, false, &failed) : nullptr;
  // The base table stands in only for a package table that is missing. A damaged one sets
  // `failed`, which skips this line and leaves the loadouts empty.
  if (!table && !failed) table = gameplay_table_open(LOADOUT_TABLE, -1, false, &failed);
  if (!table) return !failed;
  loadout_table_read(table);
  xtbl_close(table);
  return true;
}

void loadout_table_clear() { g_count = 0; }
int loadout_count() { return g_count; }
const loadout* loadout_at(int index) { return index >= 0 && index < g_count ? &g_loadouts[index] : nullptr; }

int loadout_index(const char* name) {
  if (!name) return -1;
  const uint32_t checksum = name_crc(name, 0);
  for (int i = 0; i < g_count; ++i)
    if (g_loadouts[i].name_checksum == checksum) return i;
  return -1;
}

bool loadout_equip(int index, human* h) {
  const loadout* l = loadout_at(index);
  if (!l || !h) return false;
  // No null test is needed for the weapon: an element without a known one never enters the array.
  g_sources.add_weapon(h, l->weapon, 0);
  if (l->grenades) g_sources.add_weapon(h, l->grenades, l->grenade_count);
  return true;
}

namespace {
// The check reads the structure: every item name stands for one item (the names are checked
// against the item table of the same folder).
inventory_item_info g_check_item;
const inventory_item_info* check_item(const char* name) { return name && name[0] ? &g_check_item : nullptr; }
}  // namespace

bool loadout_table_check(const xml_node* table, const char* label) {
  const loadout_sources saved = g_sources;
  g_sources.item_find = check_item;
  bool ok = true;
  {
    table_problems problems{"squad loadout table", label};
    loadout_table_read(table, &problems);
    ok = problems.report();
  }
  g_sources = saved;
  g_count = 0;
  return ok;
}
