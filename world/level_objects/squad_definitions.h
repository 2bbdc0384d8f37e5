#pragma once
// Squad definitions: the rows of "squads.xtbl" and of its downloadable-content variants
// ("dlcNN_squads.xtbl"), each a name, a team, a member count and an optional special character.
// Records come from a fixed pool of 76 and are found by name through a 76-slot hash table; the
// names live in the 768-byte "Squad Def String Pool".

#include <cstdint>

struct xml_node;

constexpr int SQUAD_DEFINITIONS_MAX = 76;
constexpr int SQUAD_DEF_STRING_POOL_BYTES = 768;
constexpr int SQUAD_DEFINITION_MEMBERS_MAX = 10;
// The downloadable-content package's list of the definitions it loaded.
constexpr int DLC_SQUAD_DEFINITIONS_MAX = 32;

struct squad_definition {
  const char* name = nullptr;               // interned in the string pool
  const void* special_character = nullptr;  // a character table entry, from "special_npc"
  int32_t team = -1;                        // 0..3, -1 unknown
  int32_t member_count = 0;                 // 0..10
};

// What the definitions ask of the characters (installed by the game).
struct squad_definition_hooks {
  // The character table entry of a name; null (none known) by default.
  const void* (*character_find)(const char* name);
  // The entry's team; -1 by default.
  int (*character_team)(const void* character);
  // The entry's name (what an npc's "npc_type" holds); null by default.
  const char* (*character_name)(const void* character);
  // A character of the team for a squad member and its loadout (-1 none); null (none) by default.
  const void* (*character_for_team)(int team, int32_t* loadout);
};
squad_definition_hooks& squad_definition_hooks_get();
void squad_definition_hooks_reset();

// Loads "squads.xtbl" (dlc_index -1: the base table, which empties the store first) or
// "dlc%02d_squads.xtbl" (adds to the store) from the data folder, or from `folder` (ending in '/').
// A missing file loads nothing (true); false with the reader's report for a damaged one.
bool squad_definitions_load(int dlc_index, const char* folder = "");
// The "Squads" rows of an open table; the records kept. A downloadable-content load (dlc true)
// also lists them in the package's list.
int squad_definitions_load_from(const xml_node* table, bool dlc);
int squad_definitions_load_from(const xml_node* table);
// Fills one record from a "Squads" element in the table's order; false (with a reason) when the
// row is refused.
bool squad_definition_read(squad_definition* record, const xml_node* element);
bool squad_definition_find(const char* name, squad_definition** out);
// Null before the first load, for a null name and for an unknown one.
squad_definition* squad_definition_from_name(const char* name);
// The record's index in the pool (what "squad_def_index" holds), -1 as from_name.
int squad_definition_index_of(const char* name);
// The pool record at an index, while it holds a definition; null otherwise.
squad_definition* squad_definition_at(int index);
int squad_definition_pool_index(const squad_definition* d);
// Empties the hash table only.
void squad_definition_table_clear();
// Empties everything: the table, the pool, the string pool and the package list.
void squad_definitions_clear();
// Records in use, and the package list.
int squad_definitions_used();
int dlc_squad_definition_count();
const squad_definition* dlc_squad_definition(int i);
// Registers the table's check with `zvktool xtbl check` ("squads.xtbl" and its "dlcNN_" variants).
bool squad_definitions_check_register();
