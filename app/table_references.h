#pragma once
// Names one table gives for rows of another (a weapon's explosion, an explosion's effects, a
// turret's weapon). Each table's reader looks its names up as it loads; a name no row carries
// would be taken as "none" without a word (a rocket that detonates with no explosion), so the
// game at start-up and the data tool check every such name against the table it names, in the
// same folder, and refuse one that names no row: "FILE, RECORD \"NAME\" (line N): FIELD \"X\" names
// no row of TARGET".

#include <cstdint>
#include <string>
#include <vector>

struct xml_node;

struct table_reference {
  const char* table;   // the file holding the names ("weapons.xtbl"; "dlcNN_" variants match too)
  const char* record;  // its record element ("Weapon")
  const char* field;   // the element holding a name, at any depth in the record ("Muzzle_Flash")
  const char* target;  // the file whose records' "Name" the name must be ("effects.xtbl")
};

// The foley data: the file of the foley sounds' names that the tables name (by the CRC of the exact
// text), read by the audio's reader registered below.
constexpr const char* TABLE_FOLEY_DATA = "foley.aud_pc";

// A reader of a target that is not a table: the CRCs of the names the file at `path` holds; false
// when it does not read.
using table_target_reader_fn = bool (*)(const char* path, std::vector<uint32_t>* crcs);
constexpr int TABLE_TARGET_READERS_MAX = 4;
// The reader of a target file (its name, "foley.aud_pc"); the rules naming it compare CRCs. False
// when the list is full.
bool table_references_target_register(const char* target, table_target_reader_fn read);
table_target_reader_fn table_references_target_reader(const char* target);
// The file the rules naming `target` read in place of the one beside the checked table (null: the
// one beside it again).
void table_references_set_target_path(const char* target, const char* path);

// Checks the names of the parsed table `label` (a path; its file name picks the rules) against
// the targets in `folder` ("" for the game's file layer). A target file that does not exist is
// not checked (its own loader says so). False, with every dangling name said and the first in
// the message buffer, when a name is found in no row.
bool table_references_check(const xml_node* parsed, const char* label, const char* folder);

// Opens every base table that holds references in the game's file layer and checks it; false with
// the first dangling name in the message buffer.
bool table_references_check_all();

// The "Name" of every record of the table at `path` (a file name of the game's file layer or a
// path), appended to `names`; false when it does not exist or does not parse.
bool table_row_names(const char* path, std::vector<std::string>* names);
