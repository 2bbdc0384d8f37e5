/*
 * Turns the rows of the squads table into records in a fixed array and finds them again by name or
 * by index. A load takes a free record, fills it from the row through squad_definition_read and
 * enters it in the hash table; a row that fails at either step gives its record back. Names point
 * into the string pool, while the table and the package list point at records, so these stores
 * have to be emptied together. A base load empties them first and a package load adds to them, so
 * the base table has to be loaded before the packages.
 */
#include "world/level_objects/squad_definitions.h"

#include <cstdio>
#include <cstring>

#include "app/table_check.h"
#include "base/hash_table.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "world/team.h"
#include "world/world_pools.h"

namespace {

constexpr const char* TABLE_FILE = "squads.xtbl";
constexpr int DEF_NAME_CHARS = 64;

// While this default is installed, a row with a "special_npc" is refused, because
// squad_definition_read takes a null answer as an unknown character. The real hook has to be in
// place before such a table is loaded.
const void* no_character(const char*) { return nullptr; }
int no_team(const void*) { return -1; }
const char* no_name(const void*) { return nullptr; }
const void* no_choice(int, int32_t*) { return nullptr; }
const squad_definition_hooks DEFAULT_HOOKS = {no_character, no_team, no_name, no_choice};
squad_definition_hooks g_hooks = DEFAULT_HOOKS;

// The pool of records: a record is in use while it holds a name or is taken by a load.
squad_definition g_records[SQUAD_DEFINITIONS_MAX];
bool g_taken[SQUAD_DEFINITIONS_MAX] = {};
data_hash_table<string_key_policy<DEF_NAME_CHARS>, squad_definition*, SQUAD_DEFINITIONS_MAX> g_table;
char g_string_block[SQUAD_DEF_STRING_POOL_BYTES];
bool g_loaded = false;  // the first load has happened
const squad_definition* g_dlc_list[DLC_SQUAD_DEFINITIONS_MAX];
int g_dlc_count = 0;

// Attaches the block on first use, so it does not matter whether a load or squad_definitions_clear
// comes first. The static flag keeps later calls from attaching it again over names already
// interned.
string_pool& strings() {
  static bool attached = false;
  string_pool& pool = world_string_pool(WORLD_STRINGS_SQUAD_DEFS);
  if (!attached) {
    pool.attach(g_string_block, sizeof g_string_block, "Squad Def String Pool");
    attached = true;
  }
  return pool;
}

// Hands out the lowest free slot, blanked, or null when all are taken. The slot is marked before
// its name is known, which is why g_taken exists beside the records.
squad_definition* take_record() {
  for (int i = 0; i < SQUAD_DEFINITIONS_MAX; ++i)
    if (!g_taken[i]) {
      g_taken[i] = true;
      g_records[i] = squad_definition{};
      return &g_records[i];
    }
  return nullptr;
}

// Frees the slot but not the interned name: string space comes back only with
// squad_definitions_clear. A pointer from outside the array is ignored.
void give_back(squad_definition* d) {
  const int i = squad_definition_pool_index(d);
  if (i < 0) return;
  g_taken[i] = false;
  g_records[i] = squad_definition{};
}

// "member_count": an integer whose base the text decides; 0 when the field has no text.
bool read_member_count(const xml_node* element, int32_t* out) {
  const xml_node* field = xtbl_get_required(element, "member_count");
  if (!field) return false;
  // An empty field counts as 0 members and keeps the row, whereas a missing field or unreadable
  // text refuses it.
  if (!field->text || !field->text[0]) {
    *out = 0;
    return true;
  }
  if (xtbl_parse_int(field->text, out)) return true;
  xtbl_tell_watch(element, field);
  return false;
}

}  // namespace

HOOK_TABLE_DEFINE(squad_definition_hooks, g_hooks, DEFAULT_HOOKS);

squad_definition_hooks& squad_definition_hooks_get() { return g_hooks; }
void squad_definition_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

bool squad_definition_read(squad_definition* record, const xml_node* element) {
  *record = squad_definition{};
  char name[DEF_NAME_CHARS];
  if (!xtbl_read_string(name, sizeof name, element, "Name")) return false;
  // A full string pool refuses the row rather than keeping a definition without a name.
  record->name = strings().intern(name);
  if (!record->name) {
    msg_set("Squad definition \"%s\" is skipped: the squad definition string pool is full", name);
    return false;
  }
  char team[DEF_NAME_CHARS];
  if (!xtbl_read_string(team, sizeof team, element, "team_name")) return false;
  record->team = team_from_name(team);  // an unknown name keeps -1
  int32_t count = 0;
  if (!read_member_count(element, &count)) return false;
  char special[DEF_NAME_CHARS];
  if (xtbl_try_read_string(special, sizeof special, element, "special_npc")) {
    // The character is looked up before the count is judged, so a row with both faults reports the
    // character.
    const void* character = g_hooks.character_find(special);
    if (!character) {
      msg_set("Squad definition \"%s\": special character \"%s\" does not exist", name, special);
      return false;
    }
    record->special_character = character;
    // The special character's team replaces the one from "team_name", even when the hook answers
    // -1.
    record->team = g_hooks.character_team(character);
  }
  if (count < 0) {
    msg_set("Squad definition \"%s\": negative member count %d", name, count);
    return false;
  }
  // Too many members are cut down while a negative count was refused above: 14 becomes 10, 10
  // stays and -1 loses the row.
  record->member_count = count > SQUAD_DEFINITION_MEMBERS_MAX ? SQUAD_DEFINITION_MEMBERS_MAX : count;
  return true;
}

int squad_definitions_load_from(const xml_node* table, bool dlc) {
  g_loaded = true;
  int kept = 0;
  for (xml_node* e = xml_find_child(table, "Squads"); e; e = xml_find_next(table, e, "Squads")) {
    squad_definition* d = take_record();
    if (!d) {
      // A full pool ends the load, since no later row could get a record either; a refused row
      // merely lets the loop go on to the next.
      msg_set("Squad definitions: the pool of %d is full", SQUAD_DEFINITIONS_MAX);
      break;
    }
    if (!squad_definition_read(d, e)) {
      give_back(d);
      continue;
    }
    // A repeated name or a full table would leave the record unreachable: it goes back to the
    // pool and the first definition stays in force.
    if (g_table.insert(d->name, d) == g_table.NONE) {
      // The message has to be built before give_back, which blanks the record and with it d->name.
      msg_set("Squad definition \"%s\" is skipped: %s", d->name,
              g_table.full() ? "the name table is full" : "the name is already defined");
      give_back(d);
      continue;
    }
    ++kept;
    // Definitions beyond the list's 32 places are still kept and found by name; they are just not
    // listed for the package.
    if (dlc && g_dlc_count < DLC_SQUAD_DEFINITIONS_MAX) g_dlc_list[g_dlc_count++] = d;
  }
  return kept;
}

int squad_definitions_load_from(const xml_node* table) { return squad_definitions_load_from(table, false); }

// The records are static, so a pointer kept across this call still points into the array, but it
// reads a blank record and, after the next load, perhaps another row.
void squad_definitions_clear() {
  strings().reset();
  for (int i = 0; i < SQUAD_DEFINITIONS_MAX; ++i) {
    g_taken[i] = false;
    g_records[i] = squad_definition{};
  }
  squad_definition_table_clear();
  g_dlc_count = 0;
  g_loaded = false;
}

bool squad_definitions_load(int dlc_index, const char* folder) {
  char file[64];
  // The store is emptied before the file is opened, so a missing or damaged base table leaves no
  // definitions behind.
  if (dlc_index < 0) {
    squad_definitions_clear();
    snprintf(file, sizeof file, "%s", TABLE_FILE);
  } else if (!xtbl_dlc_file_name(file, sizeof file, dlc_index, TABLE_FILE)) {
    msg_set("Squad definitions: no package %d", dlc_index);
    return false;
  }
  char path[512];
  snprintf(path, sizeof path, "%s%s", folder ? folder : "", file);
  xml_node* table = nullptr;
  if (!xtbl_open_optional(path, &table)) return false;
  g_loaded = true;
  // A null table after a successful open means that the file is absent. That counts as a load, so
  // g_loaded is already set.
  if (!table) return true;
  squad_definitions_load_from(table, dlc_index >= 0);
  xtbl_close(table);
  return true;
}

// On failure *out is left untouched, so callers set their own default first, as
// squad_definition_from_name does.
bool squad_definition_find(const char* name, squad_definition** out) {
  squad_definition** found = name && g_loaded ? g_table.find(name) : nullptr;
  if (!found) return false;
  *out = *found;
  return true;
}

squad_definition* squad_definition_from_name(const char* name) {
  squad_definition* d = nullptr;
  return squad_definition_find(name, &d) ? d : nullptr;
}

int squad_definition_index_of(const char* name) {
  return squad_definition_pool_index(squad_definition_from_name(name));
}

squad_definition* squad_definition_at(int index) {
  return index >= 0 && index < SQUAD_DEFINITIONS_MAX && g_taken[index] ? &g_records[index] : nullptr;
}

// Does not ask whether the slot is taken. Null gives -1, which lets squad_definition_index_of pass
// an unknown name straight through; a pointer to g_records[5] gives 5.
int squad_definition_pool_index(const squad_definition* d) {
  if (!d || d < g_records || d >= g_records + SQUAD_DEFINITIONS_MAX) return -1;
  return static_cast<int>(d - g_records);
}

// Afterwards the records still hold their slots and can be reached through squad_definition_at,
// but not by name.
void squad_definition_table_clear() { g_table.clear(); }

int squad_definitions_used() {
  int used = 0;
  for (bool t : g_taken) used += t;
  return used;
}

int dlc_squad_definition_count() { return g_dlc_count; }
const squad_definition* dlc_squad_definition(int i) { return i >= 0 && i < g_dlc_count ? g_dlc_list[i] : nullptr; }

// The check reads the structure: a special character stands for one known row (its name is checked
// against the character table of the same folder).
namespace {
// Any non-null pointer will do as the found character: the check also swaps in no_team, so nothing
// looks behind it.
const void* check_character(const char* name) { return name && name[0] ? TABLE_FILE : nullptr; }
}  // namespace

bool squad_definitions_check_register() {
  // The check runs the normal loader on the live store and empties it before and after, so
  // definitions loaded earlier are gone once it has run.
  return table_check_register(TABLE_FILE, [](const xml_node* table, const char*) {
    // Every row must be kept: a refused row is a fault of the table.
    squad_definitions_clear();
    int rows = 0;
    for (xml_node* e = xml_find_child(table, "Squads"); e; e = xml_find_next(table, e, "Squads")) ++rows;
    msg_clear();
    const squad_definition_hooks saved = g_hooks;
    g_hooks.character_find = check_character;
    g_hooks.character_team = no_team;
    const int kept = squad_definitions_load_from(table, false);
    g_hooks = saved;
    // The reason is copied out before the final message is set. It is the last one reported: with
    // 40 rows and 38 kept, the text says 2 of 40 and explains the later refusal.
    char reason[THREAD_MESSAGE_SIZE];
    snprintf(reason, sizeof reason, "%s", thread_scratch_text());
    squad_definitions_clear();
    if (kept == rows) return true;
    msg_set("The table \"squads.xtbl\": %d of %d rows are refused: %s", rows - kept, rows, reason);
    return false;
  });
}
