/*
 * Reads the upgrades table into a fixed array of rows and answers what the player's current level
 * of an upgrade gives. Loading is all or nothing: rows are parsed into local arrays, chained names
 * are resolved to indices, and only then is the shared state replaced. Queries ask a hook for the
 * player's level and pick that level's record, with a default when there is none. Many of them
 * test the game mode first, because multiplayer and party mode follow their own rules.
 */
#include "app/upgrades.h"

#include <strings.h>

#include <cstring>

#include "app/difficulty.h"
#include "app/gameflow.h"
#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "base/hash.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/xtbl.h"

namespace {

// read_row passes the number of these names as a literal 3, so a name added here needs that count
// raised too.
constexpr const char* TYPE_NAMES[] = {"ability", "weapon", "weapon_unlock"};
constexpr int PRICE_STEP = 25;

struct upgrades_state {
  upgrade_row rows[UPGRADE_COUNT];
  bool loaded = false;
};

int no_weapon(const char*) { return -1; }
// A level of -1 matches no record, so upgrade values read as 0 until the game installs its hooks.
int no_player(int) { return -1; }
const upgrade_hooks DEFAULT_HOOKS{no_weapon, no_player};
upgrade_hooks g_hooks = DEFAULT_HOOKS;

upgrades_state& state() {
  static upgrades_state s;
  return s;
}

bool read_byte(uint8_t* out, const xml_node* element, const char* name, bool required) {
  int32_t value = 0;
  // A missing optional element leaves *out as it was, while one that is present but unreadable
  // still fails.
  if (!required && !xtbl_find(element, name)) return true;
  if (!xtbl_read_int(&value, element, name)) return false;
  // Checked while still an int, because the cast would wrap: 256 would be stored as 0.
  if (value < 0 || value > 255) {
    msg_set("\"%s\" must be 0 to 255, not %d", name, value);
    return false;
  }
  *out = static_cast<uint8_t>(value);
  return true;
}

bool read_level(upgrade_level* out, char* unlock_name, const xml_node* record) {
  int32_t cost = 0;
  if (!xtbl_read_int(&cost, record, "Cost")) return false;
  if (cost < 0 || cost > 0xffff) {
    msg_set("\"Cost\" must be 0 to 65535, not %d", cost);
    return false;
  }
  out->cost = static_cast<uint16_t>(cost);
  bool chain = false;
  xtbl_try_read_bool(&chain, record, "Chain_On_Purchase");
  out->chain_on_purchase = chain ? 1 : 0;
  // The caller's array is not initialised, and an empty name is how resolve_unlocks knows that
  // this level chains nothing.
  unlock_name[0] = 0;
  xtbl_try_read_string(unlock_name, UPGRADE_NAME_SIZE, record, "Also_Unlock");
  return read_byte(&out->value, record, "Value", false) &&
         read_byte(&out->also_unlock_level, record, "Also_Unlock_Level", false);
}

// One "Upgrade" record; chained upgrades are kept by name until every row is known.
bool read_row(upgrade_row* row, char (*unlock_names)[UPGRADE_NAME_SIZE], const xml_node* record) {
  if (!xtbl_read_string(row->name, sizeof(row->name), record, "Name")) return false;
  row->key = checksum_stri(row->name).value;
  int type = xtbl_read_type(xtbl_get_required(record, "Type"), TYPE_NAMES, 3);
  if (type < 0) return false;
  row->type = static_cast<uint8_t>(type);
  uint32_t mask = 2;  // level 1 may be bought
  // Looking for the element first separates a missing mask, which keeps the default, from a
  // malformed one, which refuses the row.
  if (xtbl_find(record, "Default_Available") && !xtbl_read_uint(&mask, record, "Default_Available")) return false;
  row->default_available = static_cast<uint16_t>(mask);
  xtbl_try_read_int(&row->voice_line, record, "Voice_Line");
  // The name becomes an index at load time, so the weapon hook must be installed before the table
  // is read; the default hook gives -1.
  if (const char* weapon = xtbl_get_text(record, "Cabinet_Weapon")) row->cabinet_weapon = g_hooks.weapon_index(weapon);
  const xml_node* levels = xtbl_get_required(record, "Levels");
  int count = xml_count_children(levels, "Level");
  // The loop below has no bound of its own, so this test keeps it inside the level arrays.
  if (count < 1 || count > UPGRADE_LEVELS_MAX) {
    msg_set("\"%s\" has %d levels; it must have 1 to %d", row->name, count, UPGRADE_LEVELS_MAX);
    return false;
  }
  row->level_count = static_cast<uint8_t>(count);
  int index = 0;
  for (const xml_node* level = xml_find_child(levels, "Level"); level; level = xml_find_next(levels, level, "Level")) {
    if (!read_level(&row->levels[index], unlock_names[index], level)) return false;
    ++index;
  }
  return true;
}

int row_index_by_name(const upgrade_row* rows, const char* name) {
  uint32_t key = checksum_stri(name).value;
  for (int i = 0; i < UPGRADE_COUNT; ++i) {
    if (rows[i].key == key) return i;
  }
  return -1;
}

// Turns the chained upgrades' names into indices; on failure `failed_row` names the row.
bool resolve_unlocks(upgrade_row* rows, char (*unlock_names)[UPGRADE_LEVELS_MAX][UPGRADE_NAME_SIZE], int* failed_row) {
  // Runs after all rows are read, so a level may chain an upgrade that stands later in the table.
  for (int row = 0; row < UPGRADE_COUNT; ++row) {
    for (int level = 0; level < rows[row].level_count; ++level) {
      const char* name = unlock_names[row][level];
      if (!name[0]) continue;
      int index = row_index_by_name(rows, name);
      if (index < 0) {
        msg_set("\"%s\" level %d unlocks the unknown upgrade \"%s\"", rows[row].name, level, name);
        *failed_row = row;
        return false;
      }
      rows[row].levels[level].also_unlock = static_cast<uint8_t>(index);
    }
  }
  return true;
}

const upgrade_level* player_level_record(int index) {
  const upgrades_state& s = state();
  if (!s.loaded || index < 0 || index >= UPGRADE_COUNT) return nullptr;
  const upgrade_row& row = s.rows[index];
  const int level = g_hooks.player_level(index);
  // Levels index the records from 0: with three levels, 0 to 2 give a record, while 3 or -1 gives
  // null.
  return level >= 0 && level < row.level_count ? &row.levels[level] : nullptr;
}

}  // namespace

HOOK_TABLE_DEFINE(upgrade_hooks, g_hooks, DEFAULT_HOOKS);

bool upgrades_table_read(const xml_node* table, const char* label) {
  int count = xml_count_children(table, "Upgrade");
  // The exact count protects the fixed arrays below: more records would overrun them and fewer
  // would leave rows unread.
  if (count != UPGRADE_COUNT) {
    msg_set("The upgrades table \"%s\" has %d upgrades; it must have %d.", label, count, UPGRADE_COUNT);
    return false;
  }
  upgrade_row rows[UPGRADE_COUNT];
  char unlock_names[UPGRADE_COUNT][UPGRADE_LEVELS_MAX][UPGRADE_NAME_SIZE];
  const xml_node* records[UPGRADE_COUNT];
  int index = 0;
  for (const xml_node* record = xml_find_child(table, "Upgrade"); record;
       record = xml_find_next(table, record, "Upgrade"), ++index) {
    records[index] = record;
    if (!read_row(&rows[index], unlock_names[index], record)) {
      return table_record_refused("upgrades table", label, "upgrade", index, record);
    }
  }
  int failed = 0;
  if (!resolve_unlocks(rows, unlock_names, &failed)) {
    return table_record_refused("upgrades table", label, "upgrade", failed, records[failed]);
  }
  upgrades_state& s = state();
  // Nothing shared is touched before this point, so a refused table leaves the earlier rows in
  // use.
  memcpy(s.rows, rows, sizeof(rows));
  s.loaded = true;
  return true;
}

bool upgrades_register() {
  // The same reader serves as loader and as check, so a check that succeeds also replaces the
  // current rows.
  return gameplay_table_add("upgrades.xtbl", upgrades_table_read) &&
         table_check_register("upgrades.xtbl", upgrades_table_read);
}

const upgrade_row* upgrade_row_at(int index) {
  const upgrades_state& s = state();
  return s.loaded && index >= 0 && index < UPGRADE_COUNT ? &s.rows[index] : nullptr;
}

int upgrade_index_from_key(uint32_t key) {
  if (!state().loaded) return -1;
  for (int i = 0; i < UPGRADE_COUNT; ++i) {
    if (state().rows[i].key == key) return i;
  }
  return -1;
}

uint16_t upgrade_level_price(const upgrade_level& level, bool ignore_cheat) {
  // Tested first so that a free level stays free and is not lifted to the minimum price at the
  // end.
  if (level.cost == 0) return 0;
  if (!ignore_cheat && !game_is_multiplayer() && cheat_is_on(CHEAT_FREE_UPGRADES)) return 0;
  bool plain = game_is_plain_single_player();
  float factor = plain ? difficulty_value(DIFFICULTY_UPGRADE_COST_MULTIPLIER) : 1.0f;
  float product = static_cast<float>(level.cost) * factor;
  // Clamped before the cast, so a huge or negative product cannot overflow the conversion.
  int32_t price = product >= 65535.0f ? 65535 : product > 0.0f ? static_cast<int32_t>(product) : 0;
  int32_t rest = price % PRICE_STEP;
  // Prices are multiples of 25, rounded up only when the difficulty lowers them. Cost 110 at
  // factor 0.75 gives 82, rest 7, so 100; at factor 1.5 it gives 165, rest 15, so 150.
  if (rest != 0) price += plain && factor < 1.0f ? PRICE_STEP - rest : -rest;
  // Rounding up can pass the 16-bit limit: 65534 becomes 65550, which steps back to 65525.
  if (price > 65535) price -= PRICE_STEP;
  // A small cost can round down to nothing: 20 at factor 1 has rest 20 and becomes 0, so it is
  // sold at 25.
  if (price < PRICE_STEP) price = PRICE_STEP;
  return static_cast<uint16_t>(price);
}

uint8_t upgrade_current_value(int index) {
  const upgrade_level* level = player_level_record(index);
  return level ? level->value : 0;
}

uint8_t upgrade_armour_level() {
  // Comes before the multiplayer test, so party mode gives 2 even if both are true.
  if (game_is_party_mode()) return 2;
  if (game_is_multiplayer()) return 0;
  return upgrade_current_value(UPGRADE_ARMOUR);
}

float player_armor_damage_factor() {
  // Comes before the cheat, which therefore has no effect in multiplayer.
  if (game_is_multiplayer()) return 1.0f;
  if (cheat_is_on(CHEAT_SUPER_TOUGHNESS)) return 0.1f;
  switch (upgrade_armour_level()) {
    case 0: return 1.0f;
    case 1: return 0.8f;
    // Takes level 2 and anything above it.
    default: return 0.625f;
  }
}

bool upgrade_jetpack_enabled() {
  if (cheat_is_on(CHEAT_SUPER_JETPACK)) return true;
  if (!game_is_plain_single_player()) return false;
  // A negative level means no player level is known, and the jetpack is then allowed. A known
  // level needs a value above 0, so level 0 with value 0 turns it off.
  return g_hooks.player_level(UPGRADE_JETPACK) < 0 || upgrade_current_value(UPGRADE_JETPACK) > 0;
}

int upgrade_sledge_level() {
  if (!game_is_plain_single_player()) return 0;
  if (upgrade_current_value(UPGRADE_SLEDGE_1) == 1) return 1;
  if (upgrade_current_value(UPGRADE_SLEDGE_2) == 1) return 2;
  return 0;
}

bool upgrade_lock_on_enabled() { return game_is_plain_single_player() && upgrade_current_value(UPGRADE_LOCK_ON) > 0; }

bool player_upgrade_enabled(const char* name) {
  const int index = name ? upgrade_index_from_key(checksum_stri(name).value) : -1;
  if (index < 0) return false;
  const bool single_player = !game_is_multiplayer() && !game_activity_running();
  // Outside single player this one upgrade is on whatever the player's level, but its name must
  // still be in the loaded table, or the index test above has already returned false.
  if (!single_player) return strcasecmp(name, "arc_welder_3rd_arc") == 0;
  return upgrade_current_value(index) > 0;
}

int upgrade_max_charges() {
  if (game_is_multiplayer()) return UPGRADE_CHARGES_MULTIPLAYER;
  if (game_is_party_mode()) return UPGRADE_CHARGES_PARTY;
  // An unknown name gives index -1, which player_level_record turns into null, so no separate test
  // is needed.
  const upgrade_level* level = player_level_record(upgrade_index_from_key(checksum_stri("remote_charge_count").value));
  return level ? level->value : UPGRADE_CHARGES_NO_PLAYER;
}

int upgrade_rocket_count() {
  if (!game_is_plain_single_player()) return 1;
  const upgrade_level* level = player_level_record(upgrade_index_from_key(checksum_stri("rocket_volley").value));
  // Values 0 and 1 both give 1, so the count never drops below one rocket.
  return level && level->value > 1 ? level->value : 1;
}

// Party mode grants this without looking at the table or the player's level.
bool upgrade_mine_safety_enabled() { return game_is_party_mode() || player_upgrade_enabled("mine_safety"); }

bool upgrade_radiation_protection_enabled() {
  return !game_is_multiplayer() && !game_is_party_mode() && upgrade_current_value(UPGRADE_RADIATION_PROTECTION) != 0;
}

// Has no game mode test of its own; only the loaded table and the hook's level decide.
bool upgrade_vehicle_pickup_enabled() { return upgrade_current_value(UPGRADE_VEHICLE_PICKUP) > 0; }

// Drops the rows and the loaded flag, so queries return their defaults until the next read;
// installed hooks stay.
void upgrades_reset() { state() = upgrades_state(); }

upgrade_hooks& upgrade_hooks_get() { return g_hooks; }
void upgrade_hooks_reset() { g_hooks = DEFAULT_HOOKS; }
