#pragma once
// The animation action table (one row per animation file, shared by the animation tables and
// the trigger readers), the loader table by file extension, the preloading walk over
// "anim_files.xtbl" and "anim_blend_trees.xtbl", and the standard marker names.

#include <cstdint>

struct xml_node;
struct anim_variant;
struct prop_trigger;
struct anim_ik_entry;
struct anim_foley_sound;
struct anim_voice_trigger;

constexpr int ANIM_ACTION_ROWS_MAX = 4096;
constexpr int ANIM_ROW_NAME_MAX = 127;  // characters of a row's name without its extension
constexpr uint32_t ANIM_ROW_BLEND_TREE = 0x40000000;
constexpr int ANIM_EXTENSIONS_MAX = 16;
constexpr int ANIM_EXTENSION_SIZE = 11;  // up to 10 characters, stored without the dot
constexpr int ANIM_STANDARD_MARKER_COUNT = 28;

// One animation file of the tables.
struct anim_action_info {
  const char* name = nullptr;  // the path with the extension ".anim", in the tables' string pool
  uint32_t name_crc = 0;       // name_crc of the path without its extension
  int32_t anim_index = -1;     // the library's animation; a blend tree's number for a tree row
  uint8_t freq_min = 0;        // variant frequency, in units of 180 ms
  uint8_t freq_max = 0;
  uint8_t cyclic_chance = 0;  // 0..255, 255 always
  uint8_t variant_count = 0;
  uint8_t prop_trigger_count = 0;
  uint8_t ik_count = 0;
  uint8_t foley_count = 0;
  uint8_t voice_count = 0;
  uint32_t flags = 0;  // bit i for ANIM_FLAG_NAMES[i]; ANIM_ROW_BLEND_TREE
  const anim_variant* variants = nullptr;
  const prop_trigger* prop_triggers = nullptr;
  const anim_ik_entry* ik_entries = nullptr;
  const anim_foley_sound* foley_sounds = nullptr;
  const anim_voice_trigger* voice_lines = nullptr;
};

// Loads one animation file by its path; true when it was bound.
using anim_file_loader = bool (*)(const char* path);

// Empties the action table, makes sure the ".anim" extension has a row (its loader is installed
// through anim_ext_register) and marks the tables ready.
void anim_tables_init();
bool anim_tables_ready();
// Reads "anim_files.xtbl" (for a package >= 0 its "dlcNN_" variant, opened through
// xtbl_open_dlc), then the base "anim_blend_trees.xtbl", preloading the rows marked "Preload".
// A missing table is skipped; false when one was damaged or a preloaded file could not be loaded
// (the reason names the file; the other rows are loaded all the same).
bool anim_tables_load(int package);
// Walks a parsed table depth first and preloads the rows marked "Preload"; false when a row's
// loader failed.
bool anim_files_preload(const xml_node* table);
// The files the walk found marked "Preload", by their path without extension (any case): the
// vehicle containers leave them out. Marking refuses a file past the 4096th with a message.
bool anim_file_mark_preloaded(const char* path);
bool anim_file_is_preloaded(const char* path);
void anim_files_preloaded_clear();

// Adds an extension (one leading dot is dropped) or replaces its loader; false when the name is
// empty or too long, or the table is full.
bool anim_ext_register(const char* extension, anim_file_loader loader);
// The extension's row (one leading dot is dropped, any case), or -1.
int anim_ext_find(const char* extension);
anim_file_loader anim_ext_loader(int row);
void anim_ext_clear();

// The rows. Adding stores the path with ".anim" in place of its extension and returns the row,
// or -1 ("The animation action table is full (4096 rows); \"%s\" is not read.") when full.
int anim_action_row_add(const char* path);
int anim_action_row_count();
void anim_action_rows_clear();
anim_action_info* anim_action_row(int row);
// The row of an id, null above 4095 and past the rows in use.
const anim_action_info* anim_action_info_get(int id);
// The row of an animation file (its path without extension; any case), or null with "One of
// the animation set files ... is missing animation file '%s'." in the message buffer and the log.
const anim_action_info* anim_action_info_find(const char* path);
// The row's index for anim_action_info_find, or -1 (the same report).
int anim_action_row_find(const char* path);

// Resolves the 28 standard marker names into their marker indices (-1 for a name never added).
void anim_marker_names_resolve();
extern const char* const ANIM_STANDARD_MARKER_NAMES[ANIM_STANDARD_MARKER_COUNT];
int anim_standard_marker(int which);
int anim_standard_marker_count();
